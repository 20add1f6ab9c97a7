// The journal is trusted only as far as it can be checked, and one operation runs at a time:
// what recovery does with a journal that names paths it may not touch, with a damaged one and
// with one that cannot be read; what an operation answers when the lock is held elsewhere or
// the settings folder cannot be written. Every refusal leaves every folder as it was.
#include <gtest/gtest.h>

#include <cstdint>

#include "InstallFixture.h"
#include "install/Journal.h"
#include "platform/PlatformTable.h"
#include "slots/SlotTable.h"
#include "support/FaultOs.h"

using install::InstallResult;
using install::Outcome;

namespace install_testing {
namespace {

class RecoveryTest : public InstallTest {
protected:
    RecoveryTest() {
        outside = sys.root.Join("Outside");
        sys.CreateFolder(outside);
        testing_support::WriteFile(outside + "\\victim.dat", "outside");
        testing_support::WriteFile(outside + "\\~ospS1.tmp", "a file outside that looks like scratch");
        PutGameFile(5, "ships.lst", "original ships");
        PutGameFile(5, "~ospS1.tmp", "staged ships");
        PutGameFile(5, "other.dat", "not a scratch file");
        testing_support::WriteFile(patches + "\\~osp-xwa-ship.backup.new", "PK half an archive");
        MakeBaseMarker(5);
        MakePackage("xwa-next.ovx", {{"install.cfg", "game xwa\nslot 9\n"}, {"next.opt", "next"}});
    }

    std::string Journal() const { return install::JournalPath(settings); }
    // The text of a journal of an install of X-wing Alliance (game 5), with lines added; backup
    // and scratch default to the names of a real install.
    std::string JournalText(const std::string& stage, const std::string& lines, std::string backup = {},
                            std::string scratch = {}) const {
        if (backup.empty()) backup = patches + "\\xwa-ship.backup";
        if (scratch.empty()) scratch = patches + "\\~osp-xwa-ship.backup.new";
        return "ORVA journal 1\nstage\t" + stage + "\noperation\tinstall\ngame\t5\npackage\txwa-ship.ovx\nbackup\t" +
               backup + "\nscratch\t" + scratch + "\n" + lines + "reset\t0\nend\n";
    }
    // Every folder an operation or a recovery could change.
    std::map<std::string, std::string> Everything() const {
        std::map<std::string, std::string> all;
        for (const auto& [folder, name] :
             {std::pair{Game(5), "game/"}, std::pair{outside, "outside/"}, std::pair{patches, "patches/"},
              std::pair{settings.SettingsFolder(), "settings/"}}) {
            for (auto& [rel, data] : testing_support::Snapshot(folder)) all[name + rel] = data;
        }
        all.erase("settings/ORVA.history");  // every recovery leaves its line there
        return all;
    }

