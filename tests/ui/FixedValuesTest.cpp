// The window's fixed values, read from the running dialogs and compared with the values they
// must have, written out here as plain numbers and texts: for each dialog its title, size,
// style and font; for each control its id, class, text, style, position and size; the menu
// with its command ids, the tab labels, the list's columns, the status bar's split, the
// progress bar, the link colours and the Readme's white background. A template or a set-up
// call that drifts from them fails here, not only on a screenshot.
//
// Windows only, like every GUI test: the dialogs are the real Win32 ones, run under Wine.
#include <gtest/gtest.h>

#include <algorithm>

#include "GuiFixture.h"
#include "common/ResourceIds.h"
#include "common/Version.h"
#include "ui/Dialogs.h"
#include "ui/PatchListView.h"

namespace gui_test {

namespace {

// A control of a dialog template: what the dialog manager must have made of it.
struct ControlValues {
    int id;               // -1 for a control without id
    const char* cls;      // window class, compared without regard to case
    const char* text;     // nullptr: not compared (a folder shown, a bitmap)
    DWORD typeMask;       // the style bits that hold the control's type...
    DWORD type;           // ...and the type they must hold
    DWORD flags;          // style bits that must be set
    int x, y, cx, cy;     // dialog units
};

struct DialogValues {
    const char* title;
    int cx, cy;           // client area, dialog units
    DWORD flags;          // window style bits that must be set
    DWORD absent;         // and those that must not
    std::vector<ControlValues> controls;  // in template order
};

constexpr DWORD kStaticType = SS_TYPEMASK;
constexpr DWORD kButtonType = BS_TYPEMASK;
constexpr DWORD kNoType = 0;

const DialogValues kMain = {
    "Orvalan Ship Patcher", 418, 298,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME, WS_THICKFRAME | WS_MAXIMIZEBOX,
    {
        {1002, "Static", nullptr, kStaticType, SS_BITMAP, SS_CENTERIMAGE | WS_VISIBLE, 74, 7, 269, 64},
        {1010, "SysListView32", "", LVS_TYPEMASK, LVS_REPORT,
         LVS_SINGLESEL | LVS_NOLABELWRAP | WS_BORDER | WS_VISIBLE, 57, 84, 304, 140},
        {1013, "SysTabControl32", nullptr, kNoType, 0,
         TCS_BOTTOM | TCS_MULTILINE | TCS_FOCUSONBUTTONDOWN | WS_VISIBLE, 60, 225, 300, 23},
        {1014, "Button", "View Patch Readme", kButtonType, BS_PUSHBUTTON, WS_VISIBLE, 172, 257, 73, 14},
    },
};

const DialogValues kAbout = {
    "About", 155, 106, WS_POPUP | WS_CAPTION | DS_MODALFRAME, WS_SYSMENU | WS_THICKFRAME,
    {
        {-1, "Static", "Orvalan Ship Patcher", kStaticType, SS_CENTER, WS_VISIBLE, 17, 12, 120, 8},
        {1008, "Static", "Version 1.0.0", kStaticType, SS_CENTER, WS_VISIBLE, 17, 22, 120, 8},
        {1007, "Static", "Maltek", kStaticType, SS_CENTER, SS_NOTIFY | WS_VISIBLE, 17, 35, 120, 8},
        {1006, "Static", "The Orvalan", kStaticType, SS_CENTER, SS_NOTIFY | WS_VISIBLE, 18, 54, 120, 8},
        {1005, "Static", "The Quenlar Office", kStaticType, SS_CENTER, SS_NOTIFY | WS_VISIBLE, 17, 66, 120, 8},
        {1, "Button", "OK", kButtonType, BS_DEFPUSHBUTTON, WS_VISIBLE, 51, 84, 50, 14},
    },
};

// A block of the Directories dialog: group box, path field and Browse button.
std::vector<ControlValues> DirectoriesBlock(const char* caption, int gx, int gy, int field, int button) {
    return {
        {-1, "Button", caption, kButtonType, BS_GROUPBOX, WS_VISIBLE, gx, gy, 294, 42},
        {field, "Static", nullptr, kStaticType, SS_LEFT, WS_VISIBLE, gx + 12, gy + 18, 210, 18},
        {button, "Button", "Browse", kButtonType, BS_PUSHBUTTON, WS_VISIBLE, gx + 234, gy + 18, 50, 14},
    };
}

DialogValues Directories() {
    DialogValues d = {"Directories", 304, 335, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                      WS_THICKFRAME | WS_MINIMIZEBOX, {}};
    const std::vector<std::vector<ControlValues>> blocks = {
        DirectoriesBlock("Patch Path", 5, 12, 1012, 3),
        DirectoriesBlock("TIE Fighter CD Path", 6, 60, 1017, 8),
        DirectoriesBlock("TIE Fighter 95 Path", 6, 108, 1013, 4),
        DirectoriesBlock("X-wing vs TIE Fighter Path", 6, 156, 1014, 5),
        DirectoriesBlock("Balance of Power Path", 6, 204, 1015, 6),
        DirectoriesBlock("X-wing Alliance Path", 6, 252, 1016, 7),
    };
    for (const auto& block : blocks) d.controls.insert(d.controls.end(), block.begin(), block.end());
    d.controls.push_back({2, "Button", "Cancel", kButtonType, BS_DEFPUSHBUTTON, WS_VISIBLE, 181, 312, 50, 14});
    d.controls.push_back({1, "Button", "OK", kButtonType, BS_PUSHBUTTON, WS_VISIBLE, 241, 312, 50, 14});
    return d;
}

const DialogValues kReadme = {
    "Readme", 472, 311, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_THICKFRAME | WS_MINIMIZEBOX,
    {
        {1015, "Edit", nullptr, kNoType, 0,
         ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | WS_VSCROLL | WS_BORDER | WS_VISIBLE, 7, 7, 458, 297},
    },
};

const DialogValues kPlan = {
    "What will change", 460, 240, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_THICKFRAME | WS_MINIMIZEBOX,
    {
        {1040, "Static", nullptr, kStaticType, SS_LEFT, WS_VISIBLE, 7, 7, 446, 18},
        {1041, "SysListView32", "", LVS_TYPEMASK, LVS_REPORT,
         LVS_SINGLESEL | LVS_NOSORTHEADER | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 7, 28, 446, 184},
        {IDCANCEL, "Button", "Close", kButtonType, BS_DEFPUSHBUTTON, WS_TABSTOP | WS_VISIBLE, 403, 219, 50, 14},
    },
};

std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof(name));
    return name;
}

