// The plan of an install or removal, compared as a table of rows with what the operation then
// really does, and with the folders: working out a plan changes nothing on disk (no slot
// claimed or released, no backup archive, no banner file, nothing locked).
#include <gtest/gtest.h>

#include "InstallFixture.h"
#include "install/InstallPlan.h"
#include "install/PlanText.h"
#include "slots/SlotTable.h"

using install::InstallResult;
using testing_support::Snapshot;

namespace install_testing {
namespace {

// One row of a plan as three plain strings; the defaulted == compares change, file and detail,
// which lets whole vectors of rows be checked in one EXPECT_EQ.
struct Row {
    std::string change, file, detail;
    bool operator==(const Row&) const = default;
};

// Gives gtest a readable {change | file | detail} form to print when a vector comparison fails.
std::ostream& operator<<(std::ostream& out, const Row& r) {
    return out << "{" << r.change << " | " << r.file << " | " << r.detail << "}";
}

// A path as the plan shows it.
std::string Shown(const std::string& path) { return os::Current().DisplayPath(path); }

// Every test starts from game 5, the folder the xwa scripts install into, holding the base marker
// and four files. It also has package xwa-ship.ovx, whose script claims slot 3, patches ships.lst,
// replaces lines of strings.txt and deletes old.dat, and whose plain entries include new.opt, a
// differently cased shipped.opt and a file in the new folder Sounds.
class PlanTest : public InstallTest {
protected:
    PlanTest() {
        MakeBaseMarker(5);
        PutGameFile(5, "ships.lst", "0123456789");
        PutGameFile(5, "strings.txt", "a\r\nb\r\nc\r\n");
        PutGameFile(5, "old.dat", "old");
        PutGameFile(5, "FlightModels\\Shipped.opt", "shipped");
        MakePackage("xwa-ship.ovx", {{"install.cfg",
                                      "game xwa\nslot 3\npatchfile p.t95 ships.lst\n"
                                      "textfile t.txt strings.txt 2 2\ndeletefile old.dat\n"},
                                     {"p.t95", MakePatch({{2, "ab"}, {4, "c"}, {8, "d"}})},
                                     {"t.txt", "B\r\nC\r\n"},
                                     {"header.bmp", "BM banner"},
                                     {"FlightModels/new.opt", "n"},
                                     {"FlightModels/shipped.opt", "replacement"},
                                     {"Sounds/ship.wav", "w"}});
    }

    // The plan of entry; the whole temporary folder must be as it was.
    install::Plan PlanOf(const std::string& entry) {
        // The snapshot covers the whole temporary root, so a plan that wrote into the patch
        // folder, the settings folder or the game folder is caught alike.
        const auto before = Snapshot(sys.root.Path());
        install::Plan plan = install::PlanActivation(sys, installer->Settings(), entry);
        // EXPECT rather than ASSERT, so the plan is still returned and the caller's checks on it
        // still run when the disk changed.
        EXPECT_EQ(Snapshot(sys.root.Path()), before) << "the plan of " << entry << " changed the disk";
        return plan;
    }

