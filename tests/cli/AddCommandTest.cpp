// "orva add": package files from anywhere copied into the patch folder, what it prints for
// each, and the exit status and message of every file it refuses, the folder unchanged.
#include <algorithm>

#include "CliFixture.h"
#include "support/ZipFixture.h"

namespace cli_testing {
namespace {

// Paths as the command line prints them, so expected lines match on any machine.
std::string Shown(const std::string& path) { return os::Native().DisplayPath(path); }

class AddCommandTest : public CliTest {
protected:
    // The patch folder already holds xwa-ship.ovx and xwa-hunter.ovx, the latter with a .backup
    // beside it that the list shows as Installed.
    AddCommandTest() {
        PutDownload("xwa-Blue_Wing.ovx", {{"install.cfg", "game xwa\r\nslot 9\r\n"}, {"ship.opt", "s"}});
        PutDownload("tie-Red.ovx", {{"install.cfg", "game tie\r\n"}});
        PutDownload("orva-tie-base.ovx", {{"install.cfg", "game tie\r\n"}});
        PutDownload("xwa-ship.ovx", {{"install.cfg", "game xwa\r\n"}});
        PutDownload("xwa-hunter.ovx", {{"install.cfg", "game xwa\r\n"}});
        // "tei" names no game, so the install check refuses this package with status 12.
        PutDownload("xwa-typo.ovx", {{"install.cfg", "game tei\r\n"}});
        // A file and a folder with a package's name, neither of them a ZIP archive: each is
        // refused with status 1.
        PutFile(Download("xwa-text.ovx"), "not an archive");
        os::EnsureFolder(Download("xwa-folder.ovx"));
        PutFile(patches + "\\xwa-ship.ovx", "old ship");
        PutFile(patches + "\\xwa-hunter.ovx", "old hunter");
        PutFile(patches + "\\xwa-hunter.backup", "its backup");
    }

