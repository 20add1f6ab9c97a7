// The slot file of each game: which craft slot numbers are taken, and by which package.
// Nothing is kept in memory; every call opens, changes and closes the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "os/Os.h"
#include "platform/PlatformTable.h"
#include "platform/Settings.h"

namespace slots {

class SlotTable {
public:
    // Every file is read and written through sys.
    explicit SlotTable(const platform::Settings& settings, os::Os& sys = os::Current())
        : settings(settings), sys(sys) {}

    // The file of game 1 to 5 in the settings folder; empty for any other number.
    std::string PathOf(platform::PlatformId game) const;

    // True when a record with slot exists; owner then receives its package name.
    bool FindOwner(platform::PlatformId game, int32_t slot, std::string& owner) const;
    // Appends one record; creates the settings folder and the file when missing.
    bool Claim(platform::PlatformId game, int32_t slot, const std::string& packageName) const;
    // Removes every record of slot; false (changing nothing) when the file cannot be read.
    bool Release(platform::PlatformId game, int32_t slot) const;
    // Deletes the game's slot file.
    void Reset(platform::PlatformId game) const;

private:
    const platform::Settings& settings;
    os::Os& sys;
};

// The backup archives of the packages that the game's tab lists: every "*.backup" directly in
// the patch folder whose lower-cased name begins with the game's package prefix and holds no
// "orva" (base packages are listed on a tab of their own).
std::vector<std::string> PlatformBackups(os::Os& sys, const platform::Settings& settings, platform::PlatformId game);
// The platform reset's first half: deletes the game's PlatformBackups.
void DeletePlatformBackups(os::Os& sys, const platform::Settings& settings, platform::PlatformId game);

}  // namespace slots
