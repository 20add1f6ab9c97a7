// The plan: the preparation with every refusal noted, then one walk over the script and the
// entries by the steps' own rules (which walk runs, which files are saved whole, what a text
// range needs), reading files and never writing one.
#include "install/InstallPlan.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "common/Ascii.h"
#include "install/BaseRemoval.h"
#include "install/DataEntries.h"
#include "install/DiskNames.h"
#include "install/InstallRecord.h"
#include "install/PatchData.h"
#include "install/RemovalLosses.h"
#include "install/StagingOs.h"
#include "install/ScriptWalk.h"
#include "install/TextStep.h"
#include "install/UninstallScript.h"
#include "package/ArchiveReader.h"
#include "package/EntryNames.h"
#include "platform/Names.h"
#include "platform/PlatformTable.h"

namespace install {

namespace {

// Packages not installed come after every installed one.
constexpr int64_t kNotInstalledAge = std::numeric_limits<int64_t>::max() / 2;

// What a zip archive spends on an entry besides its data: the local header and the central
// directory record, each with the name.
int64_t EntryOverhead(const std::string& name) { return 30 + 46 + 2 * static_cast<int64_t>(name.size()); }

class PlanWalk {
public:
    PlanWalk(os::Os& sys, package::ArchiveReader& reader, const PreparedOperation& prepared, Plan& plan)
        : sys(sys), reader(reader), prepared(prepared), plan(plan), names(sys) {}

    void Run() {
        ScriptWalk walk(prepared.ScriptText());
        for (int command; walk.Next(command);) {
            switch (command) {
                case package::kPatchFile:
                    PatchLine(walk);
                    break;
                case package::kTextFile:
                    if (prepared.SlotMode()) {
                        TextFileLine(walk);
                    } else {
                        const std::string entry = walk.NextWord();
                        PassOver(walk.NextWord(), entry, "without a slot above 0 textfile lines are passed over");
                    }
                    break;
                case package::kDeleteFile:
                    DeleteLine(prepared.removal ? walk.WordAsWritten(1) : walk.NextWord());
                    break;
                default:
                    break;
            }
        }
        Entries();
        EstimateBackup();
    }

private:
    std::string Target(const std::string& name) const { return prepared.gameFolder + "\\" + name; }

    // The name as the game folder spells it where the file is there, for the eye.
    std::string Shown(const std::string& name) {
        DiskNames::Resolved found;
        return package::StaysInside(name) && names.Resolve(prepared.gameFolder, name, found) && found.exists ? found.onDisk : name;
    }

    bool IsFile(const std::string& name) {
        const std::string target = Target(name);
        return sys.Exists(target) && !sys.IsFolder(target);
    }

    int64_t SizeOf(const std::string& name) {
        auto file = sys.Open(Target(name), os::OpenMode::Read);
        return file ? file->Size() : 0;
    }

    // Install: the whole file is kept in the backup archive, the first time the install meets
    // it, when it is there.
    void SaveWhole(const std::string& name) {
        if (prepared.removal || !IsFile(name) || !savedWhole.insert(FileKey(name)).second) return;
        Keep("/" + name, SizeOf(name));
    }
    void Keep(const std::string& entry, int64_t size) { estimate += size + EntryOverhead(entry); }
    void UndoLine(const std::string& line) { scriptSize += static_cast<int64_t>(line.size()); }

    PlannedChange& Add(PlannedChange::Kind kind, const std::string& name, const std::string& entry = {}) {
        PlannedChange change;
        change.kind = kind;
        change.file = Shown(name);
        change.entry = entry;
        plan.changes.push_back(std::move(change));
        return plan.changes.back();
    }

    void PassOver(const std::string& name, const std::string& entry, const std::string& why) {
        Add(PlannedChange::Kind::PassedOver, name, entry).why = why;
    }

    bool ReadEntry(const std::string& entry, std::vector<char>& data, int64_t& size, bool terminate) {
        return ReadNamedEntry(reader, entry, prepared.removal, data, size, terminate);
    }

