# Sourced by the scripts: one line on the terminal per stage, the stage's own output in a log
# file under build/logs that the line names. A stage that fails shows the end of its log.
# The sourcing script sets $root (the repository) first.

logs="$root/build/logs"
mkdir -p "$logs"

# The log's path as the line shows it: relative to the repository.
stage_log_name() { echo "${1#"$root"/}"; }

# A line to show beside a stage that passed: how many tests it ran.
stage_summary() {
  { grep -Eo '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$1" || true; } | tail -n 1 |
    sed -E 's/.* out of ([0-9]+)/\1 tests passed/'
}

# stage_result TITLE LOG STATUS SECONDS [PRINTED]: the rest of a stage's line (all of it
# unless PRINTED says the title is on the screen already), and the end of the log when it
# failed. Answers STATUS.
stage_result() {
  local title=$1 log=$2 status=$3 took=$4 printed=${5:-0}
  [ "$printed" = 1 ] || printf '%-44s ' "$title"
  if [ "$status" -eq 0 ]; then
    local summary
    summary=$(stage_summary "$log")
    printf 'ok %5ds  %s%s\n' "$took" "$(stage_log_name "$log")" "${summary:+  ($summary)}"
    return 0
  fi
  printf 'FAILED after %ds; the end of %s:\n' "$took" "$(stage_log_name "$log")"
  tail -n 40 "$log" | sed 's/^/  | /'
  return "$status"
}

# stage TITLE LOG COMMAND...: runs COMMAND with its output in build/logs/LOG.
stage() {
  local title=$1 log="$logs/$2"
  shift 2
  local start=$SECONDS status=0
  printf '%-44s ' "$title"
  "$@" >"$log" 2>&1 </dev/null || status=$?
  stage_result "$title" "$log" "$status" $((SECONDS - start)) 1
}

# stage_start TITLE LOG COMMAND...: the same, in the background while other stages run (the
# machine's cores are seldom all busy while tests wait on processes and files); its line
# comes when stage_finish waits for it.
declare -A stage_pid stage_log
stage_start() {
  local title=$1 log="$logs/$2"
  shift 2
  # The time it took is written beside the log when it ends, not when it is waited for.
  (
    began=$(date +%s) status=0
    "$@" >"$log" 2>&1 </dev/null || status=$?
    echo $(($(date +%s) - began)) >"$log.took"
    exit $status
  ) &
  stage_pid[$title]=$!
  stage_log[$title]=$log
}

stage_finish() {
  local title=$1 status=0
  local log=${stage_log[$title]}
  wait "${stage_pid[$title]}" || status=$?
  unset "stage_pid[$title]"
  local took
  took=$(cat "$log.took" 2>/dev/null || echo 0)
  rm -f "$log.took"
  stage_result "$title" "$log" "$status" "$took"
}

# Background stages still running when the script stops (a stage failed, ^C) are ended.
stage_end_background() {
  local pid
  for pid in "${stage_pid[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap stage_end_background EXIT

# note TITLE TEXT: a line for a stage that had nothing to do.
note() { printf '%-44s %s\n' "$1" "$2"; }
