// The commands that read and write the settings and the package list, the read-me, the
// help and the usage errors: what the program prints and how it exits.
#include <algorithm>
#include <set>
#include <sstream>

#include "CliFixture.h"
#include "cli/Commands.h"
#include "common/Version.h"

namespace cli_testing {
namespace {

std::string Shown(const std::string& path) { return os::Native().DisplayPath(path); }

TEST_F(CliTest, FoldersShowsEveryRowAndSetFolderChangesOne) {
    Outcome set = Orva({"set-folder", "2", sys.root.Join("Other Game")});
    EXPECT_EQ(set.exitCode, 0);
    Outcome shown = Orva({"folders"});
    EXPECT_EQ(shown.exitCode, 0);
    // Every folder in the one form of this system ("/" throughout on Linux).
    EXPECT_EQ(shown.out, "Patches=" + Shown(patches) + "\n" +
                             "TIE Fighter CD=" + Shown(Game(1)) + "\n" +
                             "TIE Fighter 95=" + Shown(sys.root.Join("Other Game")) + "\n" +
                             "X-wing vs TIE Fighter=" + Shown(Game(3)) + "\n" +
                             "Balance of Power=" + Shown(Game(4)) + "\n" +
                             "X-wing Alliance=" + Shown(Game(5)) + "\n");

    // An empty value brings back the built-in default of the row.
    EXPECT_EQ(Orva({"set-folder", "1", ""}).exitCode, 0);
#ifdef _WIN32
    EXPECT_NE(Orva({"folders"}).out.find("TIE Fighter CD=" + Shown("C:\\TIECD") + "\n"), std::string::npos);
#else
    // Here a drive path is a folder only through a Wine prefix, and the test runs without one.
    EXPECT_NE(Orva({"folders"}).out.find("TIE Fighter CD=C:\\TIECD (not set: "), std::string::npos);
#endif
}

TEST_F(CliTest, UsageErrorsExitTwoAndChangeNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"bogus"},
        {"folders", "extra"},
        {"list"},
        {"list", "6"},
        {"list", "-1"},
        {"list", "1x"},
        {"list", " 1"},
        {"set-folder", "6", "x"},
        {"set-folder", "one", "x"},
        {"set-folder", "1"},
        {"activate"},
        {"add"},
        {"add", "--replace"},
        {"install", "a", "b"},
        {"mkpatch", "a", "b"},
        {"help", "bogus"},
    };
    const auto before = World();
    for (const auto& args : cases) {
        std::string shown;
        for (const std::string& a : args) shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        Outcome o = Orva(args);
        EXPECT_EQ(o.exitCode, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err, "");
    }
    EXPECT_EQ(World(), before);
}

// The exit statuses a command's help lists: the numbers that open the lines under "Exit
// status:" (indented by two), ranges such as 1-11 written out.
std::set<int> ListedExits(const std::string& help) {
    std::set<int> exits;
    std::istringstream in(help.substr(help.find("\nExit status:\n") + 1));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (line.size() < 3 || line.rfind("  ", 0) != 0 || line[2] == ' ') continue;
        std::istringstream words(line);
        int first = 0;
        if (!(words >> first)) continue;
        int last = first;
        if (words.peek() == '-') {
            words.get();
            words >> last;
        }
        for (int n = first; n <= last; ++n) exits.insert(n);
    }
    return exits;
}

std::set<int> Range(int first, int last, std::set<int> more) {
    for (int n = first; n <= last; ++n) more.insert(n);
    return more;
}