    // Copies each PlanRow from PlanRows into a Row, so tests compare against literal rows.
    static std::vector<Row> Rows(const install::Plan& plan) {
        std::vector<Row> rows;
        for (const install::PlanRow& r : install::PlanRows(plan)) rows.push_back({r.change, r.file, r.detail});
        return rows;
    }
};

TEST_F(PlanTest, InstallListsEveryChangeAndChangesNothing) {
    const install::Plan plan = PlanOf("xwa-ship.ovx");
    EXPECT_TRUE(plan.GoesAhead());
    EXPECT_EQ(install::PlanHeadline(plan), "The install of xwa-ship.ovx would go ahead.");
    const std::string backup = patches + "\\xwa-ship.backup";
    std::vector<Row> rows = Rows(plan);
    // Guards the index below, which would read past a shorter vector.
    ASSERT_GE(rows.size(), 3u);
    // The estimate has a row of its own, checked below.
    EXPECT_EQ(rows[2].change, "backup");
    EXPECT_EQ(rows[2].file, Shown(backup));
    rows.erase(rows.begin() + 2);
    // The entry shipped.opt is listed and written under the game's own spelling
    // FlightModels/Shipped.opt. Only Sounds gets a folder row, because FlightModels already
    // exists.
    EXPECT_EQ(rows, (std::vector<Row>{
                        {"game", "", "X-wing Alliance, folder " + Shown(Game(5))},
                        {"slot", "", "3, to be claimed"},
                        {"patch", "ships.lst", "4 bytes at 2-4, 8 (3 records, from p.t95)"},
                        {"text", "strings.txt", "lines 2 to 3 (from t.txt)"},
                        {"delete", "old.dat", "kept in the backup archive"},
                        {"folder", "Sounds", "new"},
                        {"create", "FlightModels/new.opt", "new"},
                        {"replace", "FlightModels/Shipped.opt", "the game's file kept in the backup archive"},
                        {"create", "Sounds/ship.wav", "new"},
                    }));

    // The install then does what the plan said, and its backup archive is no larger than the
    // estimate (which counts the data before compression) and not many times smaller.
    ASSERT_EQ(Activate("xwa-ship.ovx"), InstallResult::Ready);
    // Traced from the patch: 0123456789 with "ab" at 2, "c" at 4 and "d" at 8 gives 01abc567d9.
    EXPECT_EQ(GameFile(5, "ships.lst"), "01abc567d9");
    EXPECT_EQ(GameFile(5, "strings.txt"), "a\r\nB\r\nC\r\n");
    EXPECT_FALSE(os::Current().Exists(GamePath(5, "old.dat")));
    EXPECT_EQ(GameFile(5, "FlightModels\\Shipped.opt"), "replacement");
    // The claim is written as the slot number, a space, the package name and CRLF.
    EXPECT_EQ(SlotFile(5), "3 xwa-ship.ovx\r\n");
    const int64_t size = static_cast<int64_t>(testing_support::ReadFile(backup).size());
    // Together with the next line this bounds the archive between a third of the estimate and the
    // estimate itself; an estimate of 300 bytes accepts archives of 100 to 300 bytes.
    EXPECT_LE(size, plan.backupEstimate);
    EXPECT_GE(size * 3, plan.backupEstimate);
}

// A package with only a banner and one new file. The 120002-byte bitmap of one repeated byte would
// break the factor-of-three bound below if the estimate counted it at full size.
TEST_F(PlanTest, TheEstimateOfABackupWithABigBannerStaysNearTheArchiveWritten) {
    // A bitmap shrinks many times in an archive; the banner is copied from the package, where
    // it is stored compressed already.
    MakePackage("xwa-banner.ovx", {{"install.cfg", "game xwa\nslot 5\n"},
                                   {"header.bmp", "BM" + std::string(120000, '\x40')},
                                   {"banner.opt", "b"}});
    // Planned before the install, since afterwards the same package would be planned as a second
    // install of a package that holds its slot.
    const install::Plan plan = PlanOf("xwa-banner.ovx");
    ASSERT_EQ(Activate("xwa-banner.ovx"), InstallResult::Ready);
    const int64_t size = static_cast<int64_t>(testing_support::ReadFile(patches + "\\xwa-banner.backup").size());
    EXPECT_LE(size, plan.backupEstimate);
    EXPECT_GE(size * 3, plan.backupEstimate);
}

TEST_F(PlanTest, RemovalListsWhatComesBack) {
    ASSERT_EQ(Activate("xwa-ship.ovx"), InstallResult::Ready);
    const std::string slots = SlotFile(5);
    // Naming the backup archive, not the package, asks for the plan of the removal.
    const install::Plan plan = PlanOf("xwa-ship.backup");
    // Checked on top of the snapshot in PlanOf, so a failure names the slot file directly.
    EXPECT_EQ(SlotFile(5), slots) << "nothing released";
    EXPECT_TRUE(plan.removal);
    EXPECT_EQ(install::PlanHeadline(plan), "The removal of xwa-ship.backup would go ahead.");
    // Removal rows come in their own order: slot and archive first, then patched bytes written
    // back, text put back, added files deleted, replaced and deleted files restored, and the new
    // folder removed last.
    EXPECT_EQ(Rows(plan), (std::vector<Row>{
                              {"game", "", "X-wing Alliance, folder " + Shown(Game(5))},
                              {"slot", "", "3, to be released"},
                              {"backup", Shown(patches + "\\xwa-ship.backup"), "deleted once the removal is done"},
                              {"patch", "ships.lst", "4 bytes at 2-4, 8 (3 records, from p.t95), written back"},
                              {"text", "strings.txt", "lines 2 to 3 (from t.txt), put back"},
                              {"delete", "FlightModels/new.opt", "added by the install"},
                              {"restore", "FlightModels/Shipped.opt", "put back as it was before the install"},
                              {"delete", "Sounds/ship.wav", "added by the install"},
                              {"restore", "old.dat", "put back as it was before the install"},
                              {"folder", "Sounds", "removed once empty"},
                          }));
}

// Without a slot line the patch keeps the whole target file in the archive, and the textfile line
// is skipped, as rows 2 and 3 show.
TEST_F(PlanTest, SlotlessInstallKeepsWholeFilesAndPassesOverText) {
    MakePackage("xwa-paint.ovx", {{"install.cfg", "game xwa\npatchfile p.t95 ships.lst\ntextfile t.txt strings.txt 1\n"},
                                  {"p.t95", MakePatch({{0, "x"}})},
                                  {"t.txt", "A\r\n"}});
    const install::Plan plan = PlanOf("xwa-paint.ovx");
    std::vector<Row> rows = Rows(plan);
    // Four rows in all, with the patch and skip rows in the last two places.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2], (Row{"patch", "ships.lst",
                            "1 byte at 0 (1 record, from p.t95); the whole file kept in the backup archive"}));
    EXPECT_EQ(rows[3], (Row{"skip", "strings.txt", "without a slot above 0 textfile lines are passed over (from t.txt)"}));
}

