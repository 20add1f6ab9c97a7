// The removal of a base package: only it ends with the platform reset, and only once every
// other installed package of its game has been removed through its own backup archive, newest
// first. Judged by the whole tree afterwards: game folder, patch folder and slot file.
#include <gtest/gtest.h>

#include "InstallFixture.h"
#include "install/History.h"
#include "install/BaseRemoval.h"
#include "install/InstallRecord.h"
#include "platform/Settings.h"
#include "slots/SlotTable.h"

using install::InstallResult;
using testing_support::ContentSnapshot;
using testing_support::WriteFile;

namespace install_testing {
namespace {

// 64 bytes: "SHIPS:" plus 58 dots. xwa-Blue_Wing writes "BLUE" at bytes 6-9 and xwa-Red_Wing
// writes "RED" at bytes 20-22, so both patches land inside the file and never overlap.
const std::string kShips = std::string("SHIPS:") + std::string(58, '.');

// Each test starts from the same game 5 folder and patch folder, which hold packages of xwa and
// tie plus two stray backups of other games.
class BaseRemovalTest : public InstallTest {
protected:
    // X-wing Alliance as a player has it: a few game files, and packages of its own and of
    // other games in the patch folder, among them backups whose names mention "xwa-".
    BaseRemovalTest() {
        PutGameFile(5, "ships.lst", kShips);
        // xwa-Paint's deletefile line names this file. Any removal of that package must bring "old
        // paint" back.
        PutGameFile(5, "Textures\\old.tex", "old paint");
        // xwa-Paint overwrites this with "repainted", so its backup must keep the shipped bytes.
        PutGameFile(5, "Existing.tex", "shipped texture");
        // The base counts as one both by its "orva-xwa-" name and by carrying the RADuvev marker.
        // It has no slot, so it adds no line to the slot file.
        MakePackage("orva-xwa-base.ovx", {{"install.cfg", "game xwa\n"},
                                          {"RADuvev/back.ov", "marker"},
                                          {"FlightModels/base.opt", "base model"}});
        // Slot 3. It is the package whose removal the spoiling test makes impossible.
        MakePackage("xwa-Blue_Wing.ovx", {{"install.cfg", "game xwa\nslot 3\npatchfile blue.t95 ships.lst\n"},
                                          {"blue.t95", MakePatch({{6, "BLUE"}})},
                                          {"FlightModels/blue.opt", "blue model"}});
        MakePackage("xwa-Red_Wing.ovx", {{"install.cfg", "game xwa\nslot 4\npatchfile red.t95 ships.lst\n"},
                                         {"red.t95", MakePatch({{20, "RED"}})},
                                         {"FlightModels/red.opt", "red model"}});
        // A paint job without slot: the slotless walk, listed on the game's own tab.
        MakePackage("xwa-Paint.ovx", {{"install.cfg", "game xwa\ndeletefile textures/old.tex\n"},
                                      {"Textures/new.tex", "new paint"},
                                      {"Existing.tex", "repainted"}});
        // Its install.cfg says game tie, so its files go to game 2. It must never be counted as a
        // dependant of the xwa base.
        MakePackage("tie-a.ovx", {{"install.cfg", "game tie\n"}, {"a.opt", "tie model"}});
        // "tie-xwa-e.backup" contains "xwa-" but does not start with it. The dependant lists below
        // leave it out, and neither stray file may be removed.
        for (const char* other : {"tie-xwa-e.backup", "bop-f.backup"}) WriteFile(patches + "\\" + other, other);
    }

