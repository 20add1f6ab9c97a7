// The main window driven through its controls: the first start, the tabs, installing and
// removing by double-click, the messages of failed preparations, the Readme viewer and the
// close request.
#include <gtest/gtest.h>

#include <map>

#include "GuiFixture.h"
#include "install/Journal.h"
#include "common/ResourceIds.h"
#include "install/Installer.h"
#include "package/ArchiveReader.h"
#include "platform/PlatformTable.h"
#include "slots/SlotTable.h"
#include "ui/Dialogs.h"

namespace gui_test {

namespace {

using testing_support::FixtureEntry;
using testing_support::ReadFile;
using testing_support::Snapshot;
using testing_support::WriteFile;

// The files below folder and their contents; folders that a removal leaves empty do not count.
std::map<std::string, std::string> FilesBelow(const std::string& folder) {
    // Keys ending in '/' stand for folders; dropping them lets a removal leave empty folders
    // behind without failing a comparison.
    std::map<std::string, std::string> files = Snapshot(folder);
    std::erase_if(files, [](const auto& item) { return item.first.ends_with('/'); });
    return files;
}

// With nothing saved, Start must list the default patch folder, then open the Directories dialog
// with the reminder box over it.
TEST_F(GuiTest, FirstStartListsTheDefaultFolderAndAsksForDirectories) {
    // The default patch folder lies under the test user's documents folder; it is created here so
    // the first scan has a package to list.
    const std::string defaultPatches = os.documents + "\\OV Ship Patches";
    os::Current().CreateFolder(defaultPatches);
    ASSERT_TRUE(testing_support::WriteZip(defaultPatches + "\\orva-xwa-base.ovx",
                                          {Script("game xwa\r\n")}));

    // Set by the watcher's callback while the reminder is still on screen.
    bool directoriesOpenAtReminder = false;
    // The callback runs on the watcher's thread, so DialogsTitled needs the test thread's id
    // passed in explicitly.
    const DWORD uiThread = GetCurrentThreadId();
    {
        BoxWatcher watcher({"Reminder"}, [&](HWND) {
            directoriesOpenAtReminder = DialogsTitled("Directories", uiThread).size() == 1;
        });
        ASSERT_NE(Start(), nullptr);
        std::vector<SeenBox> boxes = watcher.Seen();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Please select directories");
        // The reminder has no icon and a single button, unlike the error boxes in the tests below.
        EXPECT_FALSE(boxes[0].hasIcon);
        EXPECT_EQ(boxes[0].buttons, 1);
    }
    EXPECT_TRUE(directoriesOpenAtReminder);

    EXPECT_EQ(WindowText(main), "Orvalan Ship Patcher");
    EXPECT_EQ(TabCtrl_GetCurSel(GetDlgItem(main, IDC_TABS)), 0);
    EXPECT_EQ(ListRows(main), (Rows{{"orva-xwa-base", kReady}}));
    EXPECT_EQ(ItemText(main, IDC_STATUS_BAR), "Idle");

    HWND directories = OnlyDialog("Directories");
    ASSERT_NE(directories, nullptr);
    HWND focus = GetFocus();
    // Focus may sit on the dialog itself or on any of its controls.
    EXPECT_TRUE(focus == directories || IsChild(directories, focus));
    // The fields show the folders in force: defaults, since nothing is saved yet.
    EXPECT_EQ(ItemText(directories, IDC_PATH_PATCHES), defaultPatches);
    EXPECT_EQ(ItemText(directories, IDC_PATH_TIECD), "C:\\TIECD");

    // OK saves the defaults, so the next start is no first start any more.
    SendDlgItemMessageA(directories, IDOK, BM_CLICK, 0, 0);
    // OK writes the shown defaults to the settings, which is what makes the user configured.
    EXPECT_TRUE(program->listSettings.IsConfigured());
    EXPECT_TRUE(DialogsTitled("Directories").empty());
    EXPECT_EQ(ListRows(main), (Rows{{"orva-xwa-base", kReady}}));
}

// Start must finish an install that stopped before committing: free its slot, delete its
// half-written backup and its journal, then say so in a Recovery box.
TEST_F(GuiTest, StartFinishesAnInterruptedInstallAndSaysSo) {
    Configure();
    // What an install stopped before it committed leaves behind: its journal, a claimed slot
    // and a half-written backup archive.
    platform::Settings settings;
    // The journal names the package, its backup and scratch paths, and the slot it claimed, so
    // recovery knows what to undo.
    install::Journal journal;
    journal.package = "xwa-ship.ovx";
    journal.backupPath = Package("xwa-ship.backup");
    journal.backupScratch = Package("~osp-xwa-ship.backup.new");
    journal.claims = {{5, 3}};
    ASSERT_TRUE(install::WriteJournal(os::Current(), settings, journal));
    // The claim is made for real as well, so the check below proves that recovery released it.
    ASSERT_TRUE(slots::SlotTable(settings).Claim(5, 3, "xwa-ship.ovx"));
    testing_support::WriteFile(journal.backupScratch, "PK half an archive");
    {
        BoxWatcher watcher({"Recovery"});
        ASSERT_NE(Start(), nullptr);
        std::vector<SeenBox> boxes = watcher.Seen();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "An interrupted install of xwa-ship.ovx was undone; nothing was changed.");
        EXPECT_TRUE(boxes[0].hasIcon);
    }
    std::string owner;
    // Recovery undid every trace: no slot owner, no scratch archive, no journal.
    EXPECT_FALSE(slots::SlotTable(settings).FindOwner(5, 3, owner));
    EXPECT_FALSE(os::Current().Exists(journal.backupScratch));
    EXPECT_FALSE(os::Current().Exists(install::JournalPath(settings)));
}

// The tab is chosen by the file name's prefix, case-insensitively, and not by the script's game
// line: every package here says game tie.
TEST_F(GuiTest, EveryTabListsItsOwnPackages) {
    Configure();
    // Shown names drop the prefix and turn underscores into spaces (tiecd-Ship_1 becomes Ship 1).
    // The orva- bases keep their whole name. tie-orva-extra lands on tab 0, not tab 2, and
    // orvax.ovx matches no tab at all.
    for (const char* name : {"orva-tie-base.ovx", "ORVA-XWA_Base.ovx", "tiecd-Ship_1.ovx",
                             "TIE-Red_Baron.ovx", "tie-orva-extra.ovx", "xvt-a.b.ovx", "bop-B.ovx",
                             "xwa-Tie_Hunter.ovx", "xwa-shuttle.ovx", "orvax.ovx"}) {
        WritePackage(name, {Script("game tie\r\n")});
    }
    // A backup file next to the package is enough to show its row as Installed, even when that
    // backup is empty.
    WriteFile(Package("xwa-shuttle.backup"), "");
    ASSERT_NE(Start(), nullptr);

    const Rows expected[6] = {
        {{"ORVA-XWA Base", kReady}, {"orva-tie-base", kReady}, {"tie-orva-extra", kReady}},
        {{"Ship 1", kReady}},
        {{"Red Baron", kReady}},
        {{"a.b", kReady}},
        {{"B", kReady}},
        {{"Tie Hunter", kReady}, {"shuttle", kInstalled}},
    };
    // Tab 0 comes last, so every tab, the first one included, is reached by switching away from
    // another tab.
    for (int tab : {1, 2, 3, 4, 5, 0}) {
        SelectTab(tab);
        EXPECT_EQ(program->currentTab, tab);
        EXPECT_EQ(ListRows(main), expected[tab]) << "tab " << tab;
        // patchList holds one entry per shown row.
        EXPECT_EQ(program->patchList.size(), expected[tab].size()) << "tab " << tab;
    }

    // Coming back to a tab scans the folder again.
    WritePackage("xwa-new.ovx", {Script("game xwa\r\n")});
    // Re-selecting the current tab rescans, so the package written after Start appears; the count
    // goes from two rows to three.
    SelectTab(5);
    EXPECT_EQ(StatusOf("new"), kReady);
    EXPECT_EQ(ListView_GetItemCount(List()), 3);
}

// A double-click on a ready row installs; a double-click on an installed row removes. The removal
// must give back the game folder, slot and list entry exactly.
TEST_F(GuiTest, DoubleClickInstallsAndTheNextOneRemoves) {
    Configure();
    // An upper-case Game XWA is accepted like the lower-case form.
    WritePackage("orva-xwa-base.ovx", {Script("Game XWA\r\n"), {"RADuvev/back.ov", "base"}});
    WritePackage("xwa-Tie_Hunter.ovx", {Script("game xwa\r\nslot 7\r\n"),
                                        {"FlightModels/hunter.opt", "hunter model"},
                                        {"header.bmp", BitmapFile(40, 10)}});
    ASSERT_NE(Start(), nullptr);

    ASSERT_TRUE(DoubleClick("orva-xwa-base"));
    EXPECT_EQ(StatusOf("orva-xwa-base"), kInstalled);
    EXPECT_EQ(ReadFile(games[5] + "\\RADuvev\\back.ov"), "base");

    SelectTab(5);
    // Taken with the base already in, so the removal is compared with the state just before this
    // install.
    const auto beforeShip = FilesBelow(games[5]);
    ASSERT_TRUE(DoubleClick("Tie Hunter"));
    EXPECT_EQ(StatusOf("Tie Hunter"), kInstalled);
    EXPECT_EQ(ReadFile(games[5] + "\\FlightModels\\hunter.opt"), "hunter model");
    // An installed row's list entry names its backup file in place of the package file.
    EXPECT_EQ(program->patchList, std::vector<std::string>{"xwa-Tie_Hunter.backup"});
    std::string owner;
    // Slot 7 of game 5 is now owned; the removal below must release it.
    EXPECT_TRUE(slots::SlotTable(program->listSettings).FindOwner(5, 7, owner));
    // The window showed the install as the engine's view: the package's picture at its own
    // size in the banner, and the bars back at rest.
    auto banner = reinterpret_cast<HBITMAP>(SendDlgItemMessageA(main, IDC_BANNER, STM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP info{};
    ASSERT_TRUE(banner && GetObjectA(banner, sizeof(info), &info));
    EXPECT_EQ(info.bmWidth, 40);
    EXPECT_EQ(info.bmHeight, 10);
    EXPECT_EQ(ItemText(main, IDC_STATUS_BAR), "Idle");
    HWND progress = GetDlgItem(GetDlgItem(main, IDC_STATUS_BAR), IDC_PROGRESS);
    // Back at 0 once the install has ended.
    EXPECT_EQ(SendMessageA(progress, PBM_GETPOS, 0, 0), 0);

    ASSERT_TRUE(DoubleClick("Tie Hunter"));
    EXPECT_EQ(StatusOf("Tie Hunter"), kReady);
    // The entry names the package file again and, below, the backup file is gone.
    EXPECT_EQ(program->patchList, std::vector<std::string>{"xwa-Tie_Hunter.ovx"});
    EXPECT_EQ(FilesBelow(games[5]), beforeShip);
    EXPECT_FALSE(os::Current().Exists(Package("xwa-Tie_Hunter.backup")));
    EXPECT_FALSE(slots::SlotTable(program->listSettings).FindOwner(5, 7, owner));
}

// Removing a base takes with it every installed package of that game, so the window asks first and
// lists them. No must leave every file as it was.
TEST_F(GuiTest, RemovingABasePackageAsksFirst) {
    Configure();
    WritePackage("orva-xwa-base.ovx", {Script("game xwa\r\n"), {"RADuvev/back.ov", "base"}});
    WritePackage("xwa-Tie_Hunter.ovx", {Script("game xwa\r\nslot 7\r\n"), {"FlightModels/hunter.opt", "hunter"}});
    WritePackage("xwa-Paint.ovx", {Script("game xwa\r\n"), {"Skins/paint.dds", "paint"}});
    // Taken before Start, so it shows games[5] with nothing installed; the Yes removal must get
    // back to exactly this.
    const auto before = Snapshot(games[5]);
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(DoubleClick("orva-xwa-base"));
    SelectTab(5);
    ASSERT_TRUE(DoubleClick("Tie Hunter"));
    ASSERT_TRUE(DoubleClick("Paint"));
    // The base row lives on tab 0.
    SelectTab(0);
    const auto installed = Snapshot(os.root.Path());

    // The dependent packages are listed one per line, in alphabetical order.
    const std::string question =
        "Removing orva-xwa-base also removes these patches of X-wing Alliance:\nPaint\nTie Hunter";
    {
        BoxWatcher no({"Remove"}, {}, IDNO);
        ASSERT_TRUE(DoubleClick("orva-xwa-base"));
        const std::vector<SeenBox> seen = no.Seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, question);
        EXPECT_EQ(seen[0].buttons, 2) << "Yes and No";
        EXPECT_EQ(seen[0].defaultButton, IDNO) << "Enter takes nothing out";
        EXPECT_TRUE(seen[0].hasIcon);
    }
    EXPECT_EQ(StatusOf("orva-xwa-base"), kInstalled);
    EXPECT_EQ(Snapshot(os.root.Path()), installed) << "No changes nothing";
    {
        BoxWatcher yes({"Remove", "Error"}, {}, IDYES);
        ASSERT_TRUE(DoubleClick("orva-xwa-base"));
        const std::vector<SeenBox> seen = yes.Seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, "Remove");
    }
    EXPECT_EQ(StatusOf("orva-xwa-base"), kReady);
    EXPECT_EQ(Snapshot(games[5]), before);
    SelectTab(5);
    // Both dependents were removed along with the base and show as ready again.
    EXPECT_EQ(ListRows(main), (Rows{{"Paint", kReady}, {"Tie Hunter", kReady}}));
}

// A removal beneath a later package that changes the same file takes it out and puts it back,
// after the player's Yes; No changes nothing.
TEST_F(GuiTest, RemovingBeneathALaterPackageAsksFirst) {
    // The game folder gets back.ov directly here, with no base package, so only the two ship
    // packages are installed.
    Configure();
    os::EnsureFolder(games[5] + "\\RADuvev");
    WriteFile(games[5] + "\\RADuvev\\back.ov", "base");
    // Both packages write Skins/shared.dds, so Paint's install conflicts with Tie Hunter's.
    WritePackage("xwa-Tie_Hunter.ovx", {Script("game xwa\r\nslot 7\r\n"), {"Skins/shared.dds", "hunter"}});
    WritePackage("xwa-Paint.ovx", {Script("game xwa\r\nslot 8\r\n"), {"Skins/shared.dds", "paint"}});
    ASSERT_NE(Start(), nullptr);
    SelectTab(5);
    ASSERT_TRUE(DoubleClick("Tie Hunter"));
    {
        // The conflicting install asks in an Install box; Yes lets Paint go in on top.
        BoxWatcher yes({"Install"}, {}, IDYES);  // the conflict of the install
        ASSERT_TRUE(DoubleClick("Paint"));
    }
    const auto installed = Snapshot(os.root.Path());
    {
        BoxWatcher no({"Remove"}, {}, IDNO);
        ASSERT_TRUE(DoubleClick("Tie Hunter"));
        const std::vector<SeenBox> seen = no.Seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, "Removing xwa-Tie_Hunter also takes out xwa-Paint, which changes the same files, and puts "
                                "it back afterwards.");
        EXPECT_EQ(seen[0].buttons, 2) << "Yes and No";
        EXPECT_EQ(seen[0].defaultButton, IDNO) << "Enter means No";
    }
    EXPECT_EQ(Snapshot(os.root.Path()), installed) << "No changes nothing";
    {
        BoxWatcher yes({"Remove", "Error"}, {}, IDYES);
        ASSERT_TRUE(DoubleClick("Tie Hunter"));
        const std::vector<SeenBox> seen = yes.Seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, "Remove");
    }
    // Tie Hunter is out, and Paint was taken out and installed again, so the shared file holds
    // Paint's content.
    EXPECT_EQ(ListRows(main), (Rows{{"Paint", kInstalled}, {"Tie Hunter", kReady}}));
    EXPECT_EQ(ReadFile(games[5] + "\\Skins\\shared.dds"), "paint");
}

