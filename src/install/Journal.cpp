#include "install/Journal.h"

#include <algorithm>

#include "install/FieldLines.h"
#include "os/Os.h"
#include "slots/SlotTable.h"

namespace install {

namespace {

constexpr const char* kMagic = "ORVA journal 1";

}  // namespace

std::string JournalPath(const platform::Settings& settings) {
    return settings.SettingsFolder() + "\\ORVA.journal";
}

std::string LockPath(const platform::Settings& settings) {
    return settings.SettingsFolder() + "\\ORVA.lock";
}

bool WriteJournal(os::Os& sys, const platform::Settings& settings, const Journal& j) {
    std::string text = std::string(kMagic) + "\n";
    text += FieldLine({"stage", j.stage == Journal::Stage::Committing ? "committing" : "prepared"});
    text += FieldLine({"operation", j.removal ? "removal" : "install"});
    text += FieldLine({"package", j.package});
    text += FieldLine({"backup", j.backupPath});
    text += FieldLine({"scratch", j.backupScratch});
    for (const std::string& f : j.folders) text += FieldLine({"folder", f});
    for (const auto& [game, slot] : j.claims) text += FieldLine({"claim", std::to_string(game), std::to_string(slot)});
    for (const auto& [game, slot] : j.releases) text += FieldLine({"release", std::to_string(game), std::to_string(slot)});
    text += FieldLine({"reset", std::to_string(j.resetGame)});
    text += FieldLine({"game-folder", j.gameFolder});
    for (const std::string& f : j.newFolders) text += FieldLine({"new-folder", f});
    const InstalledPackage& p = j.installed;
    text += FieldLine({"installed", p.backup, std::to_string(p.sequence), p.time, std::to_string(p.game)});
    for (const std::string& f : p.createdFolders) text += FieldLine({"created", f});
    for (const auto& [file, bits] : p.deletedFiles) text += FieldLine({"deleted", file, std::to_string(bits)});
    for (const StagedChange& c : j.changes) text += FieldLine({"change", c.target, c.scratch});
    text += "end\n";  // a journal without this line was cut off and is not used
    if (!os::EnsureFolder(sys, settings.SettingsFolder())) return false;
    return os::ReplaceWholeFile(sys, JournalPath(settings), text);
}

bool ReadJournal(os::Os& sys, const platform::Settings& settings, Journal& j) {
    std::string text;
    if (!os::ReadWholeFile(sys, JournalPath(settings), text)) return false;
    j = Journal();
    const std::vector<std::string> lines = CompleteLines(text);
    if (lines.empty() || lines.front() != kMagic) return false;
    bool ended = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> f = SplitFields(lines[i]);
        const std::string& key = f[0];
        auto at = [&](size_t n) { return n < f.size() ? f[n] : std::string(); };
        auto number = [&](size_t n) { return static_cast<int>(FieldNumber(at(n))); };
        if (key == "stage") j.stage = at(1) == "committing" ? Journal::Stage::Committing : Journal::Stage::Prepared;
        else if (key == "operation") j.removal = at(1) == "removal";
        else if (key == "package") j.package = at(1);
        else if (key == "backup") j.backupPath = at(1);
        else if (key == "scratch") j.backupScratch = at(1);
        else if (key == "folder") j.folders.push_back(at(1));
        else if (key == "claim") j.claims.emplace_back(number(1), number(2));
        else if (key == "release") j.releases.emplace_back(number(1), number(2));
        else if (key == "reset") j.resetGame = number(1);
        else if (key == "game-folder") j.gameFolder = at(1);
        else if (key == "new-folder") j.newFolders.push_back(at(1));
        else if (key == "installed") j.installed = {at(1), FieldNumber(at(2)), at(3), number(4), {}, {}};
        else if (key == "created") j.installed.createdFolders.push_back(at(1));
        else if (key == "deleted") j.installed.deletedFiles.emplace_back(at(1), static_cast<uint32_t>(FieldNumber(at(2))));
        else if (key == "change") j.changes.push_back({at(1), at(2)});
        else if (key == "end") ended = true;
    }
    return ended;
}

void RemoveJournal(os::Os& sys, const platform::Settings& settings) {
    sys.RemoveFile(JournalPath(settings));
    os::SyncFolder(settings.SettingsFolder());
}

void ResetPlatform(os::Os& sys, const platform::Settings& settings, int game) {
    slots::DeletePlatformBackups(sys, settings, game);
    slots::SlotTable(settings, sys).Reset(game);
}

