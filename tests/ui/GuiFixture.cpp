/*
 * Test fixture and helpers for the GUI tests. GuiTest makes a Program with a patch folder and five
 * game folders under os.root and swaps the shell-open hook for a recorder. Configure writes those
 * folders into the list settings, and Start opens the main window. The destructor destroys
 * leftover unowned dialogs and empties the message queue. BoxWatcher and MenuWatcher each run a
 * thread that polls the UI thread's windows every 10 ms, record what they find under a mutex, and
 * answer by posting messages, so the UI thread's own modal loop goes on.
 */
#include "GuiFixture.h"

#include <algorithm>
#include <chrono>

#include "common/ResourceIds.h"
#include "common/Ascii.h"
#include "os/Os.h"
#include "platform/PlatformTable.h"
#include "ui/Automation.h"
#include "ui/MainWindow.h"

namespace gui_test {

namespace {

// Control id that BoxWatcher reads a message box's text from.
constexpr int kMessageBoxTextId = 0xFFFF;

std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof(name));
    return name;
}

struct BoxParts {
    bool icon = false;
    int buttons = 0;
    int defaultButton = 0;
};

// Skips hidden children. Every visible Button counts, and when several are BS_DEFPUSHBUTTON the
// last one enumerated sets defaultButton.
BOOL CALLBACK CountParts(HWND child, LPARAM data) {
    auto& parts = *reinterpret_cast<BoxParts*>(data);
    if (!IsWindowVisible(child)) return TRUE;
    const std::string cls = ClassOf(child);
    const LONG_PTR style = GetWindowLongPtrA(child, GWL_STYLE);
    if (cls == "Button") {
        ++parts.buttons;
        // The default push button: the one Enter presses.
        if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) parts.defaultButton = GetDlgCtrlID(child);
    }
    // Some message boxes keep an empty icon control when asked for none.
    if (cls == "Static" && (style & SS_TYPEMASK) == SS_ICON &&
        SendMessageA(child, STM_GETICON, 0, 0) != 0) {
        parts.icon = true;
    }
    return TRUE;
}

// The window argument is ignored, and a null target is recorded as an empty string.
void RecordShellOpen(HWND, const char* target, int showCommand) {
    ShellRequests().push_back({target ? target : "", showCommand});
}

// Only dialogs of class #32770 without an owner are destroyed; owned dialogs go with them.
BOOL CALLBACK DestroyTopLevel(HWND window, LPARAM) {
    if (ClassOf(window) == "#32770" && !GetWindow(window, GW_OWNER)) DestroyWindow(window);
    return TRUE;
}

}  // namespace

// Must be made on the thread that runs the dialogs, because uiThread is taken from the calling
// thread. The thread begins Run from the initializer list.
BoxWatcher::BoxWatcher(std::vector<std::string> titles, std::function<void(HWND)> onSight, int answer)
    : titles(std::move(titles)), onSight(std::move(onSight)), answer(answer), uiThread(GetCurrentThreadId()),
      thread([this] { Run(); }) {}

// Run checks stop between polls, so the join waits at most one sleep plus the current pass. Boxes
// that appear later are not answered.
BoxWatcher::~BoxWatcher() {
    stop = true;
    thread.join();
}