TEST_F(CliTest, HelpForTheProgramAndForEachCommand) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"--help"}, {"help"}}) {
        Outcome o = Orva(args);
        EXPECT_EQ(o.exitCode, 0);
        EXPECT_EQ(o.out.rfind("usage: orva COMMAND", 0), 0u) << o.out;
        for (const cli::Command& c : cli::Commands()) {
            // The command at the start of its line, its summary after a blank.
            EXPECT_NE(o.out.find("\n  " + std::string(c.name) + " "), std::string::npos) << c.name;
            EXPECT_NE(o.out.find(" " + std::string(c.summary) + "\n"), std::string::npos) << c.name;
        }
        EXPECT_NE(o.out.find("orva help script"), std::string::npos);
        EXPECT_NE(o.out.find("Exit status"), std::string::npos);
    }
    // Each command lists the statuses it can give, and no others.
    const std::map<std::string, std::set<int>> exits = {
        {"folders", {0, 2}},
        {"set-folder", {0, 2}},
        {"list", {0, 2}},
        {"readme", {0, 1, 2}},
        {"add", {0, 1, 2, 11, 12, 13, 16, 17, 20, 30, 100}},
        {"activate", Range(0, 14, {16, 17, 18, 20, 21, 22, 23, 24, 30, 31, 100})},
        {"install", Range(0, 14, {16, 17, 18, 20, 21, 30, 31, 100})},
        {"remove", Range(0, 14, {16, 17, 18, 20, 22, 23, 24, 30, 31, 100})},
        {"check", Range(0, 10, {12, 13, 14, 16, 18, 20, 22, 30, 40})},
        {"conflicts", {0, 2}},
        {"pack", {0, 1, 2}},
        {"mkpatch", {0, 1, 2}},
        {"status", {0, 2}},
        {"log", {0, 2}},
        {"verify", {0, 1, 2, 20}},
    };
    ASSERT_EQ(exits.size(), cli::Commands().size());
    for (const auto& [name, statuses] : exits) {
        SCOPED_TRACE(name);
        Outcome viaHelp = Orva({"help", name});
        Outcome viaFlag = Orva({name, "--help"});
        EXPECT_EQ(viaHelp.exitCode, 0);
        EXPECT_EQ(viaHelp.out, viaFlag.out);
        EXPECT_EQ(viaHelp.out.rfind("usage: orva " + name, 0), 0u) << viaHelp.out;
        EXPECT_EQ(ListedExits(viaHelp.out), statuses) << viaHelp.out;
    }
    EXPECT_EQ(Orva({"help", "pack"}).out.find("usage: orva pack [--allow-warnings] FOLDER OUTPUT.ovx\n"), 0u);
}

TEST_F(CliTest, VersionIsTheBuildsOne) {
    Outcome o = Orva({"--version"});
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.out, std::string("orva (Orvalan Ship Patcher) ") + OSP_VERSION + "\n");
}

TEST_F(CliTest, ListShowsTheRowsOfATab) {
    MakePackage("xwa-Zeta.ovx", {{"install.cfg", "game xwa\n"}});
    MakePackage("xwa-Blue_Wing.ovx", {{"install.cfg", "game xwa\n"}});
    MakePackage("XWA-red.ovx", {{"install.cfg", "game xwa\n"}});
    MakePackage("xwa-alpha.ovx", {{"install.cfg", "game xwa\n"}});
    MakePackage("orva-xwa.ovx", {{"install.cfg", "game xwa\n"}});
    MakePackage("tie-other.ovx", {{"install.cfg", "game tie\n"}});
    PutFile(patches + "\\XWA-red.backup", "any");

    Outcome xwa = Orva({"list", "5"});
    EXPECT_EQ(xwa.exitCode, 0);
    // Sorted by list entry, without regard to case, whatever the folder's order.
    EXPECT_EQ(xwa.out, "alpha\tReady to install\txwa-alpha.ovx\n"
                       "Blue Wing\tReady to install\txwa-Blue_Wing.ovx\n"
                       "red\tInstalled\tXWA-red.backup\n"
                       "Zeta\tReady to install\txwa-Zeta.ovx\n");
    EXPECT_EQ(Orva({"list", "0"}).out, "orva-xwa\tReady to install\torva-xwa.ovx\n");
    EXPECT_EQ(Orva({"list", "3"}).out, "");
}

TEST_F(CliTest, ReadmePrintsTheBytesOfThePackagesReadme) {
    const std::string text = "Line one\r\nLine two\n\tend \xE9\xFF";
    MakePackage("xwa-ship.ovx", {{"install.cfg", "game xwa\n"}, {"readme.txt", text}});
    MakePackage("xwa-plain.ovx", {{"install.cfg", "game xwa\n"}});

    Outcome o = OrvaRaw({"readme", "xwa-ship.ovx"});
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.out, text);
    // An installed row names the backup archive; the read-me still comes from the package.
    EXPECT_EQ(OrvaRaw({"readme", "xwa-ship.backup"}).out, text);

    for (const char* entry : {"xwa-plain.ovx", "xwa-missing.ovx"}) {
        Outcome none = Orva({"readme", entry});
        EXPECT_EQ(none.exitCode, 1) << entry;
        EXPECT_EQ(none.out, "") << entry;
    }
}

}  // namespace
}  // namespace cli_testing
