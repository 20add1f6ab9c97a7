#include "install/Operation.h"

#include <algorithm>

#include "install/DiskNames.h"
#include "install/Fingerprint.h"
#include "install/InstallRecord.h"
#include "os/Os.h"
#include "platform/Names.h"
#include "platform/PlatformTable.h"
#include "slots/SlotTable.h"

namespace install {

Operation::~Operation() {
    if (journalWritten) Undo();
    if (packageDigest.valid()) packageDigest.wait();
}

InstallResult Operation::Lock(std::string& recovery, std::string& detail) {
    // One operation at a time, also across processes (the window and the command line).
    const std::string& folder = settings.SettingsFolder();
    os::LockOutcome taken = os::LockOutcome::NotCreatable;
    if (os::EnsureFolder(sys, folder)) lock = sys.OpenExclusive(LockPath(settings), taken);
    if (!lock) {
        if (taken == os::LockOutcome::HeldElsewhere) return InstallResult::Busy;
        // Not the other operation it would be taken for: a folder that cannot be written.
        detail = folder;
        return InstallResult::SettingsNotWritable;
    }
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
    journal.game = prepared.platform;
    journal.package = prepared.packageName;
    journal.backupPath = prepared.backupPath;
    if (!prepared.removal) {
        journal.backupScratch = os::NewScratchName(sys, prepared.patchFolder, 'B', ".new");
    }
    std::set<std::string> folders = prepared.scratchFolders;
    folders.insert(prepared.gameFolder);
    journal.folders.assign(folders.begin(), folders.end());
    journal.claims = prepared.claims;
    slots::SlotTable slotTable(settings, sys);
    for (const auto& [game, number] : journal.claims) {
        const bool counted = std::find(journal.newSlotFiles.begin(), journal.newSlotFiles.end(), game) !=
                             journal.newSlotFiles.end();
        if (!counted && sys.KindOf(slotTable.PathOf(game)) == os::PathKind::Missing) journal.newSlotFiles.push_back(game);
    }
    journal.releases = prepared.releases;
    journal.resetGame = prepared.baseRemoval ? prepared.platform : 0;
    journal.gameFolder = prepared.gameFolder;
    journal.newFolders.assign(prepared.newFolders.begin(), prepared.newFolders.end());
    // The record of installs: the number of this install, or the entry the removal drops.
    InstallRecord record;
    record.Load(sys, settings);  // an unreadable record numbers this install as the first
    journal.installed = InstalledPackage();
    journal.installed.backup = platform::BackupNameOf(prepared.packageName);
    journal.installed.game = prepared.platform;
    if (!prepared.removal) {
        journal.installed.sequence = record.NextSequence();
    } else if (const InstalledPackage* entry = record.Find(prepared.packageName)) {
        journal.installed.backup = entry->backup;
        for (const auto& [rel, bits] : entry->deletedFiles) {
            restoredBits[StagingOs::PathKey(prepared.gameFolder + "\\" + rel)] = bits;
        }
    }
    auto refuse = [&](InstallResult result, const std::string& what) {
        detail = what;
        Undo();
        return result;
    };
    // Lock took whatever journal there was out of the way; one that is there now was put
    // there by something that does not hold the lock, and is left for the next recovery.
    if (sys.KindOf(JournalPath(settings)) != os::PathKind::Missing) {
        lock.reset();
        return InstallResult::InterruptedPending;
    }
    if (!WriteJournal(sys, settings, journal)) {
        detail = settings.SettingsFolder();
        lock.reset();
        return InstallResult::SettingsNotWritable;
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
    for (const auto& [game, number] : journal.claims) {
        if (!slotTable.Claim(game, number, journal.package)) {
            writer.Close();
            return refuse(InstallResult::SlotDataMissing, std::string());
        }
    }
    staging = std::make_unique<StagingOs>(sys, prepared.gameFolder);
    if (!prepared.removal) {
        const std::string packagePath = prepared.packagePath;
        packageDigest = std::async(std::launch::async, [this, packagePath] {
            PackageDigest digest;
            digest.read = os::HashFile(sys, packagePath, digest.size, digest.sha256);
            return digest;
        });
    }
    return InstallResult::Ready;
}

void Operation::AddFolders(const PreparedOperation& prepared) {
    std::set<std::string> folders(journal.folders.begin(), journal.folders.end());
    folders.insert(prepared.scratchFolders.begin(), prepared.scratchFolders.end());
    journal.folders.assign(folders.begin(), folders.end());
    std::set<std::string> made(journal.newFolders.begin(), journal.newFolders.end());
    made.insert(prepared.newFolders.begin(), prepared.newFolders.end());
    journal.newFolders.assign(made.begin(), made.end());
}

bool Operation::TakeOut(const PreparedOperation& taken) {
    InstallRecord record;
    record.Load(sys, settings);
    if (const InstalledPackage* entry = record.Find(taken.packageName)) {
        for (const auto& [rel, bits] : entry->deletedFiles) {
            restoredBits.try_emplace(StagingOs::PathKey(journal.gameFolder + "\\" + rel), bits);
        }
    }
    AddFolders(taken);
    return WriteJournal(sys, settings, journal);
}

bool Operation::BeginReinstall(const PreparedOperation& prepared, std::string& scratch) {
    Reinstall r;
    r.backupPath = prepared.backupPath;
    r.backupScratch = scratch = os::NewScratchName(sys, prepared.patchFolder, 'B', ".new");
    InstallRecord record;
    record.Load(sys, settings);
    const std::string backup = platform::BackupNameOf(prepared.packageName);
    // Its place in the order of installs, its time and its package file stay what they were.
    if (const InstalledPackage* entry = record.Find(backup)) r.installed = *entry;
    r.installed.backup = backup;
    r.installed.game = prepared.platform;
    r.installed.deletedFiles.clear();
    AddFolders(prepared);
    journal.reinstalls.push_back(r);
    reinstallFolders.push_back(prepared.newFolders);
    reinstallTouches.emplace_back();
    if (!WriteJournal(sys, settings, journal)) return false;
    staging->BeginPhase();
    return true;
}

void Operation::EndReinstall() {
    if (!reinstallTouches.empty()) reinstallTouches.back() = staging->EndPhase();
}

os::Os& Operation::Files() { return staging ? static_cast<os::Os&>(*staging) : sys; }

bool Operation::Seal(StepFailure& failure) {
    bool sealed = staging && staging->FlushAll();
    if (!sealed && failure.Empty()) failure = {settings.GetFolder(platform::kPatchFolder), "could not be written completely"};
    std::vector<StagedChange> changes = staging ? staging->Changes() : std::vector<StagedChange>();
    if (sealed && !staging->ApplyPermissions(restoredBits)) {
        sealed = false;
        if (failure.Empty()) failure = {journal.gameFolder, "could not be given its files' permissions"};
    }
    if (sealed && !journal.removal) NoteInstall();
    if (sealed) NoteReinstalls();
    // The fingerprints of what the operation leaves are on the disk before the commit, like
    // the backup archive; the commit gives them their names.
    if (sealed && !StageFingerprints(changes)) {
        sealed = false;
        failure = {FingerprintPath(settings, journal.installed.backup), "could not be written"};
    }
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

// What the record of installs keeps of this install once it is committed.
void Operation::NoteInstall() {
    InstalledPackage& entry = journal.installed;
    const std::string prefix = journal.gameFolder + "\\";
    auto relative = [&](const std::string& path) { return path.substr(prefix.size()); };
    entry.createdFolders.clear();
    for (const std::string& folder : journal.newFolders) {
        if (sys.IsFolder(folder)) entry.createdFolders.push_back(relative(folder));
    }
    entry.deletedFiles.clear();
    for (const auto& [target, bits] : staging->DeletedFiles()) entry.deletedFiles.emplace_back(relative(target), bits);
    // The backup archive is complete: its time is the time of the install.
    os::FileTime written;
    if (sys.GetModifiedTime(journal.backupScratch, written)) entry.time = RecordTime(written);
    // What tells the package file installed from any other of its name: a package put back
    // after a removal beneath it must be this very file.
    entry.packageFile.clear();
    if (packageDigest.valid()) {
        const PackageDigest digest = packageDigest.get();
        if (digest.read) {
            entry.packageFile = journal.package;
            entry.packageSize = digest.size;
            entry.packageSha256 = digest.sha256;
        }
    }
}

void Operation::NoteReinstalls() {
    const std::string prefix = journal.gameFolder + "\\";
    for (size_t i = 0; i < journal.reinstalls.size(); ++i) {
        InstalledPackage& entry = journal.reinstalls[i].installed;
        for (const std::string& folder : reinstallFolders[i]) {
            const std::string rel = folder.substr(prefix.size());
            if (sys.IsFolder(folder) &&
                std::find(entry.createdFolders.begin(), entry.createdFolders.end(), rel) == entry.createdFolders.end()) {
                entry.createdFolders.push_back(rel);
            }
        }
        entry.deletedFiles.clear();
        for (const PhaseTouch& t : reinstallTouches[i]) {
            if (t.bitsKnown) entry.deletedFiles.emplace_back(t.target.substr(prefix.size()), t.bits);
        }
    }
}

bool Operation::StageFingerprints(const std::vector<StagedChange>& changes) {
    // Every staged file is read at most once for its digest: each that an install leaves, and
    // of those a removal leaves, the ones another package's fingerprint lists.
    std::map<std::string, FileAfter> after;
    Fingerprint own;
    own.backup = journal.installed.backup;
    own.game = journal.installed.game;
    const std::string prefix = journal.gameFolder + "\\";
    DiskNames names(sys);
    for (const StagedChange& c : changes) {
        FileAfter& state = after[StagingOs::PathKey(c.target)];
        state.deleted = c.scratch.empty();
        if (state.deleted) continue;  // nothing of it is left to check
        state.source = c.scratch;
        if (journal.removal) continue;  // its own fingerprint goes at the commit
        if (!state.Hash(sys)) return false;
        // Named as the game folder spells it (scripts name files in lower case).
        std::string rel = c.target.substr(prefix.size());
        if (DiskNames::Resolved found; names.Resolve(journal.gameFolder, rel, found)) rel = found.onDisk;
        own.files.push_back({rel, !sys.Exists(c.target), state.size, state.sha256});
    }
    // A removal's own fingerprint goes at the commit; those of the others it changed are
    // brought up to date, as are those an install changes. A package put back gets a new
    // one: the files its steps changed, as the whole operation leaves them.
    std::vector<std::string> fresh{own.backup};
    for (const Reinstall& r : journal.reinstalls) fresh.push_back(r.installed.backup);
    if (!StageUpdatedFingerprints(sys, settings, after, fresh)) return false;
    for (size_t i = 0; i < journal.reinstalls.size(); ++i) {
        Fingerprint put;
        put.backup = journal.reinstalls[i].installed.backup;
        put.game = journal.reinstalls[i].installed.game;
        for (const PhaseTouch& t : reinstallTouches[i]) {
            auto it = after.find(StagingOs::PathKey(t.target));
            if (it == after.end() || it->second.deleted) continue;
            if (!it->second.Hash(sys)) return false;
            std::string rel = t.target.substr(prefix.size());
            if (DiskNames::Resolved found; names.Resolve(journal.gameFolder, rel, found)) rel = found.onDisk;
            put.files.push_back({rel, !t.existed, it->second.size, it->second.sha256});
        }
        if (!StageFingerprint(sys, settings, put)) return false;
    }
    return journal.removal || StageFingerprint(sys, settings, own);
}

CommitOutcome Operation::Commit() {
    // What Commit cannot finish now, the next start finishes.
    filesChanged = static_cast<int>(journal.changes.size());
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
