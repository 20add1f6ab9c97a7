// Nothing in the game folder changes until the backup archive is complete. While the steps run,
// this Os stands in front of the real one: every write to a game file goes to a scratch file
// beside it ("~osp..."), deletions are only noted, and reads see the staged state, so each
// step saves exactly what the steps before it left. Commit then moves the scratch files over
// their targets, one rename each, after the backup archive and the journal are on disk.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "os/ForwardingOs.h"

namespace install {

// The final state of one game file: replaced by a scratch file, or deleted.
struct StagedChange {
    std::string target;
    std::string scratch;  // empty: the target is deleted
};

// Applies changes to the real file system; a scratch file that is gone was moved already, so
// a commit can be run again after an interruption. False when a change could not be made.
bool ApplyChanges(os::Os& sys, const std::vector<StagedChange>& changes);

// Deletes a file, a read-only one too (Windows refuses to delete or replace those).
bool RemoveFileAnyMode(os::Os& sys, const std::string& path);
// Makes a read-only file writable; true when it is writable (or missing) afterwards.
bool MakeWritable(os::Os& sys, const std::string& path);

// A game file that the steps of one package changed, when one operation applies several
// archives in turn (a removal that takes later packages out and puts them back).
struct PhaseTouch {
    std::string target;
    bool existed = false;   // there before this package's first change of it
    bool deleted = false;   // deleted at the end of its steps
    bool bitsKnown = false; // deleted from the disk: the permission bits it had there
    uint32_t bits = 0;
};

class StagingOs : public os::ForwardingOs {
public:
    StagingOs(os::Os& target, const std::string& gameFolder);

    // In the order in which the targets were first changed.
    std::vector<StagedChange> Changes() const;
    // A write to a scratch file failed: what is staged cannot be trusted.
    bool Failed() const;
    // Puts every staged file on the disk: before the journal may say that the operation commits,
    // so that after a power cut no rename brings in a file whose bytes never got there. Done
    // once at the end for all of them (os::Os::FlushFiles).
    bool FlushAll();
    // Deletes every scratch file the steps made.
    void Discard();
    // Once flushed: every scratch file that will replace a game file takes that file's
    // permission bits, so that a read-only game file stays read-only, and one that will bring
    // back a file no longer there takes the bits of restoredBits (by target path) if it names
    // it. The rename of the commit carries them over.
    bool ApplyPermissions(const std::map<std::string, uint32_t>& restoredBits);
    // The game files that stay deleted, with the permission bits each had on disk.
    std::vector<std::pair<std::string, uint32_t>> DeletedFiles() const;
    // From BeginPhase on, every game file changed is noted; EndPhase answers them in the order
    // of their first change and stops noting.
    void BeginPhase();
    std::vector<PhaseTouch> EndPhase();
    // The key under which a path is compared with the staged targets.
    static std::string PathKey(const std::string& path);

    std::unique_ptr<os::File> Open(const std::string& path, os::OpenMode mode) override;
    bool RemoveFile(const std::string& path) override;
    bool MoveReplace(const std::string& from, const std::string& to) override;
    bool Exists(const std::string& path) override;
    bool IsFolder(const std::string& path) override;
    bool SetModifiedTime(const std::string& path, const os::FileTime& time) override;
    bool GetModifiedTime(const std::string& path, os::FileTime& time) override;
    bool CreateFolder(const std::string& path) override;

    void NoteFailure();

private:
    struct Staged {
        std::string target;
        std::string scratch;  // empty when deleted
    };
    bool Virtual(const std::string& path) const;
    // False (and the operation failed) for a path below the game folder that goes through a
    // link or names a special file (PlainTarget.h); the preparation refuses such names, this
    // holds whatever a step asks.
    bool Plain(const std::string& path);
    std::string Key(const std::string& path) const;
    std::string NewScratch(const std::string& path);
    std::unique_ptr<os::File> Track(std::unique_ptr<os::File> file);
    // The staged entry of a game file, or null; callers hold the mutex.
    Staged* Find(const std::string& path);
    void Stage(const std::string& path, const std::string& scratch);

    std::string gamePrefix;  // lower case, "/" separators, ends with "/"
    mutable std::mutex mutex;
    std::map<std::string, Staged> staged;
    std::map<std::string, uint32_t> diskBits;  // of game files on disk when first deleted
    std::vector<std::string> order;
    std::set<std::string> scratchFiles;
    bool failed = false;
    bool noting = false;
    std::vector<std::pair<std::string, bool>> phase;  // key, there before its first change
    std::set<std::string> phaseKeys;
};

}  // namespace install
