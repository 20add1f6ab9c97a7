// The menu of a list entry, opened by a right-click on a row of the package list or by the
// keyboard's menu key: Install (Remove on an installed row), What will change..., View Readme.
// The command chosen is handed to the main window, which acts on the focused row.
#pragma once

#include "ui/WinUi.h"

namespace ui {

// The row that the context-menu request at (x, y) on the list means: the row under that point
// of the screen, or the focused row when the request came from the keyboard (x and y -1).
// -1 when there is none. Where it opens the menu goes to at.
int EntryMenuRow(HWND list, int x, int y, POINT& at);

// Shows the menu at the screen point at, owned by window; once it is closed, the command
// chosen (IDM_ENTRY_...), or 0 when none was.
int ShowEntryMenu(HWND window, HINSTANCE instance, POINT at, bool installed, bool hasReadme);

}  // namespace ui
