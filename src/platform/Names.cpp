/*
 * Sorts package file names onto tabs and forms their shown text, lower-casing them so the table's
 * prefixes match letters of any case.
 */
#include "platform/Names.h"

#include <algorithm>

#include "common/Ascii.h"

namespace platform {

bool IsBasePackageName(const std::string& name) {
    return common::ToLowerAscii(name).find(PlatformTable::Row(kPatchFolder).packagePrefix) != std::string::npos;
}

PlatformId TabOf(const std::string& name) {
    // Base packages are checked first, so names with "orva-" reach tab 0 before the "orva" test
    // turns every other such name away.
    if (IsBasePackageName(name)) return kPatchFolder;
    const std::string lower = common::ToLowerAscii(name);
    if (lower.find("orva") != std::string::npos) return -1;
    for (PlatformId tab = 1; tab < kRowCount; ++tab) {
        if (lower.starts_with(PlatformTable::Row(tab).packagePrefix)) return tab;
    }
    return -1;
}

std::string DisplayName(PlatformId tab, const std::string& name) {
    std::string stem = StemOf(name);
    // The game's tab already says which game it is; base packages keep their whole name.
    size_t cut = 0;
    // Cuts by the prefix's length without checking the stem again: on tab 5, "xwa-Big_Ship.zip"
    // gives "Big Ship".
    if (PlatformTable::IsGame(tab)) cut = std::min(PlatformTable::Row(tab).packagePrefix.size(), stem.size());
    std::string shown = stem.substr(cut);
    std::replace(shown.begin(), shown.end(), '_', ' ');
    return shown;
}

}  // namespace platform
