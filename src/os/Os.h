// The operating-system layer: every file-system, profile, registry, special-folder, thread and
// clock call of the portable core goes through the Os interface below. The build picks one
// backend (os/win32 or os/posix); tests may put their own in front of it (OsOverride) to fake a
// registry or to make the Nth call fail.
//
// Paths are Windows-shaped byte strings in the system code page: components joined with "\".
// The POSIX backend accepts "\" and "/" alike and finds components case-insensitively.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// An open file. Positions are absolute byte offsets; short reads mean end of file.
class File {
public:
    virtual ~File() = default;
    // Reads up to size bytes at the current position; answers the number read, -1 on error.
    virtual int64_t Read(void* buffer, int64_t size) = 0;
    // Writes size bytes at the current position; answers false unless all were written.
    virtual bool Write(const void* data, int64_t size) = 0;
    virtual bool Seek(int64_t offset) = 0;  // from the start of the file
    virtual int64_t Tell() = 0;
    virtual int64_t Size() = 0;
    // Pushes written bytes to the disk (FlushFileBuffers / fsync).
    virtual bool Flush() = 0;
    // Lets the disk start writing what was written so far, without waiting for it; a later
    // Flush then has less to wait for. Where the system has no such call it does nothing.
    virtual void StartFlush() {}
    // Closes the handle; answers false when the last writes could not be completed.
    // The destructor closes a file that is still open, ignoring the outcome.
    virtual bool Close() = 0;

    // Positioned forms, for patching bytes in place.
    int64_t ReadAt(int64_t offset, void* buffer, int64_t size) {
        return Seek(offset) ? Read(buffer, size) : -1;
    }
    bool WriteAt(int64_t offset, const void* data, int64_t size) {
        return Seek(offset) && Write(data, size);
    }
};

enum class OpenMode {
    Read,    // existing file, read only
    Update,  // existing file, read and write, neither created nor truncated
    Create,  // write only; created, or emptied when it exists
    Append,  // write only at the end; created when missing
};

// One wildcard search of one folder; yields the names (no folder part) one by one.
class DirSearch {
public:
    virtual ~DirSearch() = default;
    virtual bool Next(std::string& name) = 0;
};

// What a path names. The last component is looked at itself: a link is a link, not what it
// points to.
enum class PathKind {
    Missing,  // nothing (or nothing that can be looked at)
    File,     // a regular file
    Folder,
    Link,     // a symbolic link; on Windows also a junction or any other reparse point
    Special,  // a device, a pipe, a socket: nothing the program reads or writes
};

// How an attempt to take a lock file ended.
enum class LockOutcome {
    Taken,
    HeldElsewhere,  // another process (or another handle of this one) holds it
    NotCreatable,   // the file cannot be created or opened (a folder that cannot be written)
};

// Started by Os::StartThread; ended and released with Os::CloseThread.
struct Thread;
using ThreadProc = void (*)(void* argument);

// A file time as the archive format stores it (local time, two-second steps).
struct FileTime {
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// SHA-256 from the system's own crypto provider (CNG on Windows, a system library on POSIX):
// bytes go in piece by piece, the 32-byte digest comes out once.
class Sha256 {
public:
    virtual ~Sha256() = default;
    // False when the provider refused the bytes; the digest is then of no use.
    virtual bool Update(const void* data, size_t size) = 0;
    // The digest (32 bytes), empty when the provider failed at any point.
    virtual std::string Finish() = 0;
};

class Os {
public:
    virtual ~Os() = default;

    // Profile (INI) files, with the semantics of the Windows profile functions: section and
    // key names ignore case; a missing file, section or key gives the default; a value is
    // read into a buffer of bufferSize bytes, so it is cut at bufferSize - 1 bytes.
    virtual std::string ReadProfileString(const std::string& path, const std::string& section,
                                          const std::string& key, const std::string& fallback,
                                          int bufferSize) = 0;
    // Creates the file, section or key as needed; the rest of the file stays as it was.
    virtual bool WriteProfileString(const std::string& path, const std::string& section,
                                    const std::string& key, const std::string& value) = 0;

    // A string value under HKEY_LOCAL_MACHINE\key, read into a buffer of bufferSize bytes.
    // False when the key or value is missing or the value does not fit.
    virtual bool ReadMachineRegistryString(const std::string& key, const std::string& valueName,
                                           int bufferSize, std::string& value) = 0;

