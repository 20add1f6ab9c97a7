// Names derived from a package file name, formed the same way wherever they are needed.
#pragma once

#include <string>

#include "platform/PlatformTable.h"

namespace platform {

// The name up to, not including, its last "."; the whole name when it has none.
inline std::string StemOf(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The backup archive of a package: its stem followed by ".backup".
inline std::string BackupNameOf(const std::string& packageName) {
    return StemOf(packageName) + std::string(kBackupExtension);
}

// Whether a package (or backup archive) file name is that of a base package: the "Ship
// Patches" tab lists every name that holds "orva-", letters of any case.
bool IsBasePackageName(const std::string& name);

// The tab (0 to 5) that lists a package file name, -1 when none does: a base package's name
// goes to tab 0; a game's tab takes the names that begin with its prefix and hold no "orva"
// anywhere.
PlatformId TabOf(const std::string& name);

// The name a tab (0 to 5) shows for a package file name: its stem, without the game's prefix
// on a game's tab, "_" shown as " ". A backup archive's name shows as its package's.
std::string DisplayName(PlatformId tab, const std::string& name);

}  // namespace platform