// Slot 7 of game 5 is claimed by another package first. The script then adds a missing target, a
// missing patch entry, and a patch whose "too long" at offset 9 runs past the 10-byte ships.lst:
// four refusals in all.
TEST_F(PlanTest, EveryRefusalIsListedAndTheFirstIsTheAnswer) {
    ASSERT_TRUE(slots::SlotTable(installer->Settings()).Claim(5, 7, "xwa-holder.ovx"));
    MakePackage("xwa-bad.ovx", {{"install.cfg", "game xwa\nslot 7\npatchfile p.t95 gone.lst\n"
                                                "patchfile missing.t95 ships.lst\npatchfile big.t95 ships.lst\n"},
                                {"p.t95", MakePatch({{0, "x"}})},
                                {"big.t95", MakePatch({{9, "too long"}})}});
    const install::Plan plan = PlanOf("xwa-bad.ovx");
    EXPECT_EQ(plan.result, InstallResult::SlotInUse);
    // The headline carries only the first refusal and only its first sentence; in the row below
    // the second sentence follows after a space.
    EXPECT_EQ(install::PlanHeadline(plan), "The install of xwa-bad.ovx would be refused: Slot 7 is already in use by patch xwa-holder.ovx");
    std::vector<Row> rows = Rows(plan);
    // Only the first six rows are pinned; min leaves a shorter list as it is, where resize alone
    // would pad it with empty rows.
    rows.resize(std::min<size_t>(rows.size(), 6));
    EXPECT_EQ(rows, (std::vector<Row>{
                        {"refused", "", "Slot 7 is already in use by patch xwa-holder.ovx Please uninstall that patch before continuing!"},
                        {"refused", "", "Can't open file " + Shown(GamePath(5, "gone.lst")) + " for writing!"},
                        {"refused", "", "Can't open patch missing.t95 for reading!"},
                        {"refused", "", "Can't open patch big.t95 for reading!"},
                        {"game", "", "X-wing Alliance, folder " + Shown(Game(5))},
                        {"slot", "", "7, in use"},
                    }));
    // The install itself is refused with the first of them.
    EXPECT_EQ(Activate("xwa-bad.ovx"), InstallResult::SlotInUse);
}

