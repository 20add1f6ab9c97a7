// Games installed through Wine, seen from the Linux program: folders from the prefix's
// registry and drive letters through its dosdevices links. Native only: the fake prefix is a
// folder with a system.reg and a symbolic link, which only the POSIX backend reads; under
// Wine, orva.exe asks Wine's own registry and drives instead.
#include <unistd.h>

#include <cstdlib>

#include "CliFixture.h"
#include "platform/Settings.h"

namespace cli_testing {
namespace {

class WinePrefixTest : public CliTest {
protected:
    WinePrefixTest() {
        prefix = sys.root.Join("prefix");
        PutFile(prefix + "\\drive_c\\games\\xwa\\RADUVEV\\BACK.OV", "base");
        PutFile(prefix + "\\drive_c\\TIECD\\tie.exe", "exe");
        os::EnsureFolder(prefix + "\\dosdevices");
        EXPECT_EQ(symlink("../drive_c", Host(prefix + "\\dosdevices\\c:").c_str()), 0);
        env["WINEPREFIX"] = Host(prefix);
        // The games' own folders are not saved: the prefix's records and defaults apply.
        platform::Settings settings;
        for (const char* key : {"TIE Fighter CD", "TIE Fighter 95", "X-wing vs TIE Fighter",
                                "Balance of Power", "X-wing Alliance"}) {
            settings.SetFolder(key, "");
        }
    }

    static std::string Host(std::string p) {
        for (char& c : p) c = c == '\\' ? '/' : c;
        return p;
    }

    void WriteRegistry(const std::string& installPath) {
        PutFile(prefix + "\\system.reg",
                "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n"
                "[Software\\\\Wow6432Node\\\\LucasArts Entertainment Company LLC\\\\X-Wing Alliance\\\\v1.0] 1700000000\n"
                "#time=1d9a8b7c6d5e4f3\n"
                "\"Install Path\"=\"" + installPath + "\"\n");
    }

    std::string prefix;
};

TEST_F(WinePrefixTest, GameFolderComesFromThePrefixRegistryThroughItsDriveLink) {
    WriteRegistry("C:\\\\Games\\\\XWA");
    Outcome folders = Orva({"folders"});
    EXPECT_NE(folders.out.find("\nX-wing Alliance=" + Host(prefix) + "/drive_c/Games/XWA\n"), std::string::npos)
        << folders.out;
    // The built-in "C:\TIECD" is shown as the folder it stands for.
    EXPECT_NE(folders.out.find("\nTIE Fighter CD=" + Host(prefix) + "/drive_c/TIECD\n"), std::string::npos)
        << folders.out;

    // The install finds the base package's marker and the game's files in any case.
    MakePackage("xwa-wine.ovx", {{"install.cfg", "game xwa\nslot 2\n"}, {"flight/wine.opt", "w"}});
    EXPECT_EQ(Orva({"install", "xwa-wine"}).exitCode, 0);
    EXPECT_EQ(testing_support::ReadFile(prefix + "\\drive_c\\games\\xwa\\flight\\wine.opt"), "w");

    // The built-in folder "C:\TIECD" is the prefix's C: drive too.
    MakePackage("tiecd-wine.ovx", {{"install.cfg", "game tiecd\n"}, {"tie.exe", "patched"}});
    EXPECT_EQ(Orva({"install", "tiecd-wine"}).exitCode, 0);
    EXPECT_EQ(testing_support::ReadFile(prefix + "\\drive_c\\TIECD\\tie.exe"), "patched");
    EXPECT_EQ(Orva({"remove", "tiecd-wine"}).exitCode, 0);
    EXPECT_EQ(testing_support::ReadFile(prefix + "\\drive_c\\TIECD\\tie.exe"), "exe");
}

TEST_F(WinePrefixTest, RecordThatDoesNotFitOrHasNoDriveIsHandledAsOnWindows) {
    // 260 bytes: one more than a value may hold.
    WriteRegistry("C:\\\\" + std::string(257, 'x'));
    EXPECT_NE(Orva({"folders"}).out.find("\nX-wing Alliance=\n"), std::string::npos);
    // A drive without a link in the prefix is no folder here: shown as it is, and why.
    WriteRegistry("E:\\\\XWA");
    EXPECT_NE(Orva({"folders"}).out.find("\nX-wing Alliance=E:\\XWA (not set: a Windows drive path, and the Wine prefix " +
                                         Host(prefix) + " has no drive E:)\n"),
              std::string::npos);
    // Without the prefix there is no record at all.
    env["WINEPREFIX"] = Host(sys.root.Join("no-prefix"));
    EXPECT_NE(Orva({"folders"}).out.find("\nX-wing Alliance=\n"), std::string::npos);
}

// Without a prefix a drive path means no folder at all: not one below wherever orva runs. Run
// from a directory that holds "C:", the built-in "C:\TIECD" of TIE Fighter CD must neither be
// found there nor written to; every command calls the folder not set and says why.
TEST_F(WinePrefixTest, ADrivePathWithoutAPrefixIsNoFolderWhereverOrvaRuns) {
    env["WINEPREFIX"] = Host(sys.root.Join("no-prefix"));
    const std::string work = sys.root.Join("work");
    PutFile(work + "\\C:\\TIECD\\tie.exe", "exe");
    MakePackage("tiecd-X.ovx", {{"install.cfg", "game tiecd\n"}, {"a.opt", "a"}});
    const auto before = testing_support::ContentSnapshot(work);
    char* was = getcwd(nullptr, 0);
    ASSERT_NE(was, nullptr);
    ASSERT_EQ(chdir(Host(work).c_str()), 0);
    const Outcome folders = Orva({"folders"});
    const Outcome check = Orva({"check", "tiecd-X.ovx"});
    const Outcome install = Orva({"install", "tiecd-X"});
    EXPECT_EQ(chdir(was), 0);
    std::free(was);

    const std::string why =
        "a Windows drive path, and there is no Wine prefix ($WINEPREFIX, else ~/.wine) whose drive C: it could mean";
    EXPECT_NE(folders.out.find("\nTIE Fighter CD=C:\\TIECD (not set: " + why + ")\n"), std::string::npos) << folders.out;
    const std::string refusal = Said("tiecd-X.ovx", "Can't find the game folder for this platform!\nPlease select directories first!\n"
                                                    "the TIE Fighter CD folder C:\\TIECD is not set here: " + why +
                                                    "; set it with orva set-folder 1 PATH");
    EXPECT_EQ(install.exitCode, 10);
    EXPECT_EQ(install.err, refusal);
    EXPECT_EQ(check.exitCode, 10);
    EXPECT_NE(check.err.find(refusal), std::string::npos) << check.err;
    EXPECT_EQ(testing_support::ContentSnapshot(work), before) << "nothing written below the working directory";
    EXPECT_FALSE(Exists(patches + "\\tiecd-X.backup"));
}

}  // namespace
}  // namespace cli_testing
