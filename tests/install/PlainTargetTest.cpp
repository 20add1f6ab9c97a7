// Links and special files below the game folder: a package that would write, patch, delete or
// create anything through a link, or touch a pipe, is refused before anything changes, and a
// link that a package holds as an entry is installed as a plain file. The game folder of the
// refusals is the one of tests/support/make-host-links, with a folder "outside" beside it that
// its links lead to.
//
// Under Wine the links and the pipe are the host's: Wine 8.0 makes neither symbolic links
// (CreateSymbolicLink makes nothing) nor junctions (FSCTL_SET_REPARSE_POINT is not supported),
// shows a host link to a folder as a reparse point and a link to a file as the file it leads
// to. The Windows build therefore refuses the folder links and the pipe here; the cases of a
// link to a file run natively only.
#include <gtest/gtest.h>

#include "InstallFixture.h"
#include "install/Journal.h"
#include "install/StagingOs.h"
#include "platform/PlatformTable.h"
#include "platform/Settings.h"
#include "support/ZipFixture.h"

using install::InstallResult;

namespace install_testing {
namespace {

#ifdef _WIN32
constexpr bool kFileLinksSeen = false;
#else
constexpr bool kFileLinksSeen = true;
#endif

class PlainTargetTest : public InstallTest {
protected:
    void SetUp() override {
        world = testing_support::HostLinks(scratch);
        ASSERT_FALSE(world.empty()) << "the links and the pipe could not be made";
        game = world + "\\game";
        platform::Settings().SetFolder(std::string(platform::PlatformTable::Row(5).settingsKey), game);
    }
    // Everything the operation could change: the game folder, the folder its links lead to,
    // the patch folder and the settings folder (slot files, journal).
    std::map<std::string, std::string> Everything() const {
        std::map<std::string, std::string> all;
        for (const auto& [folder, name] : {std::pair{world, "world/"}, std::pair{patches, "patches/"},
                                           std::pair{installer->Settings().SettingsFolder(), "settings/"}}) {
            for (auto& [rel, data] : testing_support::Snapshot(folder)) all[name + rel] = data;
        }
        all.erase("settings/ORVA.history");  // every operation, a refusal too, leaves its line
        return all;
    }

