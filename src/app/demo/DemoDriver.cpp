// A walk through the real main window, driven through its controls as a user would.
#include <cstdio>
#include <string>

#include "common/ResourceIds.h"
#include "app/demo/Demo.h"
#include "os/Os.h"
#include "ui/Automation.h"
#include "ui/MainWindow.h"
#include "ui/Program.h"

namespace demo {

namespace {

using ui::automation::DialogsTitled;

constexpr DWORD kShotTimeoutMs = 60000;

std::string StatusOf(HWND main, const std::string& displayName) {
    for (const auto& [name, status] : ui::automation::Rows(main)) {
        if (name == displayName) return status;
    }
    return "<no row>";
}

class Walk {
public:
    Walk(HWND main, std::string shots) : main(main), shots(std::move(shots)) {}

    // Lets the windows paint, then asks for the screenshot of window and waits for it.
    void Shot(const std::string& name, HWND window) {
        Settle(300);
        RECT rect{};
        GetWindowRect(window, &rect);
        const std::string ready = shots + "\\" + name + ".ready";
        const std::string done = shots + "\\" + name + ".done";
        const std::string geometry =
            std::to_string(rect.right - rect.left) + " " + std::to_string(rect.bottom - rect.top) +
            " " + std::to_string(rect.left) + " " + std::to_string(rect.top) + "\n";
        // Written aside and moved in, so the script never reads half a line.
        os::WriteWholeFile(ready + ".part", geometry);
        os::Current().MoveReplace(ready + ".part", ready);
        const DWORD start = GetTickCount();
        while (!os::Current().Exists(done) && GetTickCount() - start < kShotTimeoutMs) Settle(50);
        os::Current().RemoveFile(done);
    }

    void Settle(DWORD milliseconds) {
        const DWORD start = GetTickCount();
        do {
            ui::PumpMessages();
            Sleep(10);
        } while (GetTickCount() - start < milliseconds);
    }

    // The dialog titled title that is open (the walk opens one at a time).
    HWND Opened(const std::string& title) {
        std::vector<HWND> found = DialogsTitled(title);
        return found.empty() ? nullptr : found.front();
    }

    // One step of the walk: the menu command that opens the dialog titled title, its
    // screenshot, and the dialog closed again.
    void MenuDialog(HWND main, const std::string& step, UINT command, const std::string& title,
                    const std::string& name) {
        Step(step);
        SendMessageA(main, WM_COMMAND, command, 0);
        ShootAndClose(title, name);
    }

    // The dialog titled title, which the step before opened: its screenshot, then it is closed.
    // A dialog that did not open fails the walk.
    void ShootAndClose(const std::string& title, const std::string& name) {
        HWND dialog = Opened(title);
        if (!dialog) {
            std::fprintf(stderr, "demo: the dialog \"%s\" did not open\n", title.c_str());
            failed = true;
            return;
        }
        Shot(name, dialog);
        SendMessageA(dialog, WM_CLOSE, 0, 0);
    }

    // One line per step of the walk, at once: the script shows them as they come.
    void Step(const std::string& text) {
        std::printf("demo: %s\n", text.c_str());
        std::fflush(stdout);
    }

    // A double-click on row, and the status it must lead to.
    void DoubleClick(const std::string& row, const char* status) {
        ui::automation::DoubleClickRow(main, row);
        const std::string seen = StatusOf(main, row);
        Step("double-click \"" + row + "\": " + seen + (seen == status ? "" : ", not " + std::string(status)));
        failed = failed || seen != status;
    }

    // The status a row must show after a step.
    void Expect(const std::string& row, const char* status) {
        const std::string seen = StatusOf(main, row);
        if (seen == status) return;
        Step("\"" + row + "\": " + seen + ", not " + status);
        failed = true;
    }

    HWND main;
    std::string shots;
    bool failed = false;
};

}  // namespace

int DriveWindow(const std::string& shots) {
    ui::Program program;
    program.instance = GetModuleHandleA(nullptr);
    HWND main = ui::StartMainWindow(program);
    if (!main) return 2;
    Walk walk(main, shots);

    walk.Step("the main window, tab Ship Patches");
    walk.Shot("01-main-window", main);

    walk.DoubleClick("orva-xwa-base", "Installed");
    walk.Shot("02-base-installed", main);

    walk.Step("tab X-wing Alliance");
    ui::automation::SelectTab(main, 5);
    walk.Shot("03-x-wing-alliance", main);

    walk.DoubleClick("Tie Hunter", "Installed");
    walk.Shot("04-ship-installed", main);

    // The plan of a ship whose line of the craft list the TIE Hunter has changed already: the
    // command of the entry's menu (a right-click), shown for the focused row.
    walk.Step("right-click \"Blue Wing\" > What will change...");
    ui::automation::FocusRow(main, "Blue Wing");
    SendMessageA(main, WM_COMMAND, IDM_ENTRY_PLAN, 0);
    walk.ShootAndClose("What will change", "05-what-will-change");

    walk.MenuDialog(main, "File > Installed patches", IDM_INSTALLED,
                    "Installed patches", "06-installed-patches");

    walk.Step("View Patch Readme of \"Tie Hunter\"");
    ui::automation::FocusRow(main, "Tie Hunter");
    SendDlgItemMessageA(main, IDC_VIEW_README, BM_CLICK, 0, 0);
    walk.ShootAndClose("Readme", "07-readme");

    walk.DoubleClick("Tie Hunter", "Ready to install");
    walk.Shot("08-ship-removed", main);

    walk.MenuDialog(main, "File > History", IDM_HISTORY,
                    "History", "09-history");

    walk.MenuDialog(main, "Help > About", IDM_ABOUT,
                    "About", "10-about");
    walk.MenuDialog(main, "File > Preferences", IDM_PREFERENCES,
                    "Directories", "11-directories");

    // A downloaded package dropped on the window, as from Explorer: copied into the patch
    // folder, listed and selected on its tab.
    const std::string patches = program.listSettings.GetFolder(0);
    const std::string dropped = patches.substr(0, patches.find_last_of('\\')) + "\\Downloads\\xwa-Star_Viper.ovx";
    walk.Step("drop Downloads\\xwa-Star_Viper.ovx on the window");
    ui::automation::DropFiles(main, {dropped});
    walk.Settle(300);
    walk.Expect("Star Viper", "Ready to install");
    walk.Shot("12-dropped-package", main);

    // The base goes again too, so the demo can be run once more on the same data; the dropped
    // package leaves the patch folder again.
    os::Current().RemoveFile(patches + "\\xwa-Star_Viper.ovx");
    walk.Step("tab Ship Patches");
    ui::automation::SelectTab(main, 0);
    walk.DoubleClick("orva-xwa-base", "Ready to install");

    SendMessageA(main, WM_CLOSE, 0, 0);
    ui::RunMessageLoop();
    return walk.failed ? 1 : 0;
}

}  // namespace demo