// A rectangle in dialog units as the dialog manager turns it into pixels of dialog: the
// position and the size each on their own.
RECT InPixels(HWND dialog, int x, int y, int cx, int cy) {
    RECT r = {x, y, cx, cy};
    MapDialogRect(dialog, &r);
    return {r.left, r.top, r.left + r.right, r.top + r.bottom};
}

// A border asked for with WS_BORDER: dialogs draw it as a sunken edge in its place.
bool HasBorder(HWND window) {
    return (GetWindowLongPtrA(window, GWL_STYLE) & WS_BORDER) != 0 ||
           (GetWindowLongPtrA(window, GWL_EXSTYLE) & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) != 0;
}

RECT InClientOf(HWND dialog, HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::string Shown(const RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") to (" + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + ")";
}

bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The dialog's children in template order: the order of creation, which is the order of the
// child list. Windows made at run time come after them.
std::vector<HWND> Children(HWND dialog) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    return children;
}

void ExpectDialog(HWND dialog, const DialogValues& expected) {
    ASSERT_NE(dialog, nullptr) << expected.title;
    SCOPED_TRACE(expected.title);
    EXPECT_EQ(WindowText(dialog), expected.title);
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(dialog, GWL_STYLE));
    EXPECT_EQ(style & expected.flags, expected.flags) << std::hex << style;
    EXPECT_EQ(style & expected.absent, 0u) << std::hex << style;
    RECT client;
    GetClientRect(dialog, &client);
    const RECT size = InPixels(dialog, 0, 0, expected.cx, expected.cy);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);

    // "MS Shell Dlg", 8 points.
    auto font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    LOGFONTA attributes{};
    ASSERT_TRUE(font && GetObjectA(font, sizeof(attributes), &attributes));
    EXPECT_STREQ(attributes.lfFaceName, "MS Shell Dlg");
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(attributes.lfHeight, -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72));
    ReleaseDC(nullptr, screen);

    const std::vector<HWND> children = Children(dialog);
    ASSERT_GE(children.size(), expected.controls.size());
    for (size_t i = 0; i < expected.controls.size(); ++i) {
        const ControlValues& c = expected.controls[i];
        HWND control = children[i];
        SCOPED_TRACE("control " + std::to_string(i) + ", id " + std::to_string(c.id));
        // A control without id carries -1, kept in 16 bits or in 32.
        EXPECT_EQ(static_cast<WORD>(GetDlgCtrlID(control)), static_cast<WORD>(c.id));
        EXPECT_TRUE(_stricmp(ClassOf(control).c_str(), c.cls) == 0) << ClassOf(control);
        if (c.text) {
            EXPECT_EQ(WindowText(control), c.text);
        }
        const DWORD controlStyle = static_cast<DWORD>(GetWindowLongPtrA(control, GWL_STYLE));
        EXPECT_EQ(controlStyle & c.typeMask, c.type) << std::hex << controlStyle;
        EXPECT_EQ(controlStyle & c.flags & ~WS_BORDER, c.flags & ~WS_BORDER) << std::hex << controlStyle;
        if (c.flags & WS_BORDER) {
            EXPECT_TRUE(HasBorder(control));
        }
        const RECT at = InClientOf(dialog, control);
        const RECT want = InPixels(dialog, c.x, c.y, c.cx, c.cy);
        EXPECT_TRUE(at == want) << Shown(at) << ", not " << Shown(want);
    }
}

