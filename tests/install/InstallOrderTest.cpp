// Every order in which a player may install and remove the packages of one game: a base
// package, two ship patches with slots and a paint job without slot. The orders are generated:
// from each state every step the list offers is taken in turn (an install of a package that is
// not installed, where its test allows it; a removal of one that is; the removal of the base
// package with the packages it removes first), and the folders are put back as they were
// before the next one. A state that another order has reached before (the same packages
// installed in the same order, the same ones removed, and the same record of what their
// removals take away) is checked but not walked again: what the engine does next depends on
// nothing else. After every step:
//   - the list says "Installed" exactly for the packages whose changes are in the game folder,
//     and each of them can be removed: its removal is prepared, and refused only for the base
//     package while others of its game are installed (the walk's next steps remove them);
//   - the game folder depends only on which packages are installed: the same set always gives
//     the same folder, and with none installed it is the first folder byte for byte, folders
//     included;
//   - the slot file holds the slots of the installed packages and no other.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "InstallFixture.h"
#include "install/Preparation.h"
#include "install/BaseRemoval.h"
#include "install/InstallRecord.h"
#include "platform/Names.h"
#include "platform/Settings.h"

using install::InstallResult;
using testing_support::ContentSnapshot;

namespace install_testing {
namespace {

namespace fs = std::filesystem;

struct Package {
    const char* name;
    bool base;
    const char* slotRecord;  // its line in the slot file, or null
    std::vector<Entry> entries;
};

std::vector<Package> Packages() {
    return {
        {"orva-xwa-base.ovx", true, nullptr,
         {{"install.cfg", "game xwa\ndeletefile shipped.dat\n"},
          {"RADuvev/back.ov", "marker"},
          {"ships.lst", std::string("BASE SHIP LIST ") + std::string(49, '-')},
          {"FlightModels/base.opt", "base model"}}},
        {"xwa-Blue_Wing.ovx", false, "3 xwa-Blue_Wing.ovx",
         {{"install.cfg", "game xwa\nslot 3\npatchfile b.t95 ships.lst\ntextfile b.txt strings.txt 2\n"},
          {"b.t95", MakePatch({{20, "BLUE"}})},
          {"b.txt", "Blue Wing\r\n"},
          {"FlightModels/blue.opt", "blue model"},
          {"FlightModels/Wings/blue.opt", "blue wing"}}},
        {"xwa-Red_Wing.ovx", false, "4 xwa-Red_Wing.ovx",
         {{"install.cfg", "game xwa\nslot 4\npatchfile r.t95 ships.lst\ntextfile r.txt strings.txt 3\n"},
          {"r.t95", MakePatch({{40, "RED"}})},
          {"r.txt", "Red Wing\n"},
          {"FlightModels/red.opt", "red model"},
          {"FlightModels/Wings/red.opt", "red wing"}}},
        {"xwa-Paint.ovx", false, nullptr,
         {{"install.cfg", "game xwa\ndeletefile textures/old.tex\n"},
          {"Textures/new.tex", "new paint"},
          {"Skins/Hull/paint.dds", "hull paint"}}},
    };
}

class InstallOrderTest : public InstallTest {
protected:
    InstallOrderTest() : packages(Packages()) {
        EngineOs(unflushed);
        PutGameFile(5, "ships.lst", std::string(64, 's'));
        PutGameFile(5, "shipped.dat", "shipped with the game");
        PutGameFile(5, "Textures\\old.tex", "old paint");
        PutGameFile(5, "strings.txt", "first\r\nsecond\nthird\r\nfourth");
        EXPECT_TRUE(os::EnsureFolder(GamePath(5, "Empty\\Folder")));
        for (const Package& p : packages) MakePackage(p.name, p.entries);
        folders = {HostPath(patches), HostPath(Game(5)), HostPath(platform::Settings().SettingsFolder())};
        first = ContentSnapshot(Game(5));
    }

    static fs::path HostPath(std::string path) {
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    }

    // The folders the engine works on, copied aside and put back.
    void Save(const fs::path& stash) {
        fs::create_directories(stash);
        for (size_t i = 0; i < folders.size(); ++i) {
            fs::copy(folders[i], stash / std::to_string(i), fs::copy_options::recursive);
        }
    }
    void Restore(const fs::path& stash) {
        for (size_t i = 0; i < folders.size(); ++i) {
            fs::remove_all(folders[i]);
            fs::copy(stash / std::to_string(i), folders[i], fs::copy_options::recursive);
        }
        fs::remove_all(stash);
    }