    platform::Settings settings;
    std::string outside;
};

struct UntrustedCase {
    const char* title;
    std::string stage;
    std::string lines;  // "{game}", "{patches}", "{outside}" stand for those folders
    std::string named;  // the path the message names
    std::string backup = {};   // in place of the backup archive's path
    std::string scratch = {};  // in place of its scratch name
};

std::string Fill(std::string text, const std::map<std::string, std::string>& folders) {
    for (const auto& [key, value] : folders) {
        for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    }
    return text;
}

// A journal that names anything outside the folders of its operation, or that would move into
// place a file not named as a scratch file, is not acted on at all: nothing is moved, deleted or
// released, and the journal is set aside for the user to see.
TEST_F(RecoveryTest, JournalNamingPathsItMayNotTouchIsSetAsideUnused) {
    ASSERT_TRUE(slots::SlotTable(settings, sys).Claim(5, 3, "xwa-ship.ovx"));
    const std::vector<UntrustedCase> cases = {
        {"change of a file outside", "committing", "change\t{outside}\\victim.dat\t{game}\\~ospS1.tmp\n",
         "{outside}\\victim.dat"},
        {"change reaching out with ..", "committing", "change\t{game}\\..\\Outside\\victim.dat\t{game}\\~ospS1.tmp\n",
         "{game}\\..\\Outside\\victim.dat"},
        {"deletion of a file outside", "committing", "change\t{outside}\\victim.dat\t\n", "{outside}\\victim.dat"},
        {"replacement that is no scratch file", "committing", "change\t{game}\\ships.lst\t{game}\\other.dat\n",
         "{game}\\other.dat"},
        {"replacement from outside", "committing", "change\t{game}\\ships.lst\t{outside}\\~ospS1.tmp\n",
         "{outside}\\~ospS1.tmp"},
        {"scratch file taken for a game file", "committing", "change\t{game}\\~ospS1.tmp\t\n", "{game}\\~ospS1.tmp"},
        {"scratch folder outside", "prepared", "folder\t{outside}\n", "{outside}"},
        {"folder to remove outside", "prepared", "new-folder\t{outside}\\made\n", "{outside}\\made"},
        {"another game's folder", "prepared", "game-folder\t{outside}\n", "{outside}"},
        {"a recorded folder reaching out", "committing", "installed\txwa-ship.backup\t1\t\t5\ncreated\t..\\Outside\n",
         "..\\Outside"},
        {"a recorded file reaching out", "committing", "installed\txwa-ship.backup\t1\t\t5\ndeleted\t../x.dat\t420\n",
         "../x.dat"},
        {"backup archive outside", "committing", "", "{outside}\\victim.dat", "{outside}\\victim.dat"},
        {"backup archive below the patch folder", "committing", "", "{patches}\\sub\\xwa-ship.backup",
         "{patches}\\sub\\xwa-ship.backup"},
        {"backup scratch without the prefix", "committing", "", "{patches}\\xwa-next.ovx", "", "{patches}\\xwa-next.ovx"},
    };
    const std::map<std::string, std::string> folders = {{"{game}", Game(5)}, {"{patches}", patches}, {"{outside}", outside}};
    for (const UntrustedCase& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string text = Fill(JournalText(c.stage, c.lines, c.backup, c.scratch), folders);
        const std::string named = Fill(c.named, folders);
        testing_support::WriteFile(Journal(), text);
        auto before = Everything();
        EXPECT_EQ(install::RecoverInterrupted(sys, settings),
                  "The record of an interrupted install of xwa-ship.ovx names " + os::Current().DisplayPath(named) +
                      ", which it could not have changed; nothing was done with it.\n"
                      "It was set aside as " + os::Current().DisplayPath(Journal() + ".kept-1") + ".");
        auto after = Everything();
        EXPECT_EQ(after.erase("settings/ORVA.journal.kept-1"), 1u);
        before.erase("settings/ORVA.journal");
        EXPECT_EQ(after, before) << "nothing moved, deleted or released";
        EXPECT_EQ(testing_support::ReadFile(Journal() + ".kept-1"), text) << "kept as it was";
        os::Native().RemoveFile(Journal() + ".kept-1");
    }
    // Found by an operation, it is set aside the same way and the operation goes ahead.
    testing_support::WriteFile(Journal(), Fill(JournalText("committing", cases[0].lines), folders));
    const Outcome outcome = Run("xwa-next.ovx");
    EXPECT_NE(outcome.recovery.find("It was set aside as"), std::string::npos) << outcome.recovery;
    EXPECT_TRUE(outcome.Succeeded()) << install::OutcomeMessage(outcome);
    EXPECT_EQ(testing_support::ReadFile(outside + "\\victim.dat"), "outside");
}

// A journal that was read but is not one this program wrote whole is set aside with a word, and
// one that cannot be read now stays where it is and keeps every operation out until it can.
TEST_F(RecoveryTest, DamagedJournalIsSetAsideAndAnUnreadableOneKept) {
    const std::string whole = JournalText("prepared", "folder\t" + Game(5) + "\nclaim\t5\t3\n");
    const struct {
        const char* title;
        std::string text;
    } damaged[] = {
        {"cut off before its end", whole.substr(0, whole.size() - 4)},
        {"cut off in a line", whole.substr(0, whole.size() - 12)},
        {"another program's file", "[Paths]\nPatches=C:\\x\n"},
        {"an unknown line", "ORVA journal 1\nstage\tprepared\ndelete\tC:\\x\nend\n"},
        {"a number that is none", "ORVA journal 1\nstage\tprepared\nclaim\t5\tthree\nend\n"},
        {"a number too large for a slot", "ORVA journal 1\nstage\tprepared\nclaim\t5\t2147483648\nend\n"},
        {"a stage that is none", "ORVA journal 1\nstage\tundoing\nend\n"},
        {"lines after its end", whole + "change\tC:\\x\t\n"},
        {"empty", ""},
    };
    ASSERT_TRUE(slots::SlotTable(settings, sys).Claim(5, 3, "xwa-ship.ovx"));
    testing_support::WriteFile(Journal() + ".kept-1", "set aside before");
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.title);
        testing_support::WriteFile(Journal(), c.text);
        auto before = Everything();
        EXPECT_EQ(install::RecoverInterrupted(sys, settings),
                  "The record of an interrupted install or removal was damaged; nothing was done with it.\n"
                  "It was set aside as " + os::Current().DisplayPath(Journal() + ".kept-2") + ".");
        EXPECT_EQ(testing_support::ReadFile(Journal() + ".kept-1"), "set aside before") << "never written over";
        EXPECT_EQ(testing_support::ReadFile(Journal() + ".kept-2"), c.text);
        auto after = Everything();
        after.erase("settings/ORVA.journal.kept-2");
        before.erase("settings/ORVA.journal");
        EXPECT_EQ(after, before) << "the claim, the scratch files: all as they were";
        os::Native().RemoveFile(Journal() + ".kept-2");
    }

