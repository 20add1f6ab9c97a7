#include "install/Journal.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "common/Ascii.h"
#include "install/FieldLines.h"
#include "install/Fingerprint.h"
#include "install/History.h"
#include "install/InstallResult.h"
#include "os/Os.h"
#include "package/EntryNames.h"
#include "slots/SlotTable.h"

namespace install {

namespace {

constexpr const char* kMagic = "ORVA journal 1";

// A decimal number with an optional "-" between min and max; false for anything else.
bool WholeNumber(const std::string& s, int64_t min, int64_t max, int64_t& value) {
    const bool negative = !s.empty() && s[0] == '-';
    const size_t first = negative ? 1 : 0;
    if (first == s.size()) return false;
    constexpr uint64_t kLargest = static_cast<uint64_t>(INT64_MAX) + 1;  // of either sign
    uint64_t magnitude = 0;
    for (size_t i = first; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(s[i] - '0');
        if (magnitude > (kLargest - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    if (!negative && magnitude == kLargest) return false;
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return value >= min && value <= max;
}

// A number that fits 32 bits (every slot and game number does).
bool Number(const std::string& s, int& value) {
    int64_t wide = 0;
    if (!WholeNumber(s, INT32_MIN, INT32_MAX, wide)) return false;
    value = static_cast<int>(wide);
    return true;
}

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
    text += FieldLine({"game", std::to_string(j.game)});
    text += FieldLine({"package", j.package});
    text += FieldLine({"backup", j.backupPath});
    text += FieldLine({"scratch", j.backupScratch});
    for (const std::string& f : j.folders) text += FieldLine({"folder", f});
    for (const auto& [game, slot] : j.claims) text += FieldLine({"claim", std::to_string(game), std::to_string(slot)});
    for (int game : j.newSlotFiles) text += FieldLine({"newslotfile", std::to_string(game)});
    for (const auto& [game, slot] : j.releases) text += FieldLine({"release", std::to_string(game), std::to_string(slot)});
    text += FieldLine({"reset", std::to_string(j.resetGame)});
    text += FieldLine({"game-folder", j.gameFolder});
    for (const std::string& f : j.newFolders) text += FieldLine({"new-folder", f});
    const InstalledPackage& p = j.installed;
    text += FieldLine({"installed", p.backup, std::to_string(p.sequence), p.time, std::to_string(p.game)});
    for (const std::string& f : p.createdFolders) text += FieldLine({"created", f});
    for (const auto& [file, bits] : p.deletedFiles) text += FieldLine({"deleted", file, std::to_string(bits)});
    if (!p.packageFile.empty()) {
        text += FieldLine({"installed-package", p.packageFile, std::to_string(p.packageSize), p.packageSha256});
    }
    for (const Reinstall& r : j.reinstalls) {
        const InstalledPackage& q = r.installed;
        text += FieldLine({"reinstall", r.backupPath, r.backupScratch});
        text += FieldLine({"reinstalled", q.backup, std::to_string(q.sequence), q.time, std::to_string(q.game)});
        for (const std::string& f : q.createdFolders) text += FieldLine({"reinstalled-created", f});
        for (const auto& [file, bits] : q.deletedFiles) text += FieldLine({"reinstalled-deleted", file, std::to_string(bits)});
        if (!q.packageFile.empty()) {
            text += FieldLine({"reinstalled-package", q.packageFile, std::to_string(q.packageSize), q.packageSha256});
        }
    }
    for (const StagedChange& c : j.changes) text += FieldLine({"change", c.target, c.scratch});
    text += "end\n";  // a journal without this line was cut off and is not used
    if (!os::EnsureFolder(sys, settings.SettingsFolder())) return false;
    return os::ReplaceWholeFile(sys, JournalPath(settings), text);
}

JournalRead ReadJournal(os::Os& sys, const platform::Settings& settings, Journal& j) {
    const std::string path = JournalPath(settings);
    switch (sys.KindOf(path)) {
        case os::PathKind::Missing: return JournalRead::Missing;
        case os::PathKind::File: break;
        default: return JournalRead::Unreadable;
    }
    std::string text;
    if (!os::ReadWholeFile(sys, path, text)) return JournalRead::Unreadable;
    j = Journal();
    // Journals are replaced whole: one cut off (no end line, a last line without line feed),
    // with anything after its end, or with a line the program does not write, was not written
    // by this program as it stands.
    const std::vector<std::string> lines = CompleteLines(text);
    if (lines.empty() || lines.front() != kMagic || text.back() != '\n' || lines.back() != "end") {
        return JournalRead::Damaged;
    }
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        std::vector<std::string> f = SplitFields(lines[i]);
        const std::string& key = f[0];
        auto at = [&](size_t n) { return n < f.size() ? f[n] : std::string(); };
        size_t wanted = 2;
        bool known = true;
        if (key == "stage") {
            known = at(1) == "committing" || at(1) == "prepared";
            j.stage = at(1) == "committing" ? Journal::Stage::Committing : Journal::Stage::Prepared;
        } else if (key == "operation") {
            known = at(1) == "removal" || at(1) == "install";
            j.removal = at(1) == "removal";
        } else if (key == "game") {
            known = Number(at(1), j.game);
        } else if (key == "package") {
            j.package = at(1);
        } else if (key == "backup") {
            j.backupPath = at(1);
        } else if (key == "scratch") {
            j.backupScratch = at(1);
        } else if (key == "folder") {
            j.folders.push_back(at(1));
        } else if (key == "claim" || key == "release") {
            wanted = 3;
            std::pair<int, int> slot;
            known = Number(at(1), slot.first) && Number(at(2), slot.second);
            (key == "claim" ? j.claims : j.releases).push_back(slot);
        } else if (key == "newslotfile") {
            j.newSlotFiles.push_back(0);
            known = Number(at(1), j.newSlotFiles.back());
        } else if (key == "reset") {
            known = Number(at(1), j.resetGame);
        } else if (key == "game-folder") {
            j.gameFolder = at(1);
        } else if (key == "new-folder") {
            j.newFolders.push_back(at(1));
        } else if (key == "installed") {
            wanted = 5;
            j.installed = InstalledPackage();
            j.installed.backup = at(1);
            j.installed.time = at(3);
            known = WholeNumber(at(2), 0, INT64_MAX, j.installed.sequence) && Number(at(4), j.installed.game);
        } else if (key == "created") {
            j.installed.createdFolders.push_back(at(1));
        } else if (key == "deleted") {
            wanted = 3;
            int64_t bits = 0;
            known = WholeNumber(at(2), 0, UINT32_MAX, bits);
            j.installed.deletedFiles.emplace_back(at(1), static_cast<uint32_t>(bits));
        } else if (key == "installed-package" || key == "reinstalled-package") {
            wanted = 4;
            InstalledPackage* p = key == "installed-package" ? &j.installed
                                  : j.reinstalls.empty() ? nullptr : &j.reinstalls.back().installed;
            known = p && WholeNumber(at(2), 0, INT64_MAX, p->packageSize);
            if (p) {
                p->packageFile = at(1);
                p->packageSha256 = at(3);
            }
        } else if (key == "reinstall") {
            wanted = 3;
            j.reinstalls.push_back({at(1), at(2), {}});
        } else if (key == "reinstalled" || key == "reinstalled-created" || key == "reinstalled-deleted") {
            // Each belongs to the "reinstall" line before it.
            InstalledPackage* p = j.reinstalls.empty() ? nullptr : &j.reinstalls.back().installed;
            known = p != nullptr;
            if (p && key == "reinstalled") {
                wanted = 5;
                p->backup = at(1);
                p->time = at(3);
                known = WholeNumber(at(2), 0, INT64_MAX, p->sequence) && Number(at(4), p->game);
            } else if (p && key == "reinstalled-created") {
                p->createdFolders.push_back(at(1));
            } else if (p) {
                wanted = 3;
                int64_t bits = 0;
                known = WholeNumber(at(2), 0, UINT32_MAX, bits);
                p->deletedFiles.emplace_back(at(1), static_cast<uint32_t>(bits));
            }
        } else if (key == "change") {
            wanted = 3;
            j.changes.push_back({at(1), at(2)});
        } else {
            known = false;
        }
        if (!known || f.size() != wanted) return JournalRead::Damaged;
    }
    return JournalRead::Read;
}

bool RemoveJournal(os::Os& sys, const platform::Settings& settings) {
    const std::string path = JournalPath(settings);
    const bool removed = sys.RemoveFile(path) || sys.KindOf(path) == os::PathKind::Missing;
    os::SyncFolder(settings.SettingsFolder());
    return removed;
}

namespace {

// Whether path lies below folder: folder, a separator, then a name that stays inside (no "..",
// no drive, no device) of at most one component when direct is set.
bool Below(const std::string& path, const std::string& folder, bool direct) {
    if (folder.empty() || path.size() <= folder.size() + 1) return false;
    if (!common::EqualsNoCase(std::string_view(path).substr(0, folder.size()), folder)) return false;
    const char separator = path[folder.size()];
    if (separator != '\\' && separator != '/') return false;
    const std::string rest = path.substr(folder.size() + 1);
    if (direct && rest.find_first_of("\\/") != std::string::npos) return false;
    return package::StaysInside(rest);
}

// Whether path, below folder, is reached without a link or a special file on the way.
bool Plain(os::Os& sys, const std::string& path, const std::string& folder) {
    std::string where;
    const os::PathKind kind = os::KindBelow(sys, folder, path.substr(folder.size() + 1), where);
    return kind != os::PathKind::Link && kind != os::PathKind::Special;
}

}  // namespace

std::string UntrustedPath(os::Os& sys, const platform::Settings& settings, const Journal& j) {
    const std::string patches = settings.GetFolder(platform::kPatchFolder);
    const std::string game = j.game >= 0 && j.game < platform::kRowCount ? settings.GetFolder(j.game) : std::string();
    // The game folder it names is the one the settings hold for its game, or none.
    if (!j.gameFolder.empty() && !common::EqualsNoCase(j.gameFolder, game)) return j.gameFolder;
    // The archive applied or written, and its scratch name: files of the patch folder itself.
    if (!j.backupPath.empty() && !Below(j.backupPath, patches, true)) return j.backupPath;
    if (!j.backupScratch.empty() &&
        (!Below(j.backupScratch, patches, true) || !os::IsScratchName(j.backupScratch))) {
        return j.backupScratch;
    }
    for (const Reinstall& r : j.reinstalls) {
        if (!Below(r.backupPath, patches, true)) return r.backupPath;
        if (!Below(r.backupScratch, patches, true) || !os::IsScratchName(r.backupScratch)) return r.backupScratch;
    }
    // Scratch files of the steps are looked for in the game folder and below it.
    for (const std::string& folder : j.folders) {
        if (!common::EqualsNoCase(folder, game) && !(Below(folder, game, false) && Plain(sys, folder, game))) {
            return folder;
        }
    }
    for (const StagedChange& c : j.changes) {
        if (!Below(c.target, game, false) || os::IsScratchName(c.target) || !Plain(sys, c.target, game)) {
            return c.target;
        }
        if (!c.scratch.empty() && (!Below(c.scratch, game, false) || !os::IsScratchName(c.scratch) ||
                                   !Plain(sys, c.scratch, game))) {
            return c.scratch;
        }
    }
    // Folders an undo removes when empty, and what the record of installs takes from it: the
    // backup archive's name, folders and files relative to the game folder.
    for (const std::string& folder : j.newFolders) {
        if (!Below(folder, game, false) || !Plain(sys, folder, game)) return folder;
    }
    std::vector<const InstalledPackage*> entries{&j.installed};
    for (const Reinstall& r : j.reinstalls) entries.push_back(&r.installed);
    for (const InstalledPackage* entry : entries) {
        const std::string& backup = entry->backup;
        if (!backup.empty() && (backup.find_first_of("\\/") != std::string::npos || !package::StaysInside(backup))) {
            return backup;
        }
        for (const std::string& rel : entry->createdFolders) {
            if (!package::StaysInside(rel)) return rel;
        }
        for (const auto& [rel, bits] : entry->deletedFiles) {
            if (!package::StaysInside(rel)) return rel;
        }
    }
    return {};
}

void ResetPlatform(os::Os& sys, const platform::Settings& settings, int game) {
    // The fingerprints of the backups it takes go with them.
    for (const std::string& backup : slots::PlatformBackups(sys, settings, game)) {
        sys.RemoveFile(FingerprintPath(settings, backup));
    }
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

// Whether a search of folder finds nothing in it (or the folder cannot be searched).
bool HoldsNothing(os::Os& sys, const std::string& folder) {
    auto search = sys.FindFiles(folder, "");
    std::string name;
    while (search && search->Next(name)) {
        if (name != "." && name != "..") return false;
    }
    return true;
}

// Removes those of folders (full paths) that are empty, the deepest first, and answers those
// that are still there. stuck is set when one that is empty could not be removed: a failure,
// not a folder that someone filled.
std::vector<std::string> RemoveEmptyFolders(os::Os& sys, std::vector<std::string> folders, bool& stuck) {
    std::sort(folders.begin(), folders.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::vector<std::string> left;
    for (const std::string& folder : folders) {
        if (!sys.IsFolder(folder) || sys.RemoveFolder(folder)) continue;
        left.push_back(folder);
        if (HoldsNothing(sys, folder)) stuck = true;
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
    // Packages put back by a removal keep their place in the order; their entries say what
    // their new backup archives need.
    for (const Reinstall& r : j.reinstalls) record.Put(r.installed);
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
    bool stuck = false;
    for (const std::string& folder : RemoveEmptyFolders(sys, folders, stuck)) left.push_back(folder.substr(prefix.size()));
    // Tried again, with the record as it is, when the commit is run again.
    if (stuck) return false;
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
    for (const Reinstall& r : j.reinstalls) {
        if (sys.Exists(r.backupScratch)) all = sys.RemoveFile(r.backupScratch) && all;
    }
    // The fingerprints it staged go with the backup archive's scratch file.
    all = DiscardFingerprints(sys, settings) && all;
    slots::SlotTable table(settings, sys);
    for (const auto& [game, slot] : j.claims) {
        std::string owner;
        if (table.FindOwner(game, slot, owner) && owner == j.package) all = table.Release(game, slot) && all;
    }
    // A slot file that the claims made goes again once nothing is left in it: the settings
    // folder is as it was before.
    for (int game : j.newSlotFiles) {
        std::string records;
        const std::string path = table.PathOf(game);
        if (!path.empty() && os::ReadWholeFile(sys, path, records) && records.empty()) all = sys.RemoveFile(path) && all;
    }
    // Folders that the steps made for files that never arrived; one that holds anything else
    // now is not ours to take.
    bool stuck = false;
    RemoveEmptyFolders(sys, j.newFolders, stuck);
    // What could not be cleaned up is tried again at the next start.
    return all && !stuck && RemoveJournal(sys, settings);
}

CommitOutcome Commit(os::Os& sys, const platform::Settings& settings, const Journal& j) {
    // The backup archives take their places first: the install's, or those of the packages a
    // removal puts back. While none has, a failure leaves everything as it was and the
    // operation is undone instead; once one has, the rest is finished, now or at the next start.
    std::vector<std::pair<std::string, std::string>> archives;  // scratch, final name
    if (!j.removal && !j.backupScratch.empty()) archives.emplace_back(j.backupScratch, j.backupPath);
    for (const Reinstall& r : j.reinstalls) archives.emplace_back(r.backupScratch, r.backupPath);
    bool noneMoved = std::all_of(archives.begin(), archives.end(), [&](const auto& a) { return sys.Exists(a.first); });
    for (const auto& [scratch, final] : archives) {
        if (!sys.Exists(scratch)) continue;
        if (!sys.MoveReplace(scratch, final)) {
            if (noneMoved) {
                Undo(sys, settings, j);
                return CommitOutcome::Undone;
            }
            return CommitOutcome::Unfinished;
        }
        noneMoved = false;
        os::SyncFolder(FolderOf(final));
    }
    // Then the fingerprints it staged (none from a version that kept none, or when an earlier
    // try moved them already).
    bool all = CommitFingerprints(sys, settings);
    if (all) all = ApplyChanges(sys, j.changes);
    if (all) all = RemoveScratchFiles(sys, j.folders);
    if (all) all = UpdateRecord(sys, settings, j);
    if (all && j.removal && !j.installed.backup.empty()) {
        const std::string sidecar = FingerprintPath(settings, j.installed.backup);
        if (sys.KindOf(sidecar) != os::PathKind::Missing) all = sys.RemoveFile(sidecar);
    }
    if (all && j.removal) {
        slots::SlotTable table(settings, sys);
        for (const auto& [game, slot] : j.releases) all = table.Release(game, slot) && all;
        if (j.resetGame != 0) ResetPlatform(sys, settings, j.resetGame);
        if (sys.Exists(j.backupPath)) all = sys.RemoveFile(j.backupPath) && all;
    }
    // A change that could not be made yet keeps the journal, and the next start goes on.
    if (!all || !RemoveJournal(sys, settings)) return CommitOutcome::Unfinished;
    return CommitOutcome::Done;
}

std::string RecoverInterrupted(os::Os& sys, const platform::Settings& settings) {
    if (sys.KindOf(JournalPath(settings)) == os::PathKind::Missing) return {};
    os::LockOutcome taken;
    auto lock = sys.OpenExclusive(LockPath(settings), taken);
    if (!lock) return {};  // the operation is still running in another process
    bool pending = false;
    return RecoverHeld(sys, settings, pending);
}

namespace {

// Moves the journal to the first free name "ORVA.journal.kept-N"; that name, or empty.
std::string SetAside(os::Os& sys, const platform::Settings& settings) {
    const std::string path = JournalPath(settings);
    for (unsigned n = 1;; ++n) {
        const std::string aside = path + ".kept-" + std::to_string(n);
        if (sys.KindOf(aside) != os::PathKind::Missing) continue;
        if (!sys.MoveReplace(path, aside)) return {};
        os::SyncFolder(settings.SettingsFolder());
        return aside;
    }
}

// What became of the journal's operation; nullopt when there is no journal after all.
std::optional<Recovered> Recover(os::Os& sys, const platform::Settings& settings) {
    Journal j;
    Recovered r;
    r.file = JournalPath(settings);
    switch (ReadJournal(sys, settings, j)) {
        case JournalRead::Missing:
            return std::nullopt;
        case JournalRead::Unreadable:
            // Perhaps only for now; what it holds may still be needed, so it stays.
            r.end = Recovered::End::Unreadable;
            return r;
        case JournalRead::Damaged:
            r.end = Recovered::End::Damaged;
            break;
        case JournalRead::Read:
            r.removal = j.removal;
            r.package = j.package;
            r.committing = j.stage == Journal::Stage::Committing;
            if (std::string outside = UntrustedPath(sys, settings, j); !outside.empty()) {
                r.end = Recovered::End::Untrusted;
                r.file = outside;
                break;
            }
            if (!r.committing) {
                r.end = Undo(sys, settings, j) ? Recovered::End::Undone : Recovered::End::NotEndedYet;
                return r;
            }
            switch (Commit(sys, settings, j)) {
                case CommitOutcome::Done:
                    r.end = Recovered::End::Completed;
                    r.filesChanged = static_cast<int>(j.changes.size());
                    break;
                case CommitOutcome::Undone: r.end = Recovered::End::Undone; break;
                case CommitOutcome::Unfinished: r.end = Recovered::End::NotEndedYet; break;
            }
            return r;
    }
    // A journal that cannot be trusted is not acted on, nor thrown away: the user may want to
    // see what it says.
    r.aside = SetAside(sys, settings);
    if (r.aside.empty()) {
        r.end = Recovered::End::Stuck;
        r.file = JournalPath(settings);
    }
    return r;
}

}  // namespace

std::string RecoverHeld(os::Os& sys, const platform::Settings& settings, bool& pending) {
    pending = false;
    const std::optional<Recovered> r = Recover(sys, settings);
    // Whatever is still there keeps every new operation out: a new journal never takes the
    // place of one that was not ended.
    pending = sys.KindOf(JournalPath(settings)) != os::PathKind::Missing;
    if (!r) return {};
    HistoryLine line = HistoryOf(*r);
    line.filesChanged = r->filesChanged;
    AppendHistory(sys, settings, line);  // a log that cannot be written does not stop the start
    return RecoveryMessage(*r);
}

}  // namespace install