    testing_support::TempDir scratch;
    std::string world;
    std::string game;
};

struct Case {
    const char* title;
    bool fileLink;  // the case needs a link to a file to be seen as one
    std::vector<Entry> entries;
    InstallResult result;
    std::string detail;  // "{game}" stands for the game folder
};

TEST_F(PlainTargetTest, NothingGoesThroughALinkOrIntoAPipe) {
    const std::string patch = MakePatch({{2, "XY"}});
    const std::vector<Case> cases = {
        {"new file through a folder link", false, {{"install.cfg", "game xwa\n"}, {"dlink/new.opt", "new"}},
         InstallResult::UnsafeName, "dlink/new.opt (dlink is a link)"},
        {"file replaced through a folder link", false, {{"install.cfg", "game xwa\n"}, {"dlink/victim.dat", "new"}},
         InstallResult::UnsafeName, "dlink/victim.dat (dlink is a link)"},
        {"new folder through a deeper link", false,
         {{"install.cfg", "game xwa\n"}, {"folder/deeplink/sub/new.opt", "new"}}, InstallResult::UnsafeName,
         "folder/deeplink/sub/new.opt (folder/deeplink is a link)"},
        {"patch through a folder link", false,
         {{"install.cfg", "game xwa\npatchfile p.t95 dlink\\victim.dat\n"}, {"p.t95", patch}},
         InstallResult::UnsafeName, "dlink\\victim.dat (dlink is a link)"},
        {"text range through a deeper link", false,
         {{"install.cfg", "game xwa\ntextfile t.txt folder/deeplink/victim.dat 1\n"}, {"t.txt", "new\r\n"}},
         InstallResult::UnsafeName, "folder/deeplink/victim.dat (folder/deeplink is a link)"},
        {"deletion through a folder link", false, {{"install.cfg", "game xwa\ndeletefile dlink/victim.dat\n"}},
         InstallResult::UnsafeName, "dlink/victim.dat (dlink is a link)"},
        {"game file that is a link, replaced", true, {{"install.cfg", "game xwa\n"}, {"flink.dat", "new"}},
         InstallResult::UnsafeName, "flink.dat (flink.dat is a link)"},
        {"game file that is a link, patched", true,
         {{"install.cfg", "game xwa\npatchfile p.t95 flink.dat\n"}, {"p.t95", patch}},
         InstallResult::UnsafeName, "flink.dat (flink.dat is a link)"},
        {"game file that is a link, deleted", true, {{"install.cfg", "game xwa\ndeletefile flink.dat\n"}},
         InstallResult::UnsafeName, "flink.dat (flink.dat is a link)"},
        {"pipe replaced", false, {{"install.cfg", "game xwa\n"}, {"pipe", "new"}}, InstallResult::NotAFile,
         "{game}\\pipe"},
        {"pipe patched", false, {{"install.cfg", "game xwa\npatchfile p.t95 pipe\n"}, {"p.t95", patch}},
         InstallResult::NotAFile, "{game}\\pipe"},
        {"pipe's lines replaced", false, {{"install.cfg", "game xwa\ntextfile t.txt pipe 1\n"}, {"t.txt", "x\r\n"}},
         InstallResult::NotAFile, "{game}\\pipe"},
        {"pipe deleted", false, {{"install.cfg", "game xwa\ndeletefile pipe\n"}}, InstallResult::NotAFile,
         "{game}\\pipe"},
        // A removal reads its archive's script and entries the same way.
        {"removal that deletes through a link", false,
         {{"install.cfg", "Game xwa\r\nUninstall 1\r\n\r\nDeleteFile dlink/victim.dat\r\n"}},
         InstallResult::UnsafeName, "dlink/victim.dat (dlink is a link)"},
        {"removal that restores through a link", false,
         {{"install.cfg", "Game xwa\r\nUninstall 1\r\n\r\n"}, {"folder/deeplink/victim.dat", "saved"}},
         InstallResult::UnsafeName, "folder/deeplink/victim.dat (folder/deeplink is a link)"},
    };
    for (const Case& c : cases) {
        if (c.fileLink && !kFileLinksSeen) continue;
        SCOPED_TRACE(c.title);
        const bool removal = c.entries[0].data.find("Uninstall 1") != std::string::npos;
        const std::string entry = removal ? "xwa-case.backup" : "xwa-case.ovx";
        MakePackage(entry, c.entries);
        const auto before = Everything();
        const install::Outcome outcome = Run(entry);
        std::string detail = c.detail;
        if (detail.rfind("{game}", 0) == 0) detail.replace(0, 6, game);
        EXPECT_EQ(outcome.kind, install::Outcome::Kind::Refused);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.detail, detail);
        EXPECT_EQ(install::OutcomeMessage(outcome), install::ResultMessage(c.result, -1, detail, entry));
        EXPECT_EQ(Everything(), before) << "a refusal changes nothing";
        os::Native().RemoveFile(patches + "\\" + entry);
    }
    EXPECT_EQ(testing_support::ReadFile(world + "\\outside\\victim.dat"), "outside");
}

// The staging layer holds the same line for whatever a step might ask, should a name get past
// the preparation.
TEST_F(PlainTargetTest, StagingRefusesLinksAndPipesBelowTheGameFolder) {
    const auto before = Everything();
    install::StagingOs staging(sys, game);
    EXPECT_FALSE(staging.Open(game + "\\dlink\\new.opt", os::OpenMode::Create));
    EXPECT_FALSE(staging.Open(game + "\\dlink\\victim.dat", os::OpenMode::Read));
    EXPECT_FALSE(staging.Open(game + "\\dlink\\~ospS1.tmp", os::OpenMode::Create)) << "scratch files too";
    EXPECT_FALSE(staging.Open(game + "\\pipe", os::OpenMode::Read));
    EXPECT_FALSE(staging.RemoveFile(game + "\\folder\\deeplink\\victim.dat"));
    EXPECT_FALSE(staging.CreateFolder(game + "\\dlink\\sub"));
    EXPECT_FALSE(staging.SetModifiedTime(game + "\\dlink\\victim.dat", os::FileTime{}));
    if (kFileLinksSeen) {
        EXPECT_FALSE(staging.RemoveFile(game + "\\flink.dat"));
    }
    EXPECT_TRUE(staging.Failed());
    EXPECT_TRUE(staging.Changes().empty());
    staging.Discard();
    EXPECT_EQ(Everything(), before);
}

// A journal is checked the same way before recovery acts on it: a deletion through a link is
// not carried out, and the journal is set aside.
TEST_F(PlainTargetTest, JournalThatGoesThroughALinkIsNotActedOn) {
    const platform::Settings settings;
    const std::string journal = install::JournalPath(settings);
    const std::string target = game + "\\dlink\\victim.dat";
    const std::string text = "ORVA journal 1\nstage\tcommitting\noperation\tinstall\ngame\t5\npackage\txwa-a.ovx\n"
                             "backup\t" + patches + "\\xwa-a.backup\nscratch\t\nchange\t" + target + "\t\nend\n";
    testing_support::WriteFile(journal, text);
    auto before = Everything();
    EXPECT_EQ(install::RecoverInterrupted(sys, settings),
              "The record of an interrupted install of xwa-a.ovx names " + os::Current().DisplayPath(target) +
                  ", which it could not have changed; nothing was done with it.\nIt was set aside as " +
                  os::Current().DisplayPath(journal + ".kept-1") + ".");
    auto after = Everything();
    EXPECT_EQ(after.erase("settings/ORVA.journal.kept-1"), 1u);
    before.erase("settings/ORVA.journal");
    EXPECT_EQ(after, before);
}

// Archivers store a symbolic link as an entry whose data is where it leads; the install writes
// that as a plain file, and nothing outside the game folder is reached by it.
TEST_F(InstallTest, LinkEntriesOfAPackageArePlainFiles) {
    const std::string outside = sys.root.Join("Outside");
    ASSERT_TRUE(sys.CreateFolder(outside));
    testing_support::WriteFile(outside + "\\victim.dat", "outside");
    testing_support::FixtureEntry link{"shortcut.opt", "../Outside/victim.dat"};
    link.unixLink = true;
    ASSERT_TRUE(testing_support::WriteZip(patches + "\\xwa-link.ovx", {{"install.cfg", "game xwa\n"}, link}));
    ASSERT_EQ(Activate("xwa-link.ovx"), InstallResult::Ready);
    EXPECT_EQ(sys.KindOf(GamePath(5, "shortcut.opt")), os::PathKind::File);
    EXPECT_EQ(GameFile(5, "shortcut.opt"), "../Outside/victim.dat");
    testing_support::WriteFile(GamePath(5, "shortcut.opt"), "changed by the player");
    EXPECT_EQ(testing_support::ReadFile(outside + "\\victim.dat"), "outside");
    // The player's change is rolled back only when asked for.
    install::ActivateOptions anyway;
    anyway.acceptChangedFiles = true;
    ASSERT_TRUE(install::Activate(*installer, view, "xwa-link.backup", anyway).Succeeded());
    EXPECT_EQ(sys.KindOf(GamePath(5, "shortcut.opt")), os::PathKind::Missing);
    EXPECT_EQ(testing_support::Snapshot(outside), (std::map<std::string, std::string>{{"victim.dat", "outside"}}));
}

}  // namespace
}  // namespace install_testing