// Three text ranges that preparation accepts (result Ready) but that cannot be applied. The plan
// reports the failure, and the real run is undone with the same file and cause.
TEST_F(PlanTest, ATextRangeTheFileCannotFillFailsThePlanAsItFailsTheInstall) {
    struct Case {
        const char* range;
        const char* entryText;
    };
    const Case cases[] = {
        {"3 2", "X\r\nY\r\n"},  // the file has three lines
        {"1 2", "X\r\n"},       // the entry one
        {"1 0", "X\r\n"},       // an empty range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        MakePackage("xwa-text.ovx", {{"install.cfg", std::string("game xwa\nslot 4\ntextfile t.txt strings.txt ") + c.range + "\n"},
                                     {"t.txt", c.entryText}});
        const install::Plan plan = PlanOf("xwa-text.ovx");
        EXPECT_EQ(plan.result, InstallResult::Ready);
        EXPECT_FALSE(plan.GoesAhead());
        EXPECT_EQ(install::PlanHeadline(plan), "The install of xwa-text.ovx would fail and be undone: " +
                                                   Shown(GamePath(5, "strings.txt")) + " does not hold the lines to be replaced.");
        // Run goes past preparation, so the installer reaches the text step and undoes what it
        // did.
        const install::Outcome outcome = Run("xwa-text.ovx");
        EXPECT_EQ(outcome.kind, install::Outcome::Kind::Undone);
        EXPECT_EQ(outcome.file, plan.failure.file);
        EXPECT_EQ(outcome.cause, plan.failure.what);
    }
}

// A base package of game 5 is installed before xwa-ship.ovx, so its removal involves the package
// installed after it.
TEST_F(PlanTest, BaseRemovalNamesThePackagesItRemovesFirst) {
    MakePackage("orva-xwa-base.ovx", {{"install.cfg", "game xwa\n"}, {"RADuvev/back.ov", "base"}});
    // The game file RADuvev\back.ov is removed first, so the base package's entry of that name is
    // added by its install rather than replacing a game file.
    os::Current().RemoveFile(GamePath(5, "RADuvev\\back.ov"));
    ASSERT_EQ(Activate("orva-xwa-base.ovx"), InstallResult::Ready);
    ASSERT_EQ(Activate("xwa-ship.ovx"), InstallResult::Ready);
    const install::Plan plan = PlanOf("orva-xwa-base.backup");
    // There is no refusal; the removal of the later package is named in the headline and the rows
    // instead.
    EXPECT_TRUE(plan.GoesAhead()) << "the window asks, orva is told: no refusal";
    EXPECT_EQ(install::PlanHeadline(plan),
              "The removal of orva-xwa-base.backup would go ahead, after the removal of 1 other package of X-wing Alliance.");
    const std::vector<Row> rows = Rows(plan);
    // Found anywhere in the list, since the position of the removes row is not pinned.
    EXPECT_NE(std::find(rows.begin(), rows.end(), Row{"removes", "xwa-ship.backup", "installed later; removed first"}), rows.end());
    // The last row resets the game's slot file and backup archives.
    EXPECT_EQ(rows.back(), (Row{"reset", "", "the slot file and the backup archives of X-wing Alliance"}));
}

// Three plans against an installed package: the package again, its removal without a slot file,
// and a package that does not exist.
TEST_F(PlanTest, InstalledPackageKeepsItsBackupAndSlot) {
    ASSERT_EQ(Activate("xwa-ship.ovx"), InstallResult::Ready);
    // The package itself: its slot is held by itself, as a second install would be told.
    EXPECT_EQ(PlanOf("xwa-ship.ovx").result, InstallResult::SlotInUse);
    // Without a slot file the real release would fail.
    sys.RemoveFile(slots::SlotTable(installer->Settings()).PathOf(5));
    // With the slot file gone, the release of slot 3 that the removal needs is refused by the plan
    // before anything runs.
    EXPECT_EQ(PlanOf("xwa-ship.backup").result, InstallResult::SlotDataMissing);
    // A name with no package file behind it gets PatchNotFound.
    EXPECT_EQ(PlanOf("xwa-missing.ovx").result, InstallResult::PatchNotFound);
}

}  // namespace
}  // namespace install_testing
