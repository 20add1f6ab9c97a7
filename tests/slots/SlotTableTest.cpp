// The slot files: what queries read out of them, what claims and releases leave on disk, and
// that a failing disk never makes a claim or a release look done.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "os/Os.h"
#include "platform/Settings.h"
#include "slots/SlotTable.h"
#include "support/FaultOs.h"
#include "support/TestSupport.h"

using platform::Settings;
using slots::SlotTable;
using testing_support::ReadFile;
using testing_support::Snapshot;
using testing_support::TestOs;
using testing_support::WriteFile;

namespace {

using namespace std::string_literals;

class SlotTableTest : public ::testing::Test {
protected:
    SlotTableTest() : faults(sys), use(faults), table(settings) {}

    // PathOf gives the file that holds a game's records: the tests below show "<settings
    // folder>\xwa.slot" for game 5 and "" for any number outside 1 to 5.
    std::string SlotFile(platform::PlatformId game) const { return table.PathOf(game); }
    // Writes content as the game's slot file byte for byte, making the settings folder first
    // because a new account has none; a failed ASSERT here leaves only Store, not the test.
    void Store(platform::PlatformId game, const std::string& content) {
        ASSERT_TRUE(os::EnsureFolder(settings.SettingsFolder()));
        WriteFile(SlotFile(game), content);
    }

