/*
 * Fills the main window's package list view from the catalogue of the selected tab, keeping
 * program.patchList in step with it so that row i names entry i. SetUpPatchList gives the view its
 * two columns and full-row selection. FillPatchList empties the view and the vector together, then
 * adds one row per catalogue entry, with its status in the second column. The helpers wrap the
 * list-view messages.
 */
#include "ui/PatchListView.h"

#include "common/ResourceIds.h"
#include "ui/Catalogue.h"

namespace ui {

namespace {

// The column index doubles as the subitem number, so column 1 is subitem 1, where SetCell writes
// the status.
void InsertColumn(HWND list, int index, const char* title, int width) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<char*>(title);
    column.cx = width;
    column.iSubItem = index;
    SendMessageA(list, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
}

// Returns the index the control gave the row, or -1 on failure; FillPatchList ignores it and
// counts rows itself.
int InsertRow(HWND list, int index, const std::string& text) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = const_cast<char*>(text.c_str());
    return static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

// LVM_SETITEMTEXT reads only iSubItem and pszText, so no mask is set; the row must already exist.
void SetCell(HWND list, int index, int column, const char* text) {
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text);
    SendMessageA(list, LVM_SETITEMTEXTA, index, reinterpret_cast<LPARAM>(&item));
}

}  // namespace

void SetUpPatchList(HWND list) {
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
    InsertColumn(list, 0, "Filename", kFilenameColumnWidth);
    InsertColumn(list, 1, "Status", kStatusColumnWidth);
}

void FillPatchList(HWND mainWindow, Program& program) {
    HWND list = GetDlgItem(mainWindow, IDC_PATCH_LIST);
    // Both are cleared together, so a row's index stays the index of its file name in patchList.
    ListView_DeleteAllItems(list);
    program.patchList.clear();

    int row = 0;
    // row rises with each push_back, so it always equals patchList's size when a row is inserted.
    for (const CatalogueRow& entry : BuildCatalogue(program.listSettings, program.currentTab)) {
        InsertRow(list, row, entry.displayName);
        SetCell(list, row, 1, entry.installed ? kStatusInstalled : kStatusReady);
        program.patchList.push_back(entry.entry);
        ++row;
    }
    // On the last column this width fills what the Filename column leaves of the view.
    ListView_SetColumnWidth(list, 1, LVSCW_AUTOSIZE_USEHEADER);
}

}  // namespace ui