    // An I/O error: the journal may still be needed, so nothing may take its place.
    testing_support::WriteFile(Journal(), whole);
    testing_support::FaultOs faults(sys);
    faults.Fail({testing_support::kOpenRead | testing_support::kRead, 1, true, {}, Journal()});
    EngineOs(faults);
    const auto before = Everything();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Outcome outcome = Run("xwa-next.ovx");
        EXPECT_EQ(outcome.kind, Outcome::Kind::Refused);
        EXPECT_EQ(outcome.result, InstallResult::InterruptedPending);
        EXPECT_EQ(install::OutcomeMessage(outcome),
                  "The record of an interrupted install or removal, " + os::Current().DisplayPath(Journal()) +
                      ", could not be read.\nIt is kept, and no install or removal can run until it can be read.\n\n" +
                      install::ResultMessage(InstallResult::InterruptedPending, -1, "", "xwa-next.ovx"));
        EXPECT_EQ(Everything(), before);
    }
    // Once it can be read, it is ended as it says: the install it records is undone.
    faults.Heal();
    const Outcome outcome = Run("xwa-next.ovx");
    EXPECT_EQ(outcome.recovery, "An interrupted install of xwa-ship.ovx was undone; nothing was changed.");
    EXPECT_TRUE(outcome.Succeeded());
    std::string owner;
    EXPECT_FALSE(slots::SlotTable(settings, sys).FindOwner(5, 3, owner)) << "its claim released";
    EXPECT_FALSE(sys.Exists(GamePath(5, "~ospS1.tmp"))) << "its scratch file deleted";
    EXPECT_TRUE(sys.Exists(outside + "\\~ospS1.tmp"));
}

// Whatever the program writes into a journal, it reads back as it was: the strict reading
// refuses nothing of its own.
TEST_F(RecoveryTest, JournalReadsBackAsWritten) {
    install::Journal written;
    written.stage = install::Journal::Stage::Committing;
    written.removal = true;
    written.game = 5;
    written.package = "xwa-odd\tname%0A\r\n.backup";
    written.backupPath = patches + "\\xwa-odd.backup";
    written.folders = {Game(5), GamePath(5, "Sub Folder")};
    written.claims = {{5, INT32_MAX}, {1, 0}};
    written.newSlotFiles = {5};
    written.releases = {{5, INT32_MIN}};
    written.resetGame = 5;
    written.changes = {{GamePath(5, "ships.lst"), GamePath(5, "~ospS1.tmp")}, {GamePath(5, "gone.dat"), ""}};
    written.gameFolder = Game(5);
    written.newFolders = {GamePath(5, "New Folder")};
    written.installed = {"xwa-odd.backup", INT64_MAX, "2026-01-02 03:04:05", 5, {"New Folder"}, {{"gone.dat", 0444}}, {}, 0, {}};
    ASSERT_TRUE(install::WriteJournal(sys, settings, written));
    install::Journal read;
    ASSERT_EQ(install::ReadJournal(sys, settings, read), install::JournalRead::Read);
    EXPECT_EQ(read.stage, written.stage);
    EXPECT_EQ(read.removal, written.removal);
    EXPECT_EQ(read.game, written.game);
    EXPECT_EQ(read.package, written.package);
    EXPECT_EQ(read.backupPath, written.backupPath);
    EXPECT_EQ(read.backupScratch, "");
    EXPECT_EQ(read.folders, written.folders);
    EXPECT_EQ(read.claims, written.claims);
    EXPECT_EQ(read.newSlotFiles, written.newSlotFiles);
    EXPECT_EQ(read.releases, written.releases);
    EXPECT_EQ(read.resetGame, written.resetGame);
    ASSERT_EQ(read.changes.size(), 2u);
    EXPECT_EQ(read.changes[0].target, written.changes[0].target);
    EXPECT_EQ(read.changes[0].scratch, written.changes[0].scratch);
    EXPECT_EQ(read.changes[1].scratch, "");
    EXPECT_EQ(read.gameFolder, written.gameFolder);
    EXPECT_EQ(read.newFolders, written.newFolders);
    EXPECT_EQ(read.installed.backup, written.installed.backup);
    EXPECT_EQ(read.installed.sequence, written.installed.sequence);
    EXPECT_EQ(read.installed.time, written.installed.time);
    EXPECT_EQ(read.installed.game, written.installed.game);
    EXPECT_EQ(read.installed.createdFolders, written.installed.createdFolders);
    EXPECT_EQ(read.installed.deletedFiles, written.installed.deletedFiles);
    EXPECT_EQ(install::UntrustedPath(sys, settings, read), "");
}

