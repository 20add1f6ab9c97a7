// "Installed patches" and "History", from the File menu: a table each, filled when the dialog
// opens, and a Close button.
#include <algorithm>

#include "common/ResourceIds.h"
#include "install/History.h"
#include "platform/PlatformTable.h"
#include "ui/Dialogs.h"
#include "ui/InstalledPackages.h"

namespace ui {

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The procedure both dialogs share: fill the table once, close on Close, Escape or the frame.
INT_PTR TableDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int listId,
                    const std::vector<const char*>& columns, Rows (*rows)(const platform::Settings&)) {
    switch (message) {
    case WM_INITDIALOG: {
        const Program& program = *reinterpret_cast<const Program*>(lParam);
        FillTable(GetDlgItem(window, listId), columns, rows(program.listSettings));
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) != IDCANCEL && LOWORD(wParam) != IDOK) return FALSE;
        DestroyWindow(window);
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(window);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

void FillTable(HWND list, const std::vector<const char*>& columns, const Rows& rows, TableWidth width) {
    // A cell cut short shows its whole text when the pointer rests on it.
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
    for (size_t c = 0; c < columns.size(); ++c) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_SUBITEM;
        column.pszText = const_cast<char*>(columns[c]);
        column.iSubItem = static_cast<int>(c);
        SendMessageA(list, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&column));
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(r);
        item.pszText = const_cast<char*>(rows[r][0].c_str());
        const auto index = SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        for (size_t c = 1; c < rows[r].size(); ++c) {
            LVITEMA cell{};
            cell.iSubItem = static_cast<int>(c);
            cell.pszText = const_cast<char*>(rows[r][c].c_str());
            SendMessageA(list, LVM_SETITEMTEXTA, index, reinterpret_cast<LPARAM>(&cell));
        }
    }
    // As wide as the widest cell or the title, the last column too (asked to fit its title,
    // the last column would fill what is left of the list, however little that is).
    constexpr int kTitlePadding = 16;
    std::vector<int> widths;
    for (size_t c = 0; c < columns.size(); ++c) {
        const int column = static_cast<int>(c);
        ListView_SetColumnWidth(list, column, LVSCW_AUTOSIZE);
        const int title = ListView_GetStringWidth(list, columns[c]) + kTitlePadding;
        widths.push_back(std::max(ListView_GetColumnWidth(list, column), title));
    }
    if (width == TableWidth::FitList) {
        // The widest columns are narrowed, each to the same width, as little as it takes for
        // all of them to fit beside a vertical scroll bar.
        RECT client{};
        GetClientRect(list, &client);
        int left = client.right - GetSystemMetrics(SM_CXVSCROLL);
        std::vector<size_t> narrowestFirst(widths.size());
        for (size_t c = 0; c < widths.size(); ++c) narrowestFirst[c] = c;
        std::sort(narrowestFirst.begin(), narrowestFirst.end(), [&](size_t a, size_t b) { return widths[a] < widths[b]; });
        for (size_t i = 0; i < narrowestFirst.size(); ++i) {
            const int share = std::max(left, 0) / static_cast<int>(narrowestFirst.size() - i);
            int& w = widths[narrowestFirst[i]];
            w = std::min(w, share);
            left -= w;
        }
    }
    for (size_t c = 0; c < widths.size(); ++c) ListView_SetColumnWidth(list, static_cast<int>(c), widths[c]);
}

Rows InstalledRows(const platform::Settings& settings) {
    Rows rows;
    for (const InstalledPackage& p : ListInstalled(settings)) {
        rows.push_back({std::string(platform::PlatformTable::Row(p.tab).tabLabel), p.displayName, p.entry,
                        SlotText(p), TimeText(p), std::to_string(p.filesChanged)});
    }
    return rows;
}

Rows HistoryRows(const platform::Settings& settings) {
    Rows rows;
    for (const install::HistoryLine& h : install::ReadHistory(os::Current(), settings)) {
        rows.push_back({h.time, h.operation, h.entry, h.outcome, std::to_string(h.filesChanged)});
    }
    return rows;
}

INT_PTR CALLBACK InstalledDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return TableDialog(window, message, wParam, lParam, IDC_INSTALLED_LIST,
                       {"Tab", "Name", "List entry", "Slot", "Installed at", "Files changed"}, InstalledRows);
}

INT_PTR CALLBACK HistoryDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return TableDialog(window, message, wParam, lParam, IDC_HISTORY_LIST,
                       {"Time", "Operation", "List entry", "Outcome", "Files changed"}, HistoryRows);
}

}  // namespace ui