    std::string Download(const std::string& name) const { return sys.root.Join("Downloads\\" + name); }
    void PutDownload(const std::string& name, const std::vector<testing_support::FixtureEntry>& entries) {
        os::EnsureFolder(sys.root.Join("Downloads"));
        ASSERT_TRUE(testing_support::WriteZip(Download(name), entries));
    }
    // Added("added", "tie-Red.ovx", 2, "TIE Fighter 95") gives "added " plus the shown path of
    // tie-Red.ovx in the patch folder, then " (tab 2, TIE Fighter 95)" and a newline.
    std::string Added(const char* what, const std::string& name, int tab, const char* label) const {
        return std::string(what) + " " + Shown(patches + "\\" + name) + " (tab " + std::to_string(tab) + ", " +
               label + ")\n";
    }
    std::string PatchFile(const std::string& name) const {
        return testing_support::ReadFile(patches + "\\" + name);
    }
};

// The cases run in order on one fixture, so each sees what the earlier ones left: the last one
// replaces xwa-ship.ovx, which the third refused without --replace.
TEST_F(AddCommandTest, PackagesAreCopiedAndEachRefusalSaysWhy) {
    const struct {
        std::vector<std::string> files;
        bool replace;
        int exitCode;
        std::string out;
        std::string err;
    } cases[] = {
        {{"xwa-Blue_Wing.ovx"}, false, 0, Added("added", "xwa-Blue_Wing.ovx", 5, "X-wing Alliance"), ""},
        {{"tie-Red.ovx", "orva-tie-base.ovx"}, false, 0,
         Added("added", "tie-Red.ovx", 2, "TIE Fighter 95") + Added("added", "orva-tie-base.ovx", 0, "Ship Patches"),
         ""},
        {{"xwa-ship.ovx"}, false, 20, "",
         Said(Download("xwa-ship.ovx"), "a package of this name is already in the patch folder\n--replace replaces it")},
        {{"xwa-hunter.ovx"}, true, 20, "",
         Said(Download("xwa-hunter.ovx"), "a package of this name is installed; remove it before replacing it\n"
                                          "orva remove xwa-hunter.ovx takes it out; then add it again")},
        {{"xwa-folder.ovx"}, false, 1, "", Said(Download("xwa-folder.ovx"), "a folder, not a package")},
        {{"xwa-text.ovx"}, false, 1, "", Said(Download("xwa-text.ovx"), "not a ZIP archive")},
        {{"xwa-typo.ovx"}, false, 12, "",
         Said(Download("xwa-typo.ovx"),
              "the install would refuse it: Unknown game 'tei' in the script of xwa-typo.ovx")},
        {{"xwa-ship.ovx"}, true, 0, Added("replaced", "xwa-ship.ovx", 5, "X-wing Alliance"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files.front());
        std::vector<std::string> args = {"add"};
        if (c.replace) args.push_back("--replace");
        for (const std::string& file : c.files) args.push_back(Download(file));
        // Taken before each run, so that a refused add can be shown to leave the folder exactly as
        // it was.
        const auto before = testing_support::Snapshot(patches);
        const Outcome o = Orva(args);
        EXPECT_EQ(o.exitCode, c.exitCode);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, c.err);
        // A refusal gives 20 for a clash with the patch folder, 1 for a file that is no package
        // and 12 for a script the install would refuse.
        if (c.exitCode != 0) {
            EXPECT_EQ(testing_support::Snapshot(patches), before);
            continue;
        }
        for (const std::string& file : c.files) {
            EXPECT_EQ(PatchFile(file), testing_support::ReadFile(Download(file)));
        }
    }
    // The refused replace of an installed package kept the old file.
    EXPECT_EQ(PatchFile("xwa-hunter.ovx"), "old hunter");
    // The list, in the order of the folder's search.
    const std::string list = Orva({"list", "5"}).out;
    for (const char* row : {"Blue Wing\tReady to install\txwa-Blue_Wing.ovx\n", "hunter\tInstalled\txwa-hunter.backup\n",
                            "ship\tReady to install\txwa-ship.ovx\n"}) {
        EXPECT_NE(list.find(row), std::string::npos) << row;
    }
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 3);
}

// Every file is tried: the good ones are copied, each refused one is named, and the status is
// that of the first refused.
TEST_F(AddCommandTest, SomeRefusedOthersAdded) {
    const Outcome o = Orva({"add", Download("xwa-text.ovx"), Download("xwa-Blue_Wing.ovx"), Download("xwa-typo.ovx"),
                            Download("tie-Red.ovx")});
    // 1 is the status of xwa-text.ovx, the first refused file, not the 12 of the later
    // xwa-typo.ovx.
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.out, Added("added", "xwa-Blue_Wing.ovx", 5, "X-wing Alliance") +
                         Added("added", "tie-Red.ovx", 2, "TIE Fighter 95"));
    EXPECT_EQ(o.err, Said(Download("xwa-text.ovx"), "not a ZIP archive") +
                         Said(Download("xwa-typo.ovx"),
                              "the install would refuse it: Unknown game 'tei' in the script of xwa-typo.ovx"));
    EXPECT_FALSE(Exists(patches + "\\xwa-text.ovx"));
    EXPECT_FALSE(Exists(patches + "\\xwa-typo.ovx"));
    EXPECT_EQ(PatchFile("tie-Red.ovx"), testing_support::ReadFile(Download("tie-Red.ovx")));
}

// The patch folder setting is pointed at a folder that is never made.
TEST_F(AddCommandTest, NothingIsAddedWithoutAPatchFolder) {
    const std::string gone = sys.root.Join("No Patches");
    ASSERT_EQ(Orva({"set-folder", "0", gone}).exitCode, 0);
    const Outcome o = Orva({"add", Download("tie-Red.ovx")});
    EXPECT_EQ(o.exitCode, 20);
    EXPECT_EQ(o.err, Said(Download("tie-Red.ovx"), "the patch folder " + Shown(gone) + " does not exist"));
    // add refuses rather than creating the missing folder.
    EXPECT_FALSE(Exists(gone));
}

}  // namespace
}  // namespace cli_testing