namespace {

std::string FolderOf(const std::string& path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

// False when a scratch file that is there could not be deleted.
bool RemoveScratchFiles(os::Os& sys, const std::vector<std::string>& folders) {
    bool all = true;
    for (const std::string& folder : folders) {
        for (const char* extension : {".tmp", ".part", ".new"}) {
            std::vector<std::string> names;
            if (auto search = sys.FindFiles(folder, extension)) {
                std::string name;
                while (search->Next(name)) {
                    if (os::IsScratchName(name)) names.push_back(name);
                }
            }
            for (const std::string& name : names) all = RemoveFileAnyMode(sys, folder + "\\" + name) && all;
        }
    }
    return all;
}

// Removes those of folders (full paths) that are empty, the deepest first, and answers those
// that are still there.
std::vector<std::string> RemoveEmptyFolders(os::Os& sys, std::vector<std::string> folders) {
    std::sort(folders.begin(), folders.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::vector<std::string> left;
    for (const std::string& folder : folders) {
        if (sys.IsFolder(folder) && !sys.RemoveFolder(folder)) left.push_back(folder);
    }
    return left;
}

// The record of installs follows the commit: an install is added; a removal is dropped, and
// the folders its install made go with it once they are empty. A folder that still holds
// files passes to the game's other recorded packages, so that the last of them to go takes
// it along. Run again after an interruption, it finds the change made and makes it again.
bool UpdateRecord(os::Os& sys, const platform::Settings& settings, const Journal& j) {
    InstallRecord record;
    // A record that cannot be read is begun afresh rather than left to block every operation
    // from now on: the installs it named count as made before it was kept.
    if (!record.Load(sys, settings)) record = InstallRecord();
    if (!j.removal) {
        record.Put(j.installed);
        return record.Store(sys, settings);
    }
    const InstalledPackage* gone = record.Find(j.installed.backup);
    if (!gone) return true;  // installed before the record was kept, or dropped already
    std::vector<std::string> folders;
    for (const std::string& rel : gone->createdFolders) folders.push_back(j.gameFolder + "\\" + rel);
    std::vector<std::string> left;
    const std::string prefix = j.gameFolder + "\\";
    for (const std::string& folder : RemoveEmptyFolders(sys, folders)) left.push_back(folder.substr(prefix.size()));
    const InstalledPackage removed = *gone;
    record.Remove(removed.backup);
    for (InstalledPackage& other : record.Entries()) {
        if (other.game != removed.game) continue;
        for (const std::string& rel : left) {
            if (std::find(other.createdFolders.begin(), other.createdFolders.end(), rel) == other.createdFolders.end()) {
                other.createdFolders.push_back(rel);
            }
        }
    }
    return record.Store(sys, settings);
}

}  // namespace

bool Undo(os::Os& sys, const platform::Settings& settings, const Journal& j) {
    bool all = RemoveScratchFiles(sys, j.folders);
    if (!j.backupScratch.empty() && sys.Exists(j.backupScratch)) all = sys.RemoveFile(j.backupScratch) && all;
    slots::SlotTable table(settings, sys);
    for (const auto& [game, slot] : j.claims) {
        std::string owner;
        if (table.FindOwner(game, slot, owner) && owner == j.package) all = table.Release(game, slot) && all;
    }
    // Folders that the steps made for files that never arrived; one that holds anything else
    // now is not ours to take.
    RemoveEmptyFolders(sys, j.newFolders);
    // What could not be cleaned up is tried again at the next start.
    if (all) RemoveJournal(sys, settings);
    return all;
}

CommitOutcome Commit(os::Os& sys, const platform::Settings& settings, const Journal& j) {
    // The backup archive takes its place first; if it cannot, no game file has changed yet
    // and the install is undone instead.
    if (!j.removal && !j.backupScratch.empty() && sys.Exists(j.backupScratch)) {
        if (!sys.MoveReplace(j.backupScratch, j.backupPath)) {
            Undo(sys, settings, j);
            return CommitOutcome::Undone;
        }
        os::SyncFolder(FolderOf(j.backupPath));
    }
    bool all = ApplyChanges(sys, j.changes);
    if (all) all = RemoveScratchFiles(sys, j.folders);
    if (all) all = UpdateRecord(sys, settings, j);
    if (all && j.removal) {
        slots::SlotTable table(settings, sys);
        for (const auto& [game, slot] : j.releases) all = table.Release(game, slot) && all;
        if (j.resetGame != 0) ResetPlatform(sys, settings, j.resetGame);
        if (sys.Exists(j.backupPath)) all = sys.RemoveFile(j.backupPath) && all;
    }
    // A change that could not be made yet keeps the journal, and the next start goes on.
    if (!all) return CommitOutcome::Unfinished;
    RemoveJournal(sys, settings);
    return CommitOutcome::Done;
}

std::string RecoverInterrupted(os::Os& sys, const platform::Settings& settings) {
    if (!sys.Exists(JournalPath(settings))) return {};
    auto lock = os::OpenExclusive(LockPath(settings));
    if (!lock) return {};  // the operation is still running in another process
    bool pending = false;
    return RecoverHeld(sys, settings, pending);
}

std::string RecoverHeld(os::Os& sys, const platform::Settings& settings, bool& pending) {
    pending = false;
    if (!sys.Exists(JournalPath(settings))) return {};
    Journal j;
    if (!ReadJournal(sys, settings, j)) {
        // Journals are replaced whole, so this one is damaged; it cannot be acted on.
        RemoveJournal(sys, settings);
        return {};
    }
    const std::string what = j.removal ? "removal" : "install";
    if (j.stage == Journal::Stage::Prepared) {
        if (!Undo(sys, settings, j)) {
            pending = true;
            return "An interrupted " + what + " of " + j.package + " could not be undone yet; it is tried again at the next start.";
        }
        return "An interrupted " + what + " of " + j.package + " was undone; nothing was changed.";
    }
    switch (Commit(sys, settings, j)) {
        case CommitOutcome::Done: return "An interrupted " + what + " of " + j.package + " was completed.";
        case CommitOutcome::Undone: return "An interrupted " + what + " of " + j.package + " was undone; nothing was changed.";
        case CommitOutcome::Unfinished: break;
    }
    pending = true;
    return "An interrupted " + what + " of " + j.package + " could not be finished yet; it is tried again at the next start.";
}

}  // namespace install
