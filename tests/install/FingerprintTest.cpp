// Fingerprints against what happens to a game folder after an install: nothing, a byte changed
// in a patched file, a created file deleted, a replaced file replaced again, a rewritten text
// file edited, no fingerprint at all. Verify tells each; a removal over a changed file is
// refused until the player accepts it, and one that would lose nothing goes ahead.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "InstallFixture.h"
#include "install/Fingerprint.h"
#include "install/History.h"
#include "install/Journal.h"

namespace install_testing {
namespace {

using install::FingerprintRead;
using install::InstallResult;

class FingerprintTest : public InstallTest {
protected:
    FingerprintTest() {
        MakeBaseMarker(5);
        PutGameFile(5, "ships.lst", std::string(48, 's'));
        PutGameFile(5, "FlightModels\\Spacecraft0.lst", "TieFighter.opt\r\nXWing.opt\r\n");
        PutGameFile(5, "Existing.dat", "shipped");
        MakePackage("xwa-TIE_Hunter.ovx",
                    {{"install.cfg", "game xwa\nslot 7\npatchfile hunter.t95 ships.lst\n"
                                     "textfile names.txt flightmodels\\spacecraft0.lst 2\n"},
                     {"hunter.t95", MakePatch({{4, "HUNTER"}})},
                     {"names.txt", "TieHunter.opt\r\n"},
                     {"FlightModels/hunter.opt", "hunter model"},
                     {"Existing.dat", "replaced"}});
    }
    std::map<std::string, std::string> Everything() const {
        std::map<std::string, std::string> all;
        for (const auto& [folder, name] : {std::pair{Game(5), "game/"}, std::pair{patches, "patches/"},
                                           std::pair{settings.SettingsFolder(), "settings/"}}) {
            for (auto& [rel, data] : testing_support::ContentSnapshot(folder)) all[name + rel] = data;
        }
        all.erase("settings/ORVA.history");
        return all;
    }
    platform::Settings settings;
};

TEST_F(FingerprintTest, VerifyTellsWhatChangedAndARemovalAsksBeforeRollingItBack) {
    const auto pristine = testing_support::ContentSnapshot(Game(5));
    const struct {
        const char* title;
        std::function<void()> change;
        FingerprintRead read;
        std::vector<std::string> differs, missing;
        std::string question;  // what the window asks, orva refuses with: what Yes does to the file
    } cases[] = {
        {"nothing changed", [] {}, FingerprintRead::Read, {}, {}, ""},
        {"a byte of the patched file", [&] { PutGameFile(5, "ships.lst", "x" + std::string(47, 's').replace(3, 6, "HUNTER")); },
         FingerprintRead::Read, {"ships.lst"}, {},
         "ships.lst was changed after xwa-TIE_Hunter was installed (by a game update or another program): removing "
         "the patch writes back the bytes xwa-TIE_Hunter patched in it."},
        {"the created file deleted", [&] { os::Native().RemoveFile(GamePath(5, "FlightModels\\hunter.opt")); },
         FingerprintRead::Read, {}, {"FlightModels\\hunter.opt"}, ""},
        {"the created file changed by the player", [&] { PutGameFile(5, "FlightModels\\hunter.opt", "my own model"); },
         FingerprintRead::Read, {"FlightModels\\hunter.opt"}, {},
         "FlightModels\\hunter.opt, which xwa-TIE_Hunter created, was changed after the install (by the player, a "
         "game update or another program): removing the patch deletes it, changes and all."},
        {"the replaced file replaced again", [&] { PutGameFile(5, "Existing.dat", "updated by the game"); },
         FingerprintRead::Read, {"Existing.dat"}, {},
         "Existing.dat was changed after xwa-TIE_Hunter was installed (by a game update or another program): "
         "removing the patch puts back the file saved at install time."},
        {"the rewritten list edited", [&] { PutGameFile(5, "FlightModels\\Spacecraft0.lst", "TieFighter.opt\r\nTieHunter.opt\r\nNew.opt\r\n"); },
         FingerprintRead::Read, {"FlightModels\\Spacecraft0.lst"}, {},
         "FlightModels\\Spacecraft0.lst was changed after xwa-TIE_Hunter was installed (by a game update or another "
         "program): removing the patch writes back the lines xwa-TIE_Hunter replaced in it."},
        {"an install from before fingerprints",
         [&] { os::Native().RemoveFile(install::FingerprintPath(settings, "xwa-TIE_Hunter.backup")); },
         FingerprintRead::Missing, {}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_EQ(Activate("xwa-TIE_Hunter.ovx"), InstallResult::Ready);
        ASSERT_TRUE(install::CheckPackage(sys, settings, "xwa-TIE_Hunter.backup").Intact()) << "as the install left it";
        c.change();
        const install::PackageCheck check = install::CheckPackage(sys, settings, "xwa-TIE_Hunter.backup");
        EXPECT_EQ(check.read, c.read);
        std::vector<std::string> differs, missing;
        for (const install::FileDifference& d : check.differences) (d.missing ? missing : differs).push_back(d.file);
        EXPECT_EQ(differs, c.differs);
        EXPECT_EQ(missing, c.missing);

        const auto before = Everything();
        const install::Outcome first = Run("xwa-TIE_Hunter.backup");
        if (!c.differs.empty()) {
            // The question, as orva refuses and the window asks it; nothing changes on No.
            EXPECT_EQ(first.result, InstallResult::ChangedSinceInstall);
            EXPECT_EQ(install::OutcomeMessage(first), c.question + "\nNothing was changed.");
            EXPECT_EQ(Everything(), before);
            EXPECT_EQ(install::ChangesBeforeRemoval(sys, settings, "xwa-TIE_Hunter.backup", false).size(), 1u);
            install::ActivateOptions anyway;
            anyway.acceptChangedFiles = true;
            ASSERT_TRUE(install::Activate(*installer, view, "xwa-TIE_Hunter.backup", anyway).Succeeded());
        } else {
            // Nothing of the player's would be lost: removed without a question.
            EXPECT_TRUE(first.Succeeded()) << install::OutcomeMessage(first);
        }
        EXPECT_EQ(sys.KindOf(install::FingerprintPath(settings, "xwa-TIE_Hunter.backup")), os::PathKind::Missing)
            << "the fingerprint goes with the package";
        if (c.differs.empty() && c.missing.empty()) {
            EXPECT_EQ(testing_support::ContentSnapshot(Game(5)), pristine);
        }
        // Back to the shipped game for the next case.
        EXPECT_FALSE(sys.Exists(GamePath(5, "FlightModels\\hunter.opt"))) << "created by the install, gone with it";
        PutGameFile(5, "ships.lst", std::string(48, 's'));
        PutGameFile(5, "FlightModels\\Spacecraft0.lst", "TieFighter.opt\r\nXWing.opt\r\n");
        PutGameFile(5, "Existing.dat", "shipped");
    }
}

// A file that no longer holds what the install changed (a game update shortened it) or that is
// gone: its change cannot be undone. The removal is refused with the file named until the
// player consents; with consent the package goes (what can be restored is, the file stays as it
// is, the slot is freed, the backup archive and fingerprint go) and the history says what was
// left. An install from before fingerprints is judged the same way: by the files themselves.
TEST_F(FingerprintTest, ARemovalThatCannotUndoAChangeAsksAndWithConsentLeavesTheFileAsItIs) {
    const std::string list = "FlightModels\\Spacecraft0.lst";
    const struct {
        const char* title;
        std::function<void()> change;
        std::string message;
        std::string history;  // after "committed; not undone, left as found: "
        std::set<std::string> left;  // the files the removal leaves as they are (missing ones stay missing)
        std::string listAfter = "TieFighter.opt\r\nXWing.opt\r\n";  // the removal's craft list, if there
    } cases[] = {
        {"a game update shortened the text file",
         [&] { PutGameFile(5, list, "TieFighter.opt\r\n"); },
         "FlightModels\\Spacecraft0.lst no longer holds the lines xwa-TIE_Hunter changed (a game update or another "
         "program changed it): removing the patch leaves it as it is.",
         "FlightModels\\Spacecraft0.lst no longer holds the lines it changed", {"FlightModels/Spacecraft0.lst"}},
        {"the same, installed before fingerprints were kept",
         [&] {
             PutGameFile(5, list, "TieFighter.opt\r\n");
             os::Native().RemoveFile(install::FingerprintPath(settings, "xwa-TIE_Hunter.backup"));
         },
         "FlightModels\\Spacecraft0.lst no longer holds the lines xwa-TIE_Hunter changed (a game update or another "
         "program changed it): removing the patch leaves it as it is.",
         "FlightModels\\Spacecraft0.lst no longer holds the lines it changed", {"FlightModels/Spacecraft0.lst"}},
        {"the patched file shortened, the text file edited",
         [&] {
             PutGameFile(5, "ships.lst", std::string(6, 's'));
             PutGameFile(5, list, "TieFighter.opt\r\nTieHunter.opt\r\nNew.opt\r\n");
         },
         "FlightModels\\Spacecraft0.lst was changed after xwa-TIE_Hunter was installed (by a game update or another "
         "program): removing the patch writes back the lines xwa-TIE_Hunter replaced in it. ships.lst is shorter than the "
         "bytes xwa-TIE_Hunter patched (a game update or another program changed it): removing the patch leaves it "
         "as it is.",
         "ships.lst is shorter than the bytes it patched", {"ships.lst"}, "TieFighter.opt\r\nXWing.opt\r\nNew.opt\r\n"},
        {"both changed files deleted",
         [&] {
             os::Native().RemoveFile(GamePath(5, "ships.lst"));
             os::Native().RemoveFile(GamePath(5, list));
         },
         "ships.lst and FlightModels\\spacecraft0.lst, which xwa-TIE_Hunter changed, are missing (deleted by hand or "
         "by another program): removing the patch leaves them missing.",
         "ships.lst is missing; FlightModels\\spacecraft0.lst is missing", {"ships.lst", "FlightModels/Spacecraft0.lst"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_EQ(Activate("xwa-TIE_Hunter.ovx"), InstallResult::Ready);
        c.change();
        const auto game = testing_support::ContentSnapshot(Game(5));
        const auto before = Everything();
        const install::Outcome refused = Run("xwa-TIE_Hunter.backup");
        EXPECT_EQ(refused.result, InstallResult::ChangedSinceInstall);
        EXPECT_EQ(install::OutcomeMessage(refused), c.message + "\nNothing was changed.");
        EXPECT_EQ(Everything(), before);
        EXPECT_EQ(install::ChangesBeforeRemoval(sys, settings, "xwa-TIE_Hunter.backup", false),
                  std::vector<std::string>{c.message})
            << "the window asks what orva refuses over";

        install::ActivateOptions anyway;
        anyway.acceptChangedFiles = true;
        const install::Outcome removed = install::Activate(*installer, view, "xwa-TIE_Hunter.backup", anyway);
        ASSERT_TRUE(removed.Succeeded()) << install::OutcomeMessage(removed);
        // What could be restored is; a file whose change could not be undone is as it was.
        auto expected = game;
        expected.erase("FlightModels/hunter.opt");
        expected["Existing.dat"] = "shipped";
        for (const auto& [rel, data] : {std::pair{"ships.lst", std::string(48, 's')},
                                        std::pair{"FlightModels/Spacecraft0.lst", c.listAfter}}) {
            if (!c.left.count(rel)) expected[rel] = data;
        }
        EXPECT_EQ(testing_support::ContentSnapshot(Game(5)), expected);
        EXPECT_EQ(ListEntry("xwa-TIE_Hunter.ovx"), "xwa-TIE_Hunter.ovx") << "the backup archive is gone";
        EXPECT_EQ(SlotFile(5).find("7 "), std::string::npos) << "the slot is free: " << SlotFile(5);
        EXPECT_EQ(sys.KindOf(install::FingerprintPath(settings, "xwa-TIE_Hunter.backup")), os::PathKind::Missing);
        const std::vector<install::HistoryLine> history = install::ReadHistory(sys, settings);
        ASSERT_FALSE(history.empty());
        EXPECT_EQ(history.back().outcome, "committed; not undone, left as found: " + c.history);

        PutGameFile(5, "ships.lst", std::string(48, 's'));
        PutGameFile(5, list, "TieFighter.opt\r\nXWing.opt\r\n");
        PutGameFile(5, "Existing.dat", "shipped");
    }
}

// Packages that change one file in turn keep each other's fingerprints true: the file as the
// program last left it is no change of a stranger's, in whatever order they go.
TEST_F(FingerprintTest, ChangesMadeByOtherInstallsAndRemovalsAreNoneOfAStrangers) {
    MakePackage("xwa-Paint.ovx", {{"install.cfg", "game xwa\nslot 8\npatchfile paint.t95 ships.lst\n"},
                                  {"paint.t95", MakePatch({{20, "PAINT"}})},
                                  {"Existing.dat", "repainted"}});
    for (const char* first : {"xwa-TIE_Hunter.backup", "xwa-Paint.backup"}) {
        SCOPED_TRACE(first);
        ASSERT_EQ(Activate("xwa-TIE_Hunter.ovx"), InstallResult::Ready);
        ASSERT_EQ(Activate("xwa-Paint.ovx"), InstallResult::Ready);
        EXPECT_TRUE(install::CheckPackage(sys, settings, "xwa-TIE_Hunter.backup").Intact());
        EXPECT_TRUE(install::CheckPackage(sys, settings, "xwa-Paint.backup").Intact());
        const std::string second = std::string(first) == "xwa-Paint.backup" ? "xwa-TIE_Hunter.backup" : "xwa-Paint.backup";
        // Both replace Existing.dat: removing the older one first takes the newer one out and
        // puts it back (the window's Yes), and verify finds the newer one's files as they are.
        install::ActivateOptions yes;
        yes.reapply = true;
        ASSERT_TRUE(install::Activate(*installer, view, first, yes).Succeeded());
        EXPECT_TRUE(install::CheckPackage(sys, settings, second).Intact());
        EXPECT_EQ(GameFile(5, "Existing.dat"), second == "xwa-Paint.backup" ? "repainted" : "replaced");
        ASSERT_EQ(Activate(second), InstallResult::Ready) << "no question";
        EXPECT_EQ(GameFile(5, "ships.lst"), std::string(48, 's'));
    }
}

// A fingerprint that is not one this program wrote whole is no fingerprint to trust: verify
// says so rather than "intact", and a removal is not held up by it.
TEST_F(FingerprintTest, ADamagedFingerprintIsNeverTakenForIntact) {
    ASSERT_EQ(Activate("xwa-TIE_Hunter.ovx"), InstallResult::Ready);
    const std::string path = install::FingerprintPath(settings, "xwa-TIE_Hunter.backup");
    const std::string whole = testing_support::ReadFile(path);
    for (const std::string& text : {whole.substr(0, whole.size() - 4), std::string("[Paths]\n"),
                                    whole.substr(0, whole.find("file")) + "file\tships.lst\tchanged\t48\tnot-a-digest\nend\n"}) {
        testing_support::WriteFile(path, text);
        EXPECT_EQ(install::CheckPackage(sys, settings, "xwa-TIE_Hunter.backup").read, FingerprintRead::Damaged);
    }
    EXPECT_EQ(Activate("xwa-TIE_Hunter.backup"), InstallResult::Ready);
}

}  // namespace
}  // namespace install_testing
