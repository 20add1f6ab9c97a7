/*
 * Lists every installed package from the backup archives in the patch folder. ListInstalled finds
 * the backups and puts them oldest first by the record of installs. It maps each backup to the tab
 * that lists its package and takes its time from the record, or else from the file. ReadBackup
 * opens each archive for its game, slot and count of changed files. A stable sort by game comes
 * last; SlotText and TimeText format two of the columns.
 */
#include "ui/InstalledPackages.h"

#include <algorithm>
#include <set>

#include "install/DataEntries.h"
#include "install/InstallRecord.h"
#include "install/Installer.h"
#include "install/ScriptWalk.h"
#include "install/UninstallScript.h"
#include "os/Os.h"
#include "package/ArchiveReader.h"
#include "platform/Names.h"
#include "ui/Catalogue.h"

namespace ui {

namespace {

// What a backup archive's uninstall script and saved entries tell of its install: the game,
// the slot, and which game files it changed.
void ReadBackup(const std::string& path, InstalledPackage& package) {
    package::ArchiveReader reader;
    // An archive that cannot be opened keeps the defaults: game 0, slot -1, no files changed.
    if (!reader.Open(path)) return;
    // A set, so a file that the script names and the archive also saves counts once.
    std::set<std::string> files;
    std::vector<char> script;
    int64_t size = 0;
    if (install::ReadNamedEntry(reader, "install.cfg", true, script, size, true)) {
        install::ScriptWalk walk(std::string_view(script.data(), script.size()));
        for (int command; walk.Next(command);) {
            switch (command) {
                case package::kGame: package.game = install::ScriptKeywords().Platform(walk.NextWord()); break;
                case package::kSlot: package.slot = package::ReadNumber(walk.NextWord()); break;
                // These commands take two words, the data entry and then the game file; only the
                // game file is counted.
                case package::kPatchFile:
                case package::kTextFile:
                    walk.NextWord();  // the data entry
                    files.insert(install::FileKey(walk.NextWord()));
                    break;
                case package::kDeleteFile: files.insert(install::FileKey(walk.NextWord())); break;
                default: break;
            }
        }
    }
    // Saved copies: the files the install replaced or deleted (whole saves under "/").
    for (int32_t i = 0; i < reader.EntryCount(); ++i) {
        package::EntryInfo info;
        // Unreadable, unusable and folder entries name no game file.
        if (!reader.GetEntryInfo(i, info) || !info.usable || (info.attributes & package::kFolderAttribute) != 0) continue;
        if (install::IsWholeFileSave(info)) {
            // substr(1) drops the leading "/" so that the key is the file's own name.
            files.insert(install::FileKey(info.name.substr(1)));
        } else if (!install::IsDataEntry(info, true)) {
            files.insert(install::FileKey(info.name));
        }
    }
    reader.Close();
    package.filesChanged = static_cast<int>(files.size());
}

// The first tab whose AcceptsName holds for the name; -1 when no tab does.
int TabOf(const std::string& packageName) {
    for (int tab = 0; tab < platform::kRowCount; ++tab) {
        if (AcceptsName(tab, packageName)) return tab;
    }
    return -1;
}

}  // namespace

std::vector<InstalledPackage> ListInstalled(const platform::Settings& settings) {
    os::Os& sys = os::Current();
    const std::string folder = settings.GetFolder(platform::kPatchFolder);
    std::vector<std::string> backups;
    if (auto search = sys.FindFiles(folder, std::string(platform::kBackupExtension))) {
        std::string name;
        while (search->Next(name)) {
            // Scratch names, and anything that is not a plain file, are not installs.
            if (!os::IsScratchName(name) && sys.KindOf(folder + "\\" + name) == os::PathKind::File) backups.push_back(name);
        }
    }
    install::InstallRecord record;
    record.Load(sys, settings);
    // Oldest first: the record's order, installs made before it ahead of them.
    std::vector<std::string> ordered = install::NewestFirst(sys, settings, backups);
    // NewestFirst gives the newest first; reversing it lists the oldest first.
    std::reverse(ordered.begin(), ordered.end());
    std::vector<InstalledPackage> list;
    for (const std::string& backup : ordered) {
        // The package that the backup undoes has the backup's stem with the package extension; the
        // tab and display name are taken from that name.
        const std::string packageName = platform::StemOf(backup) + std::string(platform::kPackageExtension);
        InstalledPackage p;
        p.tab = TabOf(packageName);
        if (p.tab < 0) continue;  // no tab lists it, so no row can remove it
        p.entry = backup;
        p.displayName = DisplayName(p.tab, packageName);
        if (const install::InstalledPackage* entry = record.Find(backup)) {
            p.installedAt = entry->time;
        } else if (os::FileTime t; sys.GetModifiedTime(folder + "\\" + backup, t)) {
            p.installedAt = install::RecordTime(t);
            p.recorded = false;
        } else {
            p.recorded = false;
        }
        ReadBackup(folder + "\\" + backup, p);
        // A script that names no game leaves the package under its tab's number.
        if (p.game == 0) p.game = p.tab;
        list.push_back(std::move(p));
    }
    // Being stable, the sort keeps the oldest-first order within each game.
    std::stable_sort(list.begin(), list.end(),
                     [](const InstalledPackage& a, const InstalledPackage& b) { return a.game < b.game; });
    return list;
}

std::string SlotText(const InstalledPackage& package) {
    return package.slot < 0 ? "-" : std::to_string(package.slot);
}

std::string TimeText(const InstalledPackage& package) {
    // An unrecorded package with no file time shows as "unknown (backup file time)".
    if (package.recorded) return package.installedAt;
    return (package.installedAt.empty() ? std::string("unknown") : package.installedAt) + " (backup file time)";
}

}  // namespace ui
