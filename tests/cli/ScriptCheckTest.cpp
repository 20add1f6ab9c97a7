// The author's check of a script: every line the install would refuse the package over, fail
// on, pass over or read otherwise than written, with its line number; and nothing for a
// script the install takes as it is written.
#include <gtest/gtest.h>

#include <map>

#include "CliFixture.h"
#include "cli/ScriptCheck.h"

namespace cli {
namespace {

// One table row: a script and the findings expected for it, in the order CheckScript reports them.
// Each expected finding is matched as a prefix, so it can stop before the end of the real text.
struct Case {
    const char* title;
    std::string script;
    // "LINE E text" or "LINE W text": a finding's line, severity and the start of its text.
    std::vector<std::string> findings;
};

// Entries beside install.cfg in every case.
const std::map<std::string, std::string> kEntries = {
    {"ship.t95", cli_testing::MakePatch({{0, "ab"}})},
    {"Ship.dat", cli_testing::MakePatch({{0, "ab"}})},
    {"short.t95", std::string("head", 4)},
    {"names.txt", "ONE\r\nTWO\r\n"},
    {"FlightModels/hunter.opt", "model"},
};

std::vector<std::string> Found(const std::string& script, const std::map<std::string, std::string>& files) {
    PackageEntries entries;
    for (const auto& [name, data] : files) entries.names.push_back(name);
    // Reads from the caller's map by reference, so the map must outlive the CheckScript call. A
    // name that is not in the map returns false and leaves data as it was.
    entries.read = [&files](const std::string& name, std::string& data) {
        auto it = files.find(name);
        if (it == files.end()) return false;
        data = it->second;
        return true;
    };
    std::vector<std::string> found;
    for (const ScriptFinding& f : CheckScript(script, entries)) {
        found.push_back(std::to_string(f.line) + (f.severity == ScriptFinding::Severity::Error ? " E " : " W ") +
                        f.text);
    }
    return found;
}

const std::string kHead = "game xwa\nslot 3\n";

const Case kCases[] = {
    {"a script the install takes as written", "GAME 'xwa'\r\nslot 3\r\n\r\n# a remark\r\n; another\r\nnone\r\n"
     "patchfile ship.t95 ships.lst\r\ntextfile names.txt strings.txt 2 2\r\ndeletefile old.opt\r\n", {}},
    {"misspelt command words", "gaem xwa\nslott 3\n",
     {"1 W 'gaem' is no command word", "2 W 'slott' is no command word", "0 E install.cfg has no game line"}},
    {"unknown and missing games", "game xwz\ngame\n",
     {"1 E 'xwz' is no game", "2 W a second game line", "2 E the game line names no game"}},
    {"slot before game, twice", "slot 2\ngame xwa\nslot 3\n",
     {"1 E the slot line comes before any game line", "3 E a second slot line"}},
    {"numbers that are no number or out of range",
     "game xwa\nslot 12abc\ntextfile names.txt s.txt x 99999999999\n",
     {"2 W '12abc' is no number: the install reads the slot as 12", "3 W 'x' is no number",
      "3 W line 0 does not exist", "3 W '99999999999' is out of range: the install reads the line count as 2147483647",
      "3 E 'names.txt' holds 2 lines for 2147483647"}},
    {"negative slot", "game xwa\nslot -1\n", {"2 W a negative slot claims nothing"}},
    {"uninstall in a package", kHead + "uninstall 1\n", {"3 E only a backup archive may hold an uninstall line"}},
    {"copyfile does nothing", kHead + "copyfile FlightModels/hunter.opt\n", {"3 W copyfile lines do nothing"}},
    {"data entries missing, unmarked, no patch data",
     kHead + "patchfile shp.t95 ships.lst\npatchfile ship.dat ships.lst\npatchfile short.t95 ships.lst\n"
             "patchfile\n",
     {"3 E 'shp.t95' is not in the package", "4 E data entry 'Ship.dat' carries none of the marks",
      "5 E 'short.t95' is no patch data", "6 E the patchfile line names no data entry",
      "6 E the patchfile line names no game file"}},
    {"targets outside the game folder", kHead + "patchfile ship.t95 ..\\ships.lst\ndeletefile c:\\boot.ini\n",
     {"3 E '..\\ships.lst' is no name inside the game folder", "4 E 'c:\\boot.ini' is no name inside"}},
    {"words that are not read", kHead + "deletefile My Ship.opt\npatchfile ship.t95 ships.lst extra\n",
     {"3 W 'ship.opt' after the file name is not read", "4 W 'extra' after the game file is not read"}},
    {"text ranges that cannot be replaced", kHead + "textfile names.txt s.txt 1 0\ntextfile names.txt s.txt 1 3\n",
     {"3 E a line count of 0 replaces nothing", "4 E 'names.txt' holds 2 lines for 3"}},
    {"text lines without a slot", "game xwa\nslot 0\ntextfile names.txt s.txt 1\n",
     {"3 W textfile lines run only in packages with a slot of 1 or more"}},
    {"line ends of CR alone", "game xwa\rslot 3\r", {"0 E install.cfg ends its lines with a carriage return alone"}},
    {"a zero byte ends the script", std::string("game xwa\n\0slot 3\n", 18), {"2 W a zero byte ends the script here"}},
};

// Checks every case against the same entries beside install.cfg, with the case's title traced in
// any failure message.
TEST(ScriptCheck, FindsEveryLineTheInstallRefusesOrPassesOver) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.title);
        const std::vector<std::string> found = Found(c.script, kEntries);
        // Each finding starts with the expected text; there is no other finding, except the
        // warning about the unnamed data entry that most cases leave unused.
        std::vector<std::string> rest;
        for (const std::string& f : found) {
            // Entries such as ship.t95 or Ship.dat that a case's script never names would add
            // "never copied" warnings. These are dropped so that each case lists only what it
            // tests.
            if (f.find("is never copied into the game") == std::string::npos) rest.push_back(f);
        }
        // ASSERT, not EXPECT, so that the loop below never indexes past c.findings. On failure it
        // prints the unfiltered list.
        ASSERT_EQ(rest.size(), c.findings.size()) << ::testing::PrintToString(found);
        for (size_t i = 0; i < rest.size(); ++i) {
            // Compares only the first c.findings[i].size() characters of each finding.
            EXPECT_EQ(rest[i].substr(0, c.findings[i].size()), c.findings[i]) << rest[i];
        }
    }
}

TEST(ScriptCheck, DataEntryThatNoLineNamesIsNeverCopied) {
    // Only two of these entries are expected to be reported. install.cfg, header.bmp, readme.txt,
    // names.txt and the folder entry "Flight/" must give no finding at all.
    const std::map<std::string, std::string> files = {{"install.cfg", ""},
                                                      {"header.bmp", "BM"},
                                                      {"readme.txt", "r"},
                                                      {"Missions/notes.txt", "n"},
                                                      {"ship.3do", "s"},
                                                      {"names.txt", "N\r\n"},
                                                      {"Flight/", ""}};
    EXPECT_EQ(Found("game xwa\nslot 2\ntextfile names.txt s.txt 1\n", files),
              (std::vector<std::string>{
                  "0 W 'Missions/notes.txt' is never copied into the game: its name holds the data mark '.txt' "
                  "and no line names it",
                  "0 W 'ship.3do' is never copied into the game: its name holds the data mark '.3' and no line "
                  "names it"}));
}

}  // namespace
}  // namespace cli