    // Per-user folders, never created by asking; empty when unknown.
    virtual std::string AppDataFolder() = 0;
    virtual std::string DocumentsFolder() = 0;

    virtual bool Exists(const std::string& path) = 0;
    virtual bool IsFolder(const std::string& path) = 0;
    virtual PathKind KindOf(const std::string& path) = 0;
    // Creates one folder whose parent exists.
    virtual bool CreateFolder(const std::string& path) = 0;
    virtual bool RemoveFile(const std::string& path) = 0;
    // Removes a folder that is empty; false (changing nothing) for a file or a folder that
    // still holds anything.
    virtual bool RemoveFolder(const std::string& path) = 0;
    // Moves a file over another, replacing it; both in the same folder or volume.
    virtual bool MoveReplace(const std::string& from, const std::string& to) = 0;
    virtual bool SetModifiedTime(const std::string& path, const FileTime& time) = 0;
    // A file's permission bits: on POSIX the mode bits (07777); on Windows 0444 for a
    // read-only file and 0666 for any other. Setting bits without any write bit makes a file
    // read-only on Windows, and bits with one makes it writable.
    virtual bool GetPermissions(const std::string& path, uint32_t& bits) = 0;
    virtual bool SetPermissions(const std::string& path, uint32_t bits) = 0;
    virtual bool GetModifiedTime(const std::string& path, FileTime& time) = 0;

    // Searches folder for names matching "*" + extension (extension such as ".ovx"); the
    // extension is compared without regard to case. Null when nothing matches or the folder
    // cannot be read.
    virtual std::unique_ptr<DirSearch> FindFiles(const std::string& folder,
                                                 const std::string& extension) = 0;

    // Only regular files are opened: a folder, a device, a pipe or a socket answers null (so
    // that no read waits for a writer that never comes).
    virtual std::unique_ptr<File> Open(const std::string& path, OpenMode mode) = 0;

    // Opens path (created when missing) for this process alone; null, with the reason in
    // outcome, while another process (or another handle of this one) holds it or when it
    // cannot be made. Closing the file gives it up.
    virtual std::unique_ptr<File> OpenExclusive(const std::string& path, LockOutcome& outcome) = 0;

    // Threads: start one with a pointer argument; test whether it has ended without waiting;
    // wait for its end and release it. Callers hold them in an OwnedThread (below).
    virtual Thread* StartThread(ThreadProc proc, void* argument) = 0;
    virtual bool ThreadEnded(Thread* thread) = 0;
    virtual void CloseThread(Thread* thread) = 0;

    // A new SHA-256 computation; null when the system's provider cannot be had.
    virtual std::unique_ptr<Sha256> NewSha256() = 0;

    // The wall clock in local time, to the second.
    virtual FileTime LocalTime() = 0;
    // Milliseconds since some start, 32-bit and wrapping.
    virtual uint32_t TickCount() = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;

    // Puts the written bytes of every file in paths on the disk, as Flush of each would: true
    // when all of them are there. Backends that can flush a whole volume in one call do that.
    virtual bool FlushFiles(const std::vector<std::string>& paths);

    // Turns a core path into the form the user knows on this system (for messages).
    virtual std::string DisplayPath(const std::string& path) { return path; }
    // Why path cannot be used as a folder here, or empty when it can. Only a whole path can:
    // any other would be taken from the directory the program happens to run in, and what
    // is written there would be found from nowhere else. On Windows a whole path has a drive
    // and a separator ("C:\Games") or is a network path ("\\server\share"); elsewhere see
    // the system's own answer.
    virtual std::string FolderPathTrouble(const std::string& path);
};

// A thread started through an Os, owned: the destructor waits for its end and releases it.
// Empty (false) when no thread could be had; the caller then does the work itself.
class OwnedThread {
public:
    OwnedThread() = default;
    OwnedThread(Os& sys, ThreadProc proc, void* argument)
        : sys(&sys), thread(sys.StartThread(proc, argument)) {}
    OwnedThread(OwnedThread&& other) noexcept : sys(other.sys), thread(other.thread) { other.thread = nullptr; }
    OwnedThread& operator=(OwnedThread&& other) noexcept {
        if (this != &other) {
            Join();
            sys = other.sys;
            thread = other.thread;
            other.thread = nullptr;
        }
        return *this;
    }
    OwnedThread(const OwnedThread&) = delete;
    OwnedThread& operator=(const OwnedThread&) = delete;
    ~OwnedThread() { Join(); }

