// What the GUI tests share: a test user (TestOs) with a patch folder and five game folders,
// a fresh set of program objects on that user, the real main window made from its template,
// and a watcher thread that finds message boxes by title, reads them and dismisses them.
//
// These tests exist only in the Windows build: they drive the real Win32 dialogs, common
// controls and shell, which have no counterpart on the Linux host. CTest runs them under Wine
// with a virtual display (xvfb-run).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/FaultOs.h"
#include "support/TestSupport.h"
#include "support/ZipFixture.h"
#include "ui/Automation.h"
#include "ui/Program.h"
#include "ui/ShellOpen.h"
#include "ui/WinUi.h"

namespace gui_test {

// The status column of the list, as the window writes it.
constexpr const char* kReady = "Ready to install";
constexpr const char* kInstalled = "Installed";

// A package's script entry.
inline testing_support::FixtureEntry Script(const std::string& text) { return {"install.cfg", text}; }

// A message box as the watcher saw it.
struct SeenBox {
    std::string title;
    std::string text;
    bool hasIcon = false;
    int buttons = 0;
    int defaultButton = 0;  // the command that Enter gives (IDYES, IDNO...), 0 for none
};

// Watches the test thread's windows from a second thread. Every message box whose title is
// one of titles is recorded, handed to onSight (still on screen), then dismissed with its
// button answer (OK unless told).
class BoxWatcher {
public:
    explicit BoxWatcher(std::vector<std::string> titles,
                        std::function<void(HWND box)> onSight = {}, int answer = IDOK);
    ~BoxWatcher();
    BoxWatcher(const BoxWatcher&) = delete;
    BoxWatcher& operator=(const BoxWatcher&) = delete;

    std::vector<SeenBox> Seen();

private:
    void Run();

    std::vector<std::string> titles;
    std::function<void(HWND)> onSight;
    int answer;
    DWORD uiThread;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<SeenBox> seen;
    std::thread thread;
};

// A popup menu as the watcher saw it: each item's text (empty for a separator), in order, the
// grayed ones, and the default item's command (-1 for none).
struct SeenMenu {
    std::vector<std::string> items;
    std::vector<std::string> grayed;
    int defaultCommand = -1;
};

// Watches the test thread for popup menus. Each one is recorded, then answered with key: a
// character picks the item whose mnemonic it is, VK_ESCAPE closes the menu. A menu that does
// not come within a few seconds is ended, so a test fails rather than waits for ever.
class MenuWatcher {
public:
    explicit MenuWatcher(int key);
    ~MenuWatcher();
    MenuWatcher(const MenuWatcher&) = delete;
    MenuWatcher& operator=(const MenuWatcher&) = delete;

    std::vector<SeenMenu> Seen();

private:
    void Run();

    int key;
    DWORD uiThread;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<SeenMenu> seen;
    std::thread thread;
};

using ui::automation::DialogsTitled;
// The one dialog titled title; fails the test when there is not exactly one.
HWND OnlyDialog(const std::string& title);
// The dialog titled title that the menu command opened in main, or null.
HWND OpenFromMenu(HWND main, int command, const std::string& title);
// The text colour dialog sets for a static (or read-only) control, asked as the control asks
// before it paints; brush, when given, receives the background brush of the answer.
COLORREF StaticTextColour(HWND dialog, HWND control, HBRUSH* brush = nullptr);

// The cells of a report-view list, row by row.
std::vector<std::vector<std::string>> TableOf(HWND list);

std::string WindowText(HWND window);
std::string ItemText(HWND dialog, int id);

// The rows of the package list, sorted: the directory search has no order of its own.
using Rows = std::vector<std::pair<std::string, std::string>>;
Rows ListRows(HWND mainWindow);

// A 24-bit Windows bitmap file of the given size.
std::string BitmapFile(int width, int height);

// Shell requests recorded instead of carried out.
struct ShellRequest {
    std::string target;
    int showCommand;
};
std::vector<ShellRequest>& ShellRequests();

class GuiTest : public ::testing::Test {
protected:
    GuiTest();
    ~GuiTest() override;

    // Saves the six folders of the test user's settings file.
    void Configure();
    // Creates the main window as the entry does (a first run opens the Directories dialog
    // and the reminder, so a BoxWatcher should be running then).
    HWND Start();

    HWND List() const;
    // The window driven through its controls (ui/Automation.h).
    void SelectTab(int tab);
    bool DoubleClick(const std::string& displayName);
    bool FocusRow(const std::string& displayName);
    std::string StatusOf(const std::string& displayName);

    std::string Package(const std::string& name) const { return patches + "\\" + name; }
    void WritePackage(const std::string& name, std::vector<testing_support::FixtureEntry> entries);

    testing_support::TestOs os;
    // In front of the test user: a test may break calls, as a full or read-only folder would.
    testing_support::FaultOs faults{os};
    os::OsOverride overrideOs{faults};
    std::unique_ptr<ui::Program> program;
    std::string patches;
    std::string games[6];  // [1] to [5]: the game folders
    HWND main = nullptr;

private:
    ui::ShellOpenFunction previousShellOpen;
};

}  // namespace gui_test
