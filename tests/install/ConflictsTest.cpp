// Conflicts between packages, by bytes and lines. Each case installs an older package, then
// asks for the plan of a newer one and compares what it says about the older with what really
// happens when both are installed and the older is removed first: a pair that does not collide
// leaves the game folder as the newer package alone would have it, and then, with the newer one
// removed too, as it was; a pair that collides does not.
#include <gtest/gtest.h>

#include "InstallFixture.h"
#include "install/InstallPlan.h"

using install::InstallResult;
using testing_support::Snapshot;

namespace install_testing {
namespace {

// alpha 0-4, bravo 7-11, charlie 14-20, delta 23-27, each line ending in "\r\n".
const std::string kShips = "alpha\r\nbravo\r\ncharlie\r\ndelta\r\n";

struct Package {
    std::string script;
    std::vector<Entry> entries;
};

Package Patch(uint32_t offset, const std::string& bytes, int slot) {
    return {"game xwa\nslot " + std::to_string(slot) + "\npatchfile p.t95 ships.lst\n", {{"p.t95", MakePatch({{offset, bytes}})}}};
}

Package Text(const std::string& range, const std::string& lines, int slot) {
    return {"game xwa\nslot " + std::to_string(slot) + "\ntextfile t.txt ships.lst " + range + "\n", {{"t.txt", lines}}};
}

Package Replace(const std::string& content) { return {"game xwa\n", {{"ships.lst", content}}}; }

struct MeetCase {
    const char* name;
    Package older;  // installed as xwa-old
    Package newer;  // planned, then installed, as xwa-new
    std::vector<std::string> sentences;  // of the newer one's plan about the older
    bool collides;
};

class ConflictsTest : public InstallTest {
protected:
    ConflictsTest() {
        MakeBaseMarker(5);
        PutGameFile(5, "ships.lst", kShips);
    }

    void Make(const std::string& name, const Package& p) {
        std::vector<Entry> entries = p.entries;
        entries.insert(entries.begin(), {"install.cfg", p.script});
        MakePackage(name, entries);
    }

