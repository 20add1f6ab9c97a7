/*
 * Formats orva's messages on standard error and works out the hints they carry. Near names come
 * from a typing-distance measure, and the reasons a path cannot be read or written are asked of
 * os::Current(). NearestName compares case-folded names by TypingDistance. ReadTrouble and
 * WriteTrouble share MissingFolderOf, which looks only at the path's immediate parent.
 */
#include "cli/Report.h"

#include <algorithm>
#include <cstdio>

#include "common/Ascii.h"
#include "os/Os.h"

namespace cli {

namespace {

// Letters left out, added or changed, and two neighbours swapped, each one step.
size_t TypingDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i letters of a and the first j of b. The extra
    // check counts a swap of two neighbours as one step, so "slto" against "slot" is 1, not 2.
    const size_t n = a.size(), m = b.size();
    std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
    for (size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (size_t i = 1; i <= n; ++i) {
        for (size_t j = 1; j <= m; ++j) {
            const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[n][m];
}

}  // namespace

void ReportError(const std::string& text) { std::fprintf(stderr, "orva: %s\n", text.c_str()); }

void Report(const std::string& subject, const std::string& message, const std::vector<std::string>& hints) {
    // A message that starts by naming its subject is not given the name twice.
    const bool named = message.starts_with(subject + " ");
    std::string text = "orva: " + (named ? std::string() : subject + ": ");
    size_t start = 0;
    // Splits message at each newline and indents every piece after the first. Because the loop
    // runs while start is at most the size, an empty message still yields one line. Example:
    // subject "a.ovx" with message "x\ny" gives "orva: a.ovx: x" and then "  y".
    for (bool first = true; start <= message.size(); first = false) {
        size_t end = message.find('\n', start);
        if (end == std::string::npos) end = message.size();
        if (!first) text += "  ";
        text.append(message, start, end - start).append("\n");
        start = end + 1;
    }
    for (const std::string& hint : hints) text += "  " + hint + "\n";
    std::fputs(text.c_str(), stderr);
}

std::string Shown(const std::string& path) { return os::Current().DisplayPath(path); }

std::string NearestName(std::string_view wanted, const std::vector<std::string>& candidates) {
    const std::string lowered = common::ToLowerAscii(wanted);
    if (lowered.empty()) return {};
    std::vector<std::string> sorted = candidates;
    // Only a strictly smaller distance replaces best, so among candidates at equal distance the
    // alphabetically first wins.
    std::sort(sorted.begin(), sorted.end());
    // A short word is near with one mistake, a longer one with up to three.
    const size_t limit = std::clamp<size_t>(lowered.size() / 4, 1, 3);
    std::string best;
    size_t bestDistance = limit + 1;
    std::vector<std::string> holding;
    for (const std::string& candidate : sorted) {
        const std::string other = common::ToLowerAscii(candidate);
        if (other == lowered) return {};
        const size_t distance = TypingDistance(lowered, other);
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
        // Containment is the fallback when no candidate is near enough. It needs at least three
        // letters, and it is used only when exactly one candidate holds wanted.
        if (lowered.size() >= 3 && other.find(lowered) != std::string::npos) holding.push_back(candidate);
    }
    if (!best.empty()) return best;
    return holding.size() == 1 ? holding.front() : std::string();
}

namespace {

// The folder path is in, when it names one that does not exist; else empty.
std::string MissingFolderOf(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    // No separator, or one only at the very start, leaves no parent folder to blame.
    if (cut == std::string::npos || cut == 0) return {};
    const std::string folder = path.substr(0, cut);
    return os::Current().Exists(folder) ? std::string() : folder;
}

}  // namespace

std::string ReadTrouble(const std::string& path) {
    os::Os& sys = os::Current();
    // IsFolder is asked before Exists, because a folder also exists and would otherwise be
    // reported as unreadable.
    if (sys.IsFolder(path)) return "a folder, not a file";
    if (sys.Exists(path)) return "cannot be read";
    const std::string folder = MissingFolderOf(path);
    return folder.empty() ? "no such file" : "no such file: its folder " + Shown(folder) + " does not exist";
}

std::string WriteTrouble(const std::string& path) {
    if (os::Current().IsFolder(path)) return "a folder: cannot be written as a file";
    const std::string folder = MissingFolderOf(path);
    if (!folder.empty()) return "cannot be written: its folder " + Shown(folder) + " does not exist";
    return "cannot be written";
}

std::vector<std::string> NamesIn(const std::string& folder, const std::vector<std::string>& extensions) {
    std::vector<std::string> names;
    for (const std::string& extension : extensions) {
        auto search = os::Current().FindFiles(folder, extension);
        if (!search) continue;
        for (std::string name; search->Next(name);) {
            if (name != "." && name != "..") names.push_back(name);
        }
    }
    return names;
}

}  // namespace cli