// Each box is handled once, found by handle, since it stays open until the UI thread processes the
// posted answer. Its text and parts are read before onSight, which can change the box.
void BoxWatcher::Run() {
    std::vector<HWND> handled;
    while (!stop) {
        for (const std::string& title : titles) {
            for (HWND box : ui::automation::DialogsTitled(title, uiThread)) {
                if (std::find(handled.begin(), handled.end(), box) != handled.end()) continue;
                handled.push_back(box);
                SeenBox record;
                record.title = title;
                record.text = ItemText(box, kMessageBoxTextId);
                BoxParts parts;
                EnumChildWindows(box, CountParts, reinterpret_cast<LPARAM>(&parts));
                record.hasIcon = parts.icon;
                record.buttons = parts.buttons;
                record.defaultButton = parts.defaultButton;
                // onSight runs on the watcher thread, not on the UI thread.
                if (onSight) onSight(box);
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    seen.push_back(record);
                }
                // Posted rather than sent, so the watcher never waits on the UI thread. The answer
                // is the command id, for example IDOK.
                PostMessageA(box, WM_COMMAND, answer, 0);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Returns a copy taken under the lock, so callers can read it while Run keeps appending.
std::vector<SeenBox> BoxWatcher::Seen() {
    std::lock_guard<std::mutex> lock(mutex);
    return seen;
}

namespace {

// Stops at the first visible window of the pop-up menu class #32768 and hands it back through
// data.
BOOL CALLBACK FindPopupMenu(HWND window, LPARAM data) {
    if (!IsWindowVisible(window) || ClassOf(window) != "#32768") return TRUE;
    *reinterpret_cast<HWND*>(data) = window;
    return FALSE;
}

// Separators give empty item texts and are kept out of grayed. GetMenuDefaultItem returns (UINT)-1
// when there is no default, which the casts turn into -1.
SeenMenu ReadMenu(HMENU menu) {
    SeenMenu read;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[128] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof(text), MF_BYPOSITION);
        read.items.push_back(text);
        // A separator reads as grayed too.
        if (text[0] != '\0' && (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED)) {
            read.grayed.push_back(text);
        }
    }
    read.defaultCommand = static_cast<int>(static_cast<INT>(GetMenuDefaultItem(menu, FALSE, 0)));
    return read;
}

}  // namespace

MenuWatcher::MenuWatcher(int key) : key(key), uiThread(GetCurrentThreadId()), thread([this] { Run(); }) {}

MenuWatcher::~MenuWatcher() {
    stop = true;
    thread.join();
}

// A pop-up window is answered once. VK_ESCAPE goes as a key press, and any other key goes as a
// character that picks the item with that mnemonic. After 10 s without a menu it calls EndMenu and
// restarts the wait.
void MenuWatcher::Run() {
    constexpr auto kPatience = std::chrono::seconds(10);
    auto waitingSince = std::chrono::steady_clock::now();
    HWND answered = nullptr;
    while (!stop) {
        HWND popup = nullptr;
        EnumThreadWindows(uiThread, FindPopupMenu, reinterpret_cast<LPARAM>(&popup));
        if (popup && popup != answered) {
            // The menu's window answers which menu it shows while its thread tracks it.
            DWORD_PTR menu = 0;
            // If the call times out, menu stays 0 and ReadMenu gets a null handle.
            SendMessageTimeoutA(popup, MN_GETHMENU, 0, 0, SMTO_BLOCK, 5000, &menu);
            {
                std::lock_guard<std::mutex> lock(mutex);
                seen.push_back(ReadMenu(reinterpret_cast<HMENU>(menu)));
            }
            if (key == VK_ESCAPE) {
                PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
            } else {
                PostMessageA(popup, WM_CHAR, static_cast<WPARAM>(key), 0);
            }
            answered = popup;
            waitingSince = std::chrono::steady_clock::now();
        } else if (!popup) {
            answered = nullptr;
            if (std::chrono::steady_clock::now() - waitingSince > kPatience) {
                EndMenu();
                waitingSince = std::chrono::steady_clock::now();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<SeenMenu> MenuWatcher::Seen() {
    std::lock_guard<std::mutex> lock(mutex);
    return seen;
}

// Flags any count other than one and then still returns the last dialog found.
HWND OnlyDialog(const std::string& title) {
    std::vector<HWND> found = ui::automation::DialogsTitled(title);
    EXPECT_EQ(found.size(), 1u) << "dialogs titled " << title;
    return found.empty() ? nullptr : found.back();
}

// The command is sent synchronously. The dialog returned is the first titled one that was not
// there before, or nullptr if none appeared.
HWND OpenFromMenu(HWND main, int command, const std::string& title) {
    const std::vector<HWND> before = DialogsTitled(title);
    SendMessageA(main, WM_COMMAND, command, 0);
    for (HWND dialog : DialogsTitled(title)) {
        if (std::find(before.begin(), before.end(), dialog) == before.end()) return dialog;
    }
    return nullptr;
}

// Sends WM_CTLCOLORSTATIC as a paint would, with RGB(1, 2, 3) preset on a memory DC. The result is
// the colour the dialog procedure set, or that preset colour if it set none. The brush is the
// message's return value.
COLORREF StaticTextColour(HWND dialog, HWND control, HBRUSH* brush) {
    HDC dc = CreateCompatibleDC(nullptr);
    SetTextColor(dc, RGB(1, 2, 3));
    const LRESULT answer = SendMessageA(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                        reinterpret_cast<LPARAM>(control));
    if (brush) *brush = reinterpret_cast<HBRUSH>(answer);
    const COLORREF colour = GetTextColor(dc);
    DeleteDC(dc);
    return colour;
}

// The column count comes from the header, so a list without a header gives an empty cell list for
// each row. Cells longer than 511 characters are cut.
std::vector<std::vector<std::string>> TableOf(HWND list) {
    std::vector<std::vector<std::string>> rows;
    HWND header = ListView_GetHeader(list);
    const int columns = header ? Header_GetItemCount(header) : 0;
    for (int row = 0; row < ListView_GetItemCount(list); ++row) {
        std::vector<std::string> cells;
        for (int column = 0; column < columns; ++column) {
            char text[512] = {};
            ListView_GetItemText(list, row, column, text, sizeof(text));
            cells.push_back(text);
        }
        rows.push_back(cells);
    }
    return rows;
}

// Text longer than 4095 characters is cut.
std::string WindowText(HWND window) {
    char text[4096] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

// Sized from the text's own length, so nothing is cut. A missing id gives "<no control>".
std::string ItemText(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) return "<no control>";
    const int length = GetWindowTextLengthA(item);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetWindowTextA(item, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

// Sorted so comparisons do not depend on the list's display order.
Rows ListRows(HWND mainWindow) {
    Rows rows = ui::automation::Rows(mainWindow);
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Builds an uncompressed 24-bit bottom-up BMP with a 54-byte header (14 for the file, 40 for the
// info). Each row is padded to a multiple of 4 bytes: width 5 gives 15 bytes, which becomes 16.
// The pixel bytes follow a fixed pattern of x and y.
std::string BitmapFile(int width, int height) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const uint32_t pixelBytes = static_cast<uint32_t>(rowBytes * height);
    std::string file;
    auto put = [&file](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) file.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    file += "BM";
    put(54 + pixelBytes, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<uint32_t>(width), 4);
    put(static_cast<uint32_t>(height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(pixelBytes, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < rowBytes; ++x) file.push_back(static_cast<char>((x * 7 + y * 13) & 0xFF));
    }
    return file;
}

// Shared by every test in the process; each GuiTest constructor clears it.
std::vector<ShellRequest>& ShellRequests() {
    static std::vector<ShellRequest> requests;
    return requests;
}

// The previous shell-open hook is kept so the destructor can restore it. Index 0 of names is
// unused because row 0 is the patch folder.
GuiTest::GuiTest() : program(std::make_unique<ui::Program>()) {
    program->instance = GetModuleHandleA(nullptr);
    previousShellOpen = ui::ReplaceShellOpen(RecordShellOpen);
    ShellRequests().clear();
    patches = os.root.Join("Patches");
    os::Current().CreateFolder(patches);
    const char* names[6] = {"", "TIECD", "TIE95", "XVT", "BOP", "XWA"};
    for (int id = 1; id <= 5; ++id) {
        games[id] = os.root.Join(names[id]);
        os::Current().CreateFolder(games[id]);
    }
}

GuiTest::~GuiTest() {
    // Owned dialogs go with their owners; then every message the windows left behind,
    // the quit message of a closed main window included, so the next test starts clean.
    EnumThreadWindows(GetCurrentThreadId(), DestroyTopLevel, 0);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message != WM_QUIT) DispatchMessageA(&message);
    }
    // Restored last, after the drained messages, which could still open something.
    ui::ReplaceShellOpen(previousShellOpen);
}

// Row 0 gets the patch folder and every other row its game folder. The tests call this before
// Start.
void GuiTest::Configure() {
    const platform::Settings& settings = program->listSettings;
    for (int row = 0; row < platform::kRowCount; ++row) {
        settings.SetFolder(std::string(platform::PlatformTable::Row(row).settingsKey),
                           row == 0 ? patches : games[row]);
    }
}

HWND GuiTest::Start() {
    main = ui::StartMainWindow(*program);
    return main;
}

HWND GuiTest::List() const { return GetDlgItem(main, IDC_PATCH_LIST); }

void GuiTest::SelectTab(int tab) { ui::automation::SelectTab(main, tab); }

bool GuiTest::FocusRow(const std::string& displayName) {
    return ui::automation::FocusRow(main, displayName);
}

bool GuiTest::DoubleClick(const std::string& displayName) {
    return ui::automation::DoubleClickRow(main, displayName);
}

// Returns the status of the first row with that name, or "<no row>".
std::string GuiTest::StatusOf(const std::string& displayName) {
    for (const auto& [name, status] : ui::automation::Rows(main)) {
        if (name == displayName) return status;
    }
    return "<no row>";
}

// A failed ASSERT returns only from this helper, so the calling test carries on, marked as failed.
void GuiTest::WritePackage(const std::string& name,
                           std::vector<testing_support::FixtureEntry> entries) {
    ASSERT_TRUE(testing_support::WriteZip(Package(name), entries)) << name;
}

}  // namespace gui_test
