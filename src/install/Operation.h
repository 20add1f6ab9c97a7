// One install or removal from the moment it may change anything: the lock that keeps other
// processes out, the journal, the staging layer in front of the game folder, the backup archive
// under its scratch name, the slot claims, and the end in a commit or an undo. The order of the
// writes, and what an interruption leaves at each moment, is told in Journal.h.
#pragma once

#include <future>
#include <map>
#include <memory>
#include <set>
#include <vector>
#include <string>

#include "install/InstallResult.h"
#include "install/Journal.h"
#include "install/Preparation.h"
#include "install/StagingOs.h"
#include "install/StepContext.h"
#include "os/Os.h"
#include "package/ArchiveWriter.h"
#include "platform/Settings.h"

namespace install {

class Operation {
public:
    Operation(os::Os& sys, const platform::Settings& settings) : sys(sys), settings(settings) {}
    // An operation that was begun and neither committed nor undone is undone.
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    // Takes the lock. A journal left by an interrupted operation (of any process) is finished or
    // undone first; recovery then holds the sentence to tell the user. Busy when another process
    // holds the lock, InterruptedPending when the earlier operation cannot be ended yet,
    // SettingsNotWritable (detail: the folder) when the lock file cannot be made.
    InstallResult Lock(std::string& recovery, std::string& detail);
    // Writes the journal (never over another one), creates the backup archive of an install
    // under its scratch name, and claims the slots. On anything but Ready, nothing of it is left
    // and the lock is let go; SettingsNotWritable when the journal cannot be written.
    InstallResult Begin(const PreparedOperation& prepared, package::ArchiveWriter& writer,
                        std::string& detail);
    // The file system the steps work through: game files change only in scratch files.
    os::Os& Files();
    // Once every step is done and the backup archive is closed: the staged files are flushed
    // and the journal says "committing". False (the operation undone) when that failed.
    bool Seal(StepFailure& failure);
    // Carries the changes out; Undone when the backup archive could not take its place,
    // Unfinished when the journal stays for the next start.
    CommitOutcome Commit();
    // Takes everything back: scratch files, backup scratch, slot claims, the journal.
    void Undo();
    // A removal that takes later packages out and puts them back (Reapply, InstallPlan.h) runs
    // their archives through the same staging layer, under the same journal:
    //  - TakeOut, before the steps of a package's backup archive: the folders its steps may
    //    leave scratch files in are added to the journal, which is written again (false when
    //    it could not be), and the files its install deleted get their permission bits back,
    //    as in its own removal;
    //  - BeginReinstall, before the steps of a package put back: its new backup archive's
    //    scratch name (answered) and the folders its steps may use are added to the journal,
    //    which is written again before any of them is made; false when it could not be;
    //  - EndReinstall after them: what they changed, for its fingerprint and its entry in the
    //    record of installs, which keeps its place in the order of installs.
    bool TakeOut(const PreparedOperation& taken);
    bool BeginReinstall(const PreparedOperation& prepared, std::string& scratch);
    void EndReinstall();

    // Lets the lock go without anything else (a refusal before Begin).
    void Unlock() { lock.reset(); }

    const std::string& BackupPath() const { return journal.backupPath; }
    // The number of game files the committed operation changed.
    int FilesChanged() const { return filesChanged; }

private:
    void NoteInstall();
    void NoteReinstalls();
    // Adds where prepared's steps may leave scratch files or make folders to the journal.
    void AddFolders(const PreparedOperation& prepared);
    bool StageFingerprints(const std::vector<StagedChange>& changes);

    os::Os& sys;
    const platform::Settings& settings;
    std::unique_ptr<os::File> lock;
    Journal journal;
    bool journalWritten = false;
    std::unique_ptr<StagingOs> staging;
    std::map<std::string, uint32_t> restoredBits;  // a removal's: files its install deleted
    int filesChanged = 0;
    // An install: the size and SHA-256 of its package file, read on a thread of their own
    // while the steps run (the package file does not change meanwhile).
    struct PackageDigest {
        bool read = false;
        int64_t size = 0;
        std::string sha256;
    };
    std::future<PackageDigest> packageDigest;
    // Of each package put back, in journal.reinstalls' order.
    std::vector<std::vector<PhaseTouch>> reinstallTouches;
    std::vector<std::set<std::string>> reinstallFolders;  // the folders its steps could make
};

}  // namespace install
