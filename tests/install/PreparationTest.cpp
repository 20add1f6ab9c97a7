// What preparation refuses, with the words the user sees, and what a refusal leaves behind:
// no backup archive, the game folder as it was, the slot file as it was.
#include <gtest/gtest.h>

#include <algorithm>

#include "InstallFixture.h"
#include "slots/SlotTable.h"

using install::InstallResult;
using install::ResultMessage;
using testing_support::ReadFile;
using testing_support::Snapshot;
using testing_support::WriteFile;

namespace install_testing {
namespace {

// Builds the text the user sees for r from what Prepare recorded: the slot, the detail and the
// package name. Each test checks the whole sentence.
std::string Msg(const install::Installer& i, InstallResult r) {
    return ResultMessage(r, i.Prepared().slot, i.Detail(), i.Prepared().packageName);
}

// One refused package: a title for the trace, the entries of xwa-bad.ovx, the expected result and
// the expected message.
struct Refusal {
    const char* title;
    std::vector<Entry> entries;  // empty: the package file is not a ZIP archive
    InstallResult result;
    std::string message;         // "{game}" stands for the X-wing Alliance folder
};

// Rebuilt on each call: once when the cases are counted and once per test.
std::vector<Refusal> Refusals() {
    // One record writing "ab" at offset 0; one case cuts off its last byte, so the record's data
    // runs past the end of the entry.
    const std::string patch = MakePatch({{0, "ab"}});
    // Names are matched without regard to case and shown lowercased ("Missing.T95" as missing.t95,
    // "  Uninstall 1 " as "uninstall 1"). "sub/../../outside.bin" is shown collapsed as
    // ../outside.bin. "xy" at 9 on the 10-byte ships.lst is refused because its last byte lands at
    // 10.
    return {
        {"not an archive", {}, InstallResult::PatchNotFound, "Can't find patch to open!"},
        {"no script", {{"readme.txt", "hi"}}, InstallResult::ScriptUnreadable, "Can't read from patch!"},
        {"neither game nor slot", {{"install.cfg", "copyfile\nnone\nPatchFiles x y\n"}, {"p.t95", patch}},
         InstallResult::ScriptUnreadable, "Can't read from patch!"},
        {"neither game nor slot, with a line that names a game file", {{"install.cfg", "deletefile ships.lst\n"}},
         InstallResult::ScriptUnreadable, "Can't read from patch!"},
        {"game word that is no game", {{"install.cfg", "game tei\nslot 3\n"}, {"new.opt", "n"}},
         InstallResult::UnknownGame, "Unknown game 'tei' in the script of xwa-bad.ovx"},
        {"game line without a word", {{"install.cfg", "game\ndeletefile ships.lst\n"}},
         InstallResult::UnknownGame, "Unknown game '' in the script of xwa-bad.ovx"},
        {"game line of delimiters", {{"install.cfg", "game ' \t\r\nnew.opt\n"}, {"new.opt", "n"}},
         InstallResult::UnknownGame, "Unknown game '' in the script of xwa-bad.ovx"},
        {"game named after the patch folder's row", {{"install.cfg", "game patches\n"}, {"xwa-other.backup", "x"}},
         InstallResult::UnknownGame, "Unknown game 'patches' in the script of xwa-bad.ovx"},
        {"lines ended by carriage returns alone", {{"install.cfg", "game xwa\rslot 3\rdeletefile ships.lst\r"}},
         InstallResult::ScriptUnreadable, "Can't read from patch!"},
        {"two games", {{"install.cfg", "game xwa\nslot 3\ngame tie\n"}, {"new.opt", "n"}},
         InstallResult::ScriptUnreadable, "Can't read from patch!"},
        {"two slot lines", {{"install.cfg", "game xwa\nslot 3\nslot 5\n"}, {"new.opt", "n"}},
         InstallResult::ScriptUnreadable, "Can't read from patch!"},
        {"a package that claims to be a backup", {{"install.cfg", "game xwa\n  Uninstall 1 \n"}, {"new.opt", "n"}},
         InstallResult::UninstallInPackage,
         "The script of xwa-bad.ovx holds the line \"uninstall 1\", which only a backup archive may hold.\n"
         "Nothing was changed."},
        {"a package that claims to be a backup and to hold another's slot",
         {{"install.cfg", "game xwa\nuninstall 1\nslot 7\ndeletefile ships.lst\n"}},
         InstallResult::UninstallInPackage,
         "The script of xwa-bad.ovx holds the line \"uninstall 1\", which only a backup archive may hold.\n"
         "Nothing was changed."},
        {"slot without base package", {{"install.cfg", "game tie\nslot 4\n"}}, InstallResult::BaseMissing,
         "Can't find back.ov!\nMake sure ORVA for this platform is installed first!"},
        {"slot held by another package", {{"install.cfg", "game xwa\nslot 7\n"}}, InstallResult::SlotInUse,
         "Slot 7 is already in use by patch xwa-holder.ovx\nPlease uninstall that patch before continuing!"},
        {"missing patch entry", {{"install.cfg", "game xwa\nslot 1\nPatchFile Missing.T95 ships.lst\n"}},
         InstallResult::PatchEntryUnreadable, "Can't open patch missing.t95 for reading!"},
        {"patch data shorter than its head", {{"install.cfg", "game xwa\nslot 1\npatchfile p.t95 ships.lst\n"}, {"p.t95", "short"}},
         InstallResult::PatchEntryUnreadable, "Can't open patch p.t95 for reading!"},
        {"record past the end of the data",
         {{"install.cfg", "game xwa\nslot 1\npatchfile p.t95 ships.lst\n"}, {"p.t95", patch.substr(0, patch.size() - 1)}},
         InstallResult::PatchEntryUnreadable, "Can't open patch p.t95 for reading!"},
        {"record beyond the end of the file",
         {{"install.cfg", "game xwa\nslot 1\npatchfile p.t95 ships.lst\n"}, {"p.t95", MakePatch({{9, "xy"}})}},
         InstallResult::PatchEntryUnreadable, "Can't open patch p.t95 for reading!"},
        {"missing text entry", {{"install.cfg", "game xwa\nslot 1\ntextfile none.txt strings.txt 1\n"}},
         InstallResult::PatchEntryUnreadable, "Can't open patch none.txt for reading!"},
        {"missing patch target", {{"install.cfg", "game xwa\nslot 1\npatchfile p.t95 nothere.lst\n"}, {"p.t95", patch}},
         InstallResult::TargetNotWritable, "Can't open file {game}\\nothere.lst for writing!"},
        {"missing text target", {{"install.cfg", "game xwa\nslot 1\ntextfile t.txt gone.txt 1\n"}, {"t.txt", "x\n"}},
         InstallResult::TargetNotWritable, "Can't open file {game}\\gone.txt for writing!"},
        {"patch target outside the game", {{"install.cfg", "game xwa\nslot 1\npatchfile p.t95 ..\\outside.bin\n"}, {"p.t95", patch}},
         InstallResult::UnsafeName, "Patch refers to a file outside the game folder: ..\\outside.bin"},
        {"delete target outside the game", {{"install.cfg", "game xwa\nslot 1\ndeletefile ../outside.bin\n"}},
         InstallResult::UnsafeName, "Patch refers to a file outside the game folder: ../outside.bin"},
        {"ordinary entry outside the game", {{"install.cfg", "game xwa\nslot 1\n"}, {"sub/../../outside.bin", "x"}},
         InstallResult::UnsafeName, "Patch refers to a file outside the game folder: ../outside.bin"},
        {"ordinary entry that is a device", {{"install.cfg", "game xwa\n"}, {"nul.dat", "x"}},
         InstallResult::UnsafeName, "Patch refers to a file outside the game folder: nul.dat"},
        {"ordinary entry that could not be removed again", {{"install.cfg", "game xwa\n"}, {"two words.dat", "x"}},
         InstallResult::UnsafeName, "Patch refers to a file outside the game folder: two words.dat"},
    };
}

// The parameter is an index into Refusals(), one test instance per case.
class RefusalTest : public InstallTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(RefusalTest, RefusesWithItsMessageAndChangesNothing) {
    // A copy, since the vector Refusals() returns lives only until the end of this statement.
    const Refusal c = Refusals()[GetParam()];
    SCOPED_TRACE(c.title);
    // Game 5 gets the base marker and both target files; ships.lst has 10 bytes, so two bytes at
    // offset 9 overflow it.
    MakeBaseMarker(5);
    PutGameFile(5, "ships.lst", "0123456789");
    PutGameFile(5, "strings.txt", "a\r\nb\r\n");
    // A file beside the game folder, the one the ".." cases name, checked afterwards to be
    // untouched.
    WriteFile(Game(5) + "\\..\\outside.bin", "outside");
    // Another package's backup, which a script that claims to be one must not take away.
    MakePackage("xwa-other.backup", {{"Install.cfg", "Game XWA\r\n\r\nUninstall 1\r\n\r\n"}});
    // Another package holds slot 7; slot 1 is claimed by the refused package itself.
    slots::SlotTable(installer->Settings()).Claim(5, 7, "xwa-holder.ovx");
    // An empty entry list stands for a package file that is no ZIP archive at all.
    if (c.entries.empty()) {
        WriteFile(patches + "\\xwa-bad.ovx", "this is no zip archive");
    } else {
        MakePackage("xwa-bad.ovx", c.entries);
    }
    // Taken after all setup, so any later difference comes from Prepare alone.
    const auto gameBefore = Snapshot(Game(5));
    const auto patchesBefore = Snapshot(patches);
    const std::string slotsBefore = SlotFile(5);
    const std::string outsideBefore = ReadFile(Game(5) + "\\..\\outside.bin");

