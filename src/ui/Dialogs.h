// The dialogs of the program, each a template (resources.rc) and a procedure. All of them are
// modeless and owned by the main window; every use opens a new one.
#pragma once

#include <string>
#include <vector>

#include "install/InstallPlan.h"
#include "ui/Program.h"
#include "ui/WinUi.h"

namespace ui {

// Main window (template 101); creation parameter: the Program.
INT_PTR CALLBACK MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Directories (template 106); creation parameter: the Program (its directoriesSettings).
INT_PTR CALLBACK DirectoriesDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The shell's folder picker opened at "C:\"; the chosen folder, empty when none.
std::string BrowseForFolder(HWND owner, const std::string& caption);
int CALLBACK BrowseCallback(HWND picker, UINT event, LPARAM eventData, LPARAM startFolder);

// Readme viewer (template 107); no creation parameter. The caller sets the text of 1015.
INT_PTR CALLBACK ReadmeDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// "What will change" (template 130); creation parameter: the install::Plan to show, read
// once when it opens. Its table's rows, cell by cell: change, file, detail, the packages met.
INT_PTR CALLBACK PlanDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
std::vector<std::vector<std::string>> PlanTableRows(const install::Plan& plan);

// About box (template 104); creation parameter: the Program (its aboutLinks).
INT_PTR CALLBACK AboutDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Where the three links lead.
extern const char* const kAboutLinkTargets[kAboutLinkCount];

// "Installed patches" (template 120) and "History" (template 121): every installed package
// of the six tabs, and the history log, newest last; a Close button. Creation parameter: the
// Program (its listSettings).
INT_PTR CALLBACK InstalledDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK HistoryDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Their tables' rows, cell by cell, as the dialogs show them.
std::vector<std::vector<std::string>> InstalledRows(const platform::Settings& settings);
std::vector<std::vector<std::string>> HistoryRows(const platform::Settings& settings);

// A report-view list of the columns and rows given, each column as wide as its widest cell
// or its title, whichever is wider; with FitList the widest ones are narrowed until all of
// them fit the list's width (a cell cut short shows its text when the pointer rests on it).
enum class TableWidth { Natural, FitList };
void FillTable(HWND list, const std::vector<const char*>& columns, const std::vector<std::vector<std::string>>& rows,
               TableWidth width = TableWidth::Natural);

// Creates one of the dialogs above, owned by owner, and shows it; null when it failed. Its
// creation parameter is parameter, or the Program when none is given.
HWND OpenDialog(Program& program, HWND owner, int templateId, DLGPROC procedure, const void* parameter = nullptr);

}  // namespace ui