    void Check(const std::set<size_t>& installed, const std::string& path) {
        SCOPED_TRACE(path);
        std::set<std::string> slotLines;
        bool dependants = false;
        for (size_t i = 0; i < packages.size(); ++i) {
            const Package& p = packages[i];
            const bool on = installed.count(i) != 0;
            EXPECT_EQ(ListEntry(p.name) != p.name, on) << p.name;
            if (on && p.slotRecord) slotLines.insert(p.slotRecord);
            if (on && !p.base) dependants = true;
        }
        // Each installed package can be removed: its removal passes the preparation, a base
        // package's once the others of its game are gone.
        for (size_t i : installed) {
            const Package& p = packages[i];
            package::ArchiveReader reader;
            install::PreparedOperation prepared;
            std::string detail;
            const InstallResult r = install::Preparation(sys, installer->Settings(), reader).Run(ListEntry(p.name), prepared, detail);
            EXPECT_EQ(r, p.base && dependants ? InstallResult::DependantsInstalled : InstallResult::Ready) << p.name;
        }
        std::string slots = SlotFile(5);
        std::set<std::string> lines;
        for (size_t pos = 0, end; (end = slots.find("\r\n", pos)) != std::string::npos; pos = end + 2) {
            lines.insert(slots.substr(pos, end - pos));
        }
        EXPECT_EQ(lines, slotLines) << slots;
        const auto now = ContentSnapshot(Game(5));
        auto [known, added] = folderOf.try_emplace(installed, now);
        if (!added) {
            EXPECT_EQ(now, known->second) << "another order of the same packages left another folder";
        }
        if (installed.empty()) {
            EXPECT_EQ(now, first) << "the first folder came back";
        }
    }

    // What the engine's next steps depend on: the installed packages in install order, the
    // removed ones, and what the record of installs keeps for each installed package.
    std::string StateKey(const std::vector<size_t>& installed, const std::set<size_t>& removed) {
        std::string key;
        for (size_t i : installed) key += "+" + std::to_string(i);
        for (size_t i : removed) key += "-" + std::to_string(i);
        install::InstallRecord record;
        EXPECT_TRUE(record.Load(sys, installer->Settings()));
        for (size_t i : installed) {
            const install::InstalledPackage* entry = record.Find(platform::BackupNameOf(packages[i].name));
            if (!entry) continue;
            std::vector<std::string> folders = entry->createdFolders;
            std::sort(folders.begin(), folders.end());
            key += "|" + std::to_string(i);
            for (const std::string& f : folders) key += ":" + f;
            for (const auto& [file, bits] : entry->deletedFiles) key += ";" + file + "=" + std::to_string(bits);
        }
        return key;
    }

    // Every step from this state, each followed by every step after it.
    void Walk(std::vector<size_t> installed, std::set<size_t> removed, const std::string& path) {
        const bool baseIn = std::find(installed.begin(), installed.end(), 0u) != installed.end();
        for (size_t i = 0; i < packages.size(); ++i) {
            const bool on = std::find(installed.begin(), installed.end(), i) != installed.end();
            if (!on && (removed.count(i) || (packages[i].slotRecord && !baseIn))) continue;
            const fs::path stash = HostPath(sys.root.Join("stash" + std::to_string(++stashes)));
            Save(stash);
            std::vector<size_t> nextInstalled = installed;
            std::set<size_t> nextRemoved = removed;
            const std::string step = path + (on ? " -" : " +") + packages[i].name;
            install::Outcome outcome;
            if (!on) {
                outcome = Run(packages[i].name);
                nextInstalled.push_back(i);
            } else {
                install::ActivateOptions options;
                options.withDependants = true;
                std::vector<std::string> order;
                options.dependantRemoved = [&](const install::Outcome& o) { order.push_back(o.package); };
                outcome = install::Activate(*installer, view, ListEntry(packages[i].name), options);
                // The base package takes the others with it, the newest first.
                std::vector<std::string> expected;
                for (auto it = installed.rbegin(); packages[i].base && it != installed.rend(); ++it) {
                    if (*it != i) expected.push_back(platform::BackupNameOf(packages[*it].name));
                }
                EXPECT_EQ(order, expected) << step;
                for (size_t j : installed) {
                    if (j == i || packages[i].base) nextRemoved.insert(j);
                }
                nextInstalled.clear();
                for (size_t j : installed) {
                    if (!nextRemoved.count(j)) nextInstalled.push_back(j);
                }
            }
            EXPECT_TRUE(outcome.Succeeded()) << step << ": " << install::OutcomeMessage(outcome);
            Check(std::set<size_t>(nextInstalled.begin(), nextInstalled.end()), step);
            if (HasFailure()) return;  // one broken order is enough to see
            if (walked.insert(StateKey(nextInstalled, nextRemoved)).second) Walk(nextInstalled, nextRemoved, step);
            Restore(stash);
        }
    }

    UnflushedOs unflushed{sys};
    std::vector<Package> packages;
    std::vector<fs::path> folders;
    std::map<std::string, std::string> first;
    std::map<std::set<size_t>, std::map<std::string, std::string>> folderOf;
    int stashes = 0;
    std::set<std::string> walked;
};

TEST_F(InstallOrderTest, EveryOrderOfInstallsAndRemovals) {
    Walk({}, {}, "");
}

}  // namespace
}  // namespace install_testing
