// The File menu's "Installed patches…" and "History…", and the question the window asks before
// a removal would roll back a file changed since its install.
#include <gtest/gtest.h>

#include "GuiFixture.h"
#include "common/ResourceIds.h"
#include "install/Fingerprint.h"
#include "ui/Dialogs.h"

namespace gui_test {

namespace {

using testing_support::ReadFile;
using testing_support::Snapshot;
using testing_support::WriteFile;

class InstalledDialogsTest : public GuiTest {
protected:
    InstalledDialogsTest() {
        // Configure comes first, so that games[5] and patches name the saved folders that the
        // craft list and packages are written into.
        Configure();
        // The folder must exist before WriteFile can put the craft list in it.
        os::EnsureFolder(games[5] + "\\FlightModels");
        WriteFile(games[5] + "\\FlightModels\\Spacecraft0.lst", "TieFighter.opt\r\nXWing.opt\r\n");
        // Installing this base puts RADuvev/back.ov into the game folder. Each test double-clicks
        // it before the TIE Hunter row, because a package needs that file there.
        WritePackage("orva-xwa-base.ovx", {{"install.cfg", "game xwa\r\n"}, {"RADuvev/back.ov", "base"}});
        WritePackage("xwa-TIE_Hunter.ovx",
                     {{"install.cfg", "game xwa\r\nslot 7\r\ntextfile h.txt flightmodels\\spacecraft0.lst 2\r\n"},
                      {"h.txt", "TieHunter.opt\r\n"},
                      {"FlightModels/TieHunter.opt", "hunter"}});
    }
};

TEST_F(InstalledDialogsTest, RemovalOverAFileChangedSinceTheInstallAsksFirst) {
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(DoubleClick("orva-xwa-base"));
    // Tab 5 lists the xwa- packages; the base row sits on tab 0.
    SelectTab(5);
    ASSERT_TRUE(DoubleClick("TIE Hunter"));
    ASSERT_EQ(StatusOf("TIE Hunter"), "Installed");
    // A game update rewrites the craft list.
    const std::string updated = "TieFighter.opt\r\nTieHunter.opt\r\nUpdate.opt\r\n";
    WriteFile(games[5] + "\\FlightModels\\Spacecraft0.lst", updated);
    // Taken after the update, so the No answer below can be checked against the state it must
    // leave untouched.
    const auto installed = Snapshot(os.root.Path());

    const std::string question =
        "FlightModels\\Spacecraft0.lst was changed after xwa-TIE_Hunter was installed (by a game update or another "
        "program): removing the patch writes back the lines xwa-TIE_Hunter replaced in it. Remove anyway?";
    {
        // Error is watched as well, so an unexpected error box is counted and fails the size check
        // rather than leaving the test blocked on it.
        BoxWatcher no({"Remove", "Error"}, {}, IDNO);
        ASSERT_TRUE(DoubleClick("TIE Hunter"));
        const std::vector<SeenBox> seen = no.Seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, "Remove");
        EXPECT_EQ(seen[0].text, question);
        EXPECT_EQ(seen[0].buttons, 2) << "Yes and No";
        EXPECT_EQ(seen[0].defaultButton, IDNO) << "Enter loses nothing";
        EXPECT_TRUE(seen[0].hasIcon);
    }
    EXPECT_EQ(StatusOf("TIE Hunter"), "Installed");
    auto now = Snapshot(os.root.Path());
    // Entries ending in ORVA.history are dropped from both sides, so the history file may differ;
    // every other file must match.
    std::erase_if(now, [](const auto& item) { return item.first.ends_with("ORVA.history"); });
    auto expected = installed;
    std::erase_if(expected, [](const auto& item) { return item.first.ends_with("ORVA.history"); });
    EXPECT_EQ(now, expected) << "No changes nothing";
    {
        BoxWatcher yes({"Remove", "Error"}, {}, IDYES);
        ASSERT_TRUE(DoubleClick("TIE Hunter"));
        const std::vector<SeenBox> seen = yes.Seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, "Remove");
    }
    EXPECT_EQ(StatusOf("TIE Hunter"), "Ready to install");
    EXPECT_EQ(ReadFile(games[5] + "\\FlightModels\\Spacecraft0.lst"), "TieFighter.opt\r\nXWing.opt\r\nUpdate.opt\r\n");
    EXPECT_FALSE(os::Current().Exists(games[5] + "\\FlightModels\\TieHunter.opt"));

    // Intact, the next removal asks nothing.
    ASSERT_TRUE(DoubleClick("TIE Hunter"));
    {
        // Without an answer given the watcher would press OK; here it is only there to prove that
        // no box came.
        BoxWatcher none({"Remove", "Error"});
        ASSERT_TRUE(DoubleClick("TIE Hunter"));
        EXPECT_TRUE(none.Seen().empty());
    }
    EXPECT_EQ(StatusOf("TIE Hunter"), "Ready to install");
}

