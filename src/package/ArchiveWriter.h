// Writing ZIP archives (backup archives) through minizip and the OS layer. Entries are
// deflated, or stored when their data does not shrink; every "\" of an entry name is stored
// as "/", and a name beyond ASCII in UTF-8, flagged so (os::NameToUtf8).
//
// Entries go into the archive in the order they are handed over. Their data is read and
// compressed on worker threads, several pieces at once (of one file or of several), so a
// caller can queue the next file and go on with other work while earlier ones are compressed;
// memory stays at a few pieces per worker whatever the files' sizes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "os/Os.h"

namespace package {

class ArchiveWriter {
public:
    ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;
    // An archive still open is closed; an owner that must know whether that worked calls Close.
    ~ArchiveWriter();

    // The file system the writer works through from now on: the archive it writes and the
    // files it saves. Until it is given one, the writer uses os::Current() at each call.
    void UseOs(os::Os& sys) { this->sys = &sys; }
    os::Os& Sys() const { return sys ? *sys : os::Current(); }

    bool Create(const std::string& path);
    // Writes every queued entry, then the central directory, and closes the file; false when
    // that failed (a queued entry included) or when no archive was open.
    bool Close();
    bool IsOpen() const { return isOpen; }

    // An entry name that is empty or ends in "\" or "/" (a folder to every reader) answers
    // false. A source that fails part-way through is stored with a checksum that cannot match,
    // so that it is never extracted as a truncated copy; the answer is false. Both wait until
    // the entry is in the archive.
    bool AddFile(const std::string& sourcePath, const std::string& entryName);
    bool AddFile(const std::string& pathAndName) { return AddFile(pathAndName, pathAndName); }
    bool AddMemory(const std::string& entryName, const void* data, int64_t length);

    // AddFile without waiting: the source is opened now, so the entry holds what the file
    // holds at this call even when it is replaced afterwards (through a rename); it is read
    // and compressed while the caller goes on. False, adding nothing, for a name AddFile
    // refuses or a source that cannot be opened; whether the entry could be stored, Drain
    // tells. Waits while the workers are that far behind.
    bool QueueFile(const std::string& sourcePath, const std::string& entryName);
    // Waits until every queued entry is in the archive. False when one queued since the last
    // Drain could not be stored; FailedSource then names the first of them. True when no
    // archive is open: nothing is queued then.
    bool Drain();
    const std::string& FailedSource() const { return failedSource; }

    struct Pipeline;

private:
    os::Os* sys = nullptr;
    bool isOpen = false;
    void* handle = nullptr;
    std::unique_ptr<Pipeline> pipeline;
    std::string failedSource;
};

}  // namespace package
