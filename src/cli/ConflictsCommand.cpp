// "orva conflicts TAB": for every package of a tab, the other packages whose changes meet its
// own in a game file, and how.
#include <cstdio>

#include "cli/Commands.h"
#include "install/InstallPlan.h"
#include "install/PlanText.h"
#include "platform/Settings.h"
#include "ui/Catalogue.h"

namespace cli {

int RunConflicts(const Arguments& args) {
    int tab = 0;
    if (!ParseRow(args[0], tab)) {
        ReportError("TAB must be a number from 0 to 5, not '" + args[0] + "'");
        return kExitUsage;
    }
    const platform::Settings settings;
    std::vector<std::string> entries;
    for (const ui::CatalogueRow& row : ListedRows(settings, tab)) entries.push_back(row.entry);
    for (const install::EntryMeetings& entry : install::MeetingsAmong(os::Current(), settings, entries)) {
        size_t collisions = 0;
        for (const install::Conflict& c : entry.meetings) collisions += c.Collides() ? 1 : 0;
        std::printf("%s (%s): %s\n", entry.package.c_str(), entry.installed ? "installed" : "not installed",
                    collisions == 0 ? "no conflict" : (std::to_string(collisions) + (collisions == 1 ? " conflict" : " conflicts")).c_str());
        for (const install::Conflict& c : entry.meetings) {
            std::printf("  %s %s\n", c.Collides() ? "conflict:" : "no conflict:", install::ConflictSentence("", c).c_str());
        }
    }
    return kExitOk;
}

}  // namespace cli
