// Every installed package of the six tabs, for "orva status" and the window's "Installed
// patches" dialog: a package is installed while its backup archive lies in the patch folder.
// When and in which order comes from the record of installs; an install made before that
// record was kept is listed with its backup archive's file time, marked as such.
#pragma once

#include <string>
#include <vector>

#include "platform/Settings.h"

namespace ui {

struct InstalledPackage {
    int tab = 0;               // the tab that lists it
    int game = 0;              // the game its script names (0: none)
    std::string displayName;   // as the tab shows it
    std::string entry;         // the list entry: its backup archive
    int slot = -1;             // -1: none
    std::string installedAt;   // "YYYY-MM-DD hh:mm:ss", local time
    bool recorded = true;      // false: installedAt is the backup archive's file time
    int filesChanged = 0;      // game files the install created, replaced, patched, rewrote or deleted
};

// Sorted by game, then by the order of the installs.
std::vector<InstalledPackage> ListInstalled(const platform::Settings& settings);

// The text of the "slot" and "installed at" columns.
std::string SlotText(const InstalledPackage& package);
std::string TimeText(const InstalledPackage& package);

}  // namespace ui
