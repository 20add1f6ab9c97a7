// Which archive entries the copy step leaves out of the game folder: the script, the banner,
// and data entries (patch data, text data, read-mes), marked by a fragment of their name.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "package/ArchiveReader.h"

namespace install {

// Matched anywhere in an entry name, with exact case.
inline constexpr std::array<std::string_view, 9> DataEntryMarkers = {
    ".zt", ".t95", ".114", ".bop", ".202", ".txt", ".1", ".2", ".3"};

// Whether the copy step leaves the entry alone. In a backup archive (inRemoval) an entry
// stored under a rooted name ("/" + game file) holds a whole saved game file and is always
// put back, whatever its name contains.
bool IsDataEntry(const package::EntryInfo& entry, bool inRemoval);

// Whether the entry is a whole game file that an install saved into its backup archive: such
// entries are stored under "/" and the file's name.
bool IsWholeFileSave(const package::EntryInfo& entry);

// The entry that the script, a script line or the banner means by name (any case): the first
// of that name that is no whole saved game file. A game file may well be named "install.cfg",
// "header.bmp" or like a data entry, and saved whole it must not take the place of the backup
// archive's own entry. Only outside a backup archive (inBackup false) does a rooted entry
// serve when there is no other. -1 when there is none.
int32_t FindNamedEntry(const package::ArchiveReader& reader, const std::string& name, bool inBackup);
bool ReadNamedEntry(package::ArchiveReader& reader, const std::string& name, bool inBackup,
                    std::vector<char>& block, int64_t& size, bool terminate);

// Whether a name can stand in a script line as one word (no blank, tab or apostrophe).
bool IsOneScriptWord(std::string_view name);

}  // namespace install