    // Removal: a change that its file no longer allows to undo is left as it is, with the
    // player's consent (RemovalLosses.h).
    void LeaveAsItIs(RemovalLoss::Kind kind, const std::string& file, const std::string& entry) {
        PassOver(file, entry, LeftAsItIsText(kind) + "; left as it is");
    }

    void PatchLine(ScriptWalk& walk) {
        const std::string entry = walk.NextWord();
        const std::string file = walk.NextWord();
        std::vector<char> data;
        int64_t size = 0;
        // Data that cannot be read or does not fit is a refusal of the preparation already.
        std::vector<Span> spans;
        int32_t records = 0;
        if (!package::StaysInside(file) || !ReadEntry(entry, data, size, false) ||
            !PatchSpans(data.data(), size, spans, records)) {
            return;
        }
        RemovalLoss::Kind kind = RemovalLoss::Kind::Missing;
        if (prepared.removal && PatchUndoBlocked(sys, Target(file), data.data(), size, kind)) {
            return LeaveAsItIs(kind, file, entry);
        }
        PlannedChange& change = Add(PlannedChange::Kind::Patch, file, entry);
        change.bytes = spans;
        change.records = records;
        // The slotless walk keeps the whole file; so does the slot-mode walk for a file that
        // the install also deletes or replaces.
        change.savedWhole = !prepared.removal && (!prepared.SlotMode() || prepared.savedWhole.count(FileKey(file)));
        if (prepared.removal) return;
        if (change.savedWhole) {
            SaveWhole(file);
        } else {
            Keep(entry, size);
            UndoLine("PatchFile " + entry + " " + file + "\r\n");
        }
    }

    void TextFileLine(ScriptWalk& walk) {
        const std::string entry = walk.NextWord();
        const std::string file = walk.NextWord();
        int32_t line = 0, count = 0;
        ReadTextRange(walk.Tokens(), line, count);
        RemovalLoss::Kind kind = RemovalLoss::Kind::Missing;
        if (prepared.removal && package::StaysInside(file) && TextUndoBlocked(sys, Target(file), line, count, kind)) {
            return LeaveAsItIs(kind, file, entry);
        }
        std::vector<char> data;
        int64_t size = 0;
        std::string text;
        if (!package::StaysInside(file) || !ReadEntry(entry, data, size, true) ||
            !os::ReadWholeFile(sys, Target(file), text)) {
            return;
        }
        PlannedChange& change = Add(PlannedChange::Kind::Text, file, entry);
        const int64_t first = static_cast<int64_t>(LinesBefore(line)) + 1;
        change.lines = {first, first + std::max(count, 0)};
        change.savedWhole = !prepared.removal && prepared.savedWhole.count(FileKey(file)) != 0;

        const std::vector<TextLine> fileLines = SplitTextLines(text);
        const std::vector<TextLine> newLines = SplitTextLines(data.empty() ? std::string_view() : std::string_view(data.data()));
        if (!TextRangeFits(fileLines.size(), newLines.size(), line, count)) {
            if (plan.failure.Empty()) plan.failure = {Target(file), kLinesMissing};
            return;
        }
        // The bytes of the range in the file as it is; when the new lines differ in length,
        // every byte after them moves too.
        const size_t before = LinesBefore(line);
        int64_t at = 0, begin = 0, end = 0, replaced = 0;
        bool sameLengths = true;
        for (size_t i = 0; i < fileLines.size(); ++i) {
            const int64_t textSize = static_cast<int64_t>(fileLines[i].text.size());
            if (i == before) begin = at;
            if (i >= before && i < before + static_cast<size_t>(count)) {
                end = at + textSize;
                replaced += textSize + 2;
                sameLengths = sameLengths &&
                              fileLines[i].text.size() == TextBefore(newLines[i - before].text, fileLines[i].end).size();
            }
            at += textSize + static_cast<int64_t>(fileLines[i].end.size());
        }
        change.bytes = {{begin, sameLengths ? end : at}};
        if (prepared.removal) return;
        if (change.savedWhole) {
            SaveWhole(file);
        } else {
            Keep(entry, replaced);
            UndoLine("TextFile " + entry + " " + file + " " + std::to_string(line) + " " + std::to_string(count) + "\r\n");
        }
    }