    // Only preparation is run, since every case must stop there.
    EXPECT_EQ(installer->Prepare(view, "xwa-bad.ovx"), c.result);
    std::string expected = c.message;
    // "{game}" is six characters. It is replaced by the game folder, and the whole message is then
    // passed through DisplayPath.
    if (size_t at = expected.find("{game}"); at != std::string::npos) {
        // A path in a message is shown the way the system writes paths.
        expected = sys.DisplayPath(expected.replace(at, 6, Game(5)));
    }
    EXPECT_EQ(Msg(*installer, c.result), expected);

    // A refusal leaves nothing open and nothing changed: the installer, the writer, the game
    // folder, the patch folder with the other backup in it, the slot file with only the holder's
    // claim, and the file outside the game.
    EXPECT_FALSE(installer->Opened());
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(Snapshot(Game(5)), gameBefore);
    EXPECT_EQ(Snapshot(patches), patchesBefore) << "no backup archive";
    EXPECT_EQ(SlotFile(5), slotsBefore);
    EXPECT_EQ(ReadFile(Game(5) + "\\..\\outside.bin"), outsideBefore);
}

// Refusals() is called here once to count the cases, so the range covers every index.
INSTANTIATE_TEST_SUITE_P(Packages, RefusalTest, ::testing::Range<size_t>(0, Refusals().size()));

// Slot 2 would be claimed, but with the backup archive impossible to create, the claim is not left
// in the slot file.
TEST_F(InstallTest, BackupThatCannotBeCreatedStopsTheInstall) {
    MakePackage("xwa-ship.ovx", {{"install.cfg", "game xwa\nslot 2\n"}, {"new.opt", "n"}});
    MakeBaseMarker(5);
    // A folder in the way of the backup archive makes it impossible to create.
    ASSERT_TRUE(sys.CreateFolder(patches + "\\xwa-ship.backup"));
    const auto before = Snapshot(Game(5));
    const std::string slotsBefore = SlotFile(5);
    EXPECT_EQ(installer->Prepare(view, "xwa-ship.ovx"), InstallResult::BackupNotWritable);
    EXPECT_EQ(Msg(*installer, InstallResult::BackupNotWritable),
              "Can't create backup " + sys.DisplayPath(patches + "\\xwa-ship.backup") + "!");
    EXPECT_EQ(Snapshot(Game(5)), before);
    EXPECT_EQ(SlotFile(5), slotsBefore) << "no slot stays claimed";
}

// Four ways to reach no game folder: a folder set to empty, a folder that is a file, and a script
// with no game line, with or without a delete line.
TEST_F(InstallTest, NoGameFolderNoInstall) {
    // Without a folder the game's files would be looked for at the root of the drive or
    // written into the working directory.
    struct Case {
        const char* title;
        const char* script;
    } cases[] = {
        {"folder never chosen", "game xvt\n"},
        {"folder names a file", "game bop\n"},
        {"no game line", "slot -2\n"},
        {"delete line without game folder", "slot -2\ndeletefile victim.dat\n"},
    };
    // Cleared, so this game's folder counts as never chosen.
    platform::Settings().SetFolder("X-wing vs TIE Fighter", "");
    WriteFile(sys.root.Join("bop-file"), "a file");
    // Set to a plain file, so this game finds no folder either.
    platform::Settings().SetFolder("Balance of Power", sys.root.Join("bop-file"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        MakePackage("orva-any.ovx", {{"install.cfg", c.script}, {"new.dat", "n"}});
        const auto before = Snapshot(sys.root.Path());
        EXPECT_EQ(installer->Prepare(view, "orva-any.ovx"), InstallResult::GameFolderMissing);
        EXPECT_EQ(Msg(*installer, InstallResult::GameFolderMissing),
                  "Can't find the game folder for this platform!\nPlease select directories first!");
        // The whole root is compared, so a file written anywhere under it shows up.
        EXPECT_EQ(Snapshot(sys.root.Path()), before);
        // The writer never opens, so no backup archive is started.
        EXPECT_FALSE(writer.IsOpen());
    }
}

// One game's folder, the one these tie scripts install into, is set to the temporary root itself,
// so the patch folder and the settings folder both lie inside the game folder.
TEST_F(InstallTest, NothingOfAPackageGoesIntoThePatchOrTheSettingsFolder) {
    // A game folder that holds both: its packages' files could take the place of a backup
    // archive, the journal or a slot file.
    platform::Settings().SetFolder("TIE Fighter 95", sys.root.Path());
    // The settings folder relative to the root, with forward slashes, as a package entry would
    // name it.
    std::string settings = installer->Settings().SettingsFolder().substr(sys.root.Path().size() + 1);
    std::replace(settings.begin(), settings.end(), '\\', '/');
    const struct {
        std::vector<Entry> entries;
        std::string detail;
    } cases[] = {
        {{{"install.cfg", "game tie\n"}, {"Patches/xwa-other.backup", "x"}}, "Patches/xwa-other.backup (in the patch folder)"},
        {{{"install.cfg", "game tie\ndeletefile patches\\xwa-other.backup\n"}}, "patches\\xwa-other.backup (in the patch folder)"},
        {{{"install.cfg", "game tie\n"}, {settings + "/xwa.slot", "1 mine"}}, settings + "/xwa.slot (in the settings folder)"},
    };
    // The cases are an entry into Patches, a lowercase delete line with a backslash into patches,
    // and an entry named xwa.slot into the settings folder. Each is refused with the name as
    // written and the folder it falls in.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail);
        MakePackage("tie-intruder.ovx", c.entries);
        const auto before = Snapshot(sys.root.Path());
        // Refused as UnsafeName, the same result as a path that leaves the game folder.
        EXPECT_EQ(installer->Prepare(view, "tie-intruder.ovx"), InstallResult::UnsafeName);
        EXPECT_EQ(Msg(*installer, InstallResult::UnsafeName), "Patch refers to a file outside the game folder: " + c.detail);
        EXPECT_EQ(Snapshot(sys.root.Path()), before);
    }
}

// A folder named tie.slot in the settings folder takes the place of the slot file of game 2.
TEST_F(InstallTest, SlotFileThatCannotBeWrittenStopsTheInstall) {
    MakeBaseMarker(2);
    MakePackage("tie-ship.ovx", {{"install.cfg", "game tie\nslot 2\n"}, {"new.opt", "n"}});
    // A folder where the slot file belongs cannot be opened for appending.
    ASSERT_TRUE(os::EnsureFolder(installer->Settings().SettingsFolder() + "\\tie.slot"));
    const auto before = Snapshot(Game(2));
    // Reported as missing slot data; neither a backup archive nor a change to the game folder is
    // left behind.
    EXPECT_EQ(installer->Prepare(view, "tie-ship.ovx"), InstallResult::SlotDataMissing);
    EXPECT_EQ(Msg(*installer, InstallResult::SlotDataMissing), "Can't find slot data for this platform!");
    EXPECT_EQ(Snapshot(Game(2)), before);
    EXPECT_FALSE(sys.Exists(patches + "\\tie-ship.backup"));
}

// A second install of an installed package is refused because its backup archive already exists.
// The archive stays byte for byte, so the removal still brings back "original".
TEST_F(InstallTest, InstallingAnInstalledPackageAgainKeepsItsBackup) {
    PutGameFile(5, "Existing.dat", "original");
    MakePackage("xwa-ship.ovx", {{"install.cfg", "game xwa\n"}, {"Existing.dat", "new"}});
    ASSERT_EQ(Activate("xwa-ship.ovx"), InstallResult::Ready);
    const std::string backup = ReadFile(patches + "\\xwa-ship.backup");
    EXPECT_EQ(installer->Prepare(view, "xwa-ship.ovx"), InstallResult::BackupNotWritable);
    EXPECT_EQ(ReadFile(patches + "\\xwa-ship.backup"), backup);
    ASSERT_EQ(Activate("xwa-ship.backup"), InstallResult::Ready);
    EXPECT_EQ(GameFile(5, "Existing.dat"), "original");
}

// Keywords are matched without regard to case and CRLF line ends are accepted; Prepare itself
// writes the claim of slot 12.
TEST_F(InstallTest, FirstSlotClaimRecordsThePackage) {
    MakeBaseMarker(5);
    MakePackage("xwa-ship.ovx", {{"install.cfg", "Game XWA\r\nSlot 12\r\n"}});
    ASSERT_EQ(installer->Prepare(view, "xwa-ship.ovx"), InstallResult::Ready);
    EXPECT_EQ(SlotFile(5), "12 xwa-ship.ovx\r\n");
    // FinishInstall without RunInstall gives the claim back, and the slot file Prepare created is
    // removed, which SlotFile reports as "<missing>".
    installer->FinishInstall();
    EXPECT_EQ(SlotFile(5), "<missing>")
        << "a prepared install that never ran gives its slot back, and the slot file it made goes";
    EXPECT_FALSE(sys.Exists(patches + "\\xwa-ship.backup"));
}

// No base marker is made for this game, yet a negative slot still prepares. Nothing is written to
// a slot file, and the slot -3 is kept as prepared.
TEST_F(InstallTest, NegativeSlotSkipsMarkerAndSlotFile) {
    MakePackage("xwa-odd.ovx", {{"install.cfg", "game xwa\nslot -3\n"}});
    EXPECT_EQ(Activate("xwa-odd.ovx"), InstallResult::Ready);
    EXPECT_EQ(installer->Prepared().slot, -3);
    EXPECT_EQ(SlotFile(5), "<missing>");
}

// Toggle installs when the package is not installed and removes it when it is.
TEST_F(InstallTest, FailedRemovalKeepsTheBackupArchive) {
    MakeBaseMarker(5);
    PutGameFile(5, "ships.lst", "0123456789");
    MakePackage("xwa-ship.ovx", {{"install.cfg", "game xwa\nslot 2\npatchfile p.t95 ships.lst\n"},
                                 {"p.t95", MakePatch({{1, "xy"}})}});
    ASSERT_EQ(Toggle("xwa-ship.ovx"), InstallResult::Ready);
    // The patched file is removed, so the removal finds the game changed since the install.
    ASSERT_TRUE(sys.RemoveFile(GamePath(5, "ships.lst")));
    EXPECT_EQ(Toggle("xwa-ship.ovx"), InstallResult::ChangedSinceInstall) << "asked first: the file is gone";
    EXPECT_TRUE(sys.Exists(patches + "\\xwa-ship.backup")) << "kept for a later attempt";
    // These are the bytes the install wrote ("xy" at 1 on 0123456789), so the removal now matches
    // and writes the original back.
    PutGameFile(5, "ships.lst", "0xy3456789");
    EXPECT_EQ(Toggle("xwa-ship.ovx"), InstallResult::Ready);
    EXPECT_EQ(GameFile(5, "ships.lst"), "0123456789");
}

// onPump runs while RunInstall copies entries. In it a second Prepare is refused as Busy, and
// FinishInstall is held until the install ends.
TEST_F(InstallTest, NothingIsPreparedOrFinishedWhileAnInstallRuns) {
    MakePackage("xwa-a.ovx", {{"install.cfg", "game xwa\n"}, {"a.dat", "a"}, {"b.dat", "b"}});
    MakePackage("xwa-b.ovx", {{"install.cfg", "game xwa\n"}, {"c.dat", "c"}});
    ASSERT_EQ(installer->Prepare(view, "xwa-a.ovx"), InstallResult::Ready);
    std::vector<InstallResult> duringInstall;
    view.onPump = [&] {
        duringInstall.push_back(installer->Prepare(view, "xwa-b.ovx"));
        installer->FinishInstall();  // a close request in the middle of the copy step
        // The finish asked for in the middle has not run yet.
        EXPECT_TRUE(installer->Opened());
    };
    EXPECT_TRUE(installer->RunInstall(view).Succeeded());
    view.onPump = nullptr;
    ASSERT_FALSE(duringInstall.empty());
    for (InstallResult r : duringInstall) EXPECT_EQ(r, InstallResult::Busy);
    EXPECT_FALSE(installer->Opened()) << "the finish asked for during the install ran after it";
    EXPECT_EQ(GameFile(5, "b.dat"), "b");
    // xwa-b.ovx was never prepared, so its c.dat is never written.
    EXPECT_EQ(GameFile(5, "c.dat"), "<missing>");
    EXPECT_TRUE(sys.Exists(patches + "\\xwa-a.backup"));
}

// RunInstall with nothing prepared refuses with PatchNotFound and shows no status or progress.
TEST_F(InstallTest, DriverWithoutPackageDoesNothing) {
    const install::Outcome outcome = installer->RunInstall(view);
    EXPECT_EQ(outcome.kind, install::Outcome::Kind::Refused);
    EXPECT_EQ(outcome.result, InstallResult::PatchNotFound);
    EXPECT_TRUE(view.statuses.empty());
    EXPECT_TRUE(view.positions.empty());
}

}  // namespace
}  // namespace install_testing