    // Gives consent to remove dependants. Every dependant outcome is appended in the order it is
    // reported, with " (failed)" after it when it did not succeed, so the vector records the
    // actual removal order.
    install::Outcome RemoveWithDependants(const std::string& entry, std::vector<std::string>& removed) {
        install::ActivateOptions options;
        options.withDependants = true;
        options.dependantRemoved = [&](const install::Outcome& o) {
            removed.push_back(o.package + (o.Succeeded() ? "" : " (failed)"));
        };
        return install::Activate(*installer, view, entry, options);
    }
};

TEST_F(BaseRemovalTest, RemovingAPackageWithoutSlotRemovesThatPackageOnly) {
    const auto before = ContentSnapshot(Game(5));
    for (const char* package : {"orva-xwa-base.ovx", "xwa-Blue_Wing.ovx", "xwa-Paint.ovx", "xwa-Red_Wing.ovx"}) {
        ASSERT_EQ(Toggle(package), InstallResult::Ready) << package;
    }
    // A second Toggle of an installed package removes it. The base stays installed, so no
    // dependant check is involved.
    ASSERT_EQ(Toggle("xwa-Paint.ovx"), InstallResult::Ready);
    EXPECT_EQ(ListEntry("xwa-Paint.ovx"), "xwa-Paint.ovx");
    // Blue is still listed by its backup archive. A platform reset would have removed every
    // package of the game.
    EXPECT_EQ(ListEntry("xwa-Blue_Wing.ovx"), "xwa-Blue_Wing.backup") << "no platform reset";
    EXPECT_EQ(ListEntry("orva-xwa-base.ovx"), "orva-xwa-base.backup");
    // Only the slot packages have lines, and both lines survive the removal.
    EXPECT_EQ(SlotFile(5), "3 xwa-Blue_Wing.ovx\r\n4 xwa-Red_Wing.ovx\r\n");
    EXPECT_EQ(GameFile(5, "Textures\\old.tex"), "old paint");

    // Each of the others can still be removed on its own, in any order.
    for (const char* package : {"xwa-Blue_Wing.ovx", "xwa-Red_Wing.ovx", "orva-xwa-base.ovx"}) {
        ASSERT_EQ(Toggle(package), InstallResult::Ready) << package;
    }
    // Every install has been undone, so the folder is byte for byte as it was before the test.
    EXPECT_EQ(ContentSnapshot(Game(5)), before);
}

TEST_F(BaseRemovalTest, RemovingTheBaseRemovesTheOthersNewestFirst) {
    const auto gameBefore = ContentSnapshot(Game(5));
    const auto patchesBefore = ContentSnapshot(patches);
    // Puts a claim of another game into slot file 4. The reset of game 5 must leave that file
    // untouched.
    slots::SlotTable(installer->Settings()).Claim(4, 9, "bop-f.ovx");
    // The packages are installed in this order, so the record numbers Red before Paint and Paint
    // before Blue.
    for (const char* package : {"orva-xwa-base.ovx", "xwa-Red_Wing.ovx", "tie-a.ovx", "xwa-Paint.ovx",
                                "xwa-Blue_Wing.ovx"}) {
        ASSERT_EQ(Toggle(package), InstallResult::Ready) << package;
    }
    // Before the record of installs was kept: the archive's time tells its age.
    ASSERT_TRUE(sys.SetModifiedTime(patches + "\\xwa-Red_Wing.backup", {2001, 2, 3, 4, 5, 6}));
    install::InstallRecord record;
    ASSERT_TRUE(record.Load(sys, installer->Settings()));
    record.Remove("xwa-Red_Wing.backup");
    ASSERT_TRUE(record.Store(sys, installer->Settings()));

    // The recorded packages come first, newest number first (Blue, then Paint), then the
    // unrecorded Red by time. tie-a and the two stray backups are not listed.
    EXPECT_EQ(install::PlanRemoval(sys, installer->Settings(), "orva-xwa-base.backup").dependants,
              (std::vector<std::string>{"xwa-Blue_Wing.backup", "xwa-Paint.backup", "xwa-Red_Wing.backup"}));
    std::vector<std::string> removed;
    const install::Outcome outcome = RemoveWithDependants("orva-xwa-base.backup", removed);
    EXPECT_TRUE(outcome.Succeeded()) << install::OutcomeMessage(outcome);
    // The callback saw the dependants in exactly the planned order before the base itself went.
    EXPECT_EQ(removed, (std::vector<std::string>{"xwa-Blue_Wing.backup", "xwa-Paint.backup", "xwa-Red_Wing.backup"}));

    EXPECT_EQ(ContentSnapshot(Game(5)), gameBefore) << "every byte the packages changed came back";
    auto patchesAfter = ContentSnapshot(patches);
    // erase returning 1 proves tie-a.backup existed. Once it is dropped, no other difference from
    // the starting patch folder may remain.
    EXPECT_EQ(patchesAfter.erase("tie-a.backup"), 1u) << "another game's package stays installed";
    EXPECT_EQ(patchesAfter, patchesBefore) << "no backup of the game is left, no other is gone";
    // "<missing>" is the fixture's text for an absent file. The platform reset deleted game 5's
    // slot file.
    EXPECT_EQ(SlotFile(5), "<missing>");
    EXPECT_EQ(SlotFile(4), "9 bop-f.ovx\r\n");
    EXPECT_EQ(GameFile(2, "a.opt"), "tie model");
}

TEST_F(BaseRemovalTest, WithoutConsentNothingChanges) {
    for (const char* package : {"orva-xwa-base.ovx", "xwa-Blue_Wing.ovx", "xwa-Paint.ovx"}) {
        ASSERT_EQ(Toggle(package), InstallResult::Ready) << package;
    }
    auto before = ContentSnapshot(sys.root.Path());
    // Run gives no consent to remove dependants, so the removal must be refused before anything is
    // touched.
    const install::Outcome outcome = Run("orva-xwa-base.backup");
    EXPECT_EQ(outcome.kind, install::Outcome::Kind::Refused);
    EXPECT_EQ(outcome.result, InstallResult::DependantsInstalled);
    // Dependants are named without the "xwa-" prefix and with underscores as spaces, newest first.
    // Paint was installed after Blue, so it comes first.
    EXPECT_EQ(install::OutcomeMessage(outcome),
              "Removing orva-xwa-base also removes these patches of X-wing Alliance:\nPaint\nBlue Wing\n"
              "Nothing was changed.");
    // The history log gains the refusal; nothing else changes.
    auto after = ContentSnapshot(sys.root.Path());
    // The history file is the one part of the tree that is allowed to change, so it is checked and
    // then dropped from both snapshots.
    const std::string log = "AppData/Tolvenar/ORVA/ORVA.history";
    // 20 is the code the history writes for this refusal.
    EXPECT_NE(after[log].find("\tremoval\torva-xwa-base.backup\trefused (20): "), std::string::npos) << after[log];
    after.erase(log);
    before.erase(log);
    EXPECT_EQ(after, before);
}

TEST_F(BaseRemovalTest, ADependantThatCannotBeRemovedStopsTheRemoval) {
    struct Case {
        const char* title;
        std::function<void()> spoil;  // makes xwa-Blue_Wing's removal impossible
        std::string message;          // after the line that names the base and the dependant
        std::string cause;            // how the history tells it
    } cases[] = {
        {"its patch target is gone", [&] { ASSERT_TRUE(sys.RemoveFile(GamePath(5, "ships.lst"))); },
         "ships.lst, which xwa-Blue_Wing changed, is missing (deleted by hand or by another program): removing the "
         "patch leaves it missing.\nNothing of xwa-Blue_Wing.backup was changed.",
         "refused (22): ships.lst, which xwa-Blue_Wing changed, is missing"},
        {"its backup archive is damaged", [&] { WriteFile(patches + "\\xwa-Blue_Wing.backup", "not an archive"); },
         "Can't find patch to open!", "refused (1): Can't find patch to open!"},
    };
    // Every case reinstalls the three packages from scratch. The cleanup at the end of the loop
    // restores the folder that these installs expect.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        for (const char* package : {"orva-xwa-base.ovx", "xwa-Blue_Wing.ovx", "xwa-Paint.ovx"}) {
            ASSERT_EQ(Toggle(package), InstallResult::Ready) << package;
        }
        // The damage is done only after installing, so the installs themselves still succeed.
        c.spoil();
        std::vector<std::string> removed;
        const install::Outcome outcome = RemoveWithDependants("orva-xwa-base.backup", removed);
        EXPECT_FALSE(outcome.Succeeded());
        // Paint, the newest, is removed first. Blue fails next, and the base is never attempted.
        EXPECT_EQ(removed, (std::vector<std::string>{"xwa-Paint.backup", "xwa-Blue_Wing.backup (failed)"}));
        const std::string stopped =
            "The removal of orva-xwa-base.backup stopped at xwa-Blue_Wing.backup, a patch of its game that had to be "
            "removed first; removed before it: xwa-Paint.backup. orva-xwa-base.backup stays installed.";
        EXPECT_EQ(install::OutcomeMessage(outcome), stopped + "\n" + c.message);
        // The base package's removal has its line too, after its dependants': it stopped, and why.
        const std::vector<install::HistoryLine> history = install::ReadHistory(sys, installer->Settings());
        // The last three history lines must be Paint, Blue and then the base, so at least three
        // are needed.
        ASSERT_GE(history.size(), 3u);
        EXPECT_EQ(history[history.size() - 3].entry, "xwa-Paint.backup");
        EXPECT_EQ(history[history.size() - 2].entry, "xwa-Blue_Wing.backup");
        EXPECT_EQ(history.back().operation, "removal");
        EXPECT_EQ(history.back().entry, "orva-xwa-base.backup");
        // rfind with position 0 returning 0 means the outcome begins with this text. The base's
        // line quotes the stop message and then the dependant's own cause.
        EXPECT_EQ(history.back().outcome.rfind("stopped: " + stopped + " xwa-Blue_Wing.backup: " + c.cause, 0), 0u)
            << history.back().outcome;
        // Paint was removed before the stop and is not put back.
        EXPECT_EQ(ListEntry("xwa-Paint.ovx"), "xwa-Paint.ovx") << "removed completely";
        EXPECT_EQ(GameFile(5, "Textures\\old.tex"), "old paint");
        EXPECT_EQ(ListEntry("orva-xwa-base.ovx"), "orva-xwa-base.backup");
        EXPECT_EQ(GameFile(5, "RADuvev\\back.ov"), "marker");
        // Blue's slot line stays because its removal failed, and no reset ran.
        EXPECT_EQ(SlotFile(5), "3 xwa-Blue_Wing.ovx\r\n");

