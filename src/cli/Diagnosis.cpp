/*
 * Turns a refused install or removal into hint lines for the command line. RefusalHints switches
 * on the InstallResult and looks at whatever the refusal concerns: folder settings, the package
 * archive and its install.cfg, a single patch entry, or a target file. The helpers above it each
 * add lines to a shared hints vector or return one hint, with an empty string meaning nothing to
 * say. Each helper that needs the package opens its own ArchiveReader on prepared.packagePath, and
 * os::Current() answers every question about files and folders.
 */
#include "cli/Diagnosis.h"

#include "cli/Report.h"
#include "common/Ascii.h"
#include "install/PatchData.h"
#include "install/ScriptWalk.h"
#include "os/Os.h"
#include "package/EntryNames.h"
#include "platform/Names.h"
#include "platform/PlatformTable.h"
#include "platform/Settings.h"
#include "ui/Catalogue.h"

namespace cli {

namespace {

using install::InstallResult;
using platform::PlatformTable;

std::string Quoted(const std::string& word) { return "'" + word + "'"; }

std::string GameName(int game) { return std::string(PlatformTable::Row(game).tabLabel); }

std::string SetFolderCommand(int row) { return "orva set-folder " + std::to_string(row) + " PATH"; }

// Extracts install.cfg into memory and returns it as text; when the entry is missing or will not
// extract, the result is empty, so callers see a script with no lines.
std::string ReadScript(package::ArchiveReader& reader) {
    std::vector<char> data;
    int64_t size = 0;
    if (!reader.ExtractToMemory("install.cfg", data, size, false)) return {};
    return std::string(data.data(), static_cast<size_t>(size));
}

// The script's findings, as hints: the lines the install refuses the package over, and with
// warnings also those it passes over (a misspelt command word is one). A backup archive's
// script is the program's own, whose uninstall line belongs there; it is not judged.
void AddScriptFindings(const install::PreparedOperation& prepared, bool warnings, std::vector<std::string>& hints) {
    package::ArchiveReader reader;
    // A package that does not open gives no findings here; the refusal's own message covers that
    // case.
    if (prepared.removal || !reader.Open(prepared.packagePath)) return;
    // A script that is there but cannot be read (a method not read, a password, damage) has
    // no lines to speak of: its refusal says why already.
    if (reader.FindEntry("install.cfg") >= 0 && !prepared.scriptRead) return;
    // Without warnings, only Error findings are kept; each finding's hint goes on the line below
    // it, indented by two blanks.
    for (const ScriptFinding& f : CheckScript(ReadScript(reader), ArchiveEntries(reader))) {
        if (!warnings && f.severity != ScriptFinding::Severity::Error) continue;
        hints.push_back(FindingText(f));
        if (!f.hint.empty()) hints.push_back("  " + f.hint);
    }
}

// The game a package's script names, or 0.
int GameOfPackage(const std::string& path) {
    package::ArchiveReader reader;
    // A package that does not open counts as naming no game, the same as a script without a game
    // line.
    if (!reader.Open(path)) return 0;
    const std::string script = ReadScript(reader);
    install::ScriptWalk walk(script);
    int game = 0;
    // Every game line overwrites the last, so when a script has several, the last one decides; the
    // word after the command is looked up as a platform.
    for (int command; walk.Next(command);) {
        if (command == package::kGame) game = install::ScriptKeywords().Platform(walk.NextWord());
    }
    return game;
}

// Where the base package of game can come from: one that is ready to install on the first
// tab, named by the command that installs it.
std::string BaseHint(const platform::Settings& settings, int game) {
    const std::string folder = settings.GetFolder(platform::kPatchFolder);
    // Opens every package on the first tab that is not installed until one names game, so the time
    // taken grows with the size of the patch folder; the first match in catalogue order is the one
    // suggested.
    for (const ui::CatalogueRow& row : ui::BuildCatalogue(settings, platform::kPatchFolder)) {
        if (!row.installed && GameOfPackage(folder + "\\" + row.entry) == game) {
            return "install the game's base package first: orva install " + row.entry;
        }
    }
    return "install the game's base package first (orva list 0 lists the base packages)";
}

void AddFileHints(const std::string& path, std::vector<std::string>& hints) {
    os::Os& sys = os::Current();
    // The checks go folder first, then existence; a file that exists and is not a folder is
    // assumed to be read-only or held open.
    if (sys.IsFolder(path)) {
        hints.push_back(Shown(path) + " is a folder");
    } else if (!sys.Exists(path)) {
        // With no separator, cut is npos and npos + 1 wraps to 0, so the whole path is the name
        // and the folder is empty; "C:\Game\data.bin" gives folder "C:\Game" and name "data.bin".
        const size_t cut = path.find_last_of("\\/");
        const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut);
        std::string hint = "no such file";
        const std::string near = NearestName(path.substr(cut + 1), NamesIn(folder, {""}));
        if (!near.empty()) hint += "; did you mean " + near + "?";
        hints.push_back(hint);
    } else {
        hints.push_back("the file is read-only, or another program has it open");
    }
}

// The patchfile line's target for entry, joined to the game folder; empty when none names it.
std::string PatchTarget(const std::string& script, const std::string& entry, const std::string& gameFolder) {
    install::ScriptWalk walk(script);
    // Only the first patchfile line whose first word matches entry exactly (case counts) is used;
    // the word after it is the target, joined to the game folder with a backslash.
    for (int command; walk.Next(command);) {
        if (command != package::kPatchFile || walk.NextWord() != entry) continue;
        return gameFolder + "\\" + walk.NextWord();
    }
    return {};
}

// Explains a patch entry that could not be used, trying in order: the entry is absent (compared
// without case), its data does not extract, the data fails PatchFits, and otherwise its records
// overrun the target file.
void AddEntryHints(const install::PreparedOperation& prepared, const std::string& entry,
                   std::vector<std::string>& hints) {
    package::ArchiveReader reader;
    if (!reader.Open(prepared.packagePath)) return;
    const PackageEntries entries = ArchiveEntries(reader);
    bool present = false;
    // The archive's names are compared without regard to case, so "Data.PAT" counts as present for
    // the entry "data.pat".
    for (const std::string& name : entries.names) present = present || common::EqualsNoCase(name, entry);
    if (!present) {
        std::string hint = "the package holds no entry " + Quoted(entry);
        const std::string near = NearestName(entry, entries.names);
        if (!near.empty()) hint += "; did you mean " + near + "?";
        hints.push_back(hint);
        return;
    }
    std::string data;
    if (!entries.read(entry, data)) {
        hints.push_back("the entry " + Quoted(entry) + " is damaged: its data does not unpack");
    } else if (!install::PatchFits(data.data(), static_cast<int64_t>(data.size()), -1)) {
        hints.push_back(Quoted(entry) + " is no patch data: it is too short for its records");
    } else {
        const std::string target = PatchTarget(ReadScript(reader), entry, prepared.gameFolder);
        std::string hint = "the records of " + Quoted(entry) + " reach past the end of ";
        std::string bytes;
        // Reads the whole target only to report its size; when there is no target or it cannot be
        // read, the hint names the file generically.
        if (!target.empty() && os::ReadWholeFile(target, bytes)) {
            hint += Shown(target) + " (" + std::to_string(bytes.size()) + " bytes)";
        } else {
            hint += "the file it patches";
        }
        hints.push_back(hint + ": it was made for another version of the file");
    }
}

// Hints on the game folder of the preparation; true when it had something to say.
bool AddGameFolderHints(const install::PreparedOperation& prepared, std::vector<std::string>& hints) {
    // A platform that is not a game has no game folder to judge, so the script's findings stand in
    // and true stops the caller from adding folder-based hints.
    if (!PlatformTable::IsGame(prepared.platform)) {
        AddScriptFindings(prepared, false, hints);
        return true;
    }
    std::string hint = FolderHint(prepared.platform, prepared.gameFolder);
    if (hint.empty()) return false;
    hints.push_back(hint);
    return true;
}

}  // namespace