    void DeleteLine(const std::string& file) {
        if (!package::StaysInside(file)) return;
        if (prepared.removal) {
            // The file its install replaced comes back whole; one it created goes.
            const int32_t saved = SavedWhole(file);
            if (saved >= 0) {
                restored.insert(saved);
                Add(PlannedChange::Kind::Restore, file);
            } else if (IsFile(file)) {
                Add(PlannedChange::Kind::Delete, file);
            } else {
                PassOver(file, {}, "not there; nothing to delete");
            }
            return;
        }
        if (!IsFile(file)) {
            PassOver(file, {}, "not there; nothing to delete");
            return;
        }
        Add(PlannedChange::Kind::Delete, file).savedWhole = true;
        SaveWhole(file);
    }

    // Removal: the index of the entry that its copy step puts back as the game file name (a
    // file its install saved whole or replaced), or -1.
    int32_t SavedWhole(const std::string& name) const {
        package::EntryInfo info;
        for (int32_t i = 0; i < reader.EntryCount(); ++i) {
            if (reader.GetEntryInfo(i, info) && info.usable && !IsDataEntry(info, true) &&
                (info.attributes & package::kFolderAttribute) == 0 && FileKey(info.name) == FileKey(name)) {
                return i;
            }
        }
        return -1;
    }

    void Entries() {
        if (!prepared.removal) {
            // The folders the steps make for the package's files, each before what goes in it.
            for (const std::string& folder : prepared.newFolders) {
                const std::string name = folder.substr(std::min(folder.size(), prepared.gameFolder.size() + 1));
                if (!name.empty()) Add(PlannedChange::Kind::Folder, name);
            }
        }
        package::EntryInfo info;
        for (int32_t i = 0; i < reader.EntryCount(); ++i) {
            if (!reader.GetEntryInfo(i, info) || !info.usable || IsDataEntry(info, prepared.removal)) continue;
            if ((info.attributes & package::kFolderAttribute) != 0 || !package::StaysInside(info.name)) continue;
            if (prepared.removal) {
                if (!restored.count(i)) Add(PlannedChange::Kind::Restore, info.name, info.storedName);
                continue;
            }
            const bool replaces = IsFile(info.name);
            Add(replaces ? PlannedChange::Kind::Replace : PlannedChange::Kind::Create, info.name, info.name).savedWhole = replaces;
            SaveWhole(info.name);
            UndoLine("DeleteFile " + info.name + "\r\n");
        }
    }

    void EstimateBackup() {
        if (prepared.removal) return;
        int64_t banner = 0;
        std::vector<char> data;
        if (ReadEntry("header.bmp", data, banner, false)) {
            // Copied from the package, where it is stored compressed already: it takes no more
            // room than the whole package does (a bitmap shrinks many times).
            auto package = sys.Open(prepared.packagePath, os::OpenMode::Read);
            Keep("header.bmp", package ? std::min(banner, package->Size()) : banner);
        }
        const std::string head = "Game " + ScriptKeywords().PlatformName(prepared.platform) + "\r\n\r\nUninstall 1\r\n\r\n" +
                                 (prepared.slot >= 0 ? "Slot " + std::to_string(prepared.slot) + "\r\n\r\n" : "");
        Keep("Install.cfg", static_cast<int64_t>(head.size()) + scriptSize);
        plan.backupEstimate = estimate + 22;  // and the end of the central directory
    }