// The lock is what keeps two operations apart, also across processes: held elsewhere, the
// operation waits for nothing and says so; when the settings folder cannot be written, that is
// what it says, not that another operation is running.
TEST_F(RecoveryTest, LockHeldElsewhereOrSettingsFolderNotWritable) {
    MakeBaseMarker(5);
    MakePackage("xwa-ship.ovx", {{"install.cfg", "game xwa\nslot 3\n"}, {"ship.opt", "ship"}});
    const auto before = Everything();
    {
        os::LockOutcome taken;
        auto held = os::Native().OpenExclusive(install::LockPath(settings), taken);
        ASSERT_TRUE(held);
        const Outcome outcome = Run("xwa-ship.ovx");
        EXPECT_EQ(outcome.result, InstallResult::Busy);
        EXPECT_EQ(install::OutcomeMessage(outcome),
                  "Another install or removal is running. Try again when it has finished.");
        EXPECT_EQ(Everything(), before);
    }
    const std::string shown = os::Current().DisplayPath(settings.SettingsFolder());
    const struct {
        const char* title;
        unsigned calls;
    } faults[] = {
        {"no lock file can be made", testing_support::kChanges},
        {"the lock is there, but no journal can be written", testing_support::kChanges & ~testing_support::kLock},
    };
    for (const auto& c : faults) {
        SCOPED_TRACE(c.title);
        testing_support::FaultOs readOnly(sys);
        readOnly.FailBelow(c.calls, settings.SettingsFolder());
        EngineOs(readOnly);
        const Outcome outcome = Run("xwa-ship.ovx");
        EXPECT_EQ(outcome.result, InstallResult::SettingsNotWritable);
        EXPECT_EQ(install::OutcomeMessage(outcome),
                  "Can't write to the settings folder " + shown + "!\nNothing was changed.");
        EXPECT_EQ(Everything(), before);
        EngineOs(sys);
    }
    ASSERT_EQ(Activate("xwa-ship.ovx"), InstallResult::Ready);
}

// An interrupted operation of another process (orva killed, say) is ended by the next operation
// of this one, before it writes its own journal: a new journal never takes the place of one
// whose operation is open, also when this installer has been running for a while.
TEST_F(RecoveryTest, JournalLeftByAnotherProcessIsEndedFirst) {
    MakeBaseMarker(5);
    ASSERT_EQ(Activate("xwa-next.ovx"), InstallResult::Ready);
    ASSERT_TRUE(slots::SlotTable(settings, sys).Claim(5, 3, "xwa-ship.ovx"));
    testing_support::WriteFile(Journal(), JournalText("prepared", "folder\t" + Game(5) + "\nclaim\t5\t3\n"));
    const Outcome outcome = Run("xwa-next.backup");
    EXPECT_EQ(outcome.recovery, "An interrupted install of xwa-ship.ovx was undone; nothing was changed.");
    EXPECT_TRUE(outcome.Succeeded()) << install::OutcomeMessage(outcome);
    EXPECT_EQ(install::OutcomeMessage(outcome), outcome.recovery);
    EXPECT_EQ(SlotFile(5), "") << "the other process's claim released";
    EXPECT_FALSE(sys.Exists(GamePath(5, "~ospS1.tmp")));
    EXPECT_FALSE(sys.Exists(patches + "\\~osp-xwa-ship.backup.new"));
    EXPECT_FALSE(sys.Exists(GamePath(5, "next.opt"))) << "and this removal done";
    EXPECT_FALSE(sys.Exists(Journal()));
}

}  // namespace
}  // namespace install_testing
