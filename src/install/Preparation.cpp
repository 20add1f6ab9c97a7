// Every test that can be made before a game file changes. Nothing here writes: slots are
// claimed, the journal and the backup archive written, only by the operation that follows.
#include "install/Preparation.h"

#include <algorithm>

#include "common/Ascii.h"
#include "install/BaseRemoval.h"
#include "install/DataEntries.h"
#include "install/PatchData.h"
#include "install/PlainTarget.h"
#include "install/ScriptWalk.h"
#include "install/StagingOs.h"
#include "install/TextStep.h"
#include "install/UninstallScript.h"
#include "package/EntryNames.h"
#include "platform/Names.h"
#include "platform/PlatformTable.h"
#include "slots/SlotTable.h"

namespace install {

namespace {

std::string FolderOf(const std::string& path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// Whether path is folder or lies below it, compared as the file system does.
bool IsWithin(const std::string& path, const std::string& folder) {
    std::string p = StagingOs::PathKey(path) + "/";
    std::string f = StagingOs::PathKey(folder);
    while (!f.empty() && f.back() == '/') f.pop_back();
    return p.rfind(f + "/", 0) == 0;
}

// Only a list entry that names a backup archive may undo an install.
bool InBackup(const PreparedOperation& prepared) {
    return common::EndsWithNoCase(prepared.packageName, platform::kBackupExtension);
}

}  // namespace

void Preparation::Start(const std::string& packageName, const std::string& packagePath,
                        PreparedOperation& prepared) {
    prepared = PreparedOperation();
    spellings.clear();
    first = InstallResult::Ready;
    firstDetail.clear();
    prepared.packageName = packageName;
    prepared.patchFolder = settings.GetFolder(platform::kPatchFolder);
    prepared.packagePath = packagePath;
    reader.UseOs(sys);
}

bool Preparation::OpenArchive(PreparedOperation& prepared, std::string& detail) {
    if (reader.Open(prepared.packagePath)) return true;
    if (reader.LastDamage() == package::Damage::None) {
        GoOn(InstallResult::PatchNotFound, prepared, detail);
    } else {
        detail = DamagedArchiveDetail(prepared.packageName, std::string(), reader.LastDamage());
        GoOn(InstallResult::DamagedArchive, prepared, detail);
    }
    return false;
}

InstallResult Preparation::Run(const std::string& packageName, PreparedOperation& prepared,
                               std::string& detail) {
    detail.clear();
    Start(packageName, settings.GetFolder(platform::kPatchFolder) + "\\" + packageName, prepared);
    bool go = OpenArchive(prepared, detail);
    go = go && ReadScript(prepared, detail);
    go = go && GoOn(CheckBaseRemoval(prepared, detail), prepared, detail);
    go = go && GoOn(CheckGameFolder(prepared), prepared, detail);
    go = go && CheckOrdinaryEntries(prepared, detail);
    go = go && GoOn(CheckEntriesIntact(prepared, detail), prepared, detail);
    if (go && !prepared.removal) {
        prepared.backupPath = prepared.patchFolder + "\\" + platform::BackupNameOf(packageName);
        // Without a backup archive nothing that the install replaces could be brought back.
        if (!sys.IsFolder(prepared.patchFolder)) {
            detail = prepared.backupPath;
            GoOn(InstallResult::BackupNotWritable, prepared, detail);
        }
    }
    if (first != InstallResult::Ready) reader.Close();
    detail = firstDetail;
    return first;
}

InstallResult Preparation::CheckPackageFile(const std::string& path, const std::string& name, int& game,
                                            std::string& detail) {
    detail.clear();
    game = 0;
    PreparedOperation prepared;
    Start(name, path, prepared);
    bool go = OpenArchive(prepared, detail);
    go = go && ReadScriptEntry(prepared, game, detail);
    go && GoOn(CheckEntriesIntact(prepared, detail), prepared, detail);
    reader.Close();
    detail = firstDetail;
    return first;
}

bool Preparation::GoOn(InstallResult result, const PreparedOperation& prepared, const std::string& detail) {
    if (result == InstallResult::Ready) return true;
    if (first == InstallResult::Ready) {
        first = result;
        firstDetail = detail;
    }
    if (!every) return false;
    Refusal refusal{result, detail, ResultMessage(result, prepared.slot, detail, prepared.packageName)};
    const bool told = std::any_of(every->begin(), every->end(),
                                  [&](const Refusal& r) { return r.message == refusal.message; });
    if (!told) every->push_back(std::move(refusal));
    // After these nothing more can be tested: there is no script to read, or no folder to
    // find the game files in.
    switch (result) {
        case InstallResult::PatchNotFound:
        case InstallResult::ScriptUnreadable:
        case InstallResult::UnknownGame:
        case InstallResult::UninstallInPackage:
        case InstallResult::GameFolderMissing:
            return false;
        default:
            return true;
    }
}

bool Preparation::ReadScriptEntry(PreparedOperation& prepared, int& game, std::string& detail) {
    int64_t scriptSize = 0;
    prepared.scriptRead = ReadNamedEntry(reader, "install.cfg", InBackup(prepared), prepared.script, scriptSize, true);
    if (!prepared.scriptRead) {
        prepared.script.clear();
        if (reader.LastDamage() != package::Damage::None) {
            GoOn(Damaged(StoredName("install.cfg", prepared), prepared, detail), prepared, detail);
            return false;
        }
        return GoOn(InstallResult::ScriptUnreadable, prepared, detail);
    }
    return GoOn(CheckScriptShape(prepared, game, detail), prepared, detail);
}

bool Preparation::ReadScript(PreparedOperation& prepared, std::string& detail) {
    int game = 0;
    if (!ReadScriptEntry(prepared, game, detail)) return false;
    ScriptWalk walk(prepared.ScriptText());
    for (int command; walk.Next(command);) {
        InstallResult result = InstallResult::Ready;
        switch (command) {
            case package::kGame:
                prepared.platform = ScriptKeywords().Platform(walk.NextWord());
                prepared.gameFolder = settings.GetFolder(prepared.platform);
                break;
            case package::kUninstall:
                prepared.removal = package::ReadNumber(walk.NextWord()) != 0;
                prepared.backupPath = prepared.packagePath;
                break;
            case package::kSlot:
                result = CheckSlotLine(package::ReadNumber(walk.NextWord()), prepared, detail);
                break;
            case package::kPatchFile:
            case package::kTextFile:
                result = CheckDataLine(walk, command == package::kTextFile, prepared, detail);
                break;
            case package::kDeleteFile: {
                // A backup archive names what its install created as the package spelled it.
                const std::string file = InBackup(prepared) ? walk.WordAsWritten(1) : walk.NextWord();
                prepared.savedWhole.insert(FileKey(file));
                result = CheckTarget(file, true, prepared, detail);
                break;
            }
            default:
                break;
        }
        if (!GoOn(result, prepared, detail)) return false;
    }
    return true;
}

// What a script must say before any of its lines is acted on: one game, named by its
// keyword (any other word would mean the patch folder, where its files would overwrite other
// packages and its backup archives), at most one slot (each line would claim one, and only
// the last could be released again), "uninstall" only in a backup archive (a package that
// claims to undo an install would release and delete what belongs to others), and line ends
// that the reader can split: a script whose lines end in carriage returns alone is one long
// line to it.
InstallResult Preparation::CheckScriptShape(const PreparedOperation& prepared, int& game, std::string& detail) const {
    std::string_view script = prepared.ScriptText();
    script = script.substr(0, script.find('\0'));
    for (size_t at = script.find('\r'); at != std::string_view::npos; at = script.find('\r', at + 1)) {
        if (at + 1 < script.size() && script[at + 1] != '\n') return InstallResult::ScriptUnreadable;
    }
    const bool backupArchive = InBackup(prepared);
    game = 0;
    int slots = 0;
    ScriptWalk walk(script);
    for (int command; walk.Next(command);) {
        if (command == package::kGame) {
            const bool named = walk.Tokens().HasMoreTokens();
            const std::string word = walk.NextWord();
            const int namedGame = named ? ScriptKeywords().Platform(word) : 0;
            if (!platform::PlatformTable::IsGame(namedGame)) {
                detail = named ? word : std::string();
                return InstallResult::UnknownGame;
            }
            if (game != 0 && namedGame != game) return InstallResult::ScriptUnreadable;
            game = namedGame;
        } else if (command == package::kSlot) {
            ++slots;
        } else if (command == package::kUninstall && !backupArchive) {
            const std::string& line = walk.Line();
            const size_t first = line.find_first_not_of(package::kDelimiters);
            detail = line.substr(first, line.find_last_not_of(package::kDelimiters) + 1 - first);
            return InstallResult::UninstallInPackage;
        }
    }
    if ((game == 0 && slots == 0) || slots > 1) return InstallResult::ScriptUnreadable;
    return InstallResult::Ready;
}

// The removal of a base package ends with the platform reset, which deletes the backup
// archives of the game's packages: while any is there, the changes it saved are still in the
// game folder, and it must be removed first (Activate does so when asked to).
InstallResult Preparation::CheckBaseRemoval(PreparedOperation& prepared, std::string& detail) const {
    if (!prepared.removal || !platform::PlatformTable::IsGame(prepared.platform) ||
        !RemovesBase(prepared.packageName, prepared.ScriptText(), reader)) {
        return InstallResult::Ready;
    }
    prepared.baseRemoval = true;
    const std::vector<std::string> dependants =
        InstalledPackagesOf(sys, settings, prepared.platform, prepared.packageName);
    if (dependants.empty()) return InstallResult::Ready;
    detail = DependantsQuestion(prepared.packageName, prepared.platform, dependants);
    return InstallResult::DependantsInstalled;
}

InstallResult Preparation::CheckSlotLine(int32_t slot, PreparedOperation& prepared, std::string& detail) {
    prepared.slot = slot;
    if (slot < 0) return InstallResult::Ready;
    const int32_t game = prepared.platform;
    if (!sys.Exists(prepared.gameFolder + std::string(platform::kBaseMarker))) {
        return InstallResult::BaseMissing;
    }
    slots::SlotTable slotTable(settings, sys);
    if (prepared.removal) {
        // Released when the removal is committed; a slot file that cannot be read now could
        // not be released then.
        if (!sys.Open(slotTable.PathOf(game), os::OpenMode::Read)) return InstallResult::SlotDataMissing;
        prepared.releases.emplace_back(game, slot);
        return InstallResult::Ready;
    }
    std::string owner;
    const bool ours = std::find(prepared.claims.begin(), prepared.claims.end(),
                                std::make_pair(game, slot)) != prepared.claims.end();
    if (ours) owner = prepared.packageName;
    if (ours || slotTable.FindOwner(game, slot, owner)) {
        if (!ours && keepOwnSlot && common::EqualsNoCase(owner, prepared.packageName)) return InstallResult::Ready;
        detail = owner;
        return InstallResult::SlotInUse;
    }
    if (!platform::PlatformTable::IsGame(game)) return InstallResult::SlotDataMissing;
    prepared.claims.emplace_back(game, slot);
    return InstallResult::Ready;
}

// Game files are named relative to the game folder; without one (a game whose folder was
// never chosen, a script without "game" line) they would be looked for at the root of the
// drive or in the working directory, so nothing that touches game files may run.
InstallResult Preparation::CheckGameFolder(const PreparedOperation& prepared) const {
    const std::string& folder = prepared.gameFolder;
    if (!folder.empty() && (!sys.Exists(folder) || sys.IsFolder(folder))) return InstallResult::Ready;
    return InstallResult::GameFolderMissing;
}

InstallResult Preparation::CheckTarget(const std::string& name, bool deleted, PreparedOperation& prepared,
                                       std::string& detail) {
    if (auto r = CheckGameFolder(prepared); r != InstallResult::Ready) return r;
    if (!package::StaysInside(name)) {
        detail = name;
        return Unsafe(prepared, PreparedOperation::Unsafe::Outside);
    }
    return NoteTarget(name, false, deleted, prepared, detail);
}

// Where the steps may leave scratch files for a target, and which folders they will make for
// it. The patch folder and the settings folder may lie inside the game folder, but nothing of
// a package goes there: it could take the place of a backup archive, the journal or a slot
// file.
InstallResult Preparation::NoteTarget(const std::string& name, bool folder, bool deleted,
                                      PreparedOperation& prepared, std::string& detail) {
    std::string link;
    if (auto r = CheckPlainTarget(sys, prepared.gameFolder, name, detail, &link); r != InstallResult::Ready) {
        if (r == InstallResult::UnsafeName && prepared.unsafe == PreparedOperation::Unsafe::Unknown) prepared.unsafeLink = link;
        return r == InstallResult::UnsafeName ? Unsafe(prepared, PreparedOperation::Unsafe::Link) : r;
    }
    const std::string path = prepared.gameFolder + "\\" + name;
    for (const std::string& own : {prepared.patchFolder, settings.SettingsFolder()}) {
        if (!own.empty() && IsWithin(path, own)) {
            detail = name + (own == prepared.patchFolder ? " (in the patch folder)" : " (in the settings folder)");
            return Unsafe(prepared, PreparedOperation::Unsafe::OwnFolder);
        }
    }
    // On a case-sensitive file system the name must say which file it means, and two names
    // of this package that differ only in case must not mean two files: the steps and their
    // bookkeeping take such names as one.
    DiskNames::Resolved found;
    if (!names.Resolve(prepared.gameFolder, name, found)) {
        detail = name;
        return InstallResult::AmbiguousName;
    }
    std::string onDisk = found.onDisk;
    std::replace(onDisk.begin(), onDisk.end(), '\\', '/');
    if (found.exists) {
        auto [known, added] = spellings.try_emplace(StagingOs::PathKey(name), onDisk);
        if (!added && known->second != onDisk) {
            detail = name;
            return InstallResult::AmbiguousName;
        }
    }
    // A file that the install deletes would be brought back under a name that finds its twin.
    if (deleted && found.twins && !prepared.removal) {
        detail = name;
        return InstallResult::AmbiguousName;
    }
    prepared.scratchFolders.insert(FolderOf(path));
    for (std::string missing = folder ? path : FolderOf(path);
         missing.size() > prepared.gameFolder.size() && !sys.Exists(missing); missing = FolderOf(missing)) {
        prepared.newFolders.insert(missing);
    }
    return InstallResult::Ready;
}

// The words of a "patchfile" or "textfile" line: the entry must be readable from the archive
// and the target must stay inside the game folder and open for update; patch data must fit
// its target. A removal's change that the file no longer allows to undo (the file gone, or
// without the bytes or lines) is noted instead, for the question before the removal.
InstallResult Preparation::CheckDataLine(ScriptWalk& walk, bool text, PreparedOperation& prepared,
                                         std::string& detail) {
    const std::string entry = walk.NextWord();
    const std::string file = walk.NextWord();
    if (auto r = CheckGameFolder(prepared); r != InstallResult::Ready) return r;
    std::vector<char> data;
    int64_t size = 0;
    if (!ReadNamedEntry(reader, entry, InBackup(prepared), data, size, false)) {
        if (reader.LastDamage() != package::Damage::None) {
            return Damaged(StoredName(entry, prepared), prepared, detail);
        }
        detail = entry;
        return InstallResult::PatchEntryUnreadable;
    }
    if (auto r = CheckTarget(file, false, prepared, detail); r != InstallResult::Ready) return r;
    const std::string target = prepared.gameFolder + "\\" + file;
    if (prepared.removal) {
        prepared.undoneBy.try_emplace(FileKey(file), text ? RemovalLoss::Undo::Lines : RemovalLoss::Undo::Bytes);
        int32_t line = 0, count = 0;
        if (text) ReadTextRange(walk.Tokens(), line, count);
        RemovalLoss::Kind blocked = RemovalLoss::Kind::Missing;
        if (text ? TextUndoBlocked(sys, target, line, count, blocked)
                 : PatchUndoBlocked(sys, target, data.data(), size, blocked)) {
            prepared.cannotUndo.push_back({blocked, names.Spelled(prepared.gameFolder, walk.WordAsWritten(2))});
            return InstallResult::Ready;
        }
    }
    auto handle = sys.Open(target, os::OpenMode::Update);
    if (!handle) {
        // Named as the disk spells it, or as the package does where it is not there.
        detail = prepared.gameFolder + "\\" + names.Spelled(prepared.gameFolder, walk.WordAsWritten(2));
        return InstallResult::TargetNotWritable;
    }
    const int64_t targetSize = handle->Size();
    handle->Close();
    // Data that runs past its own end, or records beyond the end of the file, could not be
    // applied or undone exactly.
    if (!text && !PatchFits(data.data(), size, targetSize)) {
        detail = entry;
        return InstallResult::PatchEntryUnreadable;
    }
    return InstallResult::Ready;
}

bool Preparation::CheckOrdinaryEntries(PreparedOperation& prepared, std::string& detail) {
    for (int32_t i = 0; i < reader.EntryCount(); ++i) {
        package::EntryInfo info;
        if (!reader.GetEntryInfo(i, info)) continue;
        if (!info.nameWritable) {
            detail = DamagedArchiveDetail(prepared.packageName, info.storedName, package::Damage::NameNotWritable);
            if (!GoOn(InstallResult::DamagedArchive, prepared, detail)) return false;
            continue;
        }
        if (info.usable && IsDataEntry(info, prepared.removal)) continue;
        bool folder = (info.attributes & package::kFolderAttribute) != 0;
        std::string name = info.name;
        while (folder && !name.empty() && (name.back() == '/' || name.back() == '\\')) name.pop_back();
        // "./" names the game folder itself, which is there.
        if (folder && name.empty()) continue;
        // A file whose name is not one script word could be copied but never removed again:
        // its "DeleteFile" line would read back as other names.
        if (!info.usable || !package::StaysInside(name) || (!folder && !IsOneScriptWord(name))) {
            detail = info.name;
            const bool oneWord = !info.usable || !package::StaysInside(name) || IsOneScriptWord(name);
            const InstallResult r =
                Unsafe(prepared, oneWord ? PreparedOperation::Unsafe::Outside : PreparedOperation::Unsafe::NotOneWord);
            if (!GoOn(r, prepared, detail)) return false;
            continue;
        }
        if (!GoOn(NoteTarget(name, folder, false, prepared, detail), prepared, detail)) return false;
        if (!folder) prepared.savedWhole.insert(FileKey(name));
    }
    return true;
}

// Every entry the operation reads that the script's lines do not read whole here: the files
// the copy step writes (in a removal the saved game files too), and the banner. An entry whose
// headers are damaged is refused now; the data of each is checked again as it is extracted.
InstallResult Preparation::CheckEntriesIntact(const PreparedOperation& prepared, std::string& detail) {
    const int32_t banner = FindNamedEntry(reader, "header.bmp", InBackup(prepared));
    for (int32_t i = 0; i < reader.EntryCount(); ++i) {
        package::EntryInfo info;
        if (!reader.GetEntryInfo(i, info) || !info.usable) continue;
        if (i == banner) {
            // Small, and read whole into the backup archive: its data is checked here already.
            std::vector<char> data;
            int64_t size = 0;
            if (!reader.ExtractToMemory(i, data, size, false) &&
                reader.LastDamage() != package::Damage::None) {
                return Damaged(info.storedName, prepared, detail);
            }
            continue;
        }
        if ((info.attributes & package::kFolderAttribute) || IsDataEntry(info, prepared.removal)) continue;
        const package::Damage damage = readAllData ? reader.VerifyEntry(i) : reader.CheckEntry(i);
        if (damage != package::Damage::None) return Damaged(info.storedName, prepared, detail);
    }
    return InstallResult::Ready;
}

InstallResult Preparation::Unsafe(PreparedOperation& prepared, PreparedOperation::Unsafe cause) {
    if (prepared.unsafe == PreparedOperation::Unsafe::Unknown) prepared.unsafe = cause;
    return InstallResult::UnsafeName;
}

InstallResult Preparation::Damaged(const std::string& entry, const PreparedOperation& prepared,
                                   std::string& detail) {
    detail = DamagedArchiveDetail(prepared.packageName, entry, reader.LastDamage(), reader.LastMethod());
    return InstallResult::DamagedArchive;
}

std::string Preparation::StoredName(const std::string& name, const PreparedOperation& prepared) const {
    package::EntryInfo info;
    return reader.GetEntryInfo(FindNamedEntry(reader, name, InBackup(prepared)), info) ? info.storedName : name;
}

}  // namespace install
