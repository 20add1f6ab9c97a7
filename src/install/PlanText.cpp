/*
 * Turns a Plan into words: PlanHeadline gives one sentence, PlanRows one row per fact or change,
 * and MeetingLabel the label for one conflict. Paths go through the current Os's display form, and
 * each PlannedChange becomes a row in ChangeRow, whose detail depends on whether the plan is a
 * removal. The headline tests refusals first, then a result other than Ready, then a failing step,
 * and only after all three says the operation would go ahead, so a refused plan never names
 * collisions. PlanRows keeps a fixed order: refusals, failure, game, slot, backup, packages
 * removed first, take-outs, changes, put-backs, reset.
 */
#include "install/PlanText.h"

#include <algorithm>
#include <cstdio>

#include "os/Os.h"
#include "platform/Names.h"
#include "platform/PlatformTable.h"

namespace install {

namespace {

// Uses os::Current() rather than an Os handed in, so paths show as the current system displays
// them.
std::string Shown(const std::string& path) { return os::Current().DisplayPath(path); }

std::string Plural(int64_t n, const std::string& word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// Exact counts below 1024 bytes, else one decimal of KB or MB: 1536 gives "1.5 KB", 3145728 gives
// "3.0 MB", and 1048575 rounds to "1024.0 KB" because it stays below the MB cut.
std::string Size(int64_t bytes) {
    if (bytes < 1024) return Plural(bytes, "byte");
    char text[32];
    const bool mega = bytes >= 1024 * 1024;
    std::snprintf(text, sizeof text, "%.1f %s", static_cast<double>(bytes) / (mega ? 1024.0 * 1024.0 : 1024.0),
                  mega ? "MB" : "KB");
    return text;
}

// "16-17, 32", inclusive, at most max of them (0: all).
std::string Ranges(const std::vector<Span>& spans, size_t max) {
    std::string text;
    // With max 2 and five spans, two ranges are listed, then " and 3 more ranges"; max 0 lists
    // every span.
    const size_t shown = max == 0 ? spans.size() : std::min(max, spans.size());
    for (size_t i = 0; i < shown; ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(spans[i].begin);
        // Spans are half-open but printed inclusive: begin 16, end 18 gives "16-17"; a one-byte
        // span at 32 gives "32".
        if (spans[i].Size() > 1) text += "-" + std::to_string(spans[i].end - 1);
    }
    if (shown < spans.size()) text += " and " + std::to_string(spans.size() - shown) + " more ranges";
    return text;
}

std::string Lines(const Span& lines) {
    if (lines.Size() == 1) return "line " + std::to_string(lines.begin);
    return "lines " + std::to_string(lines.begin) + " to " + std::to_string(lines.end - 1);
}

std::string GameName(int game) {
    // Any number that is not a game in the platform table reads "none".
    return platform::PlatformTable::IsGame(game) ? std::string(platform::PlatformTable::Row(game).tabLabel) : "none";
}

std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Without a newline find gives npos, and substr then keeps the whole text.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// An empty entry adds nothing, so rows without a source entry carry no "(from ...)" suffix.
std::string From(const std::string& entry) { return entry.empty() ? std::string() : " (from " + entry + ")"; }

PlanRow ChangeRow(const Plan& plan, const PlannedChange& c, size_t maxRanges) {
    PlanRow row;
    row.file = c.file;
    row.meetings = c.conflicts;
    // Appended only to patch and text rows of an install; a removal says "written back" or "put
    // back" instead.
    const std::string kept = c.savedWhole ? "; the whole file kept in the backup archive" : "";
    switch (c.kind) {
        case PlannedChange::Kind::Create:
            row.change = "create";
            row.detail = "new";
            break;
        case PlannedChange::Kind::Replace:
            row.change = "replace";
            row.detail = "the game's file kept in the backup archive";
            break;
        case PlannedChange::Kind::Patch:
            row.change = "patch";
            // For example "3 bytes at 16-17, 32 (2 records, from a.pat)", the byte count summed
            // over every span even when maxRanges hides some.
            row.detail = Plural(SpansSize(c.bytes), "byte") + " at " + Ranges(c.bytes, maxRanges) + " (" +
                         Plural(c.records, "record") + ", from " + c.entry + ")" +
                         (plan.removal ? ", written back" : kept);
            break;
        case PlannedChange::Kind::Text:
            row.change = "text";
            row.detail = Lines(c.lines) + From(c.entry) + (plan.removal ? ", put back" : kept);
            break;
        case PlannedChange::Kind::Delete:
            row.change = "delete";
            row.detail = plan.removal ? "added by the install" : "kept in the backup archive";
            break;
        case PlannedChange::Kind::Restore:
            row.change = "restore";
            row.detail = "put back as it was before the install";
            break;
        case PlannedChange::Kind::Folder:
            row.change = "folder";
            row.detail = plan.removal ? "removed once empty" : "new";
            break;
        case PlannedChange::Kind::PassedOver:
            row.change = "skip";
            row.detail = c.why + From(c.entry);
            break;
    }
    return row;
}

}  // namespace

std::string MeetingLabel(const Conflict& c) {
    std::string how;
    switch (c.kind) {
        case Conflict::Kind::SameBytes: how = "same bytes"; break;
        case Conflict::Kind::SameLines: how = "same lines"; break;
        case Conflict::Kind::WholeFile: how = "whole file"; break;
        case Conflict::Kind::OtherBytes: how = "other bytes, no conflict"; break;
        case Conflict::Kind::OtherLines: how = "other lines, no conflict"; break;
    }
    // A package that is not installed gets "not installed, " before the kind, as in "xwa-Red (not
    // installed, whole file)".
    return c.package + " (" + (c.installed ? "" : "not installed, ") + how + ")";
}

namespace {

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    // Gives "A", "A and B", "A, B and C": the last name is joined with "and", earlier ones with
    // commas.
    for (size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

std::string FileList(const std::vector<std::string>& files) {
    std::string text;
    // Commas only, unlike Joined, since the list follows a colon.
    for (const std::string& f : files) text += (text.empty() ? "" : ", ") + f;
    return text;
}

}  // namespace

std::string PlanHeadline(const Plan& plan) {
    const std::string what = std::string(plan.removal ? "The removal of " : "The install of ") + plan.listEntry;
    // Only the first refusal's first line; the full messages appear in the rows.
    if (!plan.refusals.empty()) return what + " would be refused: " + FirstLine(plan.refusals.front().message);
    if (plan.result != InstallResult::Ready) return what + " would be refused.";
    if (!plan.failure.Empty()) {
        return what + " would fail and be undone: " + Shown(plan.failure.file) + " " + plan.failure.what + ".";
    }
    std::vector<std::string> others;
    // Each other package is named once, in the order of its first collision.
    for (const Conflict& c : plan.Collisions()) {
        if (std::find(others.begin(), others.end(), c.package) == others.end()) others.push_back(c.package);
    }
    std::string text = what + " would go ahead";
    if (!plan.removedFirst.empty()) {
        text += ", after the removal of " + Plural(static_cast<int64_t>(plan.removedFirst.size()), "other package") +
                " of " + GameName(plan.game);
    }
    if (!plan.putBack.empty()) {
        std::vector<std::string> names;
        for (const std::string& backup : TakenOutOrder(plan.putBack)) names.push_back(platform::StemOf(backup));
        // Verb and pronoun follow the count: one name gives "changes" and "it", several give
        // "change" and "them".
        text += ", taking out " + Joined(names) + ", which change" + (names.size() == 1 ? "s" : "") +
                " the same files, and putting " + (names.size() == 1 ? "it" : "them") + " back afterwards";
    }
    if (!others.empty()) {
        // In a removal the other packages' changes are ones this removal goes over; in an install
        // they are collisions.
        text += plan.removal ? ", over changes of " : ", but it collides with ";
        for (size_t i = 0; i < others.size(); ++i) {
            text += (i == 0 ? "" : i + 1 == others.size() ? " and " : ", ") + others[i];
        }
    }
    return text + ".";
}

std::vector<PlanRow> PlanRows(const Plan& plan, size_t maxRanges) {
    std::vector<PlanRow> rows;
    // Each refusal's message is flattened onto one line for the row.
    for (const Refusal& r : plan.refusals) rows.push_back({"refused", {}, OneLine(r.message), {}});
    if (!plan.failure.Empty()) {
        rows.push_back({"fails", Shown(plan.failure.file), plan.failure.what + "; the whole operation would be undone", {}});
    }
    // Game and slot rows appear only for non-negative values.
    if (plan.game >= 0) {
        rows.push_back({"game", {}, GameName(plan.game) + (plan.gameFolder.empty() ? "" : ", folder " + Shown(plan.gameFolder)), {}});
    }
    if (plan.slot >= 0) {
        // The slot reads "in use" when any refusal is SlotInUse, otherwise "to be claimed".
        const bool held = std::any_of(plan.refusals.begin(), plan.refusals.end(),
                                      [](const Refusal& r) { return r.result == InstallResult::SlotInUse; });
        std::string detail = std::to_string(plan.slot);
        if (plan.removal) {
            detail += ", to be released";
        } else {
            detail += held ? ", in use" : ", to be claimed";
        }
        rows.push_back({"slot", {}, detail, {}});
    }
    if (!plan.backupPath.empty()) {
        rows.push_back({"backup", Shown(plan.backupPath),
                        plan.removal ? "deleted once the removal is done"
                                     : "up to about " + Size(plan.backupEstimate) + " (an estimate, before compression)",
                        {}});
    }
    for (const std::string& first : plan.removedFirst) {
        rows.push_back({"removes", first, "installed later; removed first", {}});
    }
    // A removal beneath later packages: they go first, newest first, and come back after it.
    for (const std::string& backup : TakenOutOrder(plan.putBack)) {
        // The outer loop fixes the order: take-out rows follow TakenOutOrder, and every PutBack
        // with that backup gets a row.
        for (const PutBack& p : plan.putBack) {
            if (p.backup == backup) rows.push_back({"take out", backup, "installed later, changes the same files: " + FileList(p.files), {}});
        }
    }
    for (const PlannedChange& c : plan.changes) rows.push_back(ChangeRow(plan, c, maxRanges));
    // Put-back rows keep the plan's own order, name the package file when known and the backup
    // otherwise, and a blocked reason replaces the file list.
    for (const PutBack& p : plan.putBack) {
        rows.push_back({"put back", p.packageFile.empty() ? p.backup : p.packageFile,
                        p.blocked.empty() ? "installed again from its package file: " + FileList(p.files)
                                          : "cannot be put back: " + p.blocked,
                        {}});
    }
    if (plan.resetsGame) {
        rows.push_back({"reset", {}, "the slot file and the backup archives of " + GameName(plan.game), {}});
    }
    return rows;
}

}  // namespace install
