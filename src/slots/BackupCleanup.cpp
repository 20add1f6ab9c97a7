// The backup archives of a game's packages: those a removal of its base package removes first,
// and the platform reset's clean-up of the patch folder, which by then finds none left.
#include <string>
#include <vector>

#include "common/Ascii.h"
#include "os/Os.h"
#include "slots/SlotTable.h"

namespace slots {

std::vector<std::string> PlatformBackups(os::Os& sys, const platform::Settings& settings, platform::PlatformId game) {
    std::vector<std::string> names;
    if (!platform::PlatformTable::IsGame(game)) return names;
    const std::string_view prefix = platform::PlatformTable::Row(game).packagePrefix;
    const std::string folder = settings.GetFolder(platform::kPatchFolder);
    if (auto search = sys.FindFiles(folder, std::string(platform::kBackupExtension))) {
        std::string name;
        while (search->Next(name)) {
            // Only the backups of the packages that the game's own tab lists: names that begin
            // with its prefix and hold no "orva". A backup of another game's package whose
            // name merely contains the prefix ("xwa-tie-e"), or of a base package, is the only
            // way back for the changes it saved, and stays.
            const std::string lower = common::ToLowerAscii(name);
            if (lower.rfind(prefix, 0) == 0 && lower.find("orva") == std::string::npos &&
                !sys.IsFolder(folder + "\\" + name)) {
                names.push_back(name);
            }
        }
    }
    return names;
}

void DeletePlatformBackups(os::Os& sys, const platform::Settings& settings, platform::PlatformId game) {
    const std::string folder = settings.GetFolder(platform::kPatchFolder);
    // Deleted once the search is closed, so that no file system sees its folder change under
    // an open search. A file that cannot be deleted simply stays.
    for (const std::string& name : PlatformBackups(sys, settings, game)) sys.RemoveFile(folder + "\\" + name);
}

}  // namespace slots
