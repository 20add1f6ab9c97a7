// "What will change": the plan of an install or removal (install/PlanText.h) in a dialog of its
// own, its first line above a table with one row per fact or change: the change, the file, the
// detail and the packages whose changes it meets. Closing it hands the keyboard focus back to
// the package list, as the Readme viewer does.
#include "common/ResourceIds.h"
#include "install/PlanText.h"
#include "ui/Dialogs.h"

namespace ui {

namespace {

// A byte range list longer than this is cut short in a cell.
constexpr size_t kRangesShown = 6;

void Close(HWND dialog) {
    SendMessageA(GetWindow(dialog, GW_OWNER), UM_FOCUS_LIST, 0, 0);
    DestroyWindow(dialog);
}

}  // namespace

std::vector<std::vector<std::string>> PlanTableRows(const install::Plan& plan) {
    std::vector<std::vector<std::string>> rows;
    for (const install::PlanRow& row : install::PlanRows(plan, kRangesShown)) {
        std::string met;
        for (const install::Conflict& c : row.meetings) met += (met.empty() ? "" : "; ") + install::MeetingLabel(c);
        rows.push_back({row.change, row.file, row.detail, met});
    }
    return rows;
}

INT_PTR CALLBACK PlanDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        const auto& plan = *reinterpret_cast<const install::Plan*>(lParam);
        SetDlgItemTextA(window, IDC_PLAN_HEADLINE, install::PlanHeadline(plan).c_str());
        FillTable(GetDlgItem(window, IDC_PLAN_LIST), {"Change", "File", "Detail", "Conflicting package"},
                  PlanTableRows(plan), TableWidth::FitList);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) != IDCANCEL && LOWORD(wParam) != IDOK) return FALSE;
        Close(window);
        return TRUE;
    case WM_CLOSE:
        Close(window);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace ui
