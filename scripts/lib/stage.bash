# Sourced by the scripts: one line on the terminal per stage, the stage's own output in a log
# file under build/logs that the line names. A stage that fails shows the end of its log.
# The sourcing script sets $root (the repository) first.

logs="$root/build/logs"
mkdir -p "$logs"

# The log's path as the line shows it: relative to the repository.
stage_log_name() { echo "${1#"$root"/}"; }

# stage TITLE LOG COMMAND...: runs COMMAND with its output in build/logs/LOG.
stage() {
  local title=$1 log="$logs/$2"
  shift 2
  local start=$SECONDS status=0
  printf '%-44s ' "$title"
  "$@" >"$log" 2>&1 </dev/null || status=$?
  local took=$((SECONDS - start))
  if [ $status -eq 0 ]; then
    local summary
    summary=$(stage_summary "$log")
    printf 'ok %5ds  %s%s\n' "$took" "$(stage_log_name "$log")" "${summary:+  ($summary)}"
    return 0
  fi
  printf 'FAILED after %ds; the end of %s:\n' "$took" "$(stage_log_name "$log")"
  tail -n 40 "$log" | sed 's/^/  | /'
  return $status
}

# A line to show beside a stage that passed: how many tests it ran.
stage_summary() {
  { grep -Eo '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$1" || true; } | tail -n 1 |
    sed -E 's/.* out of ([0-9]+)/\1 tests passed/'
}

# note TITLE TEXT: a line for a stage that had nothing to do.
note() { printf '%-44s %s\n' "$1" "$2"; }