    os::Os& sys;
    package::ArchiveReader& reader;
    const PreparedOperation& prepared;
    Plan& plan;
    DiskNames names;
    std::set<std::string> savedWhole;  // FileKey
    std::set<int32_t> restored;        // entries a removal's DeleteFile line already named
    int64_t estimate = 0;
    int64_t scriptSize = 0;
};

// What one change does to its file, for the meetings.
bool TouchOf(const PlannedChange& change, FileTouch& touch) {
    touch = FileTouch();
    touch.file = change.file;
    switch (change.kind) {
        case PlannedChange::Kind::Patch:
            touch.bytes = change.bytes;
            touch.patches = true;
            touch.whole = change.savedWhole;
            return true;
        case PlannedChange::Kind::Text:
            touch.bytes = change.bytes;
            touch.lines = {change.lines};
            touch.whole = change.savedWhole;
            return true;
        case PlannedChange::Kind::Create:
        case PlannedChange::Kind::Replace:
        case PlannedChange::Kind::Delete:
        case PlannedChange::Kind::Restore:
            touch.whole = true;
            return true;
        case PlannedChange::Kind::Folder:
        case PlannedChange::Kind::PassedOver:
            return false;
    }
    return false;
}

bool IsBackup(const std::string& listEntry) { return common::EndsWithNoCase(listEntry, platform::kBackupExtension); }

// The plan without its meetings with other packages.
Plan WorkOut(os::Os& sys, const platform::Settings& settings, const std::string& listEntry,
             PlanData data = PlanData::Needed) {
    Plan plan;
    plan.listEntry = listEntry;
    plan.package = platform::StemOf(listEntry);
    package::ArchiveReader reader;
    PreparedOperation prepared;
    Preparation preparation(sys, settings, reader);
    preparation.NoteEveryRefusal(plan.refusals);
    if (data == PlanData::ReadAll) preparation.ReadAllData();
    plan.result = preparation.Run(listEntry, prepared, plan.detail);
    // A backup archive that cannot be read is still a removal.
    plan.removal = prepared.removal || (!prepared.scriptRead && IsBackup(listEntry));
    plan.game = prepared.platform;
    plan.gameFolder = prepared.gameFolder;
    plan.slot = prepared.slot;
    plan.backupPath = prepared.backupPath;
    plan.prepared = prepared;

    // The removal of a base package removes the other packages of its game first; the window
    // asks before it does, and orva is told to, so that is no refusal of the plan.
    if (prepared.baseRemoval) {
        plan.removedFirst = InstalledPackagesOf(sys, settings, prepared.platform, listEntry);
        plan.resetsGame = true;
        std::erase_if(plan.refusals, [](const Refusal& r) { return r.result == InstallResult::DependantsInstalled; });
        plan.result = plan.refusals.empty() ? InstallResult::Ready : plan.refusals.front().result;
        plan.detail = plan.refusals.empty() ? std::string() : plan.refusals.front().detail;
    }
    plan.base = prepared.removal ? prepared.baseRemoval : platform::IsBasePackageName(listEntry);
    // A removal that would roll back or cannot undo changes is refused until the player
    // consents, as Installer::Prepare refuses it.
    if (prepared.removal) {
        if (const std::vector<RemovalLoss> losses = RemovalLosses(sys, settings, prepared); !losses.empty()) {
            const std::string text = RemovalLossesText(listEntry, losses);
            plan.refusals.push_back({InstallResult::ChangedSinceInstall, text,
                                     ResultMessage(InstallResult::ChangedSinceInstall, prepared.slot, text, listEntry)});
            if (plan.result == InstallResult::Ready) {
                plan.result = InstallResult::ChangedSinceInstall;
                plan.detail = text;
            }
        }
    }

    // Game files are looked at only where the preparation found the folder to look in.
    const bool folderKnown = std::none_of(plan.refusals.begin(), plan.refusals.end(), [](const Refusal& r) {
        return r.result == InstallResult::GameFolderMissing || r.result == InstallResult::UnknownGame ||
               r.result == InstallResult::ScriptUnreadable || r.result == InstallResult::UninstallInPackage;
    });
    if (!prepared.scriptRead || !folderKnown || !platform::PlatformTable::IsGame(prepared.platform)) return plan;
    reader.UseOs(sys);
    if (!reader.IsOpen() && !reader.Open(prepared.packagePath)) return plan;
    PlanWalk(sys, reader, prepared, plan).Run();

    if (prepared.removal) {
        InstallRecord record;
        if (record.Load(sys, settings)) {
            if (const InstalledPackage* installed = record.Find(listEntry)) {
                for (const std::string& folder : installed->createdFolders) {
                    PlannedChange change;
                    change.kind = PlannedChange::Kind::Folder;
                    change.file = folder;
                    plan.changes.push_back(change);
                }
            }
        }
    }
    // A package that brings the base marker is the base of its game.
    const std::string marker = FileKey(std::string(platform::kBaseMarker).substr(1));
    for (const PlannedChange& c : plan.changes) {
        if (!plan.removal && c.kind == PlannedChange::Kind::Create && FileKey(c.file) == marker) plan.base = true;
    }
    reader.Close();
    return plan;
}

// The backup archives in the patch folder: the installed packages.
std::vector<std::string> BackupArchives(os::Os& sys, const platform::Settings& settings) {
    std::vector<std::string> backups;
    const std::string folder = settings.GetFolder(platform::kPatchFolder);
    if (auto search = sys.FindFiles(folder, std::string(platform::kBackupExtension))) {
        for (std::string name; search->Next(name);) {
            if (!sys.IsFolder(folder + "\\" + name)) backups.push_back(name);
        }
    }
    return backups;
}

// Every installed package, from its backup archive, with its place in the install order.
std::vector<Footprint> InstalledFootprints(os::Os& sys, const platform::Settings& settings) {
    const std::vector<std::string> backups = NewestFirst(sys, settings, BackupArchives(sys, settings));
    std::vector<Footprint> footprints;
    for (size_t i = 0; i < backups.size(); ++i) {
        Footprint footprint = FootprintOf(WorkOut(sys, settings, backups[i]));
        footprint.age = static_cast<int64_t>(backups.size() - i);
        footprints.push_back(std::move(footprint));
    }
    return footprints;
}

// The packages installed after mine whose changes meet mine's or those of one taken out
// before them, oldest first: each later package meets a package older than it that the
// removal takes out.
std::vector<const Footprint*> Stack(const std::vector<Footprint>& installed, const Footprint& mine) {
    std::vector<const Footprint*> later;
    for (const Footprint& f : installed) {
        if (f.age > mine.age && StagingOs::PathKey(f.gameFolder) == StagingOs::PathKey(mine.gameFolder)) {
            later.push_back(&f);
        }
    }
    std::sort(later.begin(), later.end(), [](const Footprint* a, const Footprint* b) { return a->age < b->age; });
    std::vector<const Footprint*> out{&mine};
    for (const Footprint* f : later) {
        const bool meets = std::any_of(out.begin(), out.end(), [&](const Footprint* taken) {
            const std::vector<Conflict> meetings = Meetings(*f, *taken);
            return std::any_of(meetings.begin(), meetings.end(), [](const Conflict& c) { return c.Collides(); });
        });
        if (meets) out.push_back(f);
    }
    out.erase(out.begin());
    return out;
}

// Why the package of backup, to be put back from packageFile, cannot be: the record of installs
// names the package file it was installed from, with its size and SHA-256.
std::string PackageFileBlock(os::Os& sys, const platform::Settings& settings, const InstalledPackage* entry,
                             std::string& packageFile) {
    if (!entry || entry->packageFile.empty()) {
        packageFile = platform::StemOf(entry ? entry->backup : std::string()) + std::string(platform::kPackageExtension);
        return "the record of installs does not say which package file it was installed from (it was installed "
               "by an earlier version of this program)";
    }
    packageFile = entry->packageFile;
    const std::string path = settings.GetFolder(platform::kPatchFolder) + "\\" + packageFile;
    if (sys.KindOf(path) != os::PathKind::File) return "its package file " + packageFile + " is no longer in the patch folder";
    int64_t size = 0;
    std::string digest;
    if (!os::HashFile(sys, path, size, digest)) return "its package file " + packageFile + " cannot be read";
    if (size != entry->packageSize || digest != entry->packageSha256) {
        return "its package file " + packageFile + " is not the one that was installed (it was changed or replaced since)";
    }
    return {};
}

}  // namespace

std::vector<PutBack> LaterPackages(os::Os& sys, const platform::Settings& settings, const std::string& listEntry) {
    std::vector<PutBack> result;
    if (!IsBackup(listEntry)) return result;
    const std::vector<Footprint> installed = InstalledFootprints(sys, settings);
    const auto mine = std::find_if(installed.begin(), installed.end(),
                                   [&](const Footprint& f) { return common::EqualsNoCase(f.listEntry, listEntry); });
    if (mine == installed.end() || mine->base || mine->files.empty()) return result;
    const std::vector<const Footprint*> later = Stack(installed, *mine);
    if (later.empty()) return result;

    InstallRecord record;
    record.Load(sys, settings);
    const std::string& gameFolder = mine->gameFolder;
    // Which game files are there once everything is taken out, and as each is put back: what
    // the tests of an install that are made on the game folder depend on.
    std::map<std::string, bool> there;
    auto present = [&](const std::string& file) {
        const auto known = there.find(FileKey(file));
        if (known != there.end()) return known->second;
        const std::string path = gameFolder + "\\" + file;
        return sys.Exists(path) && !sys.IsFolder(path);
    };
    auto follow = [&](const Plan& plan) {
        for (const PlannedChange& c : plan.changes) {
            using Kind = PlannedChange::Kind;
            if (c.kind == Kind::Delete) there[FileKey(c.file)] = false;
            if (c.kind == Kind::Restore || c.kind == Kind::Create || c.kind == Kind::Replace) there[FileKey(c.file)] = true;
        }
    };
    for (auto it = later.rbegin(); it != later.rend(); ++it) follow(WorkOut(sys, settings, (*it)->listEntry));
    follow(WorkOut(sys, settings, listEntry));

    for (const Footprint* f : later) {
        PutBack back;
        back.backup = f->listEntry;
        for (const auto& [key, touch] : f->files) back.files.push_back(touch.file);
        if (f->base) {
            back.blocked = "it is the base package of its game, whose removal takes every other package of the game";
        } else {
            back.blocked = PackageFileBlock(sys, settings, record.Find(f->listEntry), back.packageFile);
        }
        if (back.blocked.empty()) {
            const Plan plan = WorkOut(sys, settings, back.packageFile);
            // Its own slot stays its own; whether its files can be changed is judged on the
            // folder as the packages taken out leave it, below.
            for (const Refusal& r : plan.refusals) {
                const bool own = r.result == InstallResult::SlotInUse && common::EqualsNoCase(r.detail, back.packageFile);
                if (!own && r.result != InstallResult::TargetNotWritable && back.blocked.empty()) {
                    back.blocked = "its install would now be refused: " + r.message.substr(0, r.message.find('\n'));
                }
            }
            for (const PlannedChange& c : plan.changes) {
                const bool changesInPlace = c.kind == PlannedChange::Kind::Patch || c.kind == PlannedChange::Kind::Text;
                if (changesInPlace && !present(c.file) && back.blocked.empty()) {
                    back.blocked = "its install would now be refused: " +
                                   ResultMessage(InstallResult::TargetNotWritable, -1, gameFolder + "\\" + c.file, back.packageFile);
                }
            }
            follow(plan);
        }
        result.push_back(std::move(back));
    }
    return result;
}

std::vector<std::string> TakenOutOrder(const std::vector<PutBack>& later) {
    std::vector<std::string> names;
    for (auto it = later.rbegin(); it != later.rend(); ++it) names.push_back(it->backup);
    return names;
}

std::vector<Conflict> Plan::Collisions() const {
    std::vector<Conflict> collisions;
    for (const PlannedChange& change : changes) {
        for (const Conflict& c : change.conflicts) {
            if (c.Collides()) collisions.push_back(c);
        }
    }
    return collisions;
}

Footprint FootprintOf(const Plan& plan) {
    Footprint footprint;
    footprint.package = plan.package;
    footprint.listEntry = plan.listEntry;
    footprint.gameFolder = plan.gameFolder;
    footprint.installed = plan.removal;
    footprint.base = plan.base;
    footprint.age = plan.removal ? 0 : kNotInstalledAge + (plan.base ? 0 : 1);
    FileTouch touch;
    for (const PlannedChange& change : plan.changes) {
        if (TouchOf(change, touch)) footprint.Add(touch);
    }
    return footprint;
}

Plan PlanActivation(os::Os& sys, const platform::Settings& settings, const std::string& listEntry, PlanData data) {
    Plan plan = WorkOut(sys, settings, listEntry, data);
    if (plan.changes.empty()) return plan;
    std::vector<Footprint> others = InstalledFootprints(sys, settings);
    Footprint mine = FootprintOf(plan);
    for (const Footprint& other : others) {
        if (common::EqualsNoCase(other.package, plan.package)) mine.age = other.age;
    }
    // The packages installed later that it takes out and puts back around it.
    if (plan.removal && !plan.base) {
        plan.putBack = LaterPackages(sys, settings, listEntry);
        for (const PutBack& back : plan.putBack) {
            if (back.blocked.empty()) continue;
            const std::string text = CannotPutBackText(listEntry, back.backup, back.blocked);
            plan.refusals.push_back({InstallResult::LaterPackageStays, text,
                                     ResultMessage(InstallResult::LaterPackageStays, plan.slot, text, listEntry)});
        }
        if (plan.result == InstallResult::Ready && !plan.refusals.empty()) {
            plan.result = plan.refusals.front().result;
            plan.detail = plan.refusals.front().detail;
        }
    }
    // What the removal of a base package removes first is gone before it runs; what a removal
    // takes out and puts back is out while it runs.
    std::vector<std::string> out = plan.removedFirst;
    for (const PutBack& back : plan.putBack) out.push_back(back.backup);
    std::erase_if(others, [&](const Footprint& other) {
        return std::any_of(out.begin(), out.end(),
                           [&](const std::string& gone) { return common::EqualsNoCase(gone, other.listEntry); });
    });
    FileTouch touch;
    for (PlannedChange& change : plan.changes) {
        if (!TouchOf(change, touch)) continue;
        for (const Footprint& other : others) {
            Conflict conflict;
            if (Meet(mine, touch, other, conflict)) change.conflicts.push_back(conflict);
        }
    }
    return plan;
}

std::vector<Conflict> InstallCollisions(os::Os& sys, const platform::Settings& settings, const std::string& listEntry) {
    const std::string own = platform::BackupNameOf(listEntry);
    const std::vector<std::string> backups = BackupArchives(sys, settings);
    const bool others = std::any_of(backups.begin(), backups.end(),
                                    [&](const std::string& b) { return !common::EqualsNoCase(b, own); });
    return others ? PlanActivation(sys, settings, listEntry).Collisions() : std::vector<Conflict>();
}

std::vector<EntryMeetings> MeetingsAmong(os::Os& sys, const platform::Settings& settings,
                                         const std::vector<std::string>& listEntries) {
    std::vector<Footprint> installed = InstalledFootprints(sys, settings);
    std::vector<Footprint> listed;
    for (const std::string& entry : listEntries) {
        auto known = std::find_if(installed.begin(), installed.end(),
                                  [&](const Footprint& f) { return common::EqualsNoCase(f.listEntry, entry); });
        listed.push_back(IsBackup(entry) && known != installed.end() ? *known : FootprintOf(WorkOut(sys, settings, entry)));
    }
    // Every installed package, and the listed ones that are not installed.
    std::vector<const Footprint*> everyone;
    for (const Footprint& f : installed) everyone.push_back(&f);
    for (const Footprint& f : listed) {
        if (!f.installed) everyone.push_back(&f);
    }
    std::vector<EntryMeetings> result;
    for (const Footprint& mine : listed) {
        EntryMeetings entry{mine.listEntry, mine.package, mine.installed, {}};
        for (const Footprint* other : everyone) {
            for (const Conflict& c : Meetings(mine, *other)) entry.meetings.push_back(c);
        }
        // Conflicts first, then the rest; each by the other package's name.
        std::stable_sort(entry.meetings.begin(), entry.meetings.end(), [](const Conflict& a, const Conflict& b) {
            return std::make_pair(!a.Collides(), a.package) < std::make_pair(!b.Collides(), b.package);
        });
        result.push_back(std::move(entry));
    }
    return result;
}

}  // namespace install
