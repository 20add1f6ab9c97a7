// Packages brought to the window: files dropped on it (a drop handle as Explorer makes it,
// posted with WM_DROPFILES), the list that follows the patch folder while the window is open,
// and the File menu's commands that open the patch folder and a game's folder.
#include <gtest/gtest.h>

#include <map>

#include "GuiFixture.h"
#include "common/ResourceIds.h"
#include "install/Installer.h"
#include "ui/Automation.h"
#include "ui/MainWindow.h"

namespace gui_test {

namespace {

using testing_support::FixtureEntry;
using testing_support::ReadFile;
using testing_support::Snapshot;
using testing_support::WriteFile;

// Tests against a configured program with a Downloads folder outside the patch folder, from which
// files are dropped.
class DropTest : public GuiTest {
protected:
    DropTest() {
        Configure();
        // Downloads lies under the test root, not in the patch folder, so a drop has to copy each
        // file in.
        os::Current().CreateFolder(downloads);
    }

    std::string Download(const std::string& name) const { return downloads + "\\" + name; }
    // An ASSERT in a void helper ends only this helper and the test goes on, so the name is
    // streamed to tell which write failed.
    void WriteDownload(const std::string& name, const std::vector<FixtureEntry>& entries) {
        ASSERT_TRUE(testing_support::WriteZip(Download(name), entries)) << name;
    }

    // Drops the files and handles the drop, answering every box titled "Error" or "Replace"
    // with answer; the boxes it showed.
    std::vector<SeenBox> Drop(const std::vector<std::string>& names, int answer = IDOK) {
        std::vector<std::string> paths;
        for (const std::string& name : names) paths.push_back(Download(name));
        // The watcher lives for this call only, so only boxes shown while this drop is handled are
        // returned.
        BoxWatcher watcher({"Error", "Replace"}, {}, answer);
        // DropFiles returns once the drop is posted; PumpMessages then runs WM_DROPFILES and any
        // box it raises, which the watcher answers.
        EXPECT_TRUE(ui::automation::DropFiles(main, paths));
        ui::PumpMessages();
        return watcher.Seen();
    }

    // The display name of the selected row, "" for none.
    std::string Selected() const {
        // -1 starts the search before the first row.
        const int row = ListView_GetNextItem(List(), -1, LVNI_SELECTED);
        if (row < 0) return {};
        // Display names longer than 299 bytes come back cut.
        char text[300] = {};
        ListView_GetItemText(List(), row, 0, text, sizeof(text));
        return text;
    }
    int Tab() const { return TabCtrl_GetCurSel(GetDlgItem(main, IDC_TABS)); }

    // Pumps messages until rows are listed, for up to a second; whether they were.
    bool ListShowsWithinASecond(const Rows& rows) {
        // The unsigned DWORD difference keeps counting right when the tick count wraps.
        const DWORD start = GetTickCount();
        do {
            ui::PumpMessages();
            // Returns as soon as the rows match; the folder watch may need several pumps before
            // its change is posted and handled.
            if (ListRows(main) == rows) return true;
            Sleep(10);
        } while (GetTickCount() - start < 1000);
        return false;
    }