// Each case makes a double-click show one Error box, and the list rows and all five game folders
// must stay as they were.
TEST_F(GuiTest, FailedPreparationShowsItsMessageAndChangesNothing) {
    Configure();
    // Snapshots of games[1] to games[5]; index 0 is unused.
    auto GameFolders = [this] {
        std::vector<std::map<std::string, std::string>> all;
        for (int game = 1; game <= 5; ++game) all.push_back(Snapshot(games[game]));
        return all;
    };
    // The X-wing Alliance and Balance of Power bases are in and slot 7 of X-wing Alliance is
    // held. Balance of Power has no slot file, so a removal there finds no slot to release.
    for (int game : {4, 5}) {
        os::EnsureFolder(games[game] + "\\RADuvev");
        WriteFile(games[game] + "\\RADuvev\\back.ov", "base");
    }
    // ships.lst exists, so the nodata case fails on its missing ship.ovp and not on the target.
    WriteFile(games[5] + "\\ships.lst", "ship list");
    // Slot 7 of game 5 is held by another package for the taken case; the end of the test checks
    // that it still is.
    ASSERT_TRUE(slots::SlotTable(program->listSettings).Claim(5, 7, "xwa-holder.ovx"));
    // Written for its name only: the bop-noslots.backup case then makes this row show as
    // installed, so its double-click is a removal.
    WritePackage("bop-noslots.ovx", {Script("game bop\r\nslot 3\r\n")});
    // An empty folder for this game gives the nofolder case on tab 3.
    program->listSettings.SetFolder("X-wing vs TIE Fighter", "");

    const struct {
        int tab;
        const char* file;
        std::vector<FixtureEntry> entries;  // none: the file is not an archive
        const char* shown;
        std::string message;
    } cases[] = {
        {5, "xwa-broken.ovx", {}, "broken", "Can't find patch to open!"},
        {5, "xwa-noscript.ovx", {{"readme.txt", "hi"}}, "noscript", "Can't read from patch!"},
        {4, "bop-noslots.backup", {Script("Game BOP\r\n\r\nUninstall 1\r\n\r\nSlot 3\r\n\r\n")},
         "noslots", "Can't find slot data for this platform!"},
        {5, "xwa-taken.ovx", {Script("game xwa\r\nslot 7\r\n")}, "taken",
         "Slot 7 is already in use by patch xwa-holder.ovx\n"
         "Please uninstall that patch before continuing!"},
        {2, "tie-nobase.ovx", {Script("game tie\r\nslot 2\r\n")}, "nobase",
         "Can't find back.ov!\nMake sure ORVA for this platform is installed first!"},
        {5, "xwa-nodata.ovx", {Script("game xwa\r\nPatchFile Ship.OVP ships.lst\r\n")}, "nodata",
         "Can't open patch ship.ovp for reading!"},
        {5, "xwa-notarget.ovx",
         {Script("game xwa\r\npatchfile ship.ovp missing.lst\r\n"), {"ship.ovp", ""}},
         "notarget", "Can't open file " + games[5] + "\\missing.lst for writing!"},
        {5, "xwa-escape.ovx", {Script("game xwa\r\ndeletefile ..\\outside.txt\r\n")}, "escape",
         "Patch refers to a file outside the game folder: ..\\outside.txt"},
        {5, "xwa-nobackup.ovx", {Script("game xwa\r\n"), {"extra.dat", "x"}}, "nobackup",
         "Can't create backup " + Package("xwa-nobackup.backup") + "!"},
        {3, "xvt-nofolder.ovx", {Script("game xvt\r\n"), {"extra.dat", "x"}}, "nofolder",
         "Can't find the game folder for this platform!\nPlease select directories first!"},
    };
    for (const auto& c : cases) {
        // Cases with no entries get a plain file in place of an archive.
        if (c.entries.empty()) {
            WriteFile(Package(c.file), "not an archive");
        } else {
            WritePackage(c.file, c.entries);
        }
    }
    // Opening for writing and making folders now fail below the patch folder, which is what gives
    // the nobackup case its message.
    faults.FailBelow(testing_support::kOpenWrite | testing_support::kMakeFolder, patches);
    // Start comes after the faults are set, so the window scans and works with them in force.
    ASSERT_NE(Start(), nullptr);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        SelectTab(c.tab);
        const auto rowsBefore = ListRows(main);
        const auto gamesBefore = GameFolders();
        std::vector<SeenBox> boxes;
        {
            BoxWatcher watcher({"Error"});
            ASSERT_TRUE(DoubleClick(c.shown));
            boxes = watcher.Seen();
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.message);
        EXPECT_TRUE(boxes[0].hasIcon);
        EXPECT_EQ(boxes[0].buttons, 1);
        EXPECT_EQ(ListRows(main), rowsBefore);
        EXPECT_EQ(GameFolders(), gamesBefore);
    }
    std::string owner;
    // The failed taken install left the existing claim untouched.
    EXPECT_TRUE(slots::SlotTable(program->listSettings).FindOwner(5, 7, owner));
    EXPECT_EQ(owner, "xwa-holder.ovx");
}