    std::vector<std::string> Sentences(const install::Plan& plan, bool* collides = nullptr) {
        std::vector<std::string> sentences;
        for (const install::PlannedChange& c : plan.changes) {
            for (const install::Conflict& m : c.conflicts) sentences.push_back(install::ConflictSentence(plan.package, m));
        }
        if (collides) *collides = !plan.Collisions().empty();
        return sentences;
    }
};

TEST_F(ConflictsTest, ByBytesAndLinesAsTheRemovalsBearOut) {
    const MeetCase cases[] = {
        {"patches of other bytes", Patch(0, "AL", 3), Patch(7, "BR", 4),
         {"xwa-new patches other bytes of ships.lst than xwa-old"}, false},
        {"patches of the same bytes", Patch(7, "BRA", 3), Patch(9, "AV", 4),
         {"xwa-new changes the same bytes of ships.lst as the installed xwa-old"}, true},
        {"patches that only meet end to end", Patch(7, "BR", 3), Patch(9, "AV", 4),
         {"xwa-new patches other bytes of ships.lst than xwa-old"}, false},
        {"text of the same lines", Text("2 2", "BRAVO\r\nCHARLIE\r\n", 3), Text("3", "Charles\r\n", 4),
         {"xwa-new changes the same lines of ships.lst as the installed xwa-old"}, true},
        {"text of other lines, longer ones", Text("1", "alphabet\r\n", 3), Text("3", "charlemagne\r\n", 4),
         {"xwa-new changes other lines of ships.lst than xwa-old"}, false},
        {"text of the same length beside a patch", Patch(23, "DE", 3), Text("2", "BRAVO\r\n", 4),
         {"xwa-new changes other bytes of ships.lst than xwa-old"}, false},
        {"longer text before a patch", Patch(23, "DE", 3), Text("2", "bravissimo\r\n", 4),
         {"xwa-new changes the same bytes of ships.lst as the installed xwa-old"}, true},
        {"a patch after longer text", Text("2", "bravissimo\r\n", 3), Patch(28, "DE", 4),
         {"xwa-new changes the same bytes of ships.lst as the installed xwa-old"}, true},
        {"a patch of a file replaced whole", Replace("ALPHA\r\nBRAVO\r\nCHARLIE\r\nDELTA\r\n"), Patch(0, "al", 4),
         {"xwa-new changes ships.lst, which the installed xwa-old changes as a whole"}, true},
        {"a whole replacement of a patched file", Patch(0, "AL", 3), Replace("ALPHA\r\nBRAVO\r\nCHARLIE\r\nDELTA\r\n"),
         {"xwa-new changes all of ships.lst, which the installed xwa-old changes too"}, true},
        {"a patch of a file another package without slot saved whole",
         {"game xwa\npatchfile p.t95 ships.lst\n", {{"p.t95", MakePatch({{0, "AL"}})}}}, Patch(7, "BR", 4),
         {"xwa-new changes ships.lst, which the installed xwa-old changes as a whole"}, true},
        {"the same name in another game's folder",
         {"game tie\nslot 2\npatchfile p.t95 ships.lst\n", {{"p.t95", MakePatch({{7, "BR"}})}}}, Patch(7, "XY", 4),
         {}, false},
    };
    MakeBaseMarker(2);
    PutGameFile(2, "ships.lst", kShips);
    const auto original = Snapshot(Game(5));
    for (const MeetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string older = c.older.script.rfind("game tie", 0) == 0 ? "tie-old" : "xwa-old";
        Make(older + ".ovx", c.older);
        Make("xwa-new.ovx", c.newer);

        // The newer package alone, for comparison.
        ASSERT_EQ(Activate("xwa-new.ovx"), InstallResult::Ready);
        const auto newerAlone = Snapshot(Game(5));
        ASSERT_EQ(Activate("xwa-new.backup"), InstallResult::Ready);

        ASSERT_EQ(Activate(older + ".ovx"), InstallResult::Ready);
        bool collides = false;
        const install::Plan plan = install::PlanActivation(sys, installer->Settings(), "xwa-new.ovx");
        std::vector<std::string> expected = c.sentences;
        if (older == "tie-old") {
            for (std::string& s : expected) s.replace(s.find("xwa-old"), 7, older);
        }
        EXPECT_EQ(Sentences(plan, &collides), expected);
        EXPECT_EQ(collides, c.collides);

        // Removing the older one first: a collision is exactly what makes it take the newer
        // one out and put it back, which only --reapply (the window's Yes) allows; then the
        // newer one's changes are kept, and its own removal gives the original back.
        ASSERT_EQ(Activate("xwa-new.ovx"), InstallResult::Ready);
        const install::Outcome plain = Run(older + ".backup");
        EXPECT_EQ(plain.result == InstallResult::LaterPackagesMeet, c.collides) << install::OutcomeMessage(plain);
        if (!plain.Succeeded()) {
            install::ActivateOptions options;
            options.reapply = true;
            ASSERT_TRUE(install::Activate(*installer, view, older + ".backup", options).Succeeded());
        }
        const bool newerKept = Snapshot(Game(5)) == newerAlone;
        ASSERT_EQ(Activate("xwa-new.backup"), InstallResult::Ready);
        const bool restored = Snapshot(Game(5)) == original;
        EXPECT_TRUE(newerKept && restored) << "kept " << newerKept << ", restored " << restored;
        // Whatever happened, the next case starts from the original folder.
        for (const auto& [name, data] : original) {
            if (!name.ends_with('/')) testing_support::WriteFile(GamePath(5, name), data);
        }
    }
}

TEST_F(ConflictsTest, APackageNeverMeetsItself) {
    Make("xwa-one.ovx", Patch(7, "BR", 3));
    ASSERT_EQ(Activate("xwa-one.ovx"), InstallResult::Ready);
    // Its own package file, planned while it is installed, and its removal.
    EXPECT_TRUE(Sentences(install::PlanActivation(sys, installer->Settings(), "xwa-one.ovx")).empty());
    EXPECT_TRUE(Sentences(install::PlanActivation(sys, installer->Settings(), "xwa-one.backup")).empty());
    for (const install::EntryMeetings& e : install::MeetingsAmong(sys, installer->Settings(), {"xwa-one.backup"})) {
        EXPECT_TRUE(e.meetings.empty()) << e.listEntry;
    }
}

TEST_F(ConflictsTest, TheBaseUnderneathIsNoConflictAndItsRemovalLosesNothing) {
    // The base patches the file without a slot, so its backup archive keeps it whole.
    Make("orva-xwa-base.ovx", {"game xwa\npatchfile b.t95 ships.lst\n", {{"b.t95", MakePatch({{0, "AL"}})}, {"RADuvev/back.ov", "base"}}});
    os::Current().RemoveFile(GamePath(5, "RADuvev\\back.ov"));
    const auto original = Snapshot(Game(5));
    ASSERT_EQ(Activate("orva-xwa-base.ovx"), InstallResult::Ready);
    Make("xwa-ship.ovx", Patch(7, "BR", 3));
    EXPECT_TRUE(Sentences(install::PlanActivation(sys, installer->Settings(), "xwa-ship.ovx")).empty());
    ASSERT_EQ(Activate("xwa-ship.ovx"), InstallResult::Ready);

    // The base planned again (as if installed after the ship) would take the file whole over it.
    bool collides = false;
    Make("orva-xwa-base2.ovx", {"game xwa\npatchfile b.t95 ships.lst\n", {{"b.t95", MakePatch({{0, "AL"}})}}});
    Sentences(install::PlanActivation(sys, installer->Settings(), "orva-xwa-base2.ovx"), &collides);
    EXPECT_TRUE(collides);

    install::ActivateOptions options;
    options.withDependants = true;
    ASSERT_TRUE(install::Activate(*installer, view, "orva-xwa-base.backup", options).Succeeded());
    EXPECT_EQ(Snapshot(Game(5)), original);
}

TEST_F(ConflictsTest, EveryPackageOfATabWithTheOthersItMeets) {
    Make("xwa-a.ovx", Patch(7, "BR", 3));
    Make("xwa-b.ovx", Patch(8, "RA", 4));
    Make("xwa-c.ovx", Patch(0, "AL", 5));
    ASSERT_EQ(Activate("xwa-a.ovx"), InstallResult::Ready);
    // The entries of the tab's rows: an installed package by its backup archive.
    const std::vector<std::string> entries = {"xwa-a.backup", "xwa-b.ovx", "xwa-c.ovx"};

    std::map<std::string, std::vector<std::string>> said;
    for (const install::EntryMeetings& e : install::MeetingsAmong(sys, installer->Settings(), entries)) {
        for (const install::Conflict& c : e.meetings) said[e.package].push_back(install::ConflictSentence("", c));
        std::sort(said[e.package].begin(), said[e.package].end());
    }
    EXPECT_EQ(said["xwa-a"], (std::vector<std::string>{"changes the same bytes of ships.lst as xwa-b (not installed)",
                                                       "patches other bytes of ships.lst than xwa-c (not installed)"}));
    EXPECT_EQ(said["xwa-b"], (std::vector<std::string>{"changes the same bytes of ships.lst as the installed xwa-a",
                                                       "patches other bytes of ships.lst than xwa-c (not installed)"}));
    EXPECT_EQ(said["xwa-c"], (std::vector<std::string>{"patches other bytes of ships.lst than xwa-a",
                                                       "patches other bytes of ships.lst than xwa-b (not installed)"}));
}

TEST_F(ConflictsTest, RefusedOnRequestWithNothingChanged) {
    Make("xwa-old.ovx", Patch(7, "BRA", 3));
    Make("xwa-new.ovx", Patch(9, "AV", 4));
    ASSERT_EQ(Activate("xwa-old.ovx"), InstallResult::Ready);
    const auto before = Snapshot(sys.root.Path());
    install::ActivateOptions options;
    options.refuseConflicts = true;
    const install::Outcome outcome = install::Activate(*installer, view, "xwa-new.ovx", options);
    EXPECT_EQ(outcome.result, InstallResult::Conflicts);
    EXPECT_EQ(install::OutcomeMessage(outcome),
              "xwa-new changes the same bytes of ships.lst as the installed xwa-old.\nNothing was changed.");
    auto after = Snapshot(sys.root.Path());
    const std::string log = "AppData/Tolvenar/ORVA/ORVA.history";
    EXPECT_NE(after[log].find("\tinstall\txwa-new.ovx\trefused (21): xwa-new changes the same bytes"), std::string::npos)
        << "the refusal is in the history";
    after[log] = before.at(log);
    EXPECT_EQ(after, before);
    // Without the request the install goes ahead, as after the window's Yes.
    EXPECT_EQ(Activate("xwa-new.ovx"), InstallResult::Ready);
}

}  // namespace
}  // namespace install_testing
