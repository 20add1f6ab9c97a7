// The words for a plan, the same in the window's "What will change" dialog and in "orva check":
// a first line that says whether the operation would go ahead, and one row per fact or change,
// with the change, the file, the detail and the packages it meets.
#pragma once

#include <string>
#include <vector>

#include "install/InstallPlan.h"

namespace install {

struct PlanRow {
    std::string change;  // refused, fails, game, slot, backup, removes, take out, create, replace,
                         // patch, text, delete, restore, folder, skip, put back, reset
    std::string file;    // the file or folder concerned, if any
    std::string detail;
    std::vector<Conflict> meetings;  // of this change with other packages' changes
};

// "The install of xwa-Blue_Wing.ovx would go ahead." and its kin: go ahead, go ahead but collide
// with named packages, be refused (with the first refusal's first line), fail and be undone.
std::string PlanHeadline(const Plan& plan);

// The rows of the plan: refusals and a failing step first, then game, slot, backup, the
// packages a base removal removes first, the changes in order, the reset. maxRanges limits how
// many byte ranges a patch row lists (0: all).
std::vector<PlanRow> PlanRows(const Plan& plan, size_t maxRanges = 0);

// The other package of a meeting and how they meet, for a column: "xwa-TIE_Hunter (same bytes)",
// "xwa-TIE_Hunter (other bytes, no conflict)", "xwa-Red (not installed, whole file)".
std::string MeetingLabel(const Conflict& conflict);

}  // namespace install
