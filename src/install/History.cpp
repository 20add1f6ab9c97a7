/*
 * Writes and reads the history log at HistoryPath. AppendHistory stamps each line with the current
 * local time, first cuts a broken last line off the file, then appends, flushes and closes, and
 * finally lets Bound shrink the file. ReadHistory parses the lines back and keeps only those with
 * five fields and a well-formed time. The HistoryOf overloads turn an Outcome or a Recovered into
 * a HistoryLine whose outcome text is one line.
 */
#include "install/History.h"

#include <algorithm>

#include "install/FieldLines.h"
#include "install/InstallRecord.h"
#include "install/Journal.h"

namespace install {

namespace {

// One line of a message (line breaks become blanks).
std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Checks only the shape "dddd-dd-dd dd:dd:dd": 19 characters, with '-' at 4 and 7, a blank at 10,
// ':' at 13 and 16, and digits elsewhere; the digit values are not range-checked.
bool IsTime(const std::string& s) {
    if (s.size() != 19) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char want = i == 4 || i == 7 ? '-' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : '0';
        if (want == '0' ? (s[i] < '0' || s[i] > '9') : s[i] != want) return false;
    }
    return true;
}

// FormatHistoryLine drops its last character, so this form carries the line feed that the file
// needs.
std::string Encoded(const HistoryLine& h) {
    return FieldLine({h.time, h.operation, h.entry, h.outcome, std::to_string(h.filesChanged)});
}

// Drops the older half of the lines once the log is past its limit. Only while this process
// holds the lock: no other one then appends to the file being replaced.
void Bound(os::Os& sys, const platform::Settings& settings) {
    const std::string path = HistoryPath(settings);
    {
        auto file = sys.Open(path, os::OpenMode::Read);
        // This is a cheap size test without the lock; the read handle closes at the brace, before
        // the lock is taken.
        if (!file || file->Size() <= kHistoryLimit) return;
    }
    os::LockOutcome taken;
    auto lock = sys.OpenExclusive(LockPath(settings), taken);
    if (!lock) return;  // another operation runs; the next append tries again
    std::string text;
    // Reads the file again under the lock and checks its size again, since the size may have
    // changed between the first test and the lock.
    if (!os::ReadWholeFile(sys, path, text) || static_cast<int64_t>(text.size()) <= kHistoryLimit) return;
    // The cut is the first line feed at or after the middle, so the kept half starts on a whole
    // line; for 1,100,000 bytes the search starts at 550,000. With no line feed there, the file
    // stays as it is.
    const size_t cut = text.find('\n', text.size() / 2);
    if (cut == std::string::npos) return;
    os::ReplaceWholeFile(sys, path, text.substr(cut + 1));
}

}  // namespace

std::string HistoryPath(const platform::Settings& settings) {
    return settings.SettingsFolder() + "\\ORVA.history";
}

std::string FormatHistoryLine(const HistoryLine& h) {
    std::string line = Encoded(h);
    line.pop_back();
    return line;
}

bool AppendHistory(os::Os& sys, const platform::Settings& settings, const HistoryLine& given) {
    HistoryLine h = given;
    // Any time in the given line is overwritten.
    h.time = RecordTime(sys.LocalTime());
    const std::string path = HistoryPath(settings);
    // The settings folder may not exist yet before the first append.
    if (!os::EnsureFolder(sys, settings.SettingsFolder())) return false;
    // A log whose last line was cut off (a power loss in the middle of an append) is first
    // written again without it, so that the new line does not run on from the broken one.
    std::string tail;
    if (auto file = sys.Open(path, os::OpenMode::Read)) {
        const int64_t size = file->Size();
        // An empty file counts as ending cleanly; a failed read of its last byte fails the append.
        char last = '\n';
        if (size > 0 && file->ReadAt(size - 1, &last, 1) != 1) return false;
        if (last != '\n') {
            std::string text;
            if (!os::ReadWholeFile(sys, path, text)) return false;
            const size_t end = text.rfind('\n');
            // Closes the read handle so none of ours is open on the file being replaced.
            file.reset();
            // With no complete line at all, the file is emptied.
            if (!os::ReplaceWholeFile(sys, path, end == std::string::npos ? std::string() : text.substr(0, end + 1))) {
                return false;
            }
        }
    }
    const std::string line = Encoded(h);
    auto file = sys.Open(path, os::OpenMode::Append);
    if (!file) return false;
    bool written = file->Write(line.data(), static_cast<int64_t>(line.size())) && file->Flush();
    // Close runs even after a failed write; the result is false if the write, the flush or the
    // close failed.
    written = file->Close() && written;
    if (written) Bound(sys, settings);
    return written;
}

std::vector<HistoryLine> ReadHistory(os::Os& sys, const platform::Settings& settings) {
    std::vector<HistoryLine> lines;
    std::string text;
    if (!os::ReadWholeFile(sys, HistoryPath(settings), text)) return lines;
    for (const std::string& line : CompleteLines(text)) {
        const std::vector<std::string> f = SplitFields(line);
        // Malformed lines are skipped rather than failing the whole read.
        if (f.size() != 5 || !IsTime(f[0])) continue;
        lines.push_back({f[0], f[1], f[2], f[3], static_cast<int>(FieldNumber(f[4]))});
    }
    return lines;
}

HistoryLine HistoryOf(const Outcome& outcome, const std::string& operation) {
    HistoryLine h;
    h.operation = operation;
    h.entry = outcome.package;
    switch (outcome.kind) {
        case Outcome::Kind::Committed:
            h.outcome = "committed";
            if (const std::string left = NotUndoneText(outcome.notUndone); !left.empty()) {
                h.outcome += "; not undone, left as found: " + OneLine(left);
            }
            h.filesChanged = outcome.filesChanged;
            break;
        case Outcome::Kind::Refused:
            // Refused and undone lines keep filesChanged at 0.
            h.outcome = "refused (" + std::to_string(RefusalNumber(outcome.result)) + "): " +
                        OneLine(ResultMessage(outcome.result, outcome.slot, outcome.detail, outcome.package));
            break;
        case Outcome::Kind::Undone:
            h.outcome = "undone: " + OneLine(os::Current().DisplayPath(outcome.file) + " " + outcome.cause);
            break;
        case Outcome::Kind::LeftForRecovery:
            h.outcome = "unfinished, finished at the next start: " +
                        OneLine(os::Current().DisplayPath(outcome.file) + " " + outcome.cause);
            h.filesChanged = outcome.filesChanged;
            break;
    }
    return h;
}

HistoryLine HistoryOf(const Recovered& r) {
    HistoryLine h;
    h.operation = "recovery";
    h.entry = r.package;
    switch (r.end) {
        // In the forms of every other line: what became of the operation, then what it was.
        case Recovered::End::Completed:
            h.outcome = std::string("committed: an interrupted ") + (r.removal ? "removal" : "install") +
                        ", finished at the next start";
            break;
        case Recovered::End::Undone:
            h.outcome = std::string("undone: an interrupted ") + (r.removal ? "removal" : "install") +
                        ", taken back at the next start";
            break;
        // Every other end of a recovery takes its outcome text from RecoveryMessage.
        default: h.outcome = OneLine(RecoveryMessage(r)); break;
    }
    return h;
}

}  // namespace install
