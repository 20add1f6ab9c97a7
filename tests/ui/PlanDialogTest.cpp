// The menu of a list entry (right-click), the "What will change" dialog it opens, and the
// question before a double-click installs over what an installed package changed.
#include <gtest/gtest.h>

#include "GuiFixture.h"
#include "common/ResourceIds.h"
#include "ui/Dialogs.h"

namespace gui_test {

namespace {

using testing_support::ReadFile;
using testing_support::Snapshot;
using testing_support::WriteFile;

constexpr const char* kCraftList = "TieFighter.opt\r\nXWing.opt\r\nSlot7.opt\r\n";

class PlanDialogTest : public GuiTest {
protected:
    // Every test starts from the same four packages and a craft list already in the X-wing
    // Alliance folder, games[5].
    PlanDialogTest() {
        Configure();
        // The folder has to exist before the craft list can be written into it.
        os::EnsureFolder(games[5] + "\\FlightModels");
        WriteFile(games[5] + "\\FlightModels\\Spacecraft0.lst", kCraftList);
        // The base package is what the later double-clicks install first, before tab 5 is
        // selected.
        WritePackage("orva-xwa-base.ovx", {{"install.cfg", "game xwa\r\n"}, {"RADuvev/back.ov", "base"}});
        // The TIE Hunter and the Blue Wing write the same line of the craft list, the Red Wing
        // another one.
        WritePackage("xwa-TIE_Hunter.ovx",
                     {{"install.cfg", "game xwa\r\nslot 7\r\ntextfile h.txt FlightModels\\Spacecraft0.lst 3\r\n"},
                      {"h.txt", "TieHunter.opt\r\n"},
                      {"readme.txt", "TIE Hunter\r\n"},
                      {"FlightModels/TieHunter.opt", "hunter"}});
        WritePackage("xwa-Blue_Wing.ovx",
                     {{"install.cfg", "game xwa\r\nslot 9\r\ntextfile b.txt FlightModels\\Spacecraft0.lst 3\r\n"},
                      {"b.txt", "BlueWing.opt\r\n"},
                      {"FlightModels/BlueWing.opt", "blue"}});
        WritePackage("xwa-Red_Wing.ovx",
                     {{"install.cfg", "game xwa\r\nslot 10\r\ntextfile r.txt FlightModels\\Spacecraft0.lst 1\r\n"},
                      {"r.txt", "RedWing.opt\r\n"}});
    }

    // The window with the base and the TIE Hunter installed, on the X-wing Alliance tab.
    void StartWithTheHunter() {
        // The order matters: the base goes in before the tab is switched and the TIE Hunter is
        // installed there.
        ASSERT_NE(Start(), nullptr);
        ASSERT_TRUE(DoubleClick("orva-xwa-base"));
        SelectTab(5);
        ASSERT_TRUE(DoubleClick("TIE Hunter"));
        ASSERT_EQ(StatusOf("TIE Hunter"), "Installed");
    }

