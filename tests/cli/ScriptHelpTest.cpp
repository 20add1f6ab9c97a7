// "orva help script" against the program: its tables name every command word, game and data
// mark the engine knows, its example packs without a word, installs as described and comes
// out again, and the README and the help file show the same example.
#include <fstream>
#include <set>
#include <sstream>

#include "CliFixture.h"
#include "install/DataEntries.h"
#include "package/Script.h"
#include "platform/PlatformTable.h"

namespace cli_testing {
namespace {

// The example's install.cfg: the lines beside "src/install.cfg" and below it, from column 27.
std::vector<std::string> ExampleScript(const std::string& help) {
    std::vector<std::string> lines;
    std::istringstream in(help);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("  src/install.cfg", 0) == 0) inside = true;
        else if (inside && line.rfind(std::string(27, ' '), 0) != 0) break;
        if (inside) lines.push_back(line.substr(27));
    }
    return lines;
}

std::string SourceFile(const std::string& relative) {
    std::string path = std::string(OSP_SOURCE_DIR) + "/" + relative;
#ifdef _WIN32
    // The source tree is on the host; Wine shows the host's root as drive Z:.
    path = "Z:" + path;
#endif
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(CliTest, ScriptHelpNamesEveryWordTheEngineKnows) {
    const std::string help = Orva({"help", "script"}).out;
    const package::Keywords keywords;
    for (const auto& [word, value] : keywords.commands) {
        EXPECT_NE(help.find("\n  " + word), std::string::npos) << word;
    }
    for (int id = 1; id < platform::kRowCount; ++id) {
        const platform::PlatformInfo& row = platform::PlatformTable::Row(id);
        // One line of the table holds the game's word, name, prefix and tab.
        const size_t at = help.find("\n  " + std::string(row.scriptKeyword) + " ");
        ASSERT_NE(at, std::string::npos) << row.scriptKeyword;
        const std::string line = help.substr(at + 1, help.find('\n', at + 1) - at - 1);
        for (std::string_view part : {row.tabLabel, row.packagePrefix}) {
            EXPECT_NE(line.find(part), std::string::npos) << line;
        }
        EXPECT_EQ(line.back(), '0' + id) << line;
    }
    // The data marks, each a word of the paragraph on data entries.
    const size_t from = help.find("data entries"), to = help.find("every other");
    ASSERT_LT(from, to);
    std::istringstream paragraph(help.substr(from, to - from));
    std::set<std::string> words;
    for (std::string word; paragraph >> word;) words.insert(word);
    for (std::string_view m : install::DataEntryMarkers) EXPECT_EQ(words.count(std::string(m)), 1u) << m;
    EXPECT_NE(help.find("RADuvev\\back.ov"), std::string::npos);
}

TEST_F(CliTest, ScriptHelpExampleInstallsAsDescribed) {
    const std::vector<std::string> script = ExampleScript(Orva({"help", "script"}).out);
    ASSERT_GE(script.size(), 5u);
    EXPECT_EQ(script[0], "game xwa");

    // The game as the example expects it.
    MakeBaseMarker(5);
    std::string ships(2000, '-');
    PutGameFile(5, "ships.lst", ships);
    PutGameFile(5, "strings.txt", "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");
    PutGameFile(5, "FlightModels\\old_hunter.opt", "old");
    const auto game = testing_support::Snapshot(Game(5));

    const std::string src = sys.root.Join("src");
    ASSERT_TRUE(sys.CreateFolder(src));
    std::string cfg;
    for (const std::string& line : script) cfg += line + "\r\n";
    PutFile(src + "\\install.cfg", cfg);
    std::string modified = ships;
    modified.replace(1500, 6, "HUNTER");
    PutFile(sys.root.Join("ships-new.lst"), modified);
    ASSERT_EQ(Orva({"mkpatch", GamePath(5, "ships.lst"), sys.root.Join("ships-new.lst"), src + "\\craft.t95"}).exitCode, 0);
    PutFile(src + "\\names.txt", "THREE\r\nFOUR\r\n");
    PutFile(src + "\\FlightModels\\hunter.opt", "hunter");
    PutFile(src + "\\readme.txt", "The Hunter");

    Outcome packed = Orva({"pack", src, patches + "\\xwa-Hunter.ovx"});
    EXPECT_EQ(packed.exitCode, 0);
    EXPECT_EQ(packed.err, "") << "the documented example has nothing to point out";
    Outcome checked = Orva({"check", "xwa-Hunter.ovx"});
    EXPECT_EQ(checked.exitCode, 0);
    EXPECT_EQ(checked.err, "");

    ASSERT_EQ(Orva({"install", "xwa-Hunter"}).exitCode, 0);
    EXPECT_EQ(GameFile(5, "ships.lst"), modified);
    EXPECT_EQ(GameFile(5, "strings.txt"), "one\r\ntwo\r\nTHREE\r\nFOUR\r\nfive\r\n");
    EXPECT_EQ(GameFile(5, "FlightModels\\hunter.opt"), "hunter");
    EXPECT_FALSE(Exists(GamePath(5, "FlightModels\\old_hunter.opt")));
    EXPECT_EQ(SlotFile(5), "12 xwa-Hunter.ovx\r\n");

    // The removal brings back every game file the install changed; whether it brings back a
    // file that a deletefile line removed is told by the script help, not tested here.
    ASSERT_EQ(Orva({"remove", "xwa-Hunter"}).exitCode, 0);
    auto after = testing_support::Snapshot(Game(5));
    auto expected = game;
    after.erase("FlightModels/old_hunter.opt");
    expected.erase("FlightModels/old_hunter.opt");
    EXPECT_EQ(after, expected);
    EXPECT_EQ(SlotFile(5), "");
}

TEST_F(CliTest, ReadmeAndHelpFileShowTheSameExample) {
    const std::vector<std::string> script = ExampleScript(Orva({"help", "script"}).out);
    ASSERT_FALSE(script.empty());
    for (const char* file : {"README.md", "src/app/help/writing.html"}) {
        SCOPED_TRACE(file);
        const std::string text = SourceFile(file);
        ASSERT_FALSE(text.empty());
        size_t at = 0;
        for (const std::string& line : script) {
            at = text.find(line, at);
            ASSERT_NE(at, std::string::npos) << line;
        }
    }
}

}  // namespace
}  // namespace cli_testing