// An install that passes preparation but fails while running is undone, and the message names the
// file at fault.
TEST_F(GuiTest, InstallThatIsUndoneSaysWhichFileFailedAndChangesNothing) {
    Configure();
    os::EnsureFolder(games[5] + "\\RADuvev");
    WriteFile(games[5] + "\\RADuvev\\back.ov", "base");
    WriteFile(games[5] + "\\ships.lst", "one line\r\n");
    // The package passes every test of the preparation; its text range cannot be filled.
    WritePackage("xwa-short.ovx", {Script("game xwa\r\nslot 3\r\ntextfile t.txt ships.lst 4\r\n"),
                                   {"t.txt", "new line\r\n"}});
    ASSERT_NE(Start(), nullptr);
    SelectTab(5);
    const auto rowsBefore = ListRows(main);
    const auto gameBefore = Snapshot(games[5]);
    std::vector<SeenBox> boxes;
    {
        BoxWatcher watcher({"Error"});
        ASSERT_TRUE(DoubleClick("short"));
        boxes = watcher.Seen();
    }
    ASSERT_EQ(boxes.size(), 1u);
    // The message has two parts: a first line saying the install was undone, then the path and
    // reason of the failure.
    EXPECT_EQ(boxes[0].text, "The install of xwa-short.ovx failed and was undone; nothing was changed.\n" +
                                 games[5] + "\\ships.lst does not hold the lines to be replaced.");
    EXPECT_TRUE(boxes[0].hasIcon);
    EXPECT_EQ(ListRows(main), rowsBefore) << "still ready to install";
    EXPECT_EQ(Snapshot(games[5]), gameBefore);
    // No backup is left behind, and the row stays ready to install.
    EXPECT_FALSE(os::Current().Exists(Package("xwa-short.backup")));
}

