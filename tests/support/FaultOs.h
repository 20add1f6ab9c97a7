// An Os that makes chosen calls fail, in front of any other: the Nth call of some kinds (a
// write, a read, a move...), once or from then on, optionally only on paths below a folder or
// ending in a name. Disk full, a read-only folder, a file that cannot be read to its end and a
// process that stops at some call all look like this to the core. It keeps a record of every
// call it failed. Calls may come from several threads (the copy step saves on a thread of its
// own); the counts are shared.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "os/ForwardingOs.h"

namespace testing_support {

// Kinds of calls; combine them with |.
enum FaultCall : unsigned {
    kOpenRead = 1u << 0,    // Open for reading
    kOpenWrite = 1u << 1,   // Open for update, create or append
    kRead = 1u << 2,        // File::Read
    kWrite = 1u << 3,       // File::Write
    kFlush = 1u << 4,       // File::Flush
    kClose = 1u << 5,       // File::Close of a file opened for writing
    kMove = 1u << 6,        // MoveReplace
    kRemove = 1u << 7,      // RemoveFile, RemoveFolder
    kMakeFolder = 1u << 8,  // CreateFolder
    kSetTime = 1u << 9,     // SetModifiedTime
    kProfileWrite = 1u << 10,  // WriteProfileString
    kLock = 1u << 11,       // OpenExclusive (fails as a lock file that cannot be made)
    kSetPermissions = 1u << 12,  // SetPermissions
};
// Every call that changes the disk.
inline constexpr unsigned kChanges = kOpenWrite | kWrite | kFlush | kClose | kMove | kRemove |
                                     kMakeFolder | kSetTime | kProfileWrite | kLock | kSetPermissions;

struct FaultRule {
    unsigned calls = 0;     // the kinds counted
    long nth = 1;           // the one that fails, counting from 1; 0: none, only counted
    bool onward = false;    // every counted call after it fails as well
    std::string below;      // only paths inside this folder (any case, "\" or "/")
    std::string ending;     // only paths that end so (any case, "\" or "/")
};

class FaultOs : public os::ForwardingOs {
public:
    explicit FaultOs(os::Os& target) : ForwardingOs(target) {}

    // Adds a rule; answers its number for Counted.
    size_t Fail(const FaultRule& rule);
    // Shorthands: the nth call of these kinds fails (once, or from then on).
    size_t FailOnce(unsigned calls, long nth = 1) { return Fail({calls, nth, false, {}, {}}); }
    size_t FailFrom(unsigned calls, long nth = 1) { return Fail({calls, nth, true, {}, {}}); }
    // Every call of these kinds on a path below folder fails.
    size_t FailBelow(unsigned calls, const std::string& folder) { return Fail({calls, 1, true, folder, {}}); }
    // Every call of these kinds on a path that ends with ending fails, from the nth on.
    size_t FailEnding(unsigned calls, const std::string& ending, long nth = 1) {
        return Fail({calls, nth, true, {}, ending});
    }
    // Drops every rule (the record of failed calls stays).
    void Heal();

    // How many calls the rule has counted so far.
    long Counted(size_t rule = 0) const;
    // Every call failed so far, as "write C:\x\y" (kind and path).
    std::vector<std::string> Failed() const;
    // The first of them, or "".
    std::string FirstFailed() const;

    bool WriteProfileString(const std::string& path, const std::string& section,
                            const std::string& key, const std::string& value) override;
    bool CreateFolder(const std::string& path) override;
    bool RemoveFile(const std::string& path) override;
    bool RemoveFolder(const std::string& path) override;
    bool SetPermissions(const std::string& path, uint32_t bits) override;
    bool MoveReplace(const std::string& from, const std::string& to) override;
    bool SetModifiedTime(const std::string& path, const os::FileTime& time) override;
    std::unique_ptr<os::File> Open(const std::string& path, os::OpenMode mode) override;
    // File by file through Open, so that each flush can fail.
    bool FlushFiles(const std::vector<std::string>& paths) override { return os::Os::FlushFiles(paths); }
    std::unique_ptr<os::File> OpenExclusive(const std::string& path, os::LockOutcome& outcome) override;

    // Whether this call fails; counts it once for every rule that covers it or, for a move,
    // its other path (used by the files this Os hands out).
    bool Fails(FaultCall call, const std::string& path, const std::string& other = {});

private:
    struct Rule {
        FaultRule rule;
        long counted = 0;
    };
    mutable std::mutex mutex;
    std::vector<Rule> rules;
    std::vector<std::string> failed;
};

}  // namespace testing_support
