// The POSIX backend of the OS layer (Linux builds: fast tests, fuzzing, the command-line
// companion). Profile files use the shared INI text rules; the registry is that of the user's
// Wine prefix.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "os/HeldFile.h"
#include "os/Os.h"
#include "os/ProfileText.h"
#include "os/SystemHash.h"
#include "os/posix/PosixPath.h"
#include "os/posix/WinePrefix.h"
#include "os/posix/WineRegistry.h"

namespace os {

// Shared between the starting thread and the new one: ThreadStart sets ended after proc returns,
// and ThreadEnded only reads it. CloseThread joins the pthread before deleting the block, so the
// block outlives the thread's last write to it.
struct Thread {
    pthread_t id;
    ThreadProc proc;
    void* argument;
    std::atomic<bool> ended{false};
};

namespace {

// Owns one descriptor from OpenRegular. Close gives it up early and sets it to -1, so the
// destructor does not close it a second time and a second Close returns true.
class PosixFile final : public File {
public:
    explicit PosixFile(int fd) : fd(fd) {}
    ~PosixFile() override {
        if (fd >= 0) ::close(fd);
    }
    // Reads until size bytes have arrived or the file ends, retrying reads cut short by a signal.
    // A count below size means the end came first. -1 means a read failed, even if some bytes were
    // already copied.
    int64_t Read(void* buffer, int64_t size) override {
        char* p = static_cast<char*>(buffer);
        int64_t total = 0;
        while (total < size) {
            ssize_t got = ::read(fd, p + total, static_cast<size_t>(size - total));
            if (got < 0) {
                if (errno == EINTR) continue;
                return -1;
            }
            if (got == 0) break;
            total += got;
        }
        return total;
    }
    // Loops because write may take fewer bytes than asked. Only an error other than EINTR stops
    // it, so true means every byte was handed to the kernel, not that it reached the disk.
    bool Write(const void* data, int64_t size) override {
        const char* p = static_cast<const char*>(data);
        int64_t total = 0;
        while (total < size) {
            ssize_t put = ::write(fd, p + total, static_cast<size_t>(size - total));
            if (put < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            total += put;
        }
        return true;
    }
    // lseek answers the new offset, so anything but the requested value (including -1 on error)
    // counts as failure.
    bool Seek(int64_t offset) override { return ::lseek(fd, offset, SEEK_SET) == offset; }
    int64_t Tell() override { return ::lseek(fd, 0, SEEK_CUR); }
    int64_t Size() override {
        struct stat st;
        return fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
    }
    bool Flush() override { return ::fsync(fd) == 0; }
    // Starts writeback of the whole file without waiting for it, since offset 0 with length 0
    // means up to its end. A later Flush then has less to wait for. Elsewhere this does nothing.
    void StartFlush() override {
#ifdef __linux__
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    }
    bool Close() override {
        if (fd < 0) return true;
        int r = ::close(fd);
        fd = -1;
        return r == 0;
    }

private:
    int fd;
};

// Hands out one matching name per Next call straight from readdir, in whatever order the directory
// gives.
class PosixSearch final : public DirSearch {
public:
    PosixSearch(DIR* dir, std::string folder, std::string extension)
        : dir(dir), folder(std::move(folder)), extension(std::move(extension)) {}
    ~PosixSearch() override { closedir(dir); }
    bool Next(std::string& name) override {
        while (dirent* e = readdir(dir)) {
            std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            if (Matches(n)) {
                name = n;
                return true;
            }
        }
        return false;
    }

private:
    // Compares the last extension.size() bytes of the name with extension, folding only ASCII A-Z
    // to lower case. For example ".INI" matches "save.ini" but not "ini". An empty extension
    // matches every name.
    bool Matches(const std::string& n) const {
        if (n.size() < extension.size()) return false;
        for (size_t i = 0; i < extension.size(); ++i) {
            unsigned char a = static_cast<unsigned char>(n[n.size() - extension.size() + i]);
            unsigned char b = static_cast<unsigned char>(extension[i]);
            if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a + 32);
            if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
            if (a != b) return false;
        }
        return true;
    }
    DIR* dir;
    std::string folder;
    std::string extension;
};

// A folder named by the environment: only a whole path counts (as the XDG rules say of their
// variables), since any other would mean wherever the program happens to run.
std::string EnvOr(const char* name, const std::string& fallback) {
    // Only a value starting with "/" is taken; HOME=home/u or an empty value gives the fallback.
    const char* v = std::getenv(name);
    return v && *v == '/' ? std::string(v) : fallback;
}

std::string Home() { return EnvOr("HOME", ""); }

// Gives XDG_CONFIG_HOME when it is a whole path, else $HOME/.config, else empty when HOME is
// unusable too. Callers must handle the empty answer.
std::string ConfigHome() {
    std::string home = Home();
    return EnvOr("XDG_CONFIG_HOME", home.empty() ? "" : home + "/.config");
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs, with $HOME expanded; empty when not set there.
std::string XdgDocuments() {
    std::string config = ConfigHome();
    if (config.empty()) return {};
    std::string text;
    FILE* f = std::fopen((config + "/user-dirs.dirs").c_str(), "rb");
    if (!f) return {};
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
    std::fclose(f);
    size_t pos = 0;
    // Lines are taken one at a time. The first whose text after leading blanks starts with the key
    // decides, so a later repeat is ignored.
    while (pos < text.size()) {
        size_t lf = text.find('\n', pos);
        std::string line = text.substr(pos, lf == std::string::npos ? std::string::npos : lf - pos);
        pos = lf == std::string::npos ? text.size() : lf + 1;
        const std::string key = "XDG_DOCUMENTS_DIR=";
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        // For example, with HOME=/home/u the line XDG_DOCUMENTS_DIR="$HOME/Docs" gives
        // /home/u/Docs. A value without $HOME is returned as written.
        if (value.rfind("$HOME", 0) == 0) value = Home() + value.substr(5);
        return value;
    }
    return {};
}

// Opens a regular file; -1 for anything else. The open itself does not wait: a pipe without a
// writer would hold a reading open (and every read after it) for good.
int OpenRegular(const std::string& hostPath, int flags) {
    // O_NONBLOCK is added only for the open. When O_CREAT makes the file, 0666 is reduced by the
    // umask.
    int fd = ::open(hostPath.c_str(), flags | O_NONBLOCK, 0666);
    if (fd < 0) return -1;
    struct stat st;
    // F_SETFL replaces the status flags, so passing only O_APPEND drops O_NONBLOCK again for later
    // reads and writes while keeping append mode for OpenMode::Append.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, flags & O_APPEND) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// stat (or lstat) of a core path: as it is written first, and only when nothing is there under
// that spelling, of the one found without regard to case. One call for a path that exists.
bool StatOf(const std::string& path, struct stat& st, bool follow = true) {
    if (path.empty()) return false;
    auto call = [&](const std::string& p) { return (follow ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st)) == 0; };
    const std::string direct = posix::HostPath(path);
    if (call(direct)) return true;
    // Only "not there" errors lead to the lookup that ignores case. A denied or otherwise failed
    // stat is an answer in itself.
    if (errno != ENOENT && errno != ENOTDIR) return false;
    const std::string resolved = posix::ResolvePath(path);
    // When resolution found nothing new, the same spelling would fail again, so it is not retried.
    return resolved != direct && call(resolved);
}

// Runs on the new thread. ended is set only after proc returns, which is what ThreadEnded polls.
void* ThreadStart(void* p) {
    Thread* t = static_cast<Thread*>(p);
    t->proc(t->argument);
    t->ended.store(true);
    return nullptr;
}

class PosixOs final : public Os {
public:
    std::string ReadProfileString(const std::string& path, const std::string& section,
                                  const std::string& key, const std::string& fallback,
                                  int bufferSize) override {
        std::string text;
        std::string value = fallback;
        if (ReadWholeFile(path, text)) {
            if (auto found = ProfileLookup(text, section, key)) value = *found;
        }
        // Mirrors a C buffer of bufferSize bytes that also holds the terminator: bufferSize 4 and
        // a value "abcdef" give "abc". Zero or less leaves the value whole.
        if (bufferSize > 0 && value.size() > static_cast<size_t>(bufferSize - 1)) {
            value.resize(static_cast<size_t>(bufferSize - 1));
        }
        return value;
    }

    bool WriteProfileString(const std::string& path, const std::string& section,
                            const std::string& key, const std::string& value) override {
        std::string text;
        ReadWholeFile(path, text);  // a missing file is an empty one
        // ProfileAssign returns the whole new text, which replaces the file in one write.
        return WriteWholeFile(path, ProfileAssign(text, section, key, value));
    }

    // Games installed through Wine are registered in the user's Wine prefix.
    bool ReadMachineRegistryString(const std::string& key, const std::string& valueName,
                                   int bufferSize, std::string& value) override {
        return posix::ReadPrefixRegistryString(key, valueName, bufferSize, value);
    }

    std::string AppDataFolder() override { return ConfigHome(); }

    // Order of choice: the documents folder named in user-dirs.dirs, then $HOME/Documents, then
    // empty.
    std::string DocumentsFolder() override {
        std::string docs = XdgDocuments();
        if (!docs.empty()) return docs;
        std::string home = Home();
        return home.empty() ? "" : home + "/Documents";
    }

    // stat follows links, so a link to a missing target counts as absent here, while KindOf
    // reports it as a Link.
    bool Exists(const std::string& path) override {
        struct stat st;
        return StatOf(path, st);
    }

    bool IsFolder(const std::string& path) override {
        struct stat st;
        return StatOf(path, st) && S_ISDIR(st.st_mode);
    }

    // lstat (follow false) is used so a link is reported as itself. Pipes, sockets and devices
    // come out as Special.
    PathKind KindOf(const std::string& path) override {
        struct stat st;
        if (!StatOf(path, st, false)) return PathKind::Missing;
        if (S_ISLNK(st.st_mode)) return PathKind::Link;
        if (S_ISDIR(st.st_mode)) return PathKind::Folder;
        return S_ISREG(st.st_mode) ? PathKind::File : PathKind::Special;
    }

    bool CreateFolder(const std::string& path) override {
        // The mode is further cut by the process umask. mkdir fails on an existing folder, so
        // false can also mean it is already there.
        return !path.empty() && ::mkdir(posix::ResolvePath(path).c_str(), 0777) == 0;
    }

    bool RemoveFile(const std::string& path) override {
        std::string p = posix::ResolvePath(path);
        struct stat st;
        // lstat keeps a link to a folder removable as a file, while a real folder is refused here
        // and left to RemoveFolder.
        if (path.empty() || lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
        return ::unlink(p.c_str()) == 0;
    }

    bool RemoveFolder(const std::string& path) override {
        struct stat st;
        std::string p = posix::ResolvePath(path);
        // Only a real folder is accepted; rmdir also fails when the folder still has entries.
        if (path.empty() || lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
        return ::rmdir(p.c_str()) == 0;
    }

    bool GetPermissions(const std::string& path, uint32_t& bits) override {
        struct stat st;
        if (!StatOf(path, st)) return false;
        // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type bits
        // of st_mode.
        bits = static_cast<uint32_t>(st.st_mode) & 07777u;
        return true;
    }

    bool SetPermissions(const std::string& path, uint32_t bits) override {
        return !path.empty() && ::chmod(posix::ResolvePath(path).c_str(), static_cast<mode_t>(bits & 07777u)) == 0;
    }

    bool MoveReplace(const std::string& from, const std::string& to) override {
        // rename replaces an existing target in one step, but only within one file system; across
        // two it fails rather than copying.
        return ::rename(posix::ResolvePath(from).c_str(), posix::ResolvePath(to).c_str()) == 0;
    }

    bool SetModifiedTime(const std::string& path, const FileTime& t) override {
        struct tm tm = {};
        tm.tm_year = t.year - 1900;
        tm.tm_mon = t.month - 1;
        tm.tm_mday = t.day;
        tm.tm_hour = t.hour;
        tm.tm_min = t.minute;
        tm.tm_sec = t.second;
        // -1 lets mktime decide whether daylight saving time applies to that local date.
        tm.tm_isdst = -1;
        time_t when = mktime(&tm);
        if (when == static_cast<time_t>(-1)) return false;
        struct timespec times[2];
        times[0].tv_sec = when;
        times[0].tv_nsec = 0;
        // Access and modification times are both set to the same whole second.
        times[1] = times[0];
        return utimensat(AT_FDCWD, posix::ResolvePath(path).c_str(), times, 0) == 0;
    }

    bool GetModifiedTime(const std::string& path, FileTime& t) override {
        struct stat st;
        if (!StatOf(path, st)) return false;
        struct tm tm;
        time_t when = st.st_mtime;
        if (!localtime_r(&when, &tm)) return false;
        // Seconds only: any fraction of the stored time is dropped.
        t = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
        return true;
    }

    std::unique_ptr<DirSearch> FindFiles(const std::string& folder,
                                         const std::string& extension) override {
        std::string p = posix::ResolvePath(folder);
        // An empty folder means the current one. Only a folder that cannot be opened gives
        // nullptr, so a folder with no matches yields a search whose first Next returns false.
        DIR* dir = opendir(p.empty() ? "." : p.c_str());
        if (!dir) return nullptr;
        return std::make_unique<PosixSearch>(dir, p, extension);
    }

    std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
        if (path.empty()) return nullptr;
        int flags = O_CLOEXEC;
        switch (mode) {
            case OpenMode::Read: flags |= O_RDONLY; break;
            case OpenMode::Update: flags |= O_RDWR; break;
            // Create truncates an existing file; Update and Read need the file to exist already.
            case OpenMode::Create: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
            case OpenMode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
        }
        // OpenRegular refuses anything that turns out not to be a regular file after the open.
        int fd = OpenRegular(posix::ResolvePath(path), flags);
        return fd < 0 ? nullptr : std::make_unique<PosixFile>(fd);
    }

    std::unique_ptr<File> OpenExclusive(const std::string& path, LockOutcome& outcome) override {
        outcome = LockOutcome::NotCreatable;
        int fd = OpenRegular(posix::ResolvePath(path), O_RDWR | O_CREAT | O_CLOEXEC);
        if (fd < 0) return nullptr;
        // flock is advisory, and LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK
        // instead of waiting. Any other failure leaves the outcome NotCreatable.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) outcome = LockOutcome::HeldElsewhere;
            ::close(fd);
            return nullptr;
        }
        outcome = LockOutcome::Taken;
        return std::make_unique<HeldFile>([fd] { ::close(fd); });  // closing gives the lock up
    }

    // The Thread returned belongs to the caller until CloseThread, which must be called once to
    // join the thread and free it. nullptr means no thread was started.
    Thread* StartThread(ThreadProc proc, void* argument) override {
        auto* t = new Thread;
        t->proc = proc;
        t->argument = argument;
        if (pthread_create(&t->id, nullptr, ThreadStart, t) != 0) {
            delete t;
            return nullptr;
        }
        return t;
    }

    bool ThreadEnded(Thread* thread) override { return thread && thread->ended.load(); }

    // Blocks until the thread's proc has returned.
    void CloseThread(Thread* thread) override {
        if (!thread) return;
        pthread_join(thread->id, nullptr);
        delete thread;
    }

    std::unique_ptr<Sha256> NewSha256() override { return SystemSha256(); }

    FileTime LocalTime() override {
        const time_t now = time(nullptr);
        struct tm local {};
        localtime_r(&now, &local);
        return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
    }

    // Milliseconds since a fixed point, unaffected by changes to the clock. The cast keeps the low
    // 32 bits, so the count wraps after about 49.7 days and callers must compare by difference.
    // For example, 5 s and 250000000 ns give 5250.
    uint32_t TickCount() override {
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                     static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
    }

    // For example, 2500 ms becomes 2 s and 500000000 ns.
    void Sleep(uint32_t milliseconds) override {
        struct timespec ts;
        ts.tv_sec = milliseconds / 1000;
        ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
        // nanosleep writes the time still left into ts, so a sleep cut short by a signal resumes
        // for only the remainder.
        while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
        }
    }

#ifdef __linux__
    // One flush of each file system that holds any of the files: thousands of files are on the
    // disk at the cost of one, where a flush per file would wait for the disk each time. What
    // a flush of one file would report (a write that failed), the flush of its file system
    // reports too.
    bool FlushFiles(const std::vector<std::string>& paths) override {
        // Keeps one open descriptor per device number, used only as a handle for syncfs on that
        // file system.
        std::vector<std::pair<dev_t, int>> volumes;
        bool all = true;
        for (const std::string& path : paths) {
            struct stat st;
            const std::string p = posix::ResolvePath(path);
            // A path that is not an existing regular file is skipped and makes the answer false,
            // while the rest are still flushed.
            if (path.empty() || lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                all = false;
                continue;
            }
            bool known = false;
            // A linear scan: the list grows by file system, not by file, so it stays short.
            for (const auto& [device, fd] : volumes) known = known || device == st.st_dev;
            if (known) continue;
            int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0) {
                all = false;
                continue;
            }
            volumes.emplace_back(st.st_dev, fd);
        }
        for (const auto& [device, fd] : volumes) {
            // syncfs comes first in the expression, so every collected file system is flushed and
            // closed even after an earlier failure.
            all = ::syncfs(fd) == 0 && all;
            ::close(fd);
        }
        return all;
    }
#endif

