// Writing ZIP archives (backup archives) through minizip and the OS layer. Entries are
// deflated; every "\" of an entry name is stored as "/".
#pragma once

#include <cstdint>
#include <string>

#include "os/Os.h"

namespace package {

class ArchiveWriter {
public:
    ArchiveWriter() = default;
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;
    // An archive still open is closed; an owner that must know whether that worked calls Close.
    ~ArchiveWriter() { Close(); }

    // The file system the writer works through from now on: the archive it writes and the
    // files it saves. Until it is given one, the writer uses os::Current() at each call.
    void UseOs(os::Os& sys) { this->sys = &sys; }
    os::Os& Sys() const { return sys ? *sys : os::Current(); }

    bool Create(const std::string& path);
    // Writes the central directory and closes the file; false when that failed or when no
    // archive was open.
    bool Close();
    bool IsOpen() const { return isOpen; }

    // An entry name that is empty or ends in "\" or "/" (a folder to every reader) answers
    // false. A source that fails part-way through is stored with a checksum that cannot match,
    // so that it is never extracted as a truncated copy; the answer is false.
    bool AddFile(const std::string& sourcePath, const std::string& entryName);
    bool AddFile(const std::string& pathAndName) { return AddFile(pathAndName, pathAndName); }
    bool AddMemory(const std::string& entryName, const void* data, int64_t length);

private:
    os::Os* sys = nullptr;
    bool isOpen = false;
    void* handle = nullptr;
};

}  // namespace package