// A game update shortened the craft list: the package's change of it cannot be undone. The
// window names the file and asks; Yes removes the package and leaves the list as it is.
TEST_F(InstalledDialogsTest, RemovalOverAFileThatLostItsLinesAsksAndLeavesIt) {
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(DoubleClick("orva-xwa-base"));
    SelectTab(5);
    ASSERT_TRUE(DoubleClick("TIE Hunter"));
    WriteFile(games[5] + "\\FlightModels\\Spacecraft0.lst", "TieFighter.opt\r\n");
    {
        BoxWatcher yes({"Remove", "Error"}, {}, IDYES);
        ASSERT_TRUE(DoubleClick("TIE Hunter"));
        const std::vector<SeenBox> seen = yes.Seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text,
                  "FlightModels\\Spacecraft0.lst no longer holds the lines xwa-TIE_Hunter changed (a game update or "
                  "another program changed it): removing the patch leaves it as it is. Remove anyway?");
    }
    EXPECT_EQ(StatusOf("TIE Hunter"), "Ready to install");
    // The shortened list stays exactly as the update left it, while the package's own model file
    // is still removed.
    EXPECT_EQ(ReadFile(games[5] + "\\FlightModels\\Spacecraft0.lst"), "TieFighter.opt\r\n");
    EXPECT_FALSE(os::Current().Exists(games[5] + "\\FlightModels\\TieHunter.opt"));
}

// The installed table and history must match what ui::InstalledRows and ui::HistoryRows build from
// the same settings, so the dialogs show the window's own records.
TEST_F(InstalledDialogsTest, InstalledPatchesAndHistoryShowWhatTheWindowDid) {
    // Its install fails with an Error box; that refusal becomes the history's third line, and the
    // package never appears among the installed rows.
    WritePackage("xwa-nothing.ovx", {{"install.cfg", "readme only\r\n"}});
    ASSERT_NE(Start(), nullptr);
    // The File menu is the menu bar's first submenu.
    HMENU file = GetSubMenu(GetMenu(main), 0);
    char text[64] = {};
    GetMenuStringA(file, IDM_INSTALLED, text, sizeof(text), MF_BYCOMMAND);
    EXPECT_EQ(std::string(text), "&Installed patches\x85");
    GetMenuStringA(file, IDM_HISTORY, text, sizeof(text), MF_BYCOMMAND);
    EXPECT_EQ(std::string(text), "&History\x85");

    ASSERT_TRUE(DoubleClick("orva-xwa-base"));
    SelectTab(5);
    ASSERT_TRUE(DoubleClick("TIE Hunter"));
    {
        // The watcher's scope closes right after the double-click, so the Error box is gone before
        // the Installed dialog opens.
        BoxWatcher error({"Error"});
        ASSERT_TRUE(DoubleClick("nothing"));
    }

    // SendMessage returns with the dialog still open, so it is modeless and OnlyDialog can find it
    // afterwards.
    SendMessageA(main, WM_COMMAND, IDM_INSTALLED, 0);
    HWND installed = OnlyDialog("Installed patches");
    ASSERT_NE(installed, nullptr);
    const auto rows = TableOf(GetDlgItem(installed, IDC_INSTALLED_LIST));
    // Two rows: the base and TIE Hunter; the refused package adds none.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows, ui::InstalledRows(program->listSettings));
    // The base claims no slot, so its slot column shows "-"; TIE Hunter shows 7 from its script.
    EXPECT_EQ(std::vector<std::string>(rows[0].begin(), rows[0].begin() + 4),
              (std::vector<std::string>{"Ship Patches", "orva-xwa-base", "orva-xwa-base.backup", "-"}));
    EXPECT_EQ(std::vector<std::string>(rows[1].begin(), rows[1].begin() + 4),
              (std::vector<std::string>{"X-wing Alliance", "TIE Hunter", "xwa-TIE_Hunter.backup", "7"}));
    // Column 5 shows 2, the same number as the line given in the TIE Hunter script's textfile
    // directive.
    EXPECT_EQ(rows[1][5], "2");
    // The dialog's close button is IDCANCEL; clicking it must destroy the window, not merely hide
    // it.
    EXPECT_EQ(ItemText(installed, IDCANCEL), "Close");
    SendDlgItemMessageA(installed, IDCANCEL, BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindow(installed));

    SendMessageA(main, WM_COMMAND, IDM_HISTORY, 0);
    HWND history = OnlyDialog("History");
    ASSERT_NE(history, nullptr);
    const auto lines = TableOf(GetDlgItem(history, IDC_HISTORY_LIST));
    // Three lines in order: the base install, the TIE Hunter install and the refused install.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines, ui::HistoryRows(program->listSettings));
    // Column 0 is left out, so only the columns after it are fixed here.
    EXPECT_EQ(std::vector<std::string>(lines[1].begin() + 1, lines[1].end()),
              (std::vector<std::string>{"install", "xwa-TIE_Hunter.ovx", "committed", "2"}));
    EXPECT_EQ(lines[2][3], "refused (2): Can't read from patch!");
    SendMessageA(history, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(history));
}

}  // namespace

}  // namespace gui_test
