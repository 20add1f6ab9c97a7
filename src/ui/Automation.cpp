/*
 * Drives the running main window from outside as a user would. It picks tabs, finds list rows by
 * the text in their first column, sends click messages to them, posts a drop of files and collects
 * visible dialogs by title. Rows are matched by shown text, so callers pass names in the form
 * DisplayName gives them, and every click first focuses and selects its row.
 */
#include "ui/Automation.h"

#include "common/ResourceIds.h"

#include <cstring>

namespace ui::automation {

namespace {

std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof(name));
    return name;
}

struct DialogSearch {
    std::string title;
    std::vector<HWND> found;
};

// Returns TRUE so enumeration goes on and every matching dialog of the thread is collected;
// "#32770" is the system dialog class.
BOOL CALLBACK CollectDialog(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<DialogSearch*>(data);
    if (IsWindowVisible(window) && ClassOf(window) == "#32770" &&
        StoredTitle(window) == search.title) {
        search.found.push_back(window);
    }
    return TRUE;
}

std::string CellText(HWND list, int row, int column) {
    // Text longer than the buffer is cut off, so a very long name would no longer compare equal.
    char text[300] = {};
    ListView_GetItemText(list, row, column, text, sizeof(text));
    return text;
}

// The middle of the focused row's label, in the list's client coordinates.
POINT FocusedRowMiddle(HWND list) {
    const int row = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
    RECT rect{};
    // LVM_GETITEMRECT reads left as the part of the row to measure. A label spanning 20 to 120
    // across and 40 to 56 down gives (70, 48).
    rect.left = LVIR_LABEL;
    SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

}  // namespace

void SelectTab(HWND mainWindow, int tab) {
    SendDlgItemMessageA(mainWindow, IDC_TABS, TCM_SETCURFOCUS, static_cast<WPARAM>(tab), 0);
}

bool FocusRow(HWND mainWindow, const std::string& displayName) {
    HWND list = GetDlgItem(mainWindow, IDC_PATCH_LIST);
    const int count = ListView_GetItemCount(list);
    for (int row = 0; row < count; ++row) {
        if (CellText(list, row, 0) != displayName) continue;
        SetFocus(list);
        ListView_SetItemState(list, row, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
        return true;
    }
    return false;
}

bool DoubleClickRow(HWND mainWindow, const std::string& displayName) {
    if (!FocusRow(mainWindow, displayName)) return false;
    HWND list = GetDlgItem(mainWindow, IDC_PATCH_LIST);
    const POINT middle = FocusedRowMiddle(list);
    const LPARAM at = MAKELPARAM(middle.x, middle.y);
    SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    // Both messages carry the same client point, so the list sees one double-click on the row's
    // label.
    SendMessageA(list, WM_LBUTTONUP, 0, at);
    return true;
}

bool RightClickRow(HWND mainWindow, const std::string& displayName) {
    if (!FocusRow(mainWindow, displayName)) return false;
    HWND list = GetDlgItem(mainWindow, IDC_PATCH_LIST);
    POINT at = FocusedRowMiddle(list);
    // WM_CONTEXTMENU takes screen coordinates, unlike the click messages.
    ClientToScreen(list, &at);
    SendMessageA(list, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), MAKELPARAM(at.x, at.y));
    return true;
}

std::vector<std::pair<std::string, std::string>> Rows(HWND mainWindow) {
    HWND list = GetDlgItem(mainWindow, IDC_PATCH_LIST);
    std::vector<std::pair<std::string, std::string>> rows;
    const int count = ListView_GetItemCount(list);
    for (int row = 0; row < count; ++row) rows.emplace_back(CellText(list, row, 0), CellText(list, row, 1));
    return rows;
}

bool DropFiles(HWND mainWindow, const std::vector<std::string>& paths) {
    std::wstring names;
    for (const std::string& path : paths) {
        const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), static_cast<int>(path.size()), nullptr, 0);
        std::wstring wide(static_cast<size_t>(length), L'\0');
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), static_cast<int>(path.size()), wide.data(), length);
        names += wide + L'\0';
    }
    // Each name ends in a NUL and one more NUL ends the list: "a" and "bc" give a\0bc\0\0, six
    // wide characters after the header.
    names += L'\0';
    const size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!handle) return false;
    auto* drop = static_cast<DROPFILES*>(GlobalLock(handle));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
    GlobalUnlock(handle);
    // Once the message is posted, the receiver frees the handle; only a failed post leaves it to
    // be freed here.
    if (PostMessageA(mainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(handle), 0)) return true;
    GlobalFree(handle);
    return false;
}

std::string StoredTitle(HWND window) {
    wchar_t wide[512] = {};
    // InternalGetWindowText reads the stored title without sending the window a message, so a busy
    // window cannot block it.
    const int length = InternalGetWindowText(window, wide, 512);
    char narrow[1024] = {};
    // The narrow buffer is twice the wide one because an ANSI character may take two bytes, and
    // one byte is kept for the terminator.
    WideCharToMultiByte(CP_ACP, 0, wide, length, narrow, sizeof(narrow) - 1, nullptr, nullptr);
    return narrow;
}

std::vector<HWND> DialogsTitled(const std::string& title, DWORD thread) {
    DialogSearch search{title, {}};
    EnumThreadWindows(thread, CollectDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace ui::automation
