// The removal of a base package. Only it ends with the platform reset, which deletes the
// backup archives of the game's packages and its slot file: so before it runs, every other
// installed package of the game is removed, newest first, each through its own backup archive,
// and the reset then finds nothing left whose changes are still in the game folder.
//
// A base package is one that the "Ship Patches" tab lists (its name holds "orva-"), or one
// whose removal takes the base marker "\RADuvev\back.ov" away: its uninstall script deletes it
// and its backup archive does not put it back. The installed packages of its game are the
// backup archives that the reset would delete, whether or not their package files are still
// there: a backup archive is a complete package of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "os/Os.h"
#include "package/ArchiveReader.h"
#include "platform/Settings.h"

namespace install {

struct RemovalPlan {
    bool base = false;   // the list entry is the backup archive of a base package
    int game = 0;        // its game
    std::string entry;   // the list entry
    std::vector<std::string> dependants;  // backup archives to remove first, newest first
};

// Whether the backup archive listEntry, open in reader with its script, removes a base package.
bool RemovesBase(const std::string& listEntry, std::string_view script, const package::ArchiveReader& reader);
// The installed packages of game other than the backup archive except, newest first.
std::vector<std::string> InstalledPackagesOf(os::Os& sys, const platform::Settings& settings, int game,
                                             const std::string& except);
// What activating listEntry removes: for anything but a base package's backup archive, a plan
// with base false and no dependants.
RemovalPlan PlanRemoval(os::Os& sys, const platform::Settings& settings, const std::string& listEntry);

}  // namespace install
