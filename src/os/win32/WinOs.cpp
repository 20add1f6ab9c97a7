// The Win32 backend of the OS layer: the real profile, registry, shell, file and thread API.
#include "os/win32/WinHeader.h"

#include <shlobj.h>

#include <memory>

#include "os/HeldFile.h"
#include "os/Os.h"
#include "os/SystemHash.h"

namespace os {

// Holds only the thread's handle. The handle is signalled when the thread ends, which ThreadEnded
// tests and CloseThread waits on.
struct Thread {
    HANDLE handle;
};

namespace {

using win32::UniqueHandle;

// Owns its handle through UniqueHandle, which closes it if Close was never called.
class WinFile final : public File {
public:
    explicit WinFile(HANDLE h) : handle(h) {}
    int64_t Read(void* buffer, int64_t size) override {
        char* p = static_cast<char*>(buffer);
        int64_t total = 0;
        while (total < size) {
            // ReadFile takes a DWORD count, so each call asks for at most 2^30 bytes; 3 GiB, for
            // example, is read in three calls.
            DWORD chunk = static_cast<DWORD>(std::min<int64_t>(size - total, 1 << 30));
            DWORD got = 0;
            if (!ReadFile(handle.Get(), p + total, chunk, &got, nullptr)) return -1;
            // Success with zero bytes is the end of the file, and the total read so far is
            // returned.
            if (got == 0) break;
            total += got;
        }
        return total;
    }
    bool Write(const void* data, int64_t size) override {
        const char* p = static_cast<const char*>(data);
        int64_t total = 0;
        while (total < size) {
            DWORD chunk = static_cast<DWORD>(std::min<int64_t>(size - total, 1 << 30));
            DWORD put = 0;
            // A call that writes nothing counts as failure, so the loop cannot spin forever.
            if (!WriteFile(handle.Get(), p + total, chunk, &put, nullptr) || put == 0) return false;
            total += put;
        }
        return true;
    }
    bool Seek(int64_t offset) override {
        LARGE_INTEGER to;
        to.QuadPart = offset;
        // Moving past the end of the file succeeds; the file grows only when written there.
        return SetFilePointerEx(handle.Get(), to, nullptr, FILE_BEGIN) != 0;
    }
    int64_t Tell() override {
        LARGE_INTEGER zero, at;
        zero.QuadPart = 0;
        if (!SetFilePointerEx(handle.Get(), zero, &at, FILE_CURRENT)) return -1;
        return at.QuadPart;
    }
    int64_t Size() override {
        LARGE_INTEGER size;
        return GetFileSizeEx(handle.Get(), &size) ? size.QuadPart : -1;
    }
    bool Flush() override { return FlushFileBuffers(handle.Get()) != 0; }
    bool Close() override {
        if (!handle.Valid()) return true;
        // Release takes the handle out of UniqueHandle first, so it is closed exactly once even if
        // CloseHandle fails.
        return CloseHandle(handle.Release()) != 0;
    }

private:
    UniqueHandle handle;
};

// FindFirstFileA already delivered the first entry, and pending makes the first Next return it
// before asking for more. Names are not filtered further, so with an empty extension "." and ".."
// come back too.
class WinSearch final : public DirSearch {
public:
    WinSearch(HANDLE h, const WIN32_FIND_DATAA& first) : find(h), data(first) {}
    bool Next(std::string& name) override {
        if (!pending) {
            if (!FindNextFileA(find.Get(), &data)) return false;
        }
        pending = false;
        name = data.cFileName;
        return true;
    }

private:
    win32::UniqueFind find;
    WIN32_FIND_DATAA data;
    bool pending = true;
};

// SHGetFolderPathA fills at most MAX_PATH characters. An empty answer means the folder could not
// be found.
std::string SpecialFolder(int csidl) {
    char path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    return path;
}

DWORD WINAPI ThreadStart(LPVOID p);

// Carries proc and argument to the new thread, which takes ownership and frees it.
struct StartBlock {
    ThreadProc proc;
    void* argument;
};

DWORD WINAPI ThreadStart(LPVOID p) {
    // The unique_ptr frees the block when proc returns, since the starter keeps no pointer to it
    // after a successful CreateThread.
    std::unique_ptr<StartBlock> block(static_cast<StartBlock*>(p));
    block->proc(block->argument);
    return 0;
}

class WinOs final : public Os {
public:
    std::string ReadProfileString(const std::string& path, const std::string& section,
                                  const std::string& key, const std::string& fallback,
                                  int bufferSize) override {
        // A bufferSize of zero or less still passes a one-byte buffer, which has room only for the
        // terminator, so the result is empty.
        std::string buffer(static_cast<size_t>(bufferSize > 0 ? bufferSize : 1), '\0');
        DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), fallback.c_str(),
                                           buffer.data(), static_cast<DWORD>(buffer.size()),
                                           path.c_str());
        // n counts the characters copied without the terminator, so the string ends at the value.
        // A value longer than the buffer comes back cut.
        buffer.resize(n);
        return buffer;
    }