// One operation at a time, across processes: while another one holds the lock the window says
// so and changes nothing; an operation another process left unfinished while the window was
// open is ended before the next double-click writes its own journal.
TEST_F(GuiTest, AnotherProcessesOperationIsWaitedForOrEndedFirst) {
    Configure();
    os::EnsureFolder(games[5] + "\\RADuvev");
    WriteFile(games[5] + "\\RADuvev\\back.ov", "base");
    WritePackage("xwa-ship.ovx", {Script("game xwa\r\nslot 3\r\n"), {"ship.opt", "ship"}});
    ASSERT_NE(Start(), nullptr);
    SelectTab(5);
    const platform::Settings& settings = program->listSettings;
    {
        // Holding the lock here stands for another process's running operation. The install later
        // in the test succeeds, so leaving this block must free it.
        os::LockOutcome taken;
        auto held = os::Native().OpenExclusive(install::LockPath(settings), taken);
        ASSERT_TRUE(held);
        const auto gameBefore = Snapshot(games[5]);
        BoxWatcher watcher({"Error"});
        ASSERT_TRUE(DoubleClick("ship"));
        const std::vector<SeenBox> boxes = watcher.Seen();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Another install or removal is running. Try again when it has finished.");
        EXPECT_EQ(StatusOf("ship"), kReady);
        EXPECT_EQ(Snapshot(games[5]), gameBefore);
    }

    // An install by orva, killed after its journal and its claim: its slot is the one this
    // package wants.
    install::Journal journal;
    // Unlike the recovery test at start, this journal names the game, 5.
    journal.game = 5;
    journal.package = "xwa-other.ovx";
    journal.backupPath = Package("xwa-other.backup");
    journal.backupScratch = Package("~osp-xwa-other.backup.new");
    journal.claims = {{5, 3}};
    ASSERT_TRUE(install::WriteJournal(os::Current(), settings, journal));
    ASSERT_TRUE(slots::SlotTable(settings).Claim(5, 3, "xwa-other.ovx"));
    // The half-written scratch archive, left as an interrupted install would leave it.
    WriteFile(journal.backupScratch, "PK half an archive");
    {
        // Error is watched too, so a refusal from the still-claimed slot 3 would show as a wrong
        // title.
        BoxWatcher watcher({"Recovery", "Error"});
        ASSERT_TRUE(DoubleClick("ship"));
        const std::vector<SeenBox> boxes = watcher.Seen();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, "Recovery");
        EXPECT_EQ(boxes[0].text, "An interrupted install of xwa-other.ovx was undone; nothing was changed.");
    }
    // Recovery freed slot 3 before this install ran, so the install could claim it.
    EXPECT_EQ(StatusOf("ship"), kInstalled);
    std::string owner;
    ASSERT_TRUE(slots::SlotTable(settings).FindOwner(5, 3, owner));
    EXPECT_EQ(owner, "xwa-ship.ovx");
    EXPECT_FALSE(os::Current().Exists(journal.backupScratch));
    EXPECT_FALSE(os::Current().Exists(install::JournalPath(settings)));
}

