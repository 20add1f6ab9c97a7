// Helpers of the archive tests: a working-directory guard, file times as text and varied test
// data.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "os/Os.h"

namespace package_tests {

// Makes folder the working directory for the life of the object.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& folder) : previous(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkingDirectory() {
        std::error_code ec;
        std::filesystem::current_path(previous, ec);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path previous;
};

// The modification time of path as "YYYY-MM-DD hh:mm:ss", or "<none>".
inline std::string ModifiedTimeText(const std::string& path) {
    os::FileTime t;
    if (!os::Current().GetModifiedTime(path, t)) return "<none>";
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

// size bytes of text that deflates, but not to nothing (so damage in the middle of the
// compressed data lands in real data).
inline std::string VariedData(size_t size) {
    std::string data(size, '\0');
    uint32_t state = 12345;
    for (char& c : data) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>('a' + (state >> 16) % 16);
    }
    return data;
}

}  // namespace package_tests