    bool WriteProfileString(const std::string& path, const std::string& section,
                            const std::string& key, const std::string& value) override {
        return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(),
                                          path.c_str()) != 0;
    }

    bool ReadMachineRegistryString(const std::string& key, const std::string& valueName,
                                   int bufferSize, std::string& value) override {
        win32::UniqueKey k;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, k.Out()) != ERROR_SUCCESS) {
            return false;
        }
        // Holds one byte more than the size passed to Windows, so a terminator always follows,
        // even after a value that fills all bufferSize bytes.
        std::string buffer(static_cast<size_t>(bufferSize) + 1, '\0');
        DWORD size = static_cast<DWORD>(bufferSize);
        if (RegQueryValueExA(k.Get(), valueName.c_str(), nullptr, nullptr,
                             reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS) {
            return false;
        }
        // Copying through c_str stops at the first NUL, dropping the terminator stored with the
        // value.
        value = buffer.c_str();
        return true;
    }

    std::string AppDataFolder() override { return SpecialFolder(CSIDL_APPDATA); }
    std::string DocumentsFolder() override { return SpecialFolder(CSIDL_PERSONAL); }

    bool Exists(const std::string& path) override {
        return !path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    bool IsFolder(const std::string& path) override {
        DWORD a = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
    }

    PathKind KindOf(const std::string& path) override {
        if (path.empty()) return PathKind::Missing;
        DWORD a = GetFileAttributesA(path.c_str());
        // A path without attributes may still be listed by a folder search; listedOnly remembers
        // that case for the open below.
        const bool listedOnly = a == INVALID_FILE_ATTRIBUTES;
        if (listedOnly) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME) {
                return PathKind::Missing;
            }
            // Wine answers no attributes at all for a pipe, socket or device of the host
            // system, while a folder search still lists it.
            WIN32_FIND_DATAA data;
            win32::UniqueFind find(FindFirstFileA(path.c_str(), &data));
            if (find.Get() == INVALID_HANDLE_VALUE) return PathKind::Missing;
            a = data.dwFileAttributes;
        }
        if (a & FILE_ATTRIBUTE_REPARSE_POINT) return PathKind::Link;
        if (a & FILE_ATTRIBUTE_DEVICE) return PathKind::Special;
        if (a & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Folder;
        // Opened without any access, a file tells its type: a disk file, or a character device
        // or pipe (which is what Wine makes of the host's). One that cannot be opened so is
        // still a file (in use, say), unless it had no attributes either.
        UniqueHandle h(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        // A file that cannot be opened counts as a File, unless it had no attributes either; then
        // it is Special.
        if (!h.Valid()) return listedOnly ? PathKind::Special : PathKind::File;
        return GetFileType(h.Get()) == FILE_TYPE_DISK ? PathKind::File : PathKind::Special;
    }

    bool CreateFolder(const std::string& path) override {
        return !path.empty() && CreateDirectoryA(path.c_str(), nullptr) != 0;
    }

    bool RemoveFile(const std::string& path) override {
        return !path.empty() && DeleteFileA(path.c_str()) != 0;
    }

    bool RemoveFolder(const std::string& path) override {
        return !path.empty() && RemoveDirectoryA(path.c_str()) != 0;
    }

    bool GetPermissions(const std::string& path, uint32_t& bits) override {
        DWORD a = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
        if (a == INVALID_FILE_ATTRIBUTES) return false;
        // Only read-only is known here: it maps to 0444, and anything else maps to 0666.
        bits = (a & FILE_ATTRIBUTE_READONLY) ? 0444u : 0666u;
        return true;
    }

    bool SetPermissions(const std::string& path, uint32_t bits) override {
        DWORD a = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
        if (a == INVALID_FILE_ATTRIBUTES) return false;
        // Any write bit clears read-only, and none sets it. Bits 0644 make the file writable,
        // while 0444 makes it read-only.
        DWORD wanted = (bits & 0222u) ? (a & ~DWORD{FILE_ATTRIBUTE_READONLY}) : (a | FILE_ATTRIBUTE_READONLY);
        if (wanted == a) return true;
        // A plain file without other attributes carries FILE_ATTRIBUTE_NORMAL, which must stand alone.
        if ((wanted & ~DWORD{FILE_ATTRIBUTE_NORMAL}) != 0) wanted &= ~DWORD{FILE_ATTRIBUTE_NORMAL};
        // Clearing read-only can leave no attribute at all, and zero is replaced by
        // FILE_ATTRIBUTE_NORMAL.
        return SetFileAttributesA(path.c_str(), wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted) != 0;
    }

    bool MoveReplace(const std::string& from, const std::string& to) override {
        // WRITE_THROUGH makes the call return only after the move is on the disk, which is why
        // SyncFolder has nothing to do on this backend.
        return MoveFileExA(from.c_str(), to.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }

    bool SetModifiedTime(const std::string& path, const FileTime& t) override {
        SYSTEMTIME st = {};
        st.wYear = static_cast<WORD>(t.year);
        st.wMonth = static_cast<WORD>(t.month);
        st.wDay = static_cast<WORD>(t.day);
        st.wHour = static_cast<WORD>(t.hour);
        st.wMinute = static_cast<WORD>(t.minute);
        st.wSecond = static_cast<WORD>(t.second);
        FILETIME local, utc;
        // The given time is local, and it is turned into UTC before storing.
        if (!SystemTimeToFileTime(&st, &local) || !LocalFileTimeToFileTime(&local, &utc)) return false;
        UniqueHandle h(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        // Only the last-write time is changed; creation and access times are passed as nullptr and
        // kept.
        return h.Valid() && SetFileTime(h.Get(), nullptr, nullptr, &utc) != 0;
    }

    bool GetModifiedTime(const std::string& path, FileTime& t) override {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
        FILETIME local;
        SYSTEMTIME st;
        // The stored UTC time is turned into local time, the same form SetModifiedTime takes.
        if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) ||
            !FileTimeToSystemTime(&local, &st)) {
            return false;
        }
        t = {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
        return true;
    }

    std::unique_ptr<DirSearch> FindFiles(const std::string& folder,
                                         const std::string& extension) override {
        WIN32_FIND_DATAA data;
        // For example, folder "C:\Games" and extension ".ini" give the pattern "C:\Games\*.ini".
        std::string pattern = folder + "\\*" + extension;
        HANDLE h = FindFirstFileA(pattern.c_str(), &data);
        // Returns nullptr both on error and when nothing matches, since FindFirstFileA then fails
        // too.
        if (h == INVALID_HANDLE_VALUE) return nullptr;
        return std::make_unique<WinSearch>(h, data);
    }

    std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
        if (path.empty()) return nullptr;
        DWORD access = 0, disposition = 0;
        switch (mode) {
            case OpenMode::Read: access = GENERIC_READ; disposition = OPEN_EXISTING; break;
            case OpenMode::Update:
                access = GENERIC_READ | GENERIC_WRITE;
                disposition = OPEN_EXISTING;
                break;
            case OpenMode::Create: access = GENERIC_WRITE; disposition = CREATE_ALWAYS; break;
            case OpenMode::Append: access = FILE_APPEND_DATA; disposition = OPEN_ALWAYS; break;
        }
        // Other handles may read the file while it is open, but not write or delete it.
        HANDLE h = CreateFileA(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return nullptr;
        // The WinFile is made before the type check, so returning nullptr closes the handle.
        auto file = std::make_unique<WinFile>(h);
        // Only disk files: a device or a pipe (Wine opens the host's) is nothing to read or write.
        if (GetFileType(h) != FILE_TYPE_DISK) return nullptr;
        if (mode == OpenMode::Append) {
            LARGE_INTEGER zero;
            zero.QuadPart = 0;
            // OPEN_ALWAYS creates a missing file. The pointer starts at the end, so the first
            // write lands after the existing data.
            SetFilePointerEx(h, zero, nullptr, FILE_END);
        }
        return file;
    }

    std::unique_ptr<File> OpenExclusive(const std::string& path, LockOutcome& outcome) override {
        // Share mode 0 admits no other handle to the file while this one is open, and that is what
        // makes the lock. OPEN_ALWAYS creates the lock file when it is missing.
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            outcome = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION
                          ? LockOutcome::HeldElsewhere
                          : LockOutcome::NotCreatable;
            return nullptr;
        }
        outcome = LockOutcome::Taken;
        return std::make_unique<HeldFile>([h] { CloseHandle(h); });
    }

    Thread* StartThread(ThreadProc proc, void* argument) override {
        auto* block = new StartBlock{proc, argument};
        HANDLE h = CreateThread(nullptr, 0, ThreadStart, block, 0, nullptr);
        if (!h) {
            delete block;
            return nullptr;
        }
        // The Thread belongs to the caller until CloseThread waits for the thread and closes its
        // handle.
        return new Thread{h};
    }

    bool ThreadEnded(Thread* thread) override {
        // A zero timeout only polls; the handle is signalled once the thread has ended.
        return thread && WaitForSingleObject(thread->handle, 0) == WAIT_OBJECT_0;
    }

    void CloseThread(Thread* thread) override {
        if (!thread) return;
        WaitForSingleObject(thread->handle, INFINITE);
        CloseHandle(thread->handle);
        delete thread;
    }

    std::unique_ptr<Sha256> NewSha256() override { return SystemSha256(); }
    FileTime LocalTime() override {
        SYSTEMTIME t{};
        GetLocalTime(&t);
        return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
    }
    // GetTickCount also wraps after about 49.7 days.
    uint32_t TickCount() override { return GetTickCount(); }
    void Sleep(uint32_t milliseconds) override { ::Sleep(milliseconds); }
};

}  // namespace