    TestOs sys;
    testing_support::FaultOs faults;  // breaks one kind of call where a test asks for it
    // From here on, the calls the table makes go through faults, so a rule added to faults breaks
    // the table's disk calls.
    os::OsOverride use;
    Settings settings;
    // Members are built in the order they are declared, not the order written in the constructor:
    // faults needs sys, use needs faults, and table needs settings.
    SlotTable table;
};

// FindOwner on a file that does not exist answers false and never writes owner; the first Claim
// makes the folder and writes one "number name" record ending in CR LF.
TEST_F(SlotTableTest, FirstClaimCreatesTheFolderAndOneRecord) {
    ASSERT_FALSE(sys.Exists(settings.SettingsFolder())) << "a new account has no settings folder";
    std::string owner = "untouched";
    EXPECT_FALSE(table.FindOwner(5, 12, owner));
    EXPECT_EQ(owner, "untouched");

    ASSERT_TRUE(table.Claim(5, 12, "xwa-ship.ovx"));
    EXPECT_EQ(SlotFile(5), settings.SettingsFolder() + "\\xwa.slot");
    EXPECT_EQ(ReadFile(SlotFile(5)), "12 xwa-ship.ovx\r\n");

    // A later claim appends; the name is everything after the first blank, so names with blanks
    // survive.
    ASSERT_TRUE(table.Claim(5, 3, "xwa-my other ship.ovx"));
    EXPECT_EQ(ReadFile(SlotFile(5)), "12 xwa-ship.ovx\r\n3 xwa-my other ship.ovx\r\n");
    ASSERT_TRUE(table.FindOwner(5, 3, owner));
    EXPECT_EQ(owner, "xwa-my other ship.ovx");
}

TEST_F(SlotTableTest, EachGameHasItsOwnFile) {
    const struct {
        platform::PlatformId game;
        const char* file;
    } games[] = {{1, "tiecd.slot"}, {2, "tie.slot"}, {3, "xvt.slot"}, {4, "bop.slot"},
                 {5, "xwa.slot"}};
    for (const auto& g : games) {
        ASSERT_TRUE(table.Claim(g.game, 7, std::string("pkg-") + g.file)) << g.file;
        EXPECT_EQ(ReadFile(settings.SettingsFolder() + "\\" + g.file),
                  "7 pkg-"s + g.file + "\r\n");
    }
    // The same number in another game's file is no answer for this one.
    table.Reset(2);
    std::string owner;
    EXPECT_FALSE(table.FindOwner(2, 7, owner));
    ASSERT_TRUE(table.FindOwner(1, 7, owner));
    EXPECT_EQ(owner, "pkg-tiecd.slot");
}

// The file a case stores, the slot it asks about, whether FindOwner finds it, and the owner it
// should give.
struct QueryCase {
    const char* what;
    std::string file;
    int32_t slot;
    bool taken;
    std::string owner;
};

TEST_F(SlotTableTest, QueryReadsTheFirstRecordOfTheNumber) {
    // The numbers are read saturating, not wrapped: 99999999999 reads as INT32_MAX, while
    // 99999999999 mod 2^32 is 1215752191, which must not match.
    const QueryCase cases[] = {
        {"single record", "3 tiecd-a.ovx\r\n", 3, true, "tiecd-a.ovx"},
        {"name with blanks", "7 tiecd-my ship  v2.ovx\r\n", 7, true, "tiecd-my ship  v2.ovx"},
        {"other number only", "3 tiecd-a.ovx\r\n", 4, false, ""},
        {"first of two", "4 first.ovx\r\n4 second.ovx\r\n", 4, true, "first.ovx"},
        {"bare LF, last line open", "1 a.ovx\n2 b.ovx", 2, true, "b.ovx"},
        {"blank space before", "\r\n\r\n \t 9 x.ovx\r\n", 9, true, "x.ovx"},
        {"number without name", "8\r\n", 8, true, ""},
        {"negative number", "-1 neg.ovx\r\n", -1, true, "neg.ovx"},
        {"damaged lines skipped", "garbage 5\r\n\x01\xff\r\n"s + '\0' + "5 z\r\n5 y.ovx\r\n", 5,
         true, "y.ovx"},
        {"number inside a line is none", "abc 5 z.ovx\r\n", 5, false, ""},
        {"sign alone is no number", "- 5 z.ovx\r\n", 5, false, ""},
        {"too large saturates", "99999999999 big.ovx\r\n", INT32_MAX, true, "big.ovx"},
        {"too large does not wrap", "99999999999 big.ovx\r\n", 1215752191, false, ""},
        {"endless digits", std::string(5000, '9') + " big.ovx", INT32_MAX, true, "big.ovx"},
        {"too small saturates", "-99999999999 small.ovx\r\n", INT32_MIN, true, "small.ovx"},
        {"empty file", "", 0, false, ""},
    };
    // Every case overwrites game 1's file, so no case sees what an earlier one stored.
    for (const QueryCase& c : cases) {
        Store(1, c.file);
        std::string owner = "untouched";
        EXPECT_EQ(table.FindOwner(1, c.slot, owner), c.taken) << c.what;
        // FindOwner writes owner only when it answers true; on a miss "untouched" must stay.
        EXPECT_EQ(owner, c.taken ? c.owner : "untouched") << c.what;
    }
}

// The file before a release, the slot released, and the exact bytes the file must hold after it.
struct ReleaseCase {
    const char* what;
    std::string before;
    int32_t slot;
    std::string after;
};

// Release removes every record whose number reads as the slot, even when written "+3" or "03", and
// writes each kept line back with CR LF and in its old order; empty lines are dropped, and lines
// that are not records stay byte for byte. 4294967301 is 2^32 + 5, so it must not be taken for 5.
TEST_F(SlotTableTest, ReleaseRewritesTheOtherRecords) {
    const ReleaseCase cases[] = {
        {"only record leaves an empty file", "12 xwa-ship.ovx\r\n", 12, ""},
        {"unknown number keeps order", "2 b.ovx\r\n1 a.ovx\r\n3 c d.ovx\r\n", 9,
         "2 b.ovx\r\n1 a.ovx\r\n3 c d.ovx\r\n"},
        {"every record of the number", "4 a.ovx\r\n5 b.ovx\r\n4 c.ovx\r\n", 4, "5 b.ovx\r\n"},
        {"empty lines vanish, LF becomes CR LF", "1 a.ovx\n\n\r\n  \r\n2 b.ovx", 9,
         "1 a.ovx\r\n2 b.ovx\r\n"},
        {"name kept byte for byte", "3  two  blanks .ovx \r\n4 x\r\n", 4,
         "3  two  blanks .ovx \r\n"},
        {"numbers written otherwise stay as they stand",
         "+3 plus.ovx\r\n007 lead.ovx\r\n \t4 indented.ovx\r\n4294967301 wrap.ovx\r\n-0 zero.ovx\r\n5 own.ovx\r\n", 5,
         "+3 plus.ovx\r\n007 lead.ovx\r\n \t4 indented.ovx\r\n4294967301 wrap.ovx\r\n-0 zero.ovx\r\n"},
        {"a record of the slot written otherwise goes too", "+3 a.ovx\r\n03 b.ovx\r\n4 c.ovx\r\n", 3, "4 c.ovx\r\n"},
        {"damaged lines stay in place",
         "1 a.ovx\r\nnot a record\r\n\x01\xff junk"s + '\0' + "\r\n2 b.ovx\r\n- 1\r\n1 c.ovx", 1,
         "not a record\r\n\x01\xff junk"s + '\0' + "\r\n2 b.ovx\r\n- 1\r\n"},
    };
    for (const ReleaseCase& c : cases) {
        Store(3, c.before);
        EXPECT_TRUE(table.Release(3, c.slot)) << c.what;
        EXPECT_EQ(ReadFile(SlotFile(3)), c.after) << c.what;
    }
    // The file now holds the last case's result: "- 1" is no record, so slot 1 is free, and slot 2
    // still reads back.
    std::string owner;
    EXPECT_FALSE(table.FindOwner(3, 1, owner));
    ASSERT_TRUE(table.FindOwner(3, 2, owner));
    EXPECT_EQ(owner, "b.ovx");
}

// With no slot file Release fails, whether or not the settings folder exists, and makes no empty
// file.
TEST_F(SlotTableTest, ReleaseWithoutFileFailsAndCreatesNothing) {
    EXPECT_FALSE(table.Release(2, 1));
    ASSERT_TRUE(os::EnsureFolder(settings.SettingsFolder()));
    EXPECT_FALSE(table.Release(2, 1));
    EXPECT_FALSE(sys.Exists(SlotFile(2)));
}

TEST_F(SlotTableTest, ClaimAfterAnOpenLastLineStartsANewLine) {
    Store(4, "3 bop-a.ovx");
    ASSERT_TRUE(table.Claim(4, 4, "bop-b.ovx"));
    EXPECT_EQ(ReadFile(SlotFile(4)), "3 bop-a.ovx\r\n4 bop-b.ovx\r\n");
    std::string owner;
    ASSERT_TRUE(table.FindOwner(4, 3, owner));
    EXPECT_EQ(owner, "bop-a.ovx");
}

// A line break inside the name would plant a second record, "3 tie-forged.ovx"; Claim refuses it
// and leaves the file as it was.
TEST_F(SlotTableTest, ClaimRefusesANameThatWouldSplitTheRecord) {
    Store(2, "1 tie-a.ovx\r\n");
    EXPECT_FALSE(table.Claim(2, 2, "tie-b.ovx\n3 tie-forged.ovx"));
    EXPECT_EQ(ReadFile(SlotFile(2)), "1 tie-a.ovx\r\n");
}

TEST_F(SlotTableTest, ResetDeletesTheFile) {
    Store(1, "5 tiecd-a.ovx\r\n");
    table.Reset(1);
    EXPECT_FALSE(sys.Exists(SlotFile(1)));
    std::string owner;
    EXPECT_FALSE(table.FindOwner(1, 5, owner));
    EXPECT_FALSE(table.Release(1, 5));
    table.Reset(1);  // nothing left to delete: no harm

    ASSERT_TRUE(table.Claim(1, 5, "tiecd-b.ovx"));
    EXPECT_EQ(ReadFile(SlotFile(1)), "5 tiecd-b.ovx\r\n");
}

// Snapshot compares everything below the user data folder, so a file made, changed or deleted by
// any call with these numbers shows.
TEST_F(SlotTableTest, NumbersOutsideTheGamesTouchNoFile) {
    for (platform::PlatformId game = 1; game <= 5; ++game) Store(game, "1 x.ovx\r\n");
    const auto before = Snapshot(sys.appData);
    for (platform::PlatformId game : {0, 6, -1, INT_MAX}) {
        std::string owner = "untouched";
        EXPECT_EQ(table.PathOf(game), "") << game;
        EXPECT_FALSE(table.FindOwner(game, 1, owner)) << game;
        EXPECT_EQ(owner, "untouched");
        EXPECT_FALSE(table.Claim(game, 1, "x.ovx")) << game;
        EXPECT_FALSE(table.Release(game, 1)) << game;
        table.Reset(game);
    }
    EXPECT_EQ(Snapshot(sys.appData), before);
}

// A claim that did not reach the disk would let a second package take the same slot.
TEST_F(SlotTableTest, ClaimThatCannotBeWrittenFails) {
    // Every open for writing fails from the first, so Claim cannot even create the file.
    faults.FailFrom(testing_support::kOpenWrite);
    EXPECT_FALSE(table.Claim(5, 1, "xwa-a.ovx"));
    EXPECT_FALSE(sys.Exists(SlotFile(5)));

    // Heal drops the open rule first, so this time the file opens and only its write fails.
    faults.Heal();
    faults.FailFrom(testing_support::kWrite);
    EXPECT_FALSE(table.Claim(5, 1, "xwa-a.ovx"));
}

// The records are rewritten beside the file and moved over it: whatever goes wrong on the
// way, the old list is still there and the release says it did not happen.
TEST_F(SlotTableTest, FailedRewriteKeepsTheOldRecords) {
    const std::string records = "1 xvt-a.ovx\r\n2 xvt-b.ovx\r\n";
    for (unsigned fault : {testing_support::kOpenWrite, testing_support::kWrite, testing_support::kMove}) {
        Store(3, records);
        const auto before = Snapshot(settings.SettingsFolder());
        // One kind of call at a time fails during the rewrite: opening the file beside it, writing
        // it, or moving it over the slot file.
        faults.FailFrom(fault);
        EXPECT_FALSE(table.Release(3, 1));
        faults.Heal();
        // Equal snapshots mean the slot file still holds both records and no temporary file is
        // left behind.
        EXPECT_EQ(Snapshot(settings.SettingsFolder()), before) << "no leftover, no change";
    }
    EXPECT_TRUE(table.Release(3, 1));
    EXPECT_EQ(ReadFile(SlotFile(3)), "2 xvt-b.ovx\r\n");
    // The settings folder holds only xvt.slot, so the successful rewrite also leaves no temporary
    // file behind.
    EXPECT_EQ(Snapshot(settings.SettingsFolder()).size(), 1u) << "no temporary file left";
}

}  // namespace