// Lists the archive's usable entries and pairs them with a reader for their data; the read
// function captures reader by reference, so it works only while that reader lives and stays open.
PackageEntries ArchiveEntries(package::ArchiveReader& reader) {
    PackageEntries entries;
    for (int32_t i = 0; i < reader.EntryCount(); ++i) {
        package::EntryInfo info;
        // Entries whose info cannot be read, or which are marked not usable, are left out of both
        // the names and any later lookup by name.
        if (!reader.GetEntryInfo(i, info) || !info.usable) continue;
        std::string name = info.name;
        // Folder entries get a trailing slash when they lack one, so a folder "maps" is listed as
        // "maps/" and is never taken for a file of that name.
        if ((info.attributes & package::kFolderAttribute) != 0 && !name.empty() && name.back() != '/' &&
            name.back() != '\\') {
            name += "/";
        }
        entries.names.push_back(name);
    }
    entries.read = [&reader](const std::string& name, std::string& data) {
        std::vector<char> block;
        int64_t size = 0;
        if (!reader.ExtractToMemory(name, block, size, false)) return false;
        data.assign(block.data(), static_cast<size_t>(size));
        return true;
    };
    return entries;
}

std::string NoSuchPackageHint(const std::string& patchFolder, const std::string& name) {
    std::string hint = "no such package in " + Shown(patchFolder);
    const std::vector<std::string> names =
        NamesIn(patchFolder, {std::string(platform::kPackageExtension), std::string(platform::kBackupExtension)});
    // A name without its extension means the package's list entry: its backup archive while it
    // is installed, else its package file.
    std::string near;
    // An exact stem match wins over the nearest spelling; among stem matches, the backup archive
    // is kept over the package file, so "mod" suggests the installed package's backup when both
    // are present.
    for (const std::string& candidate : names) {
        if (!common::EqualsNoCase(platform::StemOf(candidate), name)) continue;
        if (near.empty() || common::EndsWithNoCase(candidate, platform::kBackupExtension)) near = candidate;
    }
    if (near.empty()) near = NearestName(name, names);
    if (!near.empty()) hint += "; did you mean " + near + "?";
    return hint;
}