    explicit operator bool() const { return thread != nullptr; }
    // True once the thread has ended (never waits).
    bool Ended() const { return thread && sys->ThreadEnded(thread); }
    // Waits for the end and releases the thread; nothing when empty.
    void Join() {
        if (thread) sys->CloseThread(thread);
        thread = nullptr;
    }

private:
    Os* sys = nullptr;
    Thread* thread = nullptr;
};

// The backend of this build.
Os& Native();

// The Os in force: the native one unless a test has put another in front of it.
Os& Current();

// Puts another Os in force for the life of the object (tests only).
class OsOverride {
public:
    explicit OsOverride(Os& replacement);
    ~OsOverride();
    OsOverride(const OsOverride&) = delete;
    OsOverride& operator=(const OsOverride&) = delete;

private:
    Os* previous;
};

// The helpers below work through the Os they are given; the forms without one use Current().

// Whole files as bytes. ReadWholeFile answers false when the file cannot be opened or read.
bool ReadWholeFile(Os& sys, const std::string& path, std::string& data);
bool WriteWholeFile(Os& sys, const std::string& path, const std::string& data);
inline bool ReadWholeFile(const std::string& path, std::string& data) {
    return ReadWholeFile(Current(), path, data);
}
inline bool WriteWholeFile(const std::string& path, const std::string& data) {
    return WriteWholeFile(Current(), path, data);
}

// Replaces the content of path as one step: the data goes to a scratch file beside it (a
// NewScratchName), which is flushed and then moved over path; on failure path keeps its old
// content.
bool ReplaceWholeFile(Os& sys, const std::string& path, const std::string& data);
inline bool ReplaceWholeFile(const std::string& path, const std::string& data) {
    return ReplaceWholeFile(Current(), path, data);
}

// The size of the file at path and the SHA-256 of its bytes in lower-case hex, read through
// sys; false when it cannot be opened or read or the digest cannot be had.
bool HashFile(Os& sys, const std::string& path, int64_t& size, std::string& hexDigest);

// Names of the program's own scratch files begin with this, wherever they stand.
inline constexpr const char* kScratchPrefix = "~osp";
// Whether the last component of path names a scratch file.
bool IsScratchName(const std::string& path);

// A path in folder (empty: the working directory; a trailing separator is allowed) for a new
// scratch file: the scratch prefix,
// tag (one letter that tells who made it), this process's number, a count that this process
// never hands out twice, and extension (".tmp", ".part" or ".new": recovery looks for those).
// No other running process can make the same name, so it never runs out however many scratch
// files stand in one folder. A name that exists all the same was left by an ended process with
// the same number; it is passed over for the next count.
std::string NewScratchName(Os& sys, const std::string& folder, char tag, const char* extension);

// The number of this process.
uint32_t ProcessId();

// Makes the renames and deletions in folder durable (POSIX: fsync of the folder; Windows moves
// are written through already).
void SyncFolder(const std::string& folder);

// Looks at the components of relName (separated by "\" or "/") below folder one by one, the
// folder itself not included, and stops at the first that is not there or is a link or a
// special file: Link or Special, with that component's path in where. Otherwise what the whole
// name is (File, Folder, or Missing when some component is not there) and where is empty.
PathKind KindBelow(Os& sys, const std::string& folder, const std::string& relName, std::string& where);

// Names given in UTF-8 (archives flag them so) as this system's file calls take them, and back:
// on Windows, where the program works in the system code page, converted to and from it; on
// other systems the same bytes. NameFromUtf8 is false for what is no UTF-8, and on Windows for
// a name with a letter the code page lacks; NameToUtf8 for a name that is no text here (bytes
// that are no UTF-8 on other systems).
bool NameFromUtf8(const std::string& utf8, std::string& native);
bool NameToUtf8(const std::string& native, std::string& utf8);
// Whether text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsUtf8(std::string_view text);

// True when folder path exists when the call returns; missing folders above it are made
// first. A path without any separator is taken as it is and answers true.
bool EnsureFolder(Os& sys, const std::string& path);
inline bool EnsureFolder(const std::string& path) { return EnsureFolder(Current(), path); }

}  // namespace os