// A menu's items: text and command id; "-" for a separator, id 0 for a pop-up.
using MenuItems = std::vector<std::pair<std::string, UINT>>;

MenuItems ItemsOf(HMENU menu) {
    MenuItems items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        MENUITEMINFOA info{};
        char text[64] = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_SUBMENU;
        info.dwTypeData = text;
        info.cch = sizeof(text);
        GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
        if (info.fType & MFT_SEPARATOR) {
            items.emplace_back("-", 0);
        } else {
            items.emplace_back(text, info.hSubMenu ? 0u : info.wID);
        }
    }
    return items;
}

TEST_F(GuiTest, MainWindowHasItsFixedValues) {
    Configure();
    ASSERT_NE(Start(), nullptr);
    ExpectDialog(main, kMain);

    // The menu, with its command ids.
    HMENU menu = GetMenu(main);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(ItemsOf(menu), (MenuItems{{"&File", 0}, {"&Help", 0}}));
    EXPECT_EQ(ItemsOf(GetSubMenu(menu, 0)), (MenuItems{{"&Installed patches\x85", 40020},
                                                       {"&History\x85", 40021},
                                                       {"-", 0},
                                                       {"Open Patch &Folder", 40022},
                                                       {"Open &Game Folder", 40023},
                                                       {"-", 0},
                                                       {"&Preferences", 40007},
                                                       {"-", 0},
                                                       {"E&xit", 40004}}));
    EXPECT_EQ(ItemsOf(GetSubMenu(menu, 1)), (MenuItems{{"&Contents", 40009}, {"-", 0}, {"A&bout", 40006}}));

    // The tabs, in row order.
    HWND tabs = GetDlgItem(main, 1013);
    const char* labels[] = {"Ship Patches", "TIE Fighter CD", "TIE Fighter 95", "X-wing vs TIE Fighter",
                            "Balance of Power", "X-wing Alliance"};
    ASSERT_EQ(TabCtrl_GetItemCount(tabs), 6);
    for (int i = 0; i < 6; ++i) {
        char text[64] = {};
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof(text);
        SendMessageA(tabs, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
        EXPECT_STREQ(text, labels[i]);
    }
    EXPECT_EQ(TabCtrl_GetCurSel(tabs), 0);

    // The list's columns: titles, and the first one's width (the second fits its contents).
    HWND list = GetDlgItem(main, 1010);
    const char* titles[] = {"Filename", "Status"};
    for (int i = 0; i < 2; ++i) {
        char text[64] = {};
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT;
        column.pszText = text;
        column.cchTextMax = sizeof(text);
        ASSERT_TRUE(SendMessageA(list, LVM_GETCOLUMNA, i, reinterpret_cast<LPARAM>(&column)));
        EXPECT_STREQ(text, titles[i]);
    }
    EXPECT_EQ(ListView_GetColumnWidth(list, 0), 316);
    EXPECT_TRUE(ListView_GetExtendedListViewStyle(list) & LVS_EX_FULLROWSELECT);

    // The status bar along the bottom, in two parts split at 205 pixels, and the progress bar
    // inside it.
    HWND statusBar = GetDlgItem(main, 1004);
    ASSERT_NE(statusBar, nullptr);
    EXPECT_TRUE(_stricmp(ClassOf(statusBar).c_str(), "msctls_statusbar32") == 0);
    // Its border is not compared: the status bar clears WS_BORDER from its style once it is
    // made (Wine's does), so the style it was made with cannot be read back.
    EXPECT_EQ(GetWindowLongPtrA(statusBar, GWL_STYLE) & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
    EXPECT_EQ(WindowText(statusBar), "Idle");
    int edges[4] = {};
    ASSERT_EQ(SendMessageA(statusBar, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges)), 2);
    EXPECT_EQ(edges[0], 205);
    EXPECT_EQ(edges[1], -1);
    RECT client, bar;
    GetClientRect(main, &client);
    GetWindowRect(statusBar, &bar);
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&bar), 2);
    EXPECT_EQ(bar.bottom, client.bottom) << "along the bottom edge";
    HWND progress = GetDlgItem(statusBar, 1003);
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(_stricmp(ClassOf(progress).c_str(), "msctls_progress32") == 0);
    EXPECT_TRUE(GetWindowLongPtrA(progress, GWL_STYLE) & WS_VISIBLE);
    RECT inBar;
    GetWindowRect(progress, &inBar);
    MapWindowPoints(nullptr, statusBar, reinterpret_cast<POINT*>(&inBar), 2);
    EXPECT_TRUE(inBar == (RECT{205, 2, 625, 20})) << Shown(inBar);
    PBRANGE range{};
    SendMessageA(progress, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 100);

    // The program's icon, small and large.
    EXPECT_NE(SendMessageA(main, WM_GETICON, ICON_SMALL, 0), 0);
    EXPECT_NE(SendMessageA(main, WM_GETICON, ICON_BIG, 0), 0);
}

