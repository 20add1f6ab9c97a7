/*
 * Holds one constant row per tab, indexed by id, for the patch folder and the five games. Each row
 * carries the names, prefixes, settings keys, registry records, slot files and dialog controls,
 * and the table answers look-ups by id or by script keyword.
 */
#include "platform/PlatformTable.h"

#include <array>
#include <cassert>

#include "common/ResourceIds.h"

namespace platform {

namespace {

// Each row's id must equal its position, because Row indexes by position while IdByKeyword returns
// the stored id.
constexpr std::array<PlatformInfo, kRowCount> kRows = {{
    {0, "", "", "Ship Patches", "Patches", "orva-", "", RegistryRule::None, "", "",
     "Patch Path", IDC_PATH_PATCHES, IDC_BROWSE_PATCHES, "Browse for OVX"},
    {1, "tiecd", "TIECD", "TIE Fighter CD", "TIE Fighter CD", "tiecd-", "", RegistryRule::None,
     "C:\\TIECD", "\\tiecd.slot", "TIE Fighter CD Path", IDC_PATH_TIECD, IDC_BROWSE_TIECD, "Browse for TIE Fighter CD"},
    {2, "tie", "TIE", "TIE Fighter 95", "TIE Fighter 95", "tie-",
     "SOFTWARE\\LucasArts Entertainment Company LLC\\TIE95\\1.0", RegistryRule::FillsEmpty, "",
     "\\tie.slot", "TIE Fighter 95 Path", IDC_PATH_TIE, IDC_BROWSE_TIE, "Browse for TIE Fighter 95"},
    {3, "xvt", "XVT", "X-wing vs TIE Fighter", "X-wing vs TIE Fighter", "xvt-",
     "SOFTWARE\\LucasArts Entertainment Company\\X-Wing vs. TIE Fighter\\1.0",
     RegistryRule::Replaces, "", "\\xvt.slot", "X-wing vs TIE Fighter Path", IDC_PATH_XVT, IDC_BROWSE_XVT,
     "Browse for X-wing vs TIE Fighter"},
    {4, "bop", "BOP", "Balance of Power", "Balance of Power", "bop-",
     "SOFTWARE\\LucasArts Entertainment Company\\X-Wing vs. TIE Fighter\\2.0",
     RegistryRule::Replaces, "", "\\bop.slot", "Balance of Power Path", IDC_PATH_BOP, IDC_BROWSE_BOP,
     "Browse for Balance of Power"},
    {5, "xwa", "XWA", "X-wing Alliance", "X-wing Alliance", "xwa-",
     "SOFTWARE\\LucasArts Entertainment Company LLC\\X-Wing Alliance\\v1.0",
     RegistryRule::Replaces, "", "\\xwa.slot", "X-wing Alliance Path", IDC_PATH_XWA, IDC_BROWSE_XWA,
     "Browse for X-wing Alliance"},
}};

}  // namespace

const PlatformInfo& PlatformTable::Row(PlatformId id) {
    // Callers must pass 0 to kRowCount - 1; the assert checks this only in builds where asserts
    // are active.
    assert(id >= 0 && id < kRowCount);
    return kRows[static_cast<size_t>(id)];
}

PlatformId PlatformTable::IdByKeyword(std::string_view keyword) {
    // An empty or unknown keyword falls back to row 0, and the match is exact, so "XWA" finds
    // nothing while "xwa" finds row 5.
    if (keyword.empty()) return 0;
    for (const PlatformInfo& row : kRows) {
        if (row.scriptKeyword == keyword) return row.id;
    }
    return 0;
}

std::string_view PlatformTable::UpperName(PlatformId id) {
    // Ids that IsGame rejects, including the patch folder's 0, get an empty view.
    return IsGame(id) ? kRows[static_cast<size_t>(id)].upperName : std::string_view{};
}

}  // namespace platform
