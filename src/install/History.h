// The history log: one line for every install or removal that starts, and for every
// interrupted operation that a start ends, kept as plain text in the settings folder
// (ORVA.history): local time, operation, list entry, outcome, files changed, separated by tabs
// (a tab, line feed or "%" inside a field written as %09, %0A, %25).
//
// A line is appended and flushed on its own, so earlier lines are never rewritten by an
// append; a last line cut off by a power loss is left out when the log is read, and the next
// append drops it first. Past kHistoryLimit bytes the older half of the lines is dropped: the
// newer half is written to a scratch file, flushed and moved over the log. That happens only
// while this process holds the lock of operations, so that no other process appends to the
// log being replaced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "install/InstallResult.h"
#include "os/Os.h"
#include "platform/Settings.h"

namespace install {

inline constexpr int64_t kHistoryLimit = 1024 * 1024;

std::string HistoryPath(const platform::Settings& settings);

struct HistoryLine {
    std::string time;       // "YYYY-MM-DD hh:mm:ss", local time
    std::string operation;  // install, removal, dependant removal, recovery
    std::string entry;      // the list entry (a recovery: the package it was about)
    std::string outcome;    // committed, undone: ..., refused (N): ..., ...
    int filesChanged = 0;
};

// Appends one line, the time taken now; false when it could not be written.
bool AppendHistory(os::Os& sys, const platform::Settings& settings, const HistoryLine& line);
// The lines in order, oldest first; lines cut off or not of this form are left out.
std::vector<HistoryLine> ReadHistory(os::Os& sys, const platform::Settings& settings);
// A line as the log stores it, without the line feed (for printing: tabs between fields).
std::string FormatHistoryLine(const HistoryLine& line);

// The line that tells how an operation ended; operation is "install", "removal" or
// "dependant removal".
HistoryLine HistoryOf(const Outcome& outcome, const std::string& operation);
HistoryLine HistoryOf(const Recovered& recovered);

}  // namespace install