    // One form for every path shown: a drive path as the prefix's folder it means (as the
    // registry's folders are read), and "/" throughout.
    std::string DisplayPath(const std::string& path) override {
        // A drive path maps to the prefix's folder for it, and any "\" left becomes "/".
        std::string out = posix::MapDrivePath(path);
        for (char& c : out) {
            if (c == '\\') c = '/';
        }
        return out;
    }

    // A whole path here starts at "/"; a drive path ("C:\TIECD", a game's built-in folder)
    // means a drive of the user's Wine prefix and is one only through it.
    std::string FolderPathTrouble(const std::string& path) override {
        const std::string host = posix::HostPath(path);
        // A path that maps to a host path starting with "/" needs no explanation; the empty answer
        // means no trouble.
        if (!host.empty() && host[0] == '/') return {};
        char drive = 0;
        std::string rest;
        // Paths that are neither whole host paths nor drive paths get the general answer of the
        // base class.
        if (!posix::SplitDrivePath(path, drive, rest)) return Os::FolderPathTrouble(path);
        // For a lowercase drive such as 'c' this yields "C:".
        const std::string letter = std::string(1, static_cast<char>(drive - 'a' + 'A')) + ":";
        const std::string prefix = posix::WinePrefixFolder();
        if (prefix.empty()) {
            return "a Windows drive path, and there is no Wine prefix ($WINEPREFIX, else ~/.wine) whose drive " +
                   letter + " it could mean";
        }
        return "a Windows drive path, and the Wine prefix " + prefix + " has no drive " + letter;
    }
};

}  // namespace

// The single backend object, built on the first call and kept until the program ends.
Os& Native() {
    static PosixOs instance;
    return instance;
}

uint32_t ProcessId() { return static_cast<uint32_t>(::getpid()); }

// Names here are bytes; the file systems in use store UTF-8.
bool NameFromUtf8(const std::string& utf8, std::string& native) {
    // Only the check is done: valid UTF-8 passes through unchanged, and native is left untouched
    // on failure.
    if (!IsUtf8(utf8)) return false;
    native = utf8;
    return true;
}

bool NameToUtf8(const std::string& native, std::string& utf8) {
    if (!IsUtf8(native)) return false;
    utf8 = native;
    return true;
}

}  // namespace os
