/*
 * Tells a package's own entries (script, banner, data) apart from the game files the copy step
 * puts in place, and finds an entry by name while passing over the rooted entries that hold whole
 * saved game files, so such a saved file never stands in for a plain entry of the same name.
 */
#include "install/DataEntries.h"

#include "common/Ascii.h"

namespace install {

bool IsWholeFileSave(const package::EntryInfo& entry) {
    return !entry.storedName.empty() && (entry.storedName[0] == '/' || entry.storedName[0] == '\\');
}

int32_t FindNamedEntry(const package::ArchiveReader& reader, const std::string& name, bool inBackup) {
    const int32_t first = reader.FindEntry(name);
    if (first < 0) return -1;
    package::EntryInfo info;
    for (int32_t i = first; i < reader.EntryCount(); ++i) {
        if (!reader.GetEntryInfo(i, info) || !info.usable || !common::EqualsNoCase(info.name, name)) continue;
        // Rooted entries are skipped, so a plain entry of the name wins even when a whole saved
        // file comes before it.
        if (!IsWholeFileSave(info)) return i;
    }
    // No plain entry matched, so only outside a backup archive does the rooted one serve.
    return inBackup ? -1 : first;
}

bool ReadNamedEntry(package::ArchiveReader& reader, const std::string& name, bool inBackup,
                    std::vector<char>& block, int64_t& size, bool terminate) {
    return reader.ExtractToMemory(FindNamedEntry(reader, name, inBackup), block, size, terminate);
}

bool IsDataEntry(const package::EntryInfo& entry, bool inRemoval) {
    if (inRemoval && IsWholeFileSave(entry)) return false;
    const std::string& name = entry.name;
    if (common::EqualsNoCase(name, "install.cfg") || common::EqualsNoCase(name, "header.bmp")) {
        return true;
    }
    // Substring match with exact case: "readme.txt" counts as data, and so does "ships.100.dat"
    // because it holds ".1".
    for (std::string_view marker : DataEntryMarkers) {
        if (name.find(marker) != std::string::npos) return true;
    }
    return false;
}

bool IsOneScriptWord(std::string_view name) {
    return name.find_first_of(" \t'") == std::string_view::npos;
}

}  // namespace install
