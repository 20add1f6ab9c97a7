// Runs of bytes or of lines of a game file, as [begin, end): what a patch writes, which lines a
// text change replaces, and whether two packages' changes meet.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace install {

struct Span {
    int64_t begin = 0;
    int64_t end = 0;  // one past the last
    int64_t Size() const { return end - begin; }
    bool operator==(const Span&) const = default;
};

// The spans sorted, those that overlap or meet joined into one, empty ones left out.
inline std::vector<Span> MergeSpans(std::vector<Span> spans) {
    std::erase_if(spans, [](const Span& s) { return s.end <= s.begin; });
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    std::vector<Span> merged;
    for (const Span& s : spans) {
        if (!merged.empty() && s.begin <= merged.back().end) {
            merged.back().end = std::max(merged.back().end, s.end);
        } else {
            merged.push_back(s);
        }
    }
    return merged;
}

// Whether a span of a and a span of b share at least one byte (or line); both merged.
inline bool SpansOverlap(const std::vector<Span>& a, const std::vector<Span>& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].end <= b[j].begin) {
            ++i;
        } else if (b[j].end <= a[i].begin) {
            ++j;
        } else {
            return true;
        }
    }
    return false;
}

inline int64_t SpansSize(const std::vector<Span>& spans) {
    int64_t total = 0;
    for (const Span& s : spans) total += s.Size();
    return total;
}

}  // namespace install
