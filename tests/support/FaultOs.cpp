/*
 * Passes each disk call on to the wrapped Os unless Fails, under one mutex, finds a rule that
 * covers the call and has reached its count. Files it opens are wrapped in FaultFile, so reads,
 * writes, flushes and closes on them are checked the same way. Each rule counts every call it
 * covers, failed or not, so Counted can tell how far a process got. Every failed call is recorded
 * as "kind path" for Failed and FirstFailed, and that record outlives Heal.
 */
#include "support/FaultOs.h"

#include <algorithm>

#include "common/Ascii.h"

namespace testing_support {

namespace {

// Lower case and forward slashes, so "C:\X\f" and "c:/x/f" compare equal.
std::string Normal(const std::string& path) {
    std::string n = common::ToLowerAscii(path);
    std::replace(n.begin(), n.end(), '\\', '/');
    return n;
}

// A rule covers a call when the call's kind is among its bits and the path passes the folder and
// ending filters, each one only when set.
bool Covers(const FaultRule& rule, FaultCall call, const std::string& path) {
    if ((rule.calls & call) == 0) return false;
    if (!rule.below.empty()) {
        std::string folder = Normal(rule.below);
        // The trailing "/" keeps a folder "c:/a" from covering "c:/ab/f"; rfind from position 0 is
        // a prefix test, so the folder's own path is not covered either.
        if (folder.back() != '/') folder += '/';
        if (Normal(path).rfind(folder, 0) != 0) return false;
    }
    return rule.ending.empty() || common::EndsWithNoCase(Normal(path), Normal(rule.ending));
}

// The words that open each entry in the failed record.
const char* NameOf(FaultCall call) {
    switch (call) {
        case kOpenRead: return "open for reading";
        case kOpenWrite: return "open for writing";
        case kRead: return "read";
        case kWrite: return "write";
        case kFlush: return "flush";
        case kClose: return "close";
        case kMove: return "move";
        case kRemove: return "remove";
        case kMakeFolder: return "make folder";
        case kSetTime: return "set time";
        case kProfileWrite: return "write profile";
        case kLock: return "lock";
        case kSetPermissions: return "set permissions";
    }
    // Reached only for a value that is not exactly one kind.
    return "call";
}

// Hands every call to the file it wraps, unless the Os says that this one fails.
class FaultFile final : public os::File {
public:
    FaultFile(std::unique_ptr<os::File> file, FaultOs& owner, std::string path, bool writing)
        : file(std::move(file)), owner(owner), path(std::move(path)), writing(writing) {}
    int64_t Read(void* buffer, int64_t size) override {
        // A failing read answers -1 and reads nothing.
        return owner.Fails(kRead, path) ? -1 : file->Read(buffer, size);
    }
    bool Write(const void* data, int64_t size) override {
        // Fails is asked before the wrapped write, so a failing write is counted and leaves the
        // file untouched.
        return !owner.Fails(kWrite, path) && file->Write(data, size);
    }
    // Seek, Tell, Size and StartFlush never fail.
    bool Seek(int64_t offset) override { return file->Seek(offset); }
    int64_t Tell() override { return file->Tell(); }
    int64_t Size() override { return file->Size(); }
    bool Flush() override { return !owner.Fails(kFlush, path) && file->Flush(); }
    void StartFlush() override { file->StartFlush(); }
    // The handle is closed either way; a failed close is one whose last writes were lost.
    bool Close() override {
        // Fails is asked before closing, so the close is counted, and only for files opened for
        // writing; the real handle is closed even when the close is made to fail.
        const bool fails = writing && owner.Fails(kClose, path);
        return file->Close() && !fails;
    }

private:
    std::unique_ptr<os::File> file;
    FaultOs& owner;
    std::string path;
    bool writing;
};

}  // namespace

// The answer is the rule's index, so after Heal numbering starts again at 0.
size_t FaultOs::Fail(const FaultRule& rule) {
    std::lock_guard<std::mutex> lock(mutex);
    rules.push_back({rule, 0});
    return rules.size() - 1;
}

void FaultOs::Heal() {
    std::lock_guard<std::mutex> lock(mutex);
    rules.clear();
}

long FaultOs::Counted(size_t rule) const {
    std::lock_guard<std::mutex> lock(mutex);
    // A rule number that Heal dropped, or that was never given, counts 0.
    return rule < rules.size() ? rules[rule].counted : 0;
}

std::vector<std::string> FaultOs::Failed() const {
    std::lock_guard<std::mutex> lock(mutex);
    return failed;
}

std::string FaultOs::FirstFailed() const {
    std::lock_guard<std::mutex> lock(mutex);
    return failed.empty() ? std::string() : failed.front();
}

bool FaultOs::Fails(FaultCall call, const std::string& path, const std::string& other) {
    std::lock_guard<std::mutex> lock(mutex);
    bool fails = false;
    for (Rule& r : rules) {
        // A move is covered when either path is, but counts once per rule.
        if (!Covers(r.rule, call, path) && (other.empty() || !Covers(r.rule, call, other))) continue;
        // Every covering rule counts, even after an earlier one has decided the failure, so each
        // count stays exact. With FailFrom(kWrite, 3), writes 1 and 2 pass and 3, 4... fail; with
        // FailOnce, only 3 fails; nth 0 only counts.
        const long n = ++r.counted;
        if (r.rule.nth > 0 && (n == r.rule.nth || (r.rule.onward && n > r.rule.nth))) fails = true;
    }
    // One entry per failed call, however many rules failed it.
    if (fails) failed.push_back(std::string(NameOf(call)) + " " + path + (other.empty() ? "" : " -> " + other));
    return fails;
}

bool FaultOs::WriteProfileString(const std::string& path, const std::string& section,
                                 const std::string& key, const std::string& value) {
    // A failed call never reaches the wrapped Os, so the disk is left as it was.
    return !Fails(kProfileWrite, path) && target.WriteProfileString(path, section, key, value);
}

bool FaultOs::CreateFolder(const std::string& path) {
    return !Fails(kMakeFolder, path) && target.CreateFolder(path);
}

bool FaultOs::RemoveFile(const std::string& path) {
    return !Fails(kRemove, path) && target.RemoveFile(path);
}

bool FaultOs::RemoveFolder(const std::string& path) {
    return !Fails(kRemove, path) && target.RemoveFolder(path);
}

bool FaultOs::SetPermissions(const std::string& path, uint32_t bits) {
    return !Fails(kSetPermissions, path) && target.SetPermissions(path, bits);
}

bool FaultOs::MoveReplace(const std::string& from, const std::string& to) {
    return !Fails(kMove, from, to) && target.MoveReplace(from, to);
}

bool FaultOs::SetModifiedTime(const std::string& path, const os::FileTime& time) {
    return !Fails(kSetTime, path) && target.SetModifiedTime(path, time);
}

std::unique_ptr<os::File> FaultOs::Open(const std::string& path, os::OpenMode mode) {
    // Every mode but Read counts as opening for writing; the file remembers this so that only its
    // close can fail.
    const bool writing = mode != os::OpenMode::Read;
    if (Fails(writing ? kOpenWrite : kOpenRead, path)) return nullptr;
    auto file = target.Open(path, mode);
    if (!file) return nullptr;
    return std::make_unique<FaultFile>(std::move(file), *this, path, writing);
}

std::unique_ptr<os::File> FaultOs::OpenExclusive(const std::string& path, os::LockOutcome& outcome) {
    if (Fails(kLock, path)) {
        // A failed lock is answered as a lock file that cannot be made, without asking the wrapped
        // Os.
        outcome = os::LockOutcome::NotCreatable;
        return nullptr;
    }
    return target.OpenExclusive(path, outcome);
}

}  // namespace testing_support