TEST_F(GuiTest, PatchListStartsWithItsTwoColumns) {
    // Before the first fill makes the second column fit its contents.
    HWND list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | LVS_REPORT, 0, 0, 400, 200, GetDesktopWindow(),
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(list, nullptr);
    ui::SetUpPatchList(list);
    EXPECT_EQ(ListView_GetColumnWidth(list, 0), 316);
    EXPECT_EQ(ListView_GetColumnWidth(list, 1), 135);
    DestroyWindow(list);
}

TEST_F(GuiTest, DialogsHaveTheirFixedValues) {
    Configure();
    ASSERT_NE(Start(), nullptr);

    HWND about = OpenFromMenu(main, IDM_ABOUT, "About");
    ExpectDialog(about, kAbout);
    // Links blue until opened, then purple; the title is no link.
    HWND office = GetDlgItem(about, 1005);
    EXPECT_EQ(StaticTextColour(about, office), RGB(0, 0, 255));
    EXPECT_NE(StaticTextColour(about, Children(about)[0]), RGB(0, 0, 255));
    SendMessageA(office, WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(StaticTextColour(about, office), RGB(128, 0, 128));
    EXPECT_EQ(StaticTextColour(about, GetDlgItem(about, 1006)), RGB(0, 0, 255));

    ExpectDialog(OpenFromMenu(main, IDM_PREFERENCES, "Directories"), Directories());

    HWND readme = ui::OpenDialog(*program, main, IDD_README, ui::ReadmeDialogProc);
    ExpectDialog(readme, kReadme);
    // The read-only text on pure white.
    HBRUSH brush = nullptr;
    StaticTextColour(readme, GetDlgItem(readme, 1015), &brush);
    LOGBRUSH colour{};
    ASSERT_TRUE(brush && GetObjectA(brush, sizeof(colour), &colour));
    EXPECT_EQ(colour.lbColor, RGB(255, 255, 255));

    const install::Plan nothing;
    HWND plan = ui::OpenDialog(*program, main, IDD_PLAN, ui::PlanDialogProc, &nothing);
    ExpectDialog(plan, kPlan);

    // The menu of a list entry, as the template has it (the window renames its first item on
    // an installed row).
    HMENU entry = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_ENTRY_MENU));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(ItemsOf(GetSubMenu(entry, 0)),
              (MenuItems{{"&Install", 40030}, {"&What will change\x85", 40031}, {"-", 0}, {"&View Readme", 40032}}));
    DestroyMenu(entry);
}

