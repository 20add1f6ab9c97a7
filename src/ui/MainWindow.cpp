#include "ui/MainWindow.h"

#include "install/Journal.h"

#include <algorithm>
#include <memory>
#include <string>

#include "common/ResourceIds.h"
#include "common/Ascii.h"
#include "install/AddPackage.h"
#include "install/BaseRemoval.h"
#include "install/Conflicts.h"
#include "install/InstallPlan.h"
#include "install/InstallDriver.h"
#include "install/InstallResult.h"
#include "platform/Names.h"
#include "platform/PlatformTable.h"
#include "ui/Catalogue.h"
#include "ui/Dialogs.h"
#include "ui/EntryMenu.h"
#include "ui/PatchFolderWatcher.h"
#include "ui/PatchListView.h"
#include "ui/ShellOpen.h"

#include <windowsx.h>

namespace ui {

namespace {

constexpr int kStatusFirstPartEdge = 205;
constexpr const char* kHelpFile = "help.chm";
constexpr const char* kRemoveTitle = "Remove";
constexpr const char* kInstallTitle = "Install";
constexpr const char* kReplaceTitle = "Replace";

// The path of a dropped file in the code page the core's paths use; lossy is set when a
// character of it has no form there.
std::string Narrow(const std::wstring& wide, bool& lossy) {
    BOOL defaulted = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, &defaulted);
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), static_cast<int>(wide.size()), narrow.data(),
                        length, nullptr, &defaulted);
    lossy = defaulted != FALSE;
    return narrow;
}

std::string NameOf(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The state of one main window; it lives from WM_INITDIALOG to WM_NCDESTROY.
class MainWindow final : public install::View {
public:
    MainWindow(HWND window, Program& program) : window(window), program(program) {}

    void OnInit();
    void OnListDoubleClick();
    bool OnContextMenu(HWND from, LPARAM position);
    void OnShowPlan();
    void OnTabChanged();
    void OnViewReadme();
    void OnCommand(int id);
    void OnClose();
    void OnDestroy();
    void OnDropFiles(HDROP drop);
    void OnPatchFolderChanged();
    void OnInitMenu(HMENU menu);
    // Fills the list again, keeping the selected row's package selected where it is still
    // listed (keep: that package's name instead); watches the patch folder in force.
    void Refresh(const std::string& keep = {});

    // install::View
    void SetStatus(const std::string& text) override;
    int GetProgress() override;
    void SetProgress(int position) override;
    void Pump() override { PumpMessages(); }
    bool ShowBanner(const std::string& path) override;

private:
    HWND Control(int id) const { return GetDlgItem(window, id); }
    HWND ProgressBar() const { return GetDlgItem(Control(IDC_STATUS_BAR), IDC_PROGRESS); }
    // The list's focused row when a patchList entry belongs to it, else -1.
    int FocusedEntry() const;
    void CreateStatusBar();
    void CreateTabs();
    // Copies each file into the patch folder (AddPackage), asking before a name that is there is
    // replaced; one message names every file that was refused and why. The tab and row of the
    // first package added are selected.
    void AddFiles(const std::vector<std::string>& files, std::string refused);
    // The game of the selected row (GameOfRow), 0 for none.
    int SelectedGame() const;
    void OpenFolder(const std::string& folder, const std::string& what);

    HWND window;
    Program& program;
    // The picture we gave the banner; the control never deletes a picture set on it.
    GdiObject<HBITMAP> banner;
    // A close request that arrived while an install ran, carried out when it returns.
    bool closePending = false;
    // A change of the patch folder seen while an install ran: the list is filled after it.
    bool refreshPending = false;
    PatchFolderWatcher watcher;
};

MainWindow* StateOf(HWND window) {
    return reinterpret_cast<MainWindow*>(GetWindowLongPtrA(window, DWLP_USER));
}

void MainWindow::OnInit() {
    HICON icon = LoadIconA(program.instance, MAKEINTRESOURCEA(IDI_PROGRAM));
    SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));

    TabPrefixes();
    SetUpPatchList(Control(IDC_PATCH_LIST));
    CreateStatusBar();
    CreateTabs();
    // Files dropped from Explorer (or a file manager under Wine) come as WM_DROPFILES.
    DragAcceptFiles(window, TRUE);
    Refresh();
}