        // Clean up for the next case: the spoiled package goes by hand.
        ASSERT_TRUE(sys.RemoveFile(patches + "\\xwa-Blue_Wing.backup"));
        MakePackage("xwa-Blue_Wing.ovx", {{"install.cfg", "game xwa\nslot 3\npatchfile blue.t95 ships.lst\n"},
                                          {"blue.t95", MakePatch({{6, "BLUE"}})},
                                          {"FlightModels/blue.opt", "blue model"}});
        removed.clear();
        // With Blue gone from the list, this removes the base. Blue's leftover model, folder and
        // patched ships.lst are then cleared by hand.
        ASSERT_TRUE(RemoveWithDependants("orva-xwa-base.backup", removed).Succeeded());
        ASSERT_TRUE(sys.RemoveFile(GamePath(5, "FlightModels\\blue.opt")));
        ASSERT_TRUE(sys.RemoveFolder(GamePath(5, "FlightModels")));
        PutGameFile(5, "ships.lst", kShips);
        // Drops whatever slot claims game 5 still holds, so the next case starts without Blue's
        // line.
        slots::SlotTable(installer->Settings()).Reset(5);
    }
}

TEST_F(BaseRemovalTest, ABasePackageIsNamedSoOrTakesTheMarkerAway) {
    // The name lacks the "orva-xwa-" prefix, and the marker is named in a different case. Its
    // removal deletes the marker because no base installed one before it.
    MakePackage("xwa-Own_Base.ovx", {{"install.cfg", "game xwa\n"}, {"RADuvev/Back.OV", "marker"}});
    // The prefix in capitals still marks a base, even though this package comes after the real
    // base.
    MakePackage("ORVA-XWA-Upper.ovx", {{"install.cfg", "game xwa\n"}, {"upper.opt", "u"}});
    // Replaces the marker: its removal deletes it and puts the saved one back.
    MakePackage("xwa-Marker.ovx", {{"install.cfg", "game xwa\nslot 7\n"}, {"RADuvev/back.ov", "new marker"}});
    MakePackage("xwa-Plain.ovx", {{"install.cfg", "game xwa\n"}, {"plain.opt", "p"}});
    struct Case {
        std::vector<std::string> installs;  // in this order
        const char* removed;                // the package whose removal is looked at
        bool base;
    } cases[] = {
        {{"xwa-Own_Base.ovx", "xwa-Blue_Wing.ovx"}, "xwa-Own_Base.ovx", true},
        {{"orva-xwa-base.ovx", "ORVA-XWA-Upper.ovx", "xwa-Blue_Wing.ovx"}, "ORVA-XWA-Upper.ovx", true},
        {{"orva-xwa-base.ovx", "xwa-Marker.ovx", "xwa-Blue_Wing.ovx"}, "xwa-Marker.ovx", false},
        {{"orva-xwa-base.ovx", "xwa-Plain.ovx", "xwa-Blue_Wing.ovx"}, "xwa-Plain.ovx", false},
    };
    const auto before = ContentSnapshot(Game(5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        for (const std::string& package : c.installs) ASSERT_EQ(Toggle(package), InstallResult::Ready) << package;
        // An installed package is listed by its backup archive, and that is the entry whose
        // removal is planned.
        const std::string entry = ListEntry(c.removed);
        const install::RemovalPlan plan = install::PlanRemoval(sys, installer->Settings(), entry);
        EXPECT_EQ(plan.base, c.base);
        if (c.base) {
            EXPECT_EQ(plan.dependants, std::vector<std::string>{"xwa-Blue_Wing.backup"});
            // Without consent the base removal is refused, as in WithoutConsentNothingChanges.
            EXPECT_EQ(Run(entry).result, InstallResult::DependantsInstalled);
            std::vector<std::string> removed;
            ASSERT_TRUE(RemoveWithDependants(entry, removed).Succeeded());
            EXPECT_EQ(SlotFile(5), "<missing>") << "the platform reset ran";
        } else {
            EXPECT_TRUE(plan.dependants.empty());
            ASSERT_EQ(Toggle(c.removed), InstallResult::Ready);
            EXPECT_EQ(SlotFile(5), "3 xwa-Blue_Wing.ovx\r\n") << "no platform reset";
        }
        // Whatever is still installed is removed newest first. ListEntry differing from the
        // package name means the package is still installed.
        for (auto it = c.installs.rbegin(); it != c.installs.rend(); ++it) {
            if (ListEntry(*it) != *it) {
                ASSERT_EQ(Toggle(*it), InstallResult::Ready) << *it;
            }
        }
        EXPECT_EQ(ContentSnapshot(Game(5)), before);
    }
    // Planning the .ovx is an install, so it is never a base removal even for the base's own
    // package.
    EXPECT_FALSE(install::PlanRemoval(sys, installer->Settings(), "orva-xwa-base.ovx").base)
        << "an install is no removal";
}

TEST(NewestFirst, RecordedInstallsByNumberThenTheOthersByTime) {
    testing_support::TestOs sys;
    // Sends the install code's file operations to sys while `use` lives.
    os::OsOverride use(sys);
    platform::Settings settings;
    const std::string patches = sys.root.Join("Patches");
    ASSERT_TRUE(sys.CreateFolder(patches));
    settings.SetFolder("Patches", patches);
    const struct {
        const char* name;
        os::FileTime time;
    } archives[] = {
        {"a.backup", {2010, 1, 1, 0, 0, 0}},  {"b.backup", {2020, 1, 1, 0, 0, 0}},
        {"c.backup", {2015, 6, 1, 0, 0, 0}},  {"d.backup", {2015, 6, 1, 0, 0, 0}},
        {"e.backup", {2030, 1, 1, 0, 0, 0}},  {"f.backup", {1999, 1, 1, 0, 0, 0}},
    };
    for (const auto& a : archives) {
        WriteFile(patches + "\\" + a.name, a.name);
        ASSERT_TRUE(sys.SetModifiedTime(patches + "\\" + a.name, a.time));
    }
    install::InstallRecord record;
    // Record names match the archives regardless of case, so "F.BACKUP" counts for f.backup.
    record.Put({"F.BACKUP", 7, "1999-01-01 00:00:00", 5, {}, {}, {}, 0, {}});
    record.Put({"a.backup", 9, "2010-01-01 00:00:00", 5, {}, {}, {}, 0, {}});
    ASSERT_TRUE(record.Store(sys, settings));
    // a (record 9) and f (record 7) come first by number. The rest follow by time: e 2030, b 2020,
    // then c and d, which tie at 2015 and keep their given order.
    EXPECT_EQ(install::NewestFirst(sys, settings, {"b.backup", "a.backup", "c.backup", "d.backup", "e.backup", "f.backup"}),
              (std::vector<std::string>{"a.backup", "f.backup", "e.backup", "b.backup", "c.backup", "d.backup"}));
}

}  // namespace
}  // namespace install_testing