Os& Native() {
    static WinOs instance;
    return instance;
}

uint32_t ProcessId() { return static_cast<uint32_t>(GetCurrentProcessId()); }

namespace {

// text in code page from as UTF-16, or false.
bool ToWide(UINT from, const std::string& text, std::wstring& wide) {
    wide.clear();
    // An empty text converts to an empty string. It is answered here because a length of zero
    // would read as failure.
    if (text.empty()) return true;
    // Works in two passes: the first asks only for the length, and the second converts.
    // MB_ERR_INVALID_CHARS makes a bad byte sequence fail rather than be replaced.
    const int length = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) return false;
    wide.resize(static_cast<size_t>(length));
    return MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(),
                               length) == length;
}

// wide in code page to, or false when a letter has no exact form there (no best fit: a name
// that came out as another name would write another file).
bool FromWide(UINT to, const std::wstring& wide, std::string& text) {
    text.clear();
    if (wide.empty()) return true;
    BOOL lossy = FALSE;
    // For UTF-8 the API takes neither the lossy flag nor WC_NO_BEST_FIT_CHARS, and every UTF-16
    // letter has a UTF-8 form anyway.
    BOOL* lossyFlag = to == CP_UTF8 ? nullptr : &lossy;
    const DWORD flags = to == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int length = WideCharToMultiByte(to, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                           lossyFlag);
    // lossy is set when some letter was replaced by the default character.
    if (length <= 0 || lossy) return false;
    text.resize(static_cast<size_t>(length));
    return WideCharToMultiByte(to, flags, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr,
                               lossyFlag) == length &&
           !lossy;
}

}  // namespace

bool NameFromUtf8(const std::string& utf8, std::string& native) {
    std::wstring wide;
    std::string converted;
    // UTF-8 goes through UTF-16 to the ANSI code page. A name with a letter missing from that code
    // page is refused, and native changes only on success.
    if (!IsUtf8(utf8) || !ToWide(CP_UTF8, utf8, wide) || !FromWide(CP_ACP, wide, converted)) return false;
    native = std::move(converted);
    return true;
}

bool NameToUtf8(const std::string& native, std::string& utf8) {
    std::wstring wide;
    std::string converted;
    // The reverse path: ANSI code page through UTF-16 to UTF-8, with utf8 changed only on success.
    if (!ToWide(CP_ACP, native, wide) || !FromWide(CP_UTF8, wide, converted)) return false;
    utf8 = std::move(converted);
    return true;
}

}  // namespace os