// The version resource of an .exe file: the fixed numbers and the ProductVersion string.
std::string VersionOf(const std::string& path, std::string& numbers) {
    DWORD ignored = 0;
    std::vector<char> data(GetFileVersionInfoSizeA(path.c_str(), &ignored));
    if (data.empty() || !GetFileVersionInfoA(path.c_str(), 0, static_cast<DWORD>(data.size()), data.data())) {
        return "<no version resource>";
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    char* text = nullptr;
    UINT length = 0;
    if (VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
        numbers = std::to_string(HIWORD(fixed->dwProductVersionMS)) + "." +
                  std::to_string(LOWORD(fixed->dwProductVersionMS)) + "." +
                  std::to_string(HIWORD(fixed->dwProductVersionLS));
    }
    if (!VerQueryValueA(data.data(), "\\StringFileInfo\\040904E4\\ProductVersion",
                        reinterpret_cast<void**>(&text), &length) || !text) {
        return "<no ProductVersion>";
    }
    return text;
}

TEST_F(GuiTest, OneVersionInTheAboutBoxAndBothPrograms) {
    Configure();
    ASSERT_NE(Start(), nullptr);
    HWND about = OpenFromMenu(main, IDM_ABOUT, "About");
    ASSERT_NE(about, nullptr);
    const std::string line = ItemText(about, 1008);
    ASSERT_EQ(line.rfind("Version ", 0), 0u) << line;
    const std::string version = line.substr(8);
    EXPECT_EQ(version, OSP_VERSION);
    // The programs are on the host; Wine shows the host's root as drive Z:.
    for (const char* program : {OSP_PROGRAM_EXE, ORVA_EXE}) {
        SCOPED_TRACE(program);
        std::string numbers;
        EXPECT_EQ(VersionOf(std::string("Z:") + program, numbers), version);
        EXPECT_EQ(numbers, version);
    }
}

}  // namespace

}  // namespace gui_test