// Returns an empty string when folder exists and is a folder; otherwise one hint naming the
// folder's role and the set-folder command for row.
std::string FolderHint(int row, const std::string& folder) {
    os::Os& sys = os::Current();
    const std::string what = row == platform::kPatchFolder ? "the patch folder" : "the " + GameName(row) + " folder";
    if (folder.empty()) {
        // A value the system cannot use as a folder counts as none; the hint says why.
        const std::string value = platform::Settings().FolderValue(row);
        // An empty folder may come from a raw setting the system cannot use, so that value is read
        // again and its trouble, if any, is quoted in the hint.
        const std::string trouble = value.empty() ? std::string() : sys.FolderPathTrouble(value);
        if (!trouble.empty()) return what + " " + value + " is not set here: " + trouble + "; set it with " + SetFolderCommand(row);
        return what + " is not set; set it with " + SetFolderCommand(row);
    }
    if (sys.IsFolder(folder)) return {};
    return what + " " + Shown(folder) + (sys.Exists(folder) ? " is a file, not a folder" : " does not exist") +
           "; set it with " + SetFolderCommand(row);
}

std::vector<std::string> RefusalHints(const install::Installer& installer, InstallResult result) {
    return RefusalHints(installer.Settings(), installer.Prepared(), installer.Detail(), result);
}

