/*
 * Turns a context-menu request on the package list into a row and a screen point, then shows the
 * entry menu there. EntryMenuRow comes first: it picks the row and focuses a clicked one, so the
 * main window's handlers, which act on the focused row, see it. ShowEntryMenu then loads the menu,
 * fits it to the row and blocks until it is closed.
 */
#include "ui/EntryMenu.h"

#include "common/ResourceIds.h"

namespace ui {

int EntryMenuRow(HWND list, int x, int y, POINT& at) {
    // A request from the keyboard opens the menu just under the focused row's label, 8 pixels in
    // from its left edge.
    if (x == -1 && y == -1) {
        const int row = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
        if (row < 0) return -1;
        RECT rect{};
        // LVM_GETITEMRECT reads from rect.left which rectangle to return, so this asks for the
        // label's.
        rect.left = LVIR_LABEL;
        SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
        at = {rect.left + 8, rect.bottom};
        ClientToScreen(list, &at);
        return row;
    }
    at = {x, y};
    LVHITTESTINFO hit{};
    hit.pt = at;
    ScreenToClient(list, &hit.pt);
    const int row = static_cast<int>(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (row < 0) return -1;
    // The menu acts on the focused row: the one clicked becomes it.
    ListView_SetItemState(list, row, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    return row;
}

int ShowEntryMenu(HWND window, HINSTANCE instance, POINT at, bool installed, bool hasReadme) {
    HMENU menu = LoadMenuA(instance, MAKEINTRESOURCEA(IDR_ENTRY_MENU));
    if (!menu) return 0;
    HMENU popup = GetSubMenu(menu, 0);
    if (installed) ModifyMenuA(popup, IDM_ENTRY_ACTIVATE, MF_BYCOMMAND | MF_STRING, IDM_ENTRY_ACTIVATE, "&Remove");
    if (!hasReadme) EnableMenuItem(popup, IDM_ENTRY_README, MF_BYCOMMAND | MF_GRAYED);
    SetMenuDefaultItem(popup, IDM_ENTRY_ACTIVATE, FALSE);
    // TPM_RETURNCMD makes the choice the return value instead of a posted WM_COMMAND, so the menu
    // is destroyed before the caller acts on it.
    const int chosen = static_cast<int>(TrackPopupMenu(
        popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, 0, window, nullptr));
    DestroyMenu(menu);
    return chosen;
}

}  // namespace ui
