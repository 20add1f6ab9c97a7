// A write that fails is reported, never dressed as success: a full disk in the game folder or in
// the patch folder, a game folder or one of its folders that cannot be written, a removal on a
// full disk. Each ends refused or undone, with the words the user sees, and every folder as it
// was before.
#include <gtest/gtest.h>

#include "InstallFixture.h"
#include "support/FaultOs.h"

using install::InstallResult;
using install::Outcome;
using testing_support::FaultOs;

namespace install_testing {
namespace {

// What a full disk refuses: the bytes, not the names.
constexpr unsigned kDiskFull = testing_support::kWrite | testing_support::kFlush | testing_support::kClose;
// What a folder that cannot be written refuses: every new name, every change of a name.
constexpr unsigned kReadOnly = testing_support::kOpenWrite | testing_support::kMakeFolder | testing_support::kMove |
                               testing_support::kRemove | testing_support::kSetTime;

class FailureReportTest : public InstallTest {
protected:
    FailureReportTest() {
        MakeBaseMarker(5);
        PutGameFile(5, "ships.lst", std::string(64, 's'));
        PutGameFile(5, "strings.txt", "one\r\ntwo\r\nthree\r\n");
        PutGameFile(5, "Models\\Old.opt", "original model");
    }
    std::map<std::string, std::string> Everything() const {
        std::map<std::string, std::string> all;
        for (const auto& [folder, name] : {std::pair{Game(5), "game/"}, std::pair{patches, "patches/"},
                                           std::pair{installer->Settings().SettingsFolder(), "settings/"}}) {
            for (auto& [rel, data] : testing_support::ContentSnapshot(folder)) all[name + rel] = data;
        }
        all.erase("settings/ORVA.history");  // the failure leaves its line there
        return all;
    }
};

struct FailureCase {
    const char* title;
    std::vector<Entry> entries;
    unsigned calls;            // the kinds of call that fail
    const char* below;         // below this folder of the game ("": the game folder; "*": the patch folder)
    Outcome::Kind kind;
    InstallResult result;      // of a refusal
    std::string message;
};

std::string Shown(const std::string& path) { return os::Current().DisplayPath(path); }

TEST_F(FailureReportTest, FailedWritesAreReportedAndChangeNothing) {
    const std::string script = "game xwa\nslot 4\npatchfile ship.t95 ships.lst\ntextfile names.txt strings.txt 2\n";
    const std::vector<Entry> full = {{"install.cfg", script},
                                     {"ship.t95", MakePatch({{1, "PATCH"}})},
                                     {"names.txt", "TWO\r\n"},
                                     {"New.opt", "a new model"},
                                     {"Models/Old.opt", "replacement model"}};
    std::vector<Entry> withBanner = full;
    withBanner.push_back({"header.bmp", "BM picture"});
    const std::string undone = "The install of xwa-ship.ovx failed and was undone; nothing was changed.\n";
    const std::vector<FailureCase> cases = {
        {"disk full in the game folder", full, kDiskFull, "", Outcome::Kind::Undone, InstallResult::Ready,
         undone + Shown(GamePath(5, "ships.lst")) + " could not be opened for patching."},
        {"disk full in the game folder, files only", {{"install.cfg", "game xwa\n"}, {"New.opt", "a new model"}},
         kDiskFull, "", Outcome::Kind::Undone, InstallResult::Ready,
         undone + Shown(GamePath(5, "New.opt")) + " could not be written from the archive."},
        {"disk full in the patch folder", full, kDiskFull, "*", Outcome::Kind::Undone, InstallResult::Ready,
         undone + Shown(GamePath(5, "ships.lst")) + " its earlier bytes could not be saved in the backup archive."},
        {"disk full in the patch folder, with a banner", withBanner, kDiskFull, "*",
         Outcome::Kind::Refused, InstallResult::BackupNotWritable, "Can't create backup " + Shown(patches + "\\xwa-ship.backup") + "!"},
        {"game folder not writable", full, kReadOnly, "", Outcome::Kind::Refused, InstallResult::TargetNotWritable,
         "Can't open file " + Shown(GamePath(5, "ships.lst")) + " for writing!"},
        {"game folder not writable, files only", {{"install.cfg", "game xwa\n"}, {"New.opt", "a new model"}},
         kReadOnly, "", Outcome::Kind::Undone, InstallResult::Ready,
         undone + Shown(GamePath(5, "New.opt")) + " could not be written from the archive."},
        {"a folder of the game not writable", full, kReadOnly, "Models", Outcome::Kind::Undone, InstallResult::Ready,
         undone + Shown(GamePath(5, "Models/Old.opt")) + " could not be written from the archive."},
        {"patch folder not writable", full, kReadOnly, "*", Outcome::Kind::Refused, InstallResult::BackupNotWritable,
         "Can't create backup " + Shown(patches + "\\xwa-ship.backup") + "!"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.title);
        MakePackage("xwa-ship.ovx", c.entries);
        const auto before = Everything();
        FaultOs faults(sys);
        const std::string folder = std::string(c.below) == "*" ? patches : *c.below ? GamePath(5, c.below) : Game(5);
        faults.FailBelow(c.calls, folder);
        EngineOs(faults);
        const Outcome outcome = Run("xwa-ship.ovx");
        EngineOs(sys);
        EXPECT_FALSE(faults.Failed().empty()) << "the fault was met";
        EXPECT_EQ(outcome.kind, c.kind);
        if (c.kind == Outcome::Kind::Refused) {
            EXPECT_EQ(outcome.result, c.result);
        }
        EXPECT_EQ(install::OutcomeMessage(outcome), c.message);
        EXPECT_EQ(Everything(), before);
    }
}

// A removal on a full disk is undone: the package stays installed, its backup archive and its
// slot with it, and the message says so.
TEST_F(FailureReportTest, RemovalOnAFullDiskKeepsThePackageInstalled) {
    MakePackage("xwa-ship.ovx", {{"install.cfg", "game xwa\nslot 4\npatchfile ship.t95 ships.lst\n"},
                                 {"ship.t95", MakePatch({{1, "PATCH"}})},
                                 {"Models/Old.opt", "replacement model"}});
    ASSERT_EQ(Activate("xwa-ship.ovx"), InstallResult::Ready);
    const auto installed = Everything();
    FaultOs faults(sys);
    faults.FailBelow(kDiskFull, Game(5));
    EngineOs(faults);
    const Outcome outcome = Run("xwa-ship.backup");
    EngineOs(sys);
    EXPECT_EQ(outcome.kind, Outcome::Kind::Undone);
    EXPECT_EQ(install::OutcomeMessage(outcome),
              "The removal of xwa-ship.backup failed and was undone; nothing was changed.\n" +
                  Shown(GamePath(5, "ships.lst")) + " could not be opened for patching.");
    EXPECT_EQ(Everything(), installed);
    EXPECT_EQ(SlotFile(5), "4 xwa-ship.ovx\r\n");
    ASSERT_EQ(Activate("xwa-ship.backup"), InstallResult::Ready) << "and it is removed once the disk has room";
}

}  // namespace
}  // namespace install_testing
