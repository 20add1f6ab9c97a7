#include "install/Operation.h"

#include "os/Os.h"
#include "platform/Names.h"
#include "platform/PlatformTable.h"
#include "slots/SlotTable.h"

namespace install {

Operation::~Operation() {
    if (journalWritten) Undo();
}

InstallResult Operation::Lock(std::string& recovery, std::string& detail) {
    // One operation at a time, also across processes (the window and the command line).
    if (!os::EnsureFolder(sys, settings.SettingsFolder())) {
        detail = JournalPath(settings);
        return InstallResult::BackupNotWritable;
    }
    lock = os::OpenExclusive(LockPath(settings));
    if (!lock) return InstallResult::Busy;
    // Whoever holds the lock ends an interrupted operation before starting one: a new journal
    // never takes the place of one whose operation is still open.
    bool pending = false;
    recovery = RecoverHeld(sys, settings, pending);
    if (pending) {
        lock.reset();
        return InstallResult::InterruptedPending;
    }
    return InstallResult::Ready;
}

InstallResult Operation::Begin(const PreparedOperation& prepared, package::ArchiveWriter& writer,
                               std::string& detail) {
    journal = Journal();
    journal.removal = prepared.removal;
    journal.package = prepared.packageName;
    journal.backupPath = prepared.backupPath;
    if (!prepared.removal) {
        journal.backupScratch = prepared.patchFolder + "\\" + os::kScratchPrefix + "-" +
                                platform::BackupNameOf(prepared.packageName) + ".new";
    }
    std::set<std::string> folders = prepared.scratchFolders;
    folders.insert(prepared.gameFolder);
    journal.folders.assign(folders.begin(), folders.end());
    journal.claims = prepared.claims;
    journal.releases = prepared.releases;
    journal.resetGame = prepared.removal && prepared.slot < 0 &&
                                platform::PlatformTable::IsGame(prepared.platform)
                            ? prepared.platform
                            : 0;
    auto refuse = [&](InstallResult result, const std::string& what) {
        detail = what;
        Undo();
        return result;
    };
    if (!WriteJournal(sys, settings, journal)) {
        detail = JournalPath(settings);
        lock.reset();
        return InstallResult::BackupNotWritable;
    }
    journalWritten = true;
    if (!prepared.removal) {
        // An archive of that name already holds what an earlier install saved (the list never
        // offers such a package, but a caller could); writing over it would lose it for good.
        if (sys.Exists(journal.backupPath)) return refuse(InstallResult::BackupNotWritable, journal.backupPath);
        // The archive is written under a scratch name and takes its own name only when complete.
        writer.UseOs(sys);
        if (!writer.Create(journal.backupScratch)) {
            return refuse(InstallResult::BackupNotWritable, journal.backupPath);
        }
    }
    slots::SlotTable slotTable(settings, sys);
    for (const auto& [game, number] : journal.claims) {
        if (!slotTable.Claim(game, number, journal.package)) {
            writer.Close();
            return refuse(InstallResult::SlotDataMissing, std::string());
        }
    }
    staging = std::make_unique<StagingOs>(sys, prepared.gameFolder);
    return InstallResult::Ready;
}

os::Os& Operation::Files() { return staging ? static_cast<os::Os&>(*staging) : sys; }

bool Operation::Seal(StepFailure& failure) {
    bool sealed = staging && staging->FlushAll();
    if (!sealed && failure.Empty()) failure = {settings.GetFolder(platform::kPatchFolder), "could not be written completely"};
    std::vector<StagedChange> changes = staging ? staging->Changes() : std::vector<StagedChange>();
    if (sealed) {
        // The backup archive is complete and flushed, every change is staged: from the moment
        // the journal says so, an interruption is finished at the next start instead of undone.
        journal.stage = Journal::Stage::Committing;
        journal.changes = changes;
        sealed = WriteJournal(sys, settings, journal);
        if (!sealed) {
            failure = {JournalPath(settings), "could not be written"};
            journal.stage = Journal::Stage::Prepared;
            journal.changes.clear();
        }
    }
    if (!sealed) Undo();
    return sealed;
}

CommitOutcome Operation::Commit() {
    // What Commit cannot finish now, the next start finishes.
    CommitOutcome outcome = install::Commit(sys, settings, journal);
    journalWritten = false;
    staging.reset();
    lock.reset();
    return outcome;
}

void Operation::Undo() {
    if (staging) staging->Discard();
    staging.reset();
    if (journalWritten) install::Undo(sys, settings, journal);  // what it leaves, the next start ends
    journalWritten = false;
    lock.reset();
}

}  // namespace install
