/*
 * Decides whether removing a backup archive also removes a base package and, if it does, which
 * other installed packages of the same game must go first. PlanRemoval opens the entry in the
 * patch folder, reads its install.cfg, takes the game from the script's game commands, and asks
 * RemovesBase. Only for a base package of a known game does it call InstalledPackagesOf. That
 * function takes the game's backup archives from the slot table, drops the entry itself and orders
 * the rest newest first.
 */
#include "install/BaseRemoval.h"

#include <algorithm>

#include "common/Ascii.h"
#include "install/DataEntries.h"
#include "install/InstallRecord.h"
#include "install/ScriptWalk.h"
#include "install/UninstallScript.h"
#include "platform/Names.h"
#include "slots/SlotTable.h"

namespace install {

namespace {

// Built once, from the base marker without its first character (the leading backslash), so it can
// be compared with the keys of script words and entry names.
const std::string& MarkerKey() {
    static const std::string key = FileKey(std::string(platform::kBaseMarker).substr(1));
    return key;
}

}  // namespace

bool RemovesBase(const std::string& listEntry, std::string_view script, const package::ArchiveReader& reader) {
    // A name the base tab lists is a base package without reading the script.
    if (platform::IsBasePackageName(listEntry)) return true;
    bool deletes = false;
    ScriptWalk walk(script);
    for (int command; walk.Next(command);) {
        if (command == package::kDeleteFile && FileKey(walk.NextWord()) == MarkerKey()) deletes = true;
    }
    if (!deletes) return false;
    // A package that replaced the marker deletes it and puts the saved one back.
    package::EntryInfo info;
    // A usable, non-data entry with the marker's key means the archive holds a saved marker to put
    // back, so removing it leaves a marker in place.
    for (int32_t i = 0; i < reader.EntryCount(); ++i) {
        if (reader.GetEntryInfo(i, info) && info.usable && !IsDataEntry(info, true) &&
            FileKey(info.name) == MarkerKey()) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> InstalledPackagesOf(os::Os& sys, const platform::Settings& settings, int game,
                                             const std::string& except) {
    std::vector<std::string> names = slots::PlatformBackups(sys, settings, game);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& name) { return common::EqualsNoCase(name, except); }),
                names.end());
    return NewestFirst(sys, settings, std::move(names));
}

RemovalPlan PlanRemoval(os::Os& sys, const platform::Settings& settings, const std::string& listEntry) {
    RemovalPlan plan;
    plan.entry = listEntry;
    // Anything but a backup archive, or an archive that cannot be opened, gets a plan with base
    // false, game 0 and no dependants.
    if (!common::EndsWithNoCase(listEntry, platform::kBackupExtension)) return plan;
    package::ArchiveReader reader;
    reader.UseOs(sys);
    if (!reader.Open(settings.GetFolder(platform::kPatchFolder) + "\\" + listEntry)) return plan;
    std::vector<char> script;
    int64_t size = 0;
    if (ReadNamedEntry(reader, "install.cfg", true, script, size, true)) {
        const std::string_view text(script.data(), script.size());
        ScriptWalk walk(text);
        for (int command; walk.Next(command);) {
            // If the script has several game commands, the last one wins.
            if (command == package::kGame) plan.game = ScriptKeywords().Platform(walk.NextWord());
        }
        plan.base = platform::PlatformTable::IsGame(plan.game) && RemovesBase(listEntry, text, reader);
    }
    reader.Close();
    // Dependants are looked up only after the reader is closed, and only for a base package.
    if (plan.base) plan.dependants = InstalledPackagesOf(sys, settings, plan.game, listEntry);
    return plan;
}

}  // namespace install