// Collects the hints for one refusal; results without a case of their own fall to the default and
// are treated as objections to the script's lines.
std::vector<std::string> RefusalHints(const platform::Settings& settings, const install::PreparedOperation& prepared,
                                      const std::string& detail, InstallResult result) {
    os::Os& sys = os::Current();
    std::vector<std::string> hints;
    switch (result) {
        case InstallResult::PatchNotFound: {
            const std::string& path = prepared.packagePath;
            // A patch folder problem is reported first, because with no usable folder every
            // package path under it fails too; only then are the path's kind, existence and
            // readability checked.
            if (std::string hint = FolderHint(platform::kPatchFolder, prepared.patchFolder); !hint.empty()) {
                hints.push_back(hint);
            } else if (sys.IsFolder(path)) {
                hints.push_back(Shown(path) + " is a folder, not a package");
            } else if (!sys.Exists(path)) {
                hints.push_back(NoSuchPackageHint(prepared.patchFolder, prepared.packageName));
            } else if (!sys.Open(path, os::OpenMode::Read)) {
                hints.push_back(Shown(path) + " cannot be read");
            } else {
                hints.push_back("not a ZIP archive: the file is damaged, or no package at all");
            }
            break;
        }
        case InstallResult::ScriptUnreadable: {
            package::ArchiveReader reader;
            if (!reader.Open(prepared.packagePath)) break;
            const PackageEntries entries = ArchiveEntries(reader);
            bool present = false;
            // install.cfg is looked for without regard to case among the listed entries, but
            // extracted by its exact name.
            for (const std::string& name : entries.names) present = present || common::EqualsNoCase(name, "install.cfg");
            std::string script;
            if (!present) {
                hints.push_back("the package holds no install.cfg");
            } else if (!entries.read("install.cfg", script)) {
                hints.push_back("install.cfg is damaged in the package: its data does not unpack");
            } else {
                // The reader is closed before AddScriptFindings opens the same package with a
                // reader of its own; warnings are included, since a script that reads but is
                // refused may be faulted only by them.
                reader.Close();
                AddScriptFindings(prepared, true, hints);
            }
            break;
        }
        case InstallResult::SlotDataMissing:
            if (!PlatformTable::IsGame(prepared.platform)) {
                AddScriptFindings(prepared, false, hints);
            } else {
                const std::string slotFile = settings.SettingsFolder() +
                                             std::string(PlatformTable::Row(prepared.platform).slotFile);
                // A removal reads the slot file, so the hint tells a missing file from an
                // unreadable one; an install writes it, so it can only be unwritable.
                hints.push_back("the slot file " + Shown(slotFile) +
                                (prepared.removal ? (sys.Exists(slotFile) ? " cannot be read" : " does not exist")
                                                  : " cannot be written"));
            }
            break;
        case InstallResult::SlotInUse:
            // detail names the package that holds the slot; when that is the package itself, its
            // own script claims the slot twice.
            if (detail == prepared.packageName) {
                hints.push_back("install.cfg claims slot " + std::to_string(prepared.slot) + " twice");
            } else {
                hints.push_back("orva remove " + detail + " takes that package out");
            }
            break;
        case InstallResult::BaseMissing:
            // When the game folder is set and is a folder, the refusal lies in the missing base
            // package, so the hint names the file checked and a base package that could be
            // installed.
            if (!AddGameFolderHints(prepared, hints)) {
                hints.push_back("the " + GameName(prepared.platform) + " folder " + Shown(prepared.gameFolder) +
                                " holds no RADuvev/back.ov: the game's base package is not installed");
                hints.push_back(BaseHint(settings, prepared.platform));
            }
            break;
        case InstallResult::PatchEntryUnreadable:
            AddEntryHints(prepared, detail, hints);
            break;
        case InstallResult::TargetNotWritable:
            // detail is the target file's path here; folder trouble takes precedence over hints
            // about the file itself.
            if (!AddGameFolderHints(prepared, hints)) AddFileHints(detail, hints);
            break;
        case InstallResult::UnsafeName:
            // What the preparation met; a cause it did not note is not guessed from the name.
            switch (prepared.unsafe) {
                using Unsafe = install::PreparedOperation::Unsafe;
                case Unsafe::NotOneWord:
                    hints.push_back("the name holds a blank, tab or apostrophe: its removal could not name it");
                    break;
                case Unsafe::Outside:
                    hints.push_back("the name leads outside the game folder, or is one Windows does not allow");
                    break;
                case Unsafe::Link:
                    hints.push_back(prepared.unsafeLink + " in the game folder is a link (a symbolic link or a junction): "
                                    "nothing is changed through a link, which may lead anywhere");
                    break;
                case Unsafe::OwnFolder:
                    hints.push_back("the patch folder or the settings folder lies inside the game folder, and nothing "
                                    "of a package may go there");
                    break;
                case Unsafe::Unknown:
                    break;
            }
            break;
        case InstallResult::BackupNotWritable:
            if (std::string hint = FolderHint(platform::kPatchFolder, prepared.patchFolder); !hint.empty()) {
                hints.push_back(hint);
            } else if (common::EndsWithNoCase(detail, platform::kBackupExtension)) {
                hints.push_back("the patch folder " + Shown(prepared.patchFolder) + " cannot be written");
            } else {
                hints.push_back("the settings folder " + Shown(settings.SettingsFolder()) +
                                " cannot be written");
            }
            break;
        case InstallResult::GameFolderMissing:
            AddGameFolderHints(prepared, hints);
            break;
        case InstallResult::DependantsInstalled:
            hints.push_back("--with-dependants removes them first, the newest first");
            break;
        case InstallResult::ChangedSinceInstall:
            hints.push_back("--force removes it anyway");
            break;
        case InstallResult::Conflicts:
            hints.push_back("without --no-conflicts it is installed all the same");
            break;
        case InstallResult::LaterPackagesMeet:
            hints.push_back("--reapply takes them out and puts them back; orva check " + prepared.packageName +
                            " shows every step");
            break;
        case InstallResult::Ready:
        case InstallResult::LaterPackageStays:  // its message says what to do
        case InstallResult::InterruptedPending:
        case InstallResult::SettingsNotWritable:
        case InstallResult::NotAFile:
        case InstallResult::Busy:
            break;
        default:
            // Refusals over the script's lines.
            AddScriptFindings(prepared, false, hints);
            break;
    }
    return hints;
}

}  // namespace cli
