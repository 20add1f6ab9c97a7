// The demo's patch folder and game folders: base packages and ship patches for several games,
// each with a banner and a read-me, a downloaded package beside them, and the settings file
// pointed at them.
#include "app/demo/Banner.h"
#include "app/demo/Demo.h"

#include <cstdio>
#include <vector>

#include "os/Os.h"
#include "package/ArchiveWriter.h"
#include "platform/PlatformTable.h"
#include "platform/Settings.h"
#include "ui/WinUi.h"

namespace demo {

namespace {

// One archive entry: its name inside the package, with "/" between folders, and its content.
struct DemoFile {
    std::string name;
    std::string data;
};

// file is the archive's name in its folder, script becomes install.cfg and readme becomes
// readme.txt.
struct DemoPackage {
    const char* file;
    const char* title;  // lettered on the banner
    std::string script;
    std::vector<DemoFile> files;
    const char* readme;
};

// Entries are added in a fixed order: install.cfg, header.bmp, readme.txt, then the package's own
// files. After the first failed step the rest are skipped, but Close still runs and the result is
// false.
bool WritePackage(const std::string& path, const DemoPackage& package, COLORREF tint) {
    package::ArchiveWriter writer;
    if (!writer.Create(path)) return false;
    bool ok = writer.AddMemory("install.cfg", package.script.data(),
                               static_cast<int64_t>(package.script.size()));
    // A banner that could not be drawn gives an empty string, which is added as a zero-length
    // header.bmp.
    const std::string banner = DrawBanner(package.title, tint).file;
    ok = ok && writer.AddMemory("header.bmp", banner.data(), static_cast<int64_t>(banner.size()));
    const std::string readme = package.readme;
    ok = ok && writer.AddMemory("readme.txt", readme.data(), static_cast<int64_t>(readme.size()));
    for (const DemoFile& f : package.files) {
        ok = ok && writer.AddMemory(f.name, f.data.data(), static_cast<int64_t>(f.data.size()));
    }
    return writer.Close() && ok;
}

bool WriteGameFile(const std::string& folder, const std::string& name, const std::string& data) {
    // name may hold subfolders separated by backslashes, and everything before the last backslash
    // is created first; since path always contains the backslash added here, cut is always found.
    const std::string path = folder + "\\" + name;
    const size_t cut = path.find_last_of('\\');
    return os::EnsureFolder(path.substr(0, cut)) && os::WriteWholeFile(path, data);
}

// Removes folder and everything below it; a demo made again starts from nothing.
void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = entry.cFileName;
            // These entries are skipped, or the recursion would walk into the folder itself and
            // its parent.
            if (name == "." || name == "..") continue;
            const std::string path = folder + "\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
}

}  // namespace