void MainWindow::Refresh(const std::string& keep) {
    HWND list = Control(IDC_PATCH_LIST);
    std::string kept = keep;
    if (kept.empty()) {
        const int row = ListView_GetNextItem(list, -1, LVNI_SELECTED);
        if (row >= 0 && static_cast<size_t>(row) < program.patchList.size()) {
            kept = program.patchList[static_cast<size_t>(row)];
        }
    }
    FillPatchList(window, program);
    // A row is its package, whether it is listed by the package or by its backup archive.
    for (size_t row = 0; !kept.empty() && row < program.patchList.size(); ++row) {
        if (!common::EqualsNoCase(platform::StemOf(program.patchList[row]), platform::StemOf(kept))) continue;
        const int at = static_cast<int>(row);
        ListView_SetItemState(list, at, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
        ListView_EnsureVisible(list, at, FALSE);
        break;
    }
    const std::string folder = program.listSettings.GetFolder(platform::kPatchFolder);
    if (watcher.Folder() != folder) watcher.Watch(window, UM_PATCH_FOLDER_CHANGED, folder);
}

void MainWindow::OnPatchFolderChanged() {
    watcher.Handled();
    // The install's own writes to the patch folder come while it runs; the list shows its
    // end, once it has returned.
    if (program.installer.Busy()) {
        refreshPending = true;
        return;
    }
    Refresh();
}

void MainWindow::OnDropFiles(HDROP drop) {
    std::vector<std::string> files;
    std::string refused;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring wide(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        wide.resize(DragQueryFileW(drop, i, wide.data(), static_cast<UINT>(wide.size())));
        bool lossy = false;
        std::string path = Narrow(wide, lossy);
        if (lossy) {
            refused += "\n" + NameOf(path) + ": its name holds characters that this system's code page cannot write";
        } else {
            files.push_back(std::move(path));
        }
    }
    DragFinish(drop);
    AddFiles(files, refused);
}

void MainWindow::AddFiles(const std::vector<std::string>& files, std::string refused) {
    if (program.installer.Busy()) {
        MessageBoxA(window, install::ResultMessage(install::InstallResult::Busy, -1, {}, {}).c_str(), "Error",
                    MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    os::Os& sys = program.installer.Files();
    std::string recovered;
    install::Addition first;
    for (const std::string& source : files) {
        install::Addition added = install::CheckAddition(sys, program.listSettings, source);
        bool replace = false;
        if (added.verdict == install::Addition::Verdict::Exists) {
            const std::string question = "Replace " + added.name + "?";
            // No is the default: Yes loses the package file that is there now.
            if (MessageBoxA(window, question.c_str(), kReplaceTitle, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) !=
                IDYES) {
                continue;
            }
            replace = true;
        }
        if (!added.Refusal()) added = install::AddPackage(sys, program.listSettings, source, replace);
        if (!added.recovery.empty()) recovered += added.recovery + "\n";
        // A package of the name that came after the question was asked is not replaced unasked.
        if (added.verdict == install::Addition::Verdict::Exists) {
            added.cause = "a package of this name came into the patch folder meanwhile";
        } else if (!added.Refusal()) {
            if (first.name.empty()) first = added;
            continue;
        }
        refused += "\n" + added.name + ": " + added.cause;
    }
    if (!first.name.empty()) {
        program.currentTab = first.tab;
        TabCtrl_SetCurSel(Control(IDC_TABS), first.tab);
        Refresh(first.name);
    }
    if (!recovered.empty()) MessageBoxA(window, recovered.c_str(), "Recovery", MB_OK | MB_ICONINFORMATION);
    if (!refused.empty()) {
        const std::string message = "These files were not added:" + refused;
        MessageBoxA(window, message.c_str(), "Error", MB_OK | MB_ICONEXCLAMATION);
    }
}

int MainWindow::SelectedGame() const {
    const int row = ListView_GetNextItem(Control(IDC_PATCH_LIST), -1, LVNI_SELECTED);
    const bool listed = row >= 0 && static_cast<size_t>(row) < program.patchList.size();
    return GameOfRow(program.listSettings, program.currentTab,
                     listed ? program.patchList[static_cast<size_t>(row)] : std::string());
}

void MainWindow::OnInitMenu(HMENU menu) {
    // Asked of every menu that opens; only the File menu holds the item.
    if (GetMenuState(menu, IDM_OPEN_GAME_FOLDER, MF_BYCOMMAND) == static_cast<UINT>(-1)) return;
    EnableMenuItem(menu, IDM_OPEN_GAME_FOLDER, MF_BYCOMMAND | (SelectedGame() > 0 ? MF_ENABLED : MF_GRAYED));
}

void MainWindow::OpenFolder(const std::string& folder, const std::string& what) {
    if (folder.empty() || !program.installer.Files().IsFolder(folder)) {
        const std::string message = "The " + what + (folder.empty() ? " is not set." : " " + folder + " does not exist.") +
                                    "\nChoose it under File > Preferences.";
        MessageBoxA(window, message.c_str(), "Error", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    ShellOpen(window, folder.c_str(), SW_SHOWNORMAL);
}

void MainWindow::CreateStatusBar() {
    HWND statusBar = CreateWindowExA(0, STATUSCLASSNAMEA, install::kStatusIdle,
                                     WS_CHILD | WS_VISIBLE | WS_BORDER, -100, -100, 10, 10, window,
                                     reinterpret_cast<HMENU>(IDC_STATUS_BAR), program.instance,
                                     nullptr);
    int edges[2] = {kStatusFirstPartEdge, -1};
    SendMessageA(statusBar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
    CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, kStatusFirstPartEdge, 2, 420,
                    18, statusBar, reinterpret_cast<HMENU>(IDC_PROGRESS), program.instance,
                    nullptr);
}

void MainWindow::CreateTabs() {
    INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_TAB_CLASSES};
    InitCommonControlsEx(&classes);
    HWND tabs = Control(IDC_TABS);
    for (int row = 0; row < platform::kRowCount; ++row) {
        std::string label(platform::PlatformTable::Row(row).tabLabel);
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = label.data();
        SendMessageA(tabs, TCM_INSERTITEMA, row, reinterpret_cast<LPARAM>(&item));
    }
}

int MainWindow::FocusedEntry() const {
    const int row = ListView_GetNextItem(Control(IDC_PATCH_LIST), -1, LVNI_FOCUSED);
    if (row < 0 || static_cast<size_t>(row) >= program.patchList.size()) return -1;
    return row;
}

void MainWindow::OnListDoubleClick() {
    // The install steps pump messages; a second install must not start inside the first.
    if (program.installer.Busy()) return;
    const int row = FocusedEntry();
    if (row < 0) return;

    const std::string entry = program.patchList[static_cast<size_t>(row)];
    // The removal of a base package takes the other installed packages of its game with it:
    // the player says so first, or nothing happens.
    install::ActivateOptions options;
    const install::RemovalPlan plan =
        install::PlanRemoval(program.installer.Files(), program.installer.Settings(), entry);
    if (!plan.dependants.empty()) {
        const std::string question = install::DependantsQuestion(entry, plan.game, plan.dependants);
        // Yes takes other packages out: No is the default, so that Enter loses nothing.
        if (MessageBoxA(window, question.c_str(), kRemoveTitle, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
            return;
        }
        options.withDependants = true;
    }
    // Packages installed later that change the same files are taken out and put back around
    // the removal: the player says so first. One that cannot be put back is the removal's
    // refusal, which the engine gives with the reason.
    const std::vector<install::PutBack> later =
        install::LaterPackages(program.installer.Files(), program.installer.Settings(), entry);
    const bool blocked = std::any_of(later.begin(), later.end(), [](const install::PutBack& p) { return !p.blocked.empty(); });
    if (!later.empty() && !blocked) {
        const std::vector<std::string> out = install::TakenOutOrder(later);
        const std::string question = install::ReapplyQuestion(entry, out);
        // No is the default: Enter must not start a removal larger than the one asked for.
        if (MessageBoxA(window, question.c_str(), kRemoveTitle, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
            return;
        }
        options.reapply = true;
        options.reapplyShown = out;
    }
    // A removal that would roll back what a game update or another program changed since
    // the install goes ahead only when the player says so.
    const std::vector<std::string> changes = install::ChangesBeforeRemoval(
        program.installer.Files(), program.installer.Settings(), entry, options.withDependants);
    if (!changes.empty()) {
        std::string question;
        for (const std::string& text : changes) question += (question.empty() ? "" : "\n") + text;
        question += " Remove anyway?";
        // Yes loses what was changed since the install: No is the default, as above.
        if (MessageBoxA(window, question.c_str(), kRemoveTitle, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) {
            return;
        }
        options.acceptChangedFiles = true;
    }
    // An install that would change what installed packages changed: the player says so first.
    if (!common::EndsWithNoCase(entry, platform::kBackupExtension)) {
        const std::vector<install::Conflict> collisions =
            install::InstallCollisions(program.installer.Files(), program.installer.Settings(), entry);
        if (!collisions.empty()) {
            const std::string question = install::ConflictQuestion(platform::StemOf(entry), collisions);
            if (MessageBoxA(window, question.c_str(), kInstallTitle, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        }
    }
    const install::Outcome outcome = install::Activate(program.installer, *this, entry, options);
    // A removal or install that ran, even one that was undone, may have changed the list; so
    // may what others did to the patch folder meanwhile.
    if (outcome.kind != install::Outcome::Kind::Refused || refreshPending) {
        refreshPending = false;
        Refresh(entry);
    }
    const std::string message = install::OutcomeMessage(outcome);
    if (!message.empty()) {
        const bool failed = !outcome.Succeeded();
        MessageBoxA(window, message.c_str(), failed ? "Error" : "Recovery",
                    MB_OK | (failed ? MB_ICONEXCLAMATION : MB_ICONINFORMATION));
    }
    if (closePending) OnClose();
}

bool MainWindow::OnContextMenu(HWND from, LPARAM position) {
    if (from != Control(IDC_PATCH_LIST)) return false;
    if (program.installer.Busy()) return true;
    POINT at{};
    const int row = EntryMenuRow(from, GET_X_LPARAM(position), GET_Y_LPARAM(position), at);
    if (row < 0 || static_cast<size_t>(row) >= program.patchList.size()) return true;
    const std::string& entry = program.patchList[static_cast<size_t>(row)];
    std::string readme;
    const int chosen = ShowEntryMenu(window, program.instance, at,
                                     common::EndsWithNoCase(entry, platform::kBackupExtension),
                                     ReadPatchReadme(program.installer.Settings(), entry, readme));
    if (chosen != 0) OnCommand(chosen);
    return true;
}

void MainWindow::OnShowPlan() {
    if (program.installer.Busy()) return;
    const int row = FocusedEntry();
    if (row < 0) return;
    const install::Plan plan = install::PlanActivation(program.installer.Files(), program.installer.Settings(),
                                                       program.patchList[static_cast<size_t>(row)]);
    OpenDialog(program, window, IDD_PLAN, PlanDialogProc, &plan);
}

void MainWindow::OnTabChanged() {
    program.currentTab = TabCtrl_GetCurSel(Control(IDC_TABS));
    ListView_SetItemState(Control(IDC_PATCH_LIST), -1, 0, LVIS_SELECTED);
    Refresh();
}

void MainWindow::OnViewReadme() {
    const int row = FocusedEntry();
    if (row < 0) return;
    std::string text;
    const std::string entry = program.patchList[static_cast<size_t>(row)];
    if (!ReadPatchReadme(program.installer.Settings(), entry, text)) return;
    HWND viewer = OpenDialog(program, window, IDD_README, ReadmeDialogProc);
    if (viewer) SetDlgItemTextA(viewer, IDC_README_TEXT, text.c_str());
}

void MainWindow::OnCommand(int id) {
    switch (id) {
    case IDC_VIEW_README:
    case IDM_ENTRY_README:
        OnViewReadme();
        break;
    case IDM_ENTRY_ACTIVATE:
        OnListDoubleClick();
        break;
    case IDM_ENTRY_PLAN:
        OnShowPlan();
        break;
    case IDM_EXIT:
        SendMessageA(window, WM_CLOSE, 0, 0);
        break;
    case IDM_ABOUT:
        OpenDialog(program, window, IDD_ABOUT, AboutDialogProc);
        break;
    case IDM_PREFERENCES:
        OpenDialog(program, window, IDD_DIRECTORIES, DirectoriesDialogProc);
        break;
    case IDM_INSTALLED:
        OpenDialog(program, window, IDD_INSTALLED, InstalledDialogProc);
        break;
    case IDM_HISTORY:
        OpenDialog(program, window, IDD_HISTORY, HistoryDialogProc);
        break;
    case IDM_CONTENTS:
        ShellOpen(window, kHelpFile, SW_SHOW);
        break;
    case IDM_OPEN_PATCH_FOLDER:
        OpenFolder(program.listSettings.GetFolder(platform::kPatchFolder), "patch folder");
        break;
    case IDM_OPEN_GAME_FOLDER:
        if (const int game = SelectedGame(); game > 0) {
            OpenFolder(program.listSettings.GetFolder(game),
                       "folder of " + std::string(platform::PlatformTable::Row(game).tabLabel));
        }
        break;
    default:
        break;
    }
}

void MainWindow::OnClose() {
    // Tearing the installer down under a running install would close the package it reads;
    // the close waits until the install has returned to the double-click handler.
    if (program.installer.Busy()) {
        closePending = true;
        return;
    }
    closePending = false;
    program.installer.FinishInstall();
    PostQuitMessage(0);
    DestroyWindow(window);
}

void MainWindow::OnDestroy() {
    watcher.Stop();
    HBITMAP shown = reinterpret_cast<HBITMAP>(
        SendDlgItemMessageA(window, IDC_BANNER, STM_SETIMAGE, IMAGE_BITMAP, 0));
    if (shown && shown != banner.Get()) DeleteObject(shown);
    banner.Reset();
}

void MainWindow::SetStatus(const std::string& text) {
    SetDlgItemTextA(window, IDC_STATUS_BAR, text.c_str());
}

int MainWindow::GetProgress() {
    return static_cast<int>(SendMessageA(ProgressBar(), PBM_GETPOS, 0, 0));
}

void MainWindow::SetProgress(int position) {
    SendMessageA(ProgressBar(), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

bool MainWindow::ShowBanner(const std::string& path) {
    auto loaded = static_cast<HBITMAP>(
        LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (!loaded) return false;
    HBITMAP previous = reinterpret_cast<HBITMAP>(SendDlgItemMessageA(
        window, IDC_BANNER, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(loaded)));
    // The first replacement hands back the picture the template loaded; later ones ours.
    if (previous && previous != banner.Get()) DeleteObject(previous);
    banner.Reset(loaded);
    return true;
}

}  // namespace

HWND OpenDialog(Program& program, HWND owner, int templateId, DLGPROC procedure, const void* parameter) {
    HWND dialog = CreateDialogParamA(program.instance, MAKEINTRESOURCEA(templateId), owner, procedure,
                                     reinterpret_cast<LPARAM>(parameter ? parameter : &program));
    if (dialog) ShowWindow(dialog, SW_SHOW);
    return dialog;
}

INT_PTR CALLBACK MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto state = std::make_unique<MainWindow>(window, *reinterpret_cast<Program*>(lParam));
        SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(state.get()));
        state.release()->OnInit();
        return TRUE;
    }
    MainWindow* state = StateOf(window);
    if (!state) return FALSE;

    switch (message) {
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom == IDC_PATCH_LIST && header->code == NM_DBLCLK) {
            state->OnListDoubleClick();
            return TRUE;
        }
        if (header->idFrom == IDC_TABS && header->code == TCN_SELCHANGE) {
            state->OnTabChanged();
            return TRUE;
        }
        return FALSE;
    }
    case WM_COMMAND:
        state->OnCommand(LOWORD(wParam));
        return TRUE;
    case WM_CONTEXTMENU:
        return state->OnContextMenu(reinterpret_cast<HWND>(wParam), lParam) ? TRUE : FALSE;
    case UM_FOCUS_LIST:
        SetFocus(GetDlgItem(window, IDC_PATCH_LIST));
        return TRUE;
    case UM_REFRESH_LIST:
        state->Refresh();
        return TRUE;
    case UM_PATCH_FOLDER_CHANGED:
        state->OnPatchFolderChanged();
        return TRUE;
    case WM_DROPFILES:
        state->OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return TRUE;
    case WM_INITMENUPOPUP:
        state->OnInitMenu(reinterpret_cast<HMENU>(wParam));
        return FALSE;
    case WM_CLOSE:
        state->OnClose();
        return TRUE;
    case WM_DESTROY:
        state->OnDestroy();
        return FALSE;
    case WM_NCDESTROY:
        SetWindowLongPtrA(window, DWLP_USER, 0);
        delete state;
        return FALSE;
    default:
        return FALSE;
    }
}

HWND StartMainWindow(Program& program) {
    // The list, the tabs and the bars come from the common controls; the templates need
    // their classes before the first dialog is made.
    INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES |
                                                      ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&classes);

    // An install or removal that was interrupted (a crash, a power cut) is finished or undone
    // before the list is filled, and the user is told once what became of it.
    const std::string recovered = install::RecoverInterrupted(program.listSettings);

    HWND window = CreateDialogParamA(program.instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr,
                                     MainDialogProc, reinterpret_cast<LPARAM>(&program));
    if (!window) return nullptr;
    ShowWindow(window, SW_SHOW);
    if (!recovered.empty()) {
        MessageBoxA(window, recovered.c_str(), "Recovery", MB_OK | MB_ICONINFORMATION);
    }

    if (!program.listSettings.IsConfigured()) {
        HWND directories = OpenDialog(program, window, IDD_DIRECTORIES, DirectoriesDialogProc);
        MessageBoxA(window, "Please select directories", "Reminder", MB_OK);
        SetFocus(directories);
    }
    return window;
}

int RunMessageLoop() {
    MSG message{};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return message.message == WM_QUIT ? static_cast<int>(message.wParam) : 0;
}

void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace ui