// Readme opens a viewer only for a focused row whose package holds a read-me, found here as
// Readme.TXT. This also works once the row is installed.
TEST_F(GuiTest, ReadmeShowsThePackagesTextAlsoForAnInstalledRow) {
    Configure();
    const std::string text = "Tie Hunter\r\n\r\nA fast interceptor.";
    WritePackage("xwa-Tie_Hunter.ovx",
                 {Script("game xwa\r\n"), {"Readme.TXT", text}, {"hunter.opt", "model"}});
    WritePackage("xwa-plain.ovx", {Script("game xwa\r\n")});
    ASSERT_NE(Start(), nullptr);
    SelectTab(5);

    auto pressReadme = [&] { SendDlgItemMessageA(main, IDC_VIEW_README, BM_CLICK, 0, 0); };
    // Index -1 clears focus and selection on every row.
    ListView_SetItemState(List(), -1, 0, LVIS_FOCUSED | LVIS_SELECTED);
    pressReadme();  // no focused row
    ASSERT_TRUE(FocusRow("plain"));
    pressReadme();  // a package without read-me
    // Neither of the two presses before opened a viewer.
    EXPECT_TRUE(DialogsTitled("Readme").empty());

    ASSERT_TRUE(FocusRow("Tie Hunter"));
    pressReadme();
    HWND viewer = OnlyDialog("Readme");
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(ItemText(viewer, IDC_README_TEXT), text);
    // The read-only text sits on the viewer's white brush.
    HDC dc = CreateCompatibleDC(nullptr);
    auto brush = reinterpret_cast<HBRUSH>(SendMessageA(
        viewer, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
        reinterpret_cast<LPARAM>(GetDlgItem(viewer, IDC_README_TEXT))));
    LOGBRUSH colour{};
    ASSERT_TRUE(brush && GetObjectA(brush, sizeof(colour), &colour));
    // The text sits on a white brush.
    EXPECT_EQ(colour.lbColor, RGB(255, 255, 255));
    DeleteDC(dc);

    SendMessageA(viewer, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(viewer));
    // Closing the viewer gives focus back to the package list.
    EXPECT_EQ(GetFocus(), List());

    // Now installed, so the Readme button must still find the text, this time for an installed
    // row.
    ASSERT_TRUE(DoubleClick("Tie Hunter"));
    ASSERT_EQ(StatusOf("Tie Hunter"), kInstalled);
    ASSERT_TRUE(FocusRow("Tie Hunter"));
    pressReadme();
    pressReadme();  // every press opens a further viewer
    // Two separate viewers, both showing the same text.
    std::vector<HWND> viewers = DialogsTitled("Readme");
    ASSERT_EQ(viewers.size(), 2u);
    EXPECT_EQ(ItemText(viewers[0], IDC_README_TEXT), text);
    EXPECT_EQ(ItemText(viewers[1], IDC_README_TEXT), text);
}