int MakeDemoData(const std::string& root) {
    RemoveTree(root);
    const std::string patches = root + "\\Ship Patches";
    // Indexed by platform id; row 0 is the patch folder's row (it gets patches below), so it has
    // no game name and games[0] stays empty.
    const char* gameNames[platform::kRowCount] = {"", "TIE Fighter CD", "TIE Fighter 95",
                                                  "X-wing vs TIE Fighter", "Balance of Power",
                                                  "X-wing Alliance"};
    std::string games[platform::kRowCount];
    bool ok = os::EnsureFolder(patches);
    for (int id = 1; id < platform::kRowCount; ++id) {
        games[id] = root + "\\Games\\" + gameNames[id];
        // After the first failure, ok stays false and the remaining game files are not written.
        ok = ok && WriteGameFile(games[id], "game.txt", std::string(gameNames[id]) + "\r\n");
    }
    // The X-wing Alliance craft list (id 5), with three lines, which the TIE Hunter and Blue Wing
    // scripts both name in their textfile lines.
    ok = ok && WriteGameFile(games[5], "FlightModels\\Spacecraft0.lst", "TieFighter.opt\r\nXWing.opt\r\nSlot7.opt\r\n");
    // A ships list in the TIE Fighter 95 folder, id 2.
    ok = ok && WriteGameFile(games[2], "IFF\\ships.lst", "TIE Fighter\r\n");

    // Nine packages across all five games; the textfile scripts refer to entries their own package
    // carries, such as spacecraft.txt and bluewing.txt.
    const DemoPackage packages[] = {
        {"orva-xwa-base.ovx", "ORVA Base for X-wing Alliance", "game xwa\r\n",
         {{"RADuvev/back.ov", "ORVA base for X-wing Alliance\r\n"}},
         "The ORVA base package for X-wing Alliance.\r\n\r\nInstall it before any ship patch "
         "that takes a craft slot."},
        {"orva-tie-base.ovx", "ORVA Base for TIE Fighter 95", "game tie\r\n",
         {{"RADuvev/back.ov", "ORVA base for TIE Fighter 95\r\n"}},
         "The ORVA base package for TIE Fighter 95."},
        {"xwa-Tie_Hunter.ovx", "TIE Hunter",
         "game xwa\r\nslot 7\r\ntextfile spacecraft.txt FlightModels\\Spacecraft0.lst 3\r\n",
         {{"spacecraft.txt", "TieHunter.opt\r\n"},
          {"FlightModels/TieHunter.opt", "TIE Hunter model\r\n"},
          {"FlightModels/TieHunterCockpit.opt", "TIE Hunter cockpit\r\n"}},
         "TIE Hunter\r\n\r\nA heavy interceptor for X-wing Alliance, in craft slot 7.\r\n"
         "Needs the ORVA base for X-wing Alliance."},
        // Written for slot 9, but its line of the craft list is the TIE Hunter's: the plan and
        // "orva conflicts 5" show the collision, the window asks before it installs over it.
        {"xwa-Blue_Wing.ovx", "Blue Wing",
         "game xwa\r\nslot 9\r\ntextfile bluewing.txt FlightModels\\Spacecraft0.lst 3\r\n",
         {{"bluewing.txt", "BlueWing.opt\r\n"}, {"FlightModels/BlueWing.opt", "Blue Wing model\r\n"}},
         "Blue Wing\r\n\r\nA fast escort fighter for X-wing Alliance, in craft slot 9.\r\n"
         "Needs the ORVA base for X-wing Alliance."},
        {"xwa-Assault_Gunboat_Mk2.ovx", "Assault Gunboat Mk II", "game xwa\r\nslot 8\r\n",
         {{"FlightModels/GunboatMk2.opt", "Assault Gunboat Mk II model\r\n"}},
         "Assault Gunboat Mk II, craft slot 8."},
        {"tie-Red_Baron.ovx", "Red Baron", "game tie\r\nslot 3\r\n",
         {{"IFF/redbaron.cft", "Red Baron craft\r\n"}}, "The Red Baron, craft slot 3."},
        {"tiecd-Defender_Classic.ovx", "TIE Defender Classic", "game tiecd\r\n",
         {{"RESOURCE/defender.lfd", "TIE Defender\r\n"}}, "TIE Defender in its first colours."},
        {"xvt-Corvette_Refit.ovx", "Corvette Refit", "game xvt\r\n",
         {{"FLIGHT/corvette.opt", "Corvette refit\r\n"}}, "A refitted corellian corvette."},
        {"bop-Escort_Carrier.ovx", "Escort Carrier", "game bop\r\n",
         {{"FLIGHT/carrier.opt", "Escort carrier\r\n"}}, "An escort carrier for Balance of Power."},
    };
    // Tints cycle in package order, so the fifth package uses the first tint again.
    const COLORREF tints[] = {RGB(20, 36, 90), RGB(60, 20, 70), RGB(16, 70, 60), RGB(80, 40, 10)};
    int index = 0;
    for (const DemoPackage& package : packages) {
        // Every package is attempted even after a failure; each failure is reported by name, and
        // ok stays false.
        const bool written = WritePackage(patches + "\\" + package.file, package, tints[index++ % 4]);
        if (!written) std::fprintf(stderr, "demo: could not write %s\n", package.file);
        ok = ok && written;
    }

    // A download outside the patch folder, which the walk drops on the window.
    const DemoPackage download = {"xwa-Star_Viper.ovx", "Star Viper", "game xwa\r\nslot 10\r\n",
                                  {{"FlightModels/StarViper.opt", "Star Viper model\r\n"}},
                                  "Star Viper, craft slot 10. Dropped on the window to add it."};
    // The folder is created first; if it can't be, the package isn't written and the failure is
    // reported like the others.
    const bool downloaded = os::EnsureFolder(root + "\\Downloads") &&
                            WritePackage(root + "\\Downloads\\" + download.file, download, tints[1]);
    if (!downloaded) std::fprintf(stderr, "demo: could not write %s\n", download.file);
    ok = ok && downloaded;

    const platform::Settings settings;
    // Row 0 gets the patch folder and each other row its game folder, under the key named by its
    // platform row.
    for (int row = 0; row < platform::kRowCount; ++row) {
        settings.SetFolder(std::string(platform::PlatformTable::Row(row).settingsKey),
                           row == 0 ? patches : games[row]);
    }
    // Printed whether or not every write succeeded.
    std::printf("demo: patch folder %s\ndemo: settings %s\n", patches.c_str(),
                settings.IniPath().c_str());
    // Returns 1 when any write failed, though the settings are written either way.
    return ok ? 0 : 1;
}

}  // namespace demo