    // The menu of row, answered with key; what it showed.
    SeenMenu MenuOf(const std::string& row, int key) {
        // The watcher is made before the right-click so it catches the menu and answers it with
        // key.
        MenuWatcher watcher(key);
        EXPECT_TRUE(ui::automation::RightClickRow(main, row)) << row;
        const std::vector<SeenMenu> seen = watcher.Seen();
        EXPECT_EQ(seen.size(), 1u) << "menus shown for " << row;
        // After a failed count the first menu is still returned, or an empty one if none was seen,
        // so callers never read past the vector.
        return seen.empty() ? SeenMenu() : seen.front();
    }
};

TEST_F(PlanDialogTest, TheMenuOfAnEntryOffersWhatADoubleClickDoes) {
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(DoubleClick("orva-xwa-base"));
    SelectTab(5);
    // Taken before anything is installed, so the checks at the end show that the menu's install
    // and remove leave both folders as they were.
    const auto gameBefore = Snapshot(games[5]);
    const auto patchesBefore = Snapshot(patches);

    struct Case {
        const char* row;
        bool installFirst;
        std::vector<std::string> items;
        std::vector<std::string> grayed;
    };
    // Items are compared by text, with "" as the separator; only the entry without a readme grays
    // View Readme.
    const Case cases[] = {
        {"Blue Wing", false, {"&Install", "&What will change\x85", "", "&View Readme"}, {"&View Readme"}},
        {"TIE Hunter", true, {"&Remove", "&What will change\x85", "", "&View Readme"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Installing first turns the first item from Install into Remove.
        if (c.installFirst) {
            ASSERT_TRUE(DoubleClick(c.row));
        }
        const auto shown = Snapshot(os.root.Path());
        const SeenMenu menu = MenuOf(c.row, VK_ESCAPE);
        EXPECT_EQ(menu.items, c.items);
        EXPECT_EQ(menu.grayed, c.grayed);
        // Both rows, installed or not, mark the double-click's command as the menu's default.
        EXPECT_EQ(menu.defaultCommand, IDM_ENTRY_ACTIVATE) << "the double-click's item is the default";
        EXPECT_EQ(Snapshot(os.root.Path()), shown) << "a menu closed with Escape changes nothing";
        EXPECT_TRUE(DialogsTitled("What will change").empty());
    }

    // Its items do what they say, on the row that was clicked.
    MenuOf("TIE Hunter", 'v');
    // The letter v picks View Readme through the & in its text, and the dialog shows the readme of
    // the clicked row.
    HWND readme = OnlyDialog("Readme");
    ASSERT_NE(readme, nullptr);
    EXPECT_EQ(ItemText(readme, IDC_README_TEXT), "TIE Hunter\r\n");
    SendMessageA(readme, WM_CLOSE, 0, 0);
    // r and i likewise pick Remove and Install; Red Wing goes in and out again with no question
    // asked.
    MenuOf("TIE Hunter", 'r');
    EXPECT_EQ(StatusOf("TIE Hunter"), "Ready to install");
    MenuOf("Red Wing", 'i');
    EXPECT_EQ(StatusOf("Red Wing"), "Installed");
    MenuOf("Red Wing", 'r');
    EXPECT_EQ(StatusOf("Red Wing"), "Ready to install");
    EXPECT_EQ(Snapshot(games[5]), gameBefore) << "installed and removed again through the menu";
    EXPECT_EQ(Snapshot(patches), patchesBefore);
}

TEST_F(PlanDialogTest, WhatWillChangeListsThePlanAndItsConflicts) {
    StartWithTheHunter();
    const auto before = Snapshot(os.root.Path());
    MenuOf("Blue Wing", 'w');
    HWND dialog = OnlyDialog("What will change");
    ASSERT_NE(dialog, nullptr);
    // Compared over the whole root, so even a log or history written by opening the plan would
    // fail this.
    EXPECT_EQ(Snapshot(os.root.Path()), before) << "a plan changes nothing";

    EXPECT_EQ(ItemText(dialog, IDC_PLAN_HEADLINE),
              "The install of xwa-Blue_Wing.ovx would go ahead, but it collides with xwa-TIE_Hunter.");
    HWND list = GetDlgItem(dialog, IDC_PLAN_LIST);
    HWND header = ListView_GetHeader(list);
    std::vector<std::string> titles;
    // Column titles are read through the header control into a 64-character buffer.
    for (int i = 0; i < Header_GetItemCount(header); ++i) {
        char text[64] = {};
        HDITEMA item{};
        item.mask = HDI_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof(text);
        SendMessageA(header, HDM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
        titles.push_back(text);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Change", "File", "Detail", "Conflicting package"}));

    // Five rows: game, slot, backup, text and create; the backup row sits at index 2.
    std::vector<std::vector<std::string>> rows = TableOf(list);
    ASSERT_EQ(rows.size(), 5u);
    // The estimate of the backup archive's size is checked by the engine's tests.
    EXPECT_EQ(rows[2][0], "backup");
    EXPECT_EQ(rows[2][1], Package("xwa-Blue_Wing.backup"));
    // rfind with position 0 only matches at the start, so this checks that the detail begins with
    // the prefix; the row is then dropped so the rest can be compared exactly.
    EXPECT_EQ(rows[2][2].rfind("up to about ", 0), 0u) << rows[2][2];
    rows.erase(rows.begin() + 2);
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{
                        {"game", "", "X-wing Alliance, folder " + games[5], ""},
                        {"slot", "", "9, to be claimed", ""},
                        {"text", "FlightModels\\Spacecraft0.lst", "line 3 (from b.txt)", "xwa-TIE_Hunter (same lines)"},
                        {"create", "FlightModels/BlueWing.opt", "new", ""},
                    }));

    // Close is the IDCANCEL button; clicking it destroys the dialog and hands focus back to the
    // list.
    EXPECT_EQ(ItemText(dialog, IDCANCEL), "Close");
    SendDlgItemMessageA(dialog, IDCANCEL, BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(GetFocus(), List()) << "the list has the keyboard again";
}

TEST_F(PlanDialogTest, ADoubleClickOverAnotherPackagesLinesAsksFirst) {
    StartWithTheHunter();
    const auto installed = Snapshot(os.root.Path());
    const std::string question =
        "xwa-Blue_Wing changes the same lines of FlightModels\\Spacecraft0.lst as the installed xwa-TIE_Hunter. "
        "Install anyway?";
    {
        // Boxes titled Install or Error are answered No; exactly one, the question, must appear.
        BoxWatcher no({"Install", "Error"}, {}, IDNO);
        ASSERT_TRUE(DoubleClick("Blue Wing"));
        const std::vector<SeenBox> seen = no.Seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, "Install");
        EXPECT_EQ(seen[0].text, question);
        EXPECT_EQ(seen[0].buttons, 2) << "Yes and No";
        EXPECT_TRUE(seen[0].hasIcon);
    }
    EXPECT_EQ(StatusOf("Blue Wing"), "Ready to install");
    // Answering No leaves the whole root as it was right after the TIE Hunter went in.
    EXPECT_EQ(Snapshot(os.root.Path()), installed) << "No changes nothing, not even the history";
    {
        BoxWatcher yes({"Install", "Error"}, {}, IDYES);
        ASSERT_TRUE(DoubleClick("Blue Wing"));
        ASSERT_EQ(yes.Seen().size(), 1u);
    }
    EXPECT_EQ(StatusOf("Blue Wing"), "Installed");
    EXPECT_EQ(ReadFile(games[5] + "\\FlightModels\\Spacecraft0.lst"), "TieFighter.opt\r\nXWing.opt\r\nBlueWing.opt\r\n");

    // Another line of the same file is no conflict: installed at once.
    {
        // No answer is given here, so any box at all would show up in Seen and fail the check.
        BoxWatcher none({"Install", "Error"});
        ASSERT_TRUE(DoubleClick("Red Wing"));
        EXPECT_TRUE(none.Seen().empty());
    }
    EXPECT_EQ(StatusOf("Red Wing"), "Installed");
}

}  // namespace
}  // namespace gui_test