    std::string downloads = os.root.Join("Downloads");
};

// Each drop switches to the tab of its first package and selects that package.
TEST_F(DropTest, DroppedPackagesAreCopiedAndTheFirstIsSelectedOnItsTab) {
    WriteDownload("xwa-Blue_Wing.ovx", {Script("game xwa\r\nslot 9\r\n"), {"ship.opt", "blue"}});
    WriteDownload("tie-Red.ovx", {Script("game tie\r\n")});
    WriteDownload("orva-tie-base.ovx", {Script("game tie\r\n"), {"RADuvev/back.ov", "base"}});
    ASSERT_NE(Start(), nullptr);

    EXPECT_TRUE(Drop({"xwa-Blue_Wing.ovx"}).empty());
    // Tab 5 lists the xwa packages, so a script naming game xwa lands there.
    EXPECT_EQ(Tab(), 5);
    EXPECT_EQ(program->currentTab, 5);
    EXPECT_EQ(ListRows(main), (Rows{{"Blue Wing", kReady}}));
    EXPECT_EQ(Selected(), "Blue Wing");
    // The copy has the same bytes as what was dropped.
    EXPECT_EQ(ReadFile(Package("xwa-Blue_Wing.ovx")), ReadFile(Download("xwa-Blue_Wing.ovx")));

    EXPECT_TRUE(Drop({"tie-Red.ovx", "orva-tie-base.ovx"}).empty());
    // tie-Red.ovx came first, so its tab 2 shows; orva-tie-base.ovx is copied too but is not a row
    // there.
    EXPECT_EQ(Tab(), 2);
    EXPECT_EQ(ListRows(main), (Rows{{"Red", kReady}}));
    EXPECT_EQ(Selected(), "Red");
    EXPECT_EQ(Snapshot(patches), (std::map<std::string, std::string>{
                                     {"orva-tie-base.ovx", ReadFile(Download("orva-tie-base.ovx"))},
                                     {"tie-Red.ovx", ReadFile(Download("tie-Red.ovx"))},
                                     {"xwa-Blue_Wing.ovx", ReadFile(Download("xwa-Blue_Wing.ovx"))}}));
    // What was dropped stays where it was.
    EXPECT_TRUE(os::Current().Exists(Download("tie-Red.ovx")));
}

TEST_F(DropTest, ANameThatIsThereIsReplacedOnlyAfterYesAndAnInstalledOneNever) {
    WriteFile(Package("xwa-ship.ovx"), "old ship");
    WriteFile(Package("xwa-hunter.ovx"), "old hunter");
    // A backup beside a package marks it installed, so hunter is refused rather than offered for
    // replacement.
    WriteFile(Package("xwa-hunter.backup"), "its backup");
    WriteDownload("xwa-ship.ovx", {Script("game xwa\r\n"), {"ship.opt", "new"}});
    WriteDownload("xwa-hunter.ovx", {Script("game xwa\r\n")});
    ASSERT_NE(Start(), nullptr);
    SelectTab(5);
    // The patch folder before the drops, to show that No changes nothing.
    const auto before = Snapshot(patches);

    // IDNO answers the Replace question.
    std::vector<SeenBox> boxes = Drop({"xwa-ship.ovx"}, IDNO);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Replace");
    EXPECT_EQ(boxes[0].text, "Replace xwa-ship.ovx?");
    EXPECT_EQ(boxes[0].buttons, 2) << "Yes and No";
    EXPECT_EQ(boxes[0].defaultButton, IDNO) << "Enter means No: Yes loses the package file there";
    EXPECT_EQ(Snapshot(patches), before) << "No copies nothing";

    // Yes overwrites the package there and selects its row.
    boxes = Drop({"xwa-ship.ovx"}, IDYES);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Replace");
    EXPECT_EQ(ReadFile(Package("xwa-ship.ovx")), ReadFile(Download("xwa-ship.ovx")));
    EXPECT_EQ(Selected(), "ship");

    // Installed: no question, a refusal, and the package stays as it was.
    boxes = Drop({"xwa-hunter.ovx"}, IDYES);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Error");
    EXPECT_EQ(boxes[0].text, "These files were not added:\n"
                             "xwa-hunter.ovx: a package of this name is installed; remove it before replacing it");
    EXPECT_TRUE(boxes[0].hasIcon);
    EXPECT_EQ(ReadFile(Package("xwa-hunter.ovx")), "old hunter");
    // The refused drop leaves both rows as they were, with hunter installed.
    EXPECT_EQ(ListRows(main), (Rows{{"hunter", kInstalled}, {"ship", kReady}}));
}

TEST_F(DropTest, EverythingThatIsNoPackageIsNamedInOneMessageAndNotCopied) {
    os::Current().CreateFolder(Download("xwa-folder.ovx"));
    WriteFile(Download("xwa-text.ovx"), "not an archive");
    WriteDownload("xwa-typo.ovx", {Script("game tei\r\n")});
    WriteDownload("xwa-ship.zip", {Script("game xwa\r\n")});
    WriteDownload("xwa-good.ovx", {Script("game xwa\r\n")});
    ASSERT_NE(Start(), nullptr);

    // Good and bad files together: the message lists the failures in drop order, leaving out
    // xwa-good.ovx, the only file copied.
    const std::vector<SeenBox> boxes =
        Drop({"xwa-folder.ovx", "xwa-text.ovx", "xwa-good.ovx", "xwa-typo.ovx", "xwa-ship.zip"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Error");
    EXPECT_EQ(boxes[0].text, "These files were not added:\n"
                             "xwa-folder.ovx: a folder, not a package\n"
                             "xwa-text.ovx: not a ZIP archive\n"
                             "xwa-typo.ovx: the install would refuse it: Unknown game 'tei' in the script of "
                             "xwa-typo.ovx\n"
                             "xwa-ship.zip: not a package: packages are .ovx files");
    EXPECT_EQ(boxes[0].buttons, 1);
    EXPECT_EQ(Snapshot(patches), (std::map<std::string, std::string>{
                                     {"xwa-good.ovx", ReadFile(Download("xwa-good.ovx"))}}));
    // Tab 5 shows because xwa-good.ovx, the file copied, names game xwa.
    EXPECT_EQ(Tab(), 5);
    EXPECT_EQ(ListRows(main), (Rows{{"good", kReady}}));
}

// Changes made straight in the patch folder while the window is open are picked up without a drop;
// each check polls the rows for up to a second.
TEST_F(DropTest, TheListFollowsThePatchFolderAndKeepsTheSelectedRow) {
    WritePackage("xwa-a.ovx", {Script("game xwa\r\n")});
    WritePackage("xwa-b.ovx", {Script("game xwa\r\n")});
    ASSERT_NE(Start(), nullptr);
    SelectTab(5);
    // The row whose selection must survive each refresh.
    ASSERT_TRUE(FocusRow("b"));

    // Written directly into the patch folder, not dropped.
    WritePackage("xwa-c.ovx", {Script("game xwa\r\n")});
    EXPECT_TRUE(ListShowsWithinASecond({{"a", kReady}, {"b", kReady}, {"c", kReady}}));
    EXPECT_EQ(Selected(), "b");

    // A backup archive that appears makes its package installed; a package that goes, goes.
    WriteFile(Package("xwa-b.backup"), "backup");
    // The removal comes right after the backup, so one refresh may show both changes.
    ASSERT_TRUE(os::Current().RemoveFile(Package("xwa-a.ovx")));
    EXPECT_TRUE(ListShowsWithinASecond({{"b", kInstalled}, {"c", kReady}}));
    EXPECT_EQ(Selected(), "b");

    // A rename is a package gone and another come; the selected one gone, nothing is selected.
    ASSERT_TRUE(os::Current().MoveReplace(Package("xwa-b.ovx"), Package("xwa-d.ovx")));
    ASSERT_TRUE(os::Current().RemoveFile(Package("xwa-b.backup")));
    EXPECT_TRUE(ListShowsWithinASecond({{"c", kReady}, {"d", kReady}}));
    EXPECT_EQ(Selected(), "");
}

// A message-only window whose first message, when the install's pump runs it, puts a package
// into the patch folder and waits until the window has been told; its second message, run by
// a later pump, notes what the list showed then.
struct RefreshProbe {
    HWND main = nullptr;
    // Read by the second message to learn whether the install still runs.
    const install::Installer* installer = nullptr;
    std::string added;
    // Whether the main window had UM_PATCH_FOLDER_CHANGED waiting within 2 seconds of the package
    // being written.
    bool told = false;
    bool ranDuringInstall = false;
    Rows rowsDuringInstall;
};

LRESULT CALLBACK RefreshProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The probe stored in GWLP_USERDATA before this procedure was installed.
    auto* probe = reinterpret_cast<RefreshProbe*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == WM_APP) {
        // Writes a package while the install runs, so the folder watch has something to report.
        testing_support::WriteZip(probe->added, {Script("game xwa\r\n")});
        MSG waiting;
        const DWORD start = GetTickCount();
        // PM_NOREMOVE only peeks, so the main window still gets the notice later; the 2-second
        // limit keeps a notice that never comes from hanging the test.
        while (!probe->told && GetTickCount() - start < 2000) {
            probe->told = PeekMessageA(&waiting, probe->main, ui::UM_PATCH_FOLDER_CHANGED,
                                       ui::UM_PATCH_FOLDER_CHANGED, PM_NOREMOVE) != 0;
            Sleep(5);
        }
        // Posted, not handled here, so the look at the list happens at a later pump, after the
        // main window could have acted on the notice.
        PostMessageA(window, WM_APP + 1, 0, 0);
        return 0;
    }
    if (message == WM_APP + 1) {
        // Busy must still be true for the saved rows to show the list as it was during the
        // install.
        probe->ranDuringInstall = probe->installer->Busy();
        probe->rowsDuringInstall = ListRows(probe->main);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(DropTest, TheListWaitsForAnInstallAndFollowsAfterIt) {
    std::vector<FixtureEntry> fleet = {Script("game xwa\r\n")};
    // Twenty 1000-byte files make the install long enough for its pump to run both probe messages.
    for (int i = 0; i < 20; ++i) fleet.push_back({"ship" + std::to_string(i) + ".opt", std::string(1000, 'x')});
    WritePackage("xwa-fleet.ovx", fleet);
    ASSERT_NE(Start(), nullptr);
    SelectTab(5);

    RefreshProbe probe;
    probe.main = main;
    probe.installer = &program->installer;
    probe.added = Package("xwa-new.ovx");
    // A message-only Static window: nothing is shown, but it takes posted messages on this thread.
    HWND probeWindow = CreateWindowExA(0, "Static", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    // User data is set before the procedure, so RefreshProbeProc finds the probe on any message it
    // gets.
    SetWindowLongPtrA(probeWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&probe));
    SetWindowLongPtrA(probeWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RefreshProbeProc));
    ASSERT_TRUE(FocusRow("fleet"));
    // Posted before the install starts; only a pump inside the install can run it before
    // DoubleClick returns.
    PostMessageA(probeWindow, WM_APP, 0, 0);
    ASSERT_TRUE(DoubleClick("fleet"));

    EXPECT_TRUE(probe.told);
    ASSERT_TRUE(probe.ranDuringInstall) << "the install ended before the probe could look";
    // The new package was written and noticed, yet the list shows it only after the install.
    EXPECT_EQ(probe.rowsDuringInstall, (Rows{{"fleet", kReady}})) << "no refresh while the install runs";
    EXPECT_EQ(ListRows(main), (Rows{{"fleet", kInstalled}, {"new", kReady}}));
    EXPECT_EQ(Selected(), "fleet");
    // Destroyed before probe, which the window's user data points to, leaves scope.
    DestroyWindow(probeWindow);
}

TEST_F(DropTest, TheFileMenuOpensThePatchFolderAndTheSelectedRowsGameFolder) {
    WritePackage("orva-tie-base.ovx", {Script("game tie\r\n")});
    ASSERT_NE(Start(), nullptr);
    HMENU file = GetSubMenu(GetMenu(main), 0);
    // WM_INITMENUPOPUP has the window set the items' states before they are read.
    auto gameItemGrayed = [&] {
        SendMessageA(main, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
        return (GetMenuState(file, IDM_OPEN_GAME_FOLDER, MF_BYCOMMAND) & MF_GRAYED) != 0;
    };

    // The request to open the patch folder is seen in ShellRequests.
    SendMessageA(main, WM_COMMAND, IDM_OPEN_PATCH_FOLDER, 0);
    ASSERT_EQ(ShellRequests().size(), 1u);
    EXPECT_EQ(ShellRequests()[0].target, patches);
    EXPECT_EQ(ShellRequests()[0].showCommand, SW_SHOWNORMAL);

    // On the base packages' tab the game is the selected package's.
    ListView_SetItemState(List(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_TRUE(gameItemGrayed());
    ASSERT_TRUE(FocusRow("orva-tie-base"));
    // A selected base package supplies a game, so the item is enabled.
    EXPECT_FALSE(gameItemGrayed());
    SendMessageA(main, WM_COMMAND, IDM_OPEN_GAME_FOLDER, 0);
    ASSERT_EQ(ShellRequests().size(), 2u);
    // orva-tie-base.ovx names game tie, whose folder is games[2].
    EXPECT_EQ(ShellRequests()[1].target, games[2]);

    // On a game's tab, the tab's game; a folder that is not there is said so, not opened.
    SelectTab(4);
    // On a game's tab the item is enabled with nothing selected.
    EXPECT_FALSE(gameItemGrayed());
    // With the folder gone, the command shows an Error box and sends nothing to the shell.
    ASSERT_TRUE(os::Current().RemoveFolder(games[4]));
    BoxWatcher watcher({"Error"});
    SendMessageA(main, WM_COMMAND, IDM_OPEN_GAME_FOLDER, 0);
    const std::vector<SeenBox> boxes = watcher.Seen();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The folder of Balance of Power " + games[4] +
                                 " does not exist.\nChoose it under File > Preferences.");
    // Still two requests: nothing more was opened.
    EXPECT_EQ(ShellRequests().size(), 2u);
}

}  // namespace

}  // namespace gui_test