// A message-only window that, when its message comes up in the install's message pump,
// notes whether the main window is still there and the install still running.
struct InstallProbe {
    // Saved to check, from inside the pump, whether the window still exists.
    HWND main = nullptr;
    // Asked for Busy() while the install is still running.
    const install::Installer* installer = nullptr;
    // Stays false if the probe message was never handled before the install returned.
    bool ran = false;
    bool windowAlive = false;
    bool installBusy = false;
};

// Handles only WM_APP, reading its InstallProbe from the window's user data; every other message
// goes to the default procedure.
LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) {
        auto& probe = *reinterpret_cast<InstallProbe*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        probe.ran = true;
        probe.windowAlive = IsWindow(probe.main) != 0;
        // True means the message was pumped from inside the running install.
        probe.installBusy = probe.installer->Busy();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A close request that arrives during an install must not destroy the window until the install has
// returned. A second double-click on the row must start no removal.
TEST_F(GuiTest, CloseDuringAnInstallWaitsForTheInstallToEnd) {
    Configure();
    WritePackage("xwa-fleet.ovx", {Script("game xwa\r\n"), {"a.opt", "1"}, {"b.opt", "2"},
                                   {"c.opt", "3"}});
    ASSERT_NE(Start(), nullptr);
    SelectTab(5);

    InstallProbe probe{main, &program->installer};
    // A message-only window, so it receives posted messages without being shown.
    HWND probeWindow = CreateWindowExA(0, "Static", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                       nullptr, nullptr);
    // The user data must point at the probe before ProbeProc can receive WM_APP.
    SetWindowLongPtrA(probeWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&probe));
    // Replacing the window procedure makes ProbeProc handle the posted WM_APP.
    SetWindowLongPtrA(probeWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ProbeProc));

    // All of these arrive while the copy step pumps messages: the close request, a second
    // double-click on the same row, which must not start a removal inside the install, and
    // the probe, which comes after both.
    ASSERT_TRUE(FocusRow("fleet"));
    // These messages are posted before the install starts. The queue delivers them in order, so
    // when the probe runs, the close and the second double-click have already been handled.
    PostMessageA(main, WM_CLOSE, 0, 0);
    // The point (5, 5) is within the list's client area.
    PostMessageA(List(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageA(probeWindow, WM_APP, 0, 0);
    // A copy of the handle, used below to check after the install that the window was destroyed.
    HWND window = main;
    // Returns only after the install has finished and the deferred close has run.
    ASSERT_TRUE(DoubleClick("fleet"));

    ASSERT_TRUE(probe.ran);
    EXPECT_TRUE(probe.installBusy);
    EXPECT_TRUE(probe.windowAlive);
    // Closed once the install had returned: a complete backup archive, then the quit message.
    EXPECT_FALSE(IsWindow(window));
    MSG quit;
    // The quit message is left in the queue for the entry's message loop.
    EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    EXPECT_EQ(ReadFile(games[5] + "\\c.opt"), "3");
    package::ArchiveReader backup;
    // The backup opens as an archive that has its Install.cfg entry, so it was written completely
    // before the window closed.
    ASSERT_TRUE(backup.Open(Package("xwa-fleet.backup")));
    EXPECT_GE(backup.FindEntry("Install.cfg"), 0);
    backup.Close();
    DestroyWindow(probeWindow);
}

// Contents hands help.chm to the shell open function, which the fixture records instead of
// carrying out; Exit closes the window and posts a quit message with exit code 0.
TEST_F(GuiTest, ExitClosesLikeTheWindowAndContentsAsksForTheHelpFile) {
    Configure();
    ASSERT_NE(Start(), nullptr);
    SendMessageA(main, WM_COMMAND, IDM_CONTENTS, 0);
    ASSERT_EQ(ShellRequests().size(), 1u);
    EXPECT_EQ(ShellRequests()[0].target, "help.chm");
    EXPECT_EQ(ShellRequests()[0].showCommand, SW_SHOW);

    SendMessageA(main, WM_COMMAND, IDM_EXIT, 0);
    // Exit destroys the window as a close request does.
    EXPECT_FALSE(IsWindow(main));
    MSG quit;
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    // The quit message carries exit code 0.
    EXPECT_EQ(quit.wParam, 0u);
}

}  // namespace

}  // namespace gui_test
