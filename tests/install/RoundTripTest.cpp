// Install, then remove through the backup archive: the game folder must come back byte for
// byte, whatever the package does.
#include <gtest/gtest.h>

#include "InstallFixture.h"
#include "install/TextStep.h"

using install::InstallResult;

namespace install_testing {
namespace {

// Each case is one package and the game folder it goes into. The test installs the package,
// removes it, and compares the folder with a snapshot taken before the install. Paths in gameFiles
// and entries are written with forward slashes.
struct RoundTrip {
    const char* title;
    const char* package;
    std::map<std::string, std::string> gameFiles;  // in the X-wing Alliance folder before
    std::vector<Entry> entries;                    // besides "install.cfg"
    // The text of install.cfg. The test puts it ahead of the entries. The cases mix CR LF and LF
    // line ends and the letter case of commands.
    const char* script;
};

// 8 letters plus 56 filler bytes make 64 bytes. So the patch record at offset 63 writes exactly
// the last byte, and offsets 0 and 20 fall inside the file.
const std::string kShips = std::string("SHIPLIST") + std::string(56, '\x11');
// Five lines ended by CR LF. The text cases address ranges of them by line number. "single.txt"
// brings an LF line, yet removal must still give back the CR LF original.
const std::string kText = "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n";

// Built anew on every call. INSTANTIATE_TEST_SUITE_P reads its size and each test indexes it by
// GetParam, so the list must come out the same each time.
std::vector<RoundTrip> Cases() {
    return {
        {"ordinary files new and replaced, in sub-folders",
         "xwa-files.ovx",
         {{"Existing.dat", "old bytes"}, {"FlightModels/Old.opt", "old model"}},
         {{"FlightModels/new.opt", "new model"},
          {"FlightModels/Old.opt", "replacement model"},
          {"Existing.dat", "new bytes"},
          {"Deep/er/file.bin", "deep"}},
         "game xwa\r\n"},
        {"slot-mode patches", "xwa-patch.ovx",
         {{"Ships.LST", kShips}},
         {{"ships.t95", MakePatch({{0, "abc"}, {20, "xyz"}, {63, "!"}})}},
         "game xwa\r\nslot 3\r\nPatchFile Ships.T95 Ships.LST\r\n"},
        {"text ranges", "xwa-text.ovx",
         {{"strings.txt", kText}},
         {{"names.txt", "TWO\r\nTHREE\r\n"}, {"single.txt", "FIVE\n"}},
         "game xwa\nslot 4\ntextfile names.txt strings.txt 2 2\ntextfile single.txt strings.txt 5\n"},
        {"slotless whole-file backups", "xwa-base.ovx",
         {{"ships.lst", kShips}, {"notes.txt", "game text kept whole"}},
         {{"ships.t95", MakePatch({{1, "base"}})}, {"notes.t95", MakePatch({{0, "GAME"}})}},
         "game xwa\npatchfile ships.t95 ships.lst\npatchfile notes.t95 notes.txt\n"},
        {"overlapping records within one patch", "xwa-overlap.ovx",
         {{"ships.lst", kShips}},
         {{"over.t95", MakePatch({{4, "AAAAAA"}, {6, "BBBB"}, {5, "C"}})}},
         "game xwa\nslot 5\npatchfile over.t95 ships.lst\n"},
        {"two patch lines on one target, overlapping", "xwa-twice.ovx",
         {{"ships.lst", kShips}},
         {{"first.t95", MakePatch({{2, "1111"}})}, {"second.t95", MakePatch({{4, "22"}})}},
         "game xwa\nslot 6\npatchfile first.t95 ships.lst\npatchfile second.t95 ships.lst\n"},
        {"one entry name for two files", "xwa-shared.ovx",
         {{"a.bin", "aaaaaaaaaa"}, {"b.bin", "bbbbbbbbbb"}},
         {{"p.t95", MakePatch({{3, "PP"}})}},
         "game xwa\nslot 7\npatchfile p.t95 a.bin\npatchfile p.t95 b.bin\n"},
        {"the same patch twice on one file", "xwa-again.ovx",
         {{"a.bin", "aaaaaaaaaa"}},
         {{"p.t95", MakePatch({{3, "PP"}})}},
         "game xwa\nslot 8\npatchfile p.t95 a.bin\npatchfile p.t95 a.bin\n"},
        {"overlapping text ranges on one file", "xwa-texts.ovx",
         {{"strings.txt", kText}},
         {{"a.txt", "A2\r\nA3\r\n"}, {"b.txt", "B3\r\nB4\r\n"}},
         "game xwa\nslot 9\ntextfile a.txt strings.txt 2 2\ntextfile b.txt strings.txt 3 2\n"},
        {"two slotless patch lines on one target", "xwa-base2.ovx",
         {{"ships.lst", kShips}},
         {{"a.t95", MakePatch({{0, "first"}})}, {"b.t95", MakePatch({{2, "second"}})}},
         "game xwa\npatchfile a.t95 ships.lst\npatchfile b.t95 ships.lst\n"},
        {"patch and text and files together", "xwa-all.ovx",
         {{"ships.lst", kShips}, {"strings.txt", kText}, {"Existing.dat", "old"}},
         {{"ships.t95", MakePatch({{8, "patched"}})},
          {"names.txt", "NEW THREE\r\n"},
          {"Existing.dat", "new"},
          {"Missions/new.tie", "mission"}},
         "game xwa\nslot 10\npatchfile ships.t95 ships.lst\ntextfile names.txt strings.txt 3\n"},
        {"deleted files, slot mode", "xwa-delete.ovx",
         {{"Old/Gone.dat", "old bytes"}, {"kept.dat", "kept"}},
         {},
         "game xwa\nslot 11\ndeletefile old/gone.dat\ndeletefile not/there.dat\n"},
        {"deleted files, no slot", "xwa-delete2.ovx",
         {{"Old/Gone.dat", "old bytes"}, {"kept.dat", "kept"}},
         {},
         "game xwa\ndeletefile OLD/GONE.DAT\n"},
        {"game files named like the script and the banner, no slot", "xwa-names.ovx",
         {{"install.cfg", "the game's own settings"}, {"HEADER.BMP", "the game's picture"},
          {"Data/Install.CFG", "data settings"}, {"Data/header.bmp", "data picture"}},
         {{"p.t95", MakePatch({{4, "PATCHED"}})}, {"header.bmp", "BM the package's banner"},
          {"Data/Install.CFG", "replaced settings"}, {"Data/header.bmp", "replaced picture"}},
         "game xwa\npatchfile p.t95 install.cfg\ndeletefile header.bmp\n"},
        {"game files named like the script and the banner, slot mode", "xwa-names2.ovx",
         {{"install.cfg", "the game's own settings"}, {"HEADER.BMP", "the game's picture"}},
         {{"p.t95", MakePatch({{4, "PATCHED"}})}},
         "game xwa\nslot 12\ndeletefile install.cfg\npatchfile p.t95 header.bmp\n"},
        {"ordinary entries that differ only in case", "xwa-case.ovx",
         {{"Model.opt", "original"}},
         {{"Model.opt", "first"}, {"model.opt", "second"}, {"New.opt", "n1"}, {"NEW.opt", "n2"}},
         "game xwa\n"},
    };
}

// The parameter is an index into Cases(). The helpers used below, such as PutGameFile,
// MakePackage, Toggle and ListEntry, come from InstallTest.
class RoundTripTest : public InstallTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(RoundTripTest, RemovalRestoresTheGameFolder) {
    const RoundTrip c = Cases()[GetParam()];
    SCOPED_TRACE(c.title);
    MakeBaseMarker(5);
    for (const auto& [rel, data] : c.gameFiles) {
        std::string core = rel;
        // Game files are addressed with backslashes, so "FlightModels/Old.opt" becomes
        // "FlightModels\Old.opt". Package entries keep their forward slashes.
        for (char& ch : core) ch = ch == '/' ? '\\' : ch;
        PutGameFile(5, core, data);
    }
    // install.cfg is always the first entry. Some cases also put a game file or an ordinary entry
    // of that name in the folder, and it must stay apart from the script.
    std::vector<Entry> entries = {{"install.cfg", c.script}};
    entries.insert(entries.end(), c.entries.begin(), c.entries.end());
    MakePackage(c.package, entries);

    // Taken after the game files are in place and before anything is installed, so it is the state
    // that removal must reproduce.
    const auto before = testing_support::ContentSnapshot(Game(5));
    // The first Toggle installs. The listing then names something other than the package file, and
    // a file of that listed name must exist in the patches folder.
    ASSERT_EQ(Toggle(c.package), InstallResult::Ready);
    EXPECT_NE(testing_support::ContentSnapshot(Game(5)), before) << "the install changed nothing";
    EXPECT_TRUE(sys.Exists(patches + "\\" + ListEntry(c.package)));
    EXPECT_NE(ListEntry(c.package), c.package) << "the package shows as installed";

    // Toggling the same package a second time removes it through the backup. The folder must then
    // equal the snapshot exactly.
    ASSERT_EQ(Toggle(c.package), InstallResult::Ready);
    EXPECT_EQ(testing_support::ContentSnapshot(Game(5)), before);
    EXPECT_EQ(ListEntry(c.package), c.package) << "the backup archive is gone";
    const std::string slots = SlotFile(5);
    // Either an empty slot file or the "<missing>" reading counts as no claim. Slotless cases,
    // which never claimed a slot, pass the same check.
    EXPECT_TRUE(slots.empty() || slots == "<missing>") << "no slot stays claimed: " << slots;
}

// Range is half-open: one test for each index from 0 to Cases().size() - 1.
INSTANTIATE_TEST_SUITE_P(Packages, RoundTripTest, ::testing::Range<size_t>(0, Cases().size()));

// Two lines of one package on one file, in every order, in both walks: each install either
// can be removed byte for byte or is undone as a whole. Ordinary entries come after the walk.
struct TwoLines {
    // One of "patch", "text" or "delete".
    std::string first;
    std::string second;  // "copy": an ordinary entry of the same name
    // When true, the script gets a "slot 5" line before the two lines under test.
    bool slot;
    std::string Title() const { return first + " then " + second + (slot ? ", slot mode" : ", no slot"); }
};

// 2 slot settings × 3 first kinds × 4 second kinds give 24 cases. "copy" appears only second,
// since an ordinary entry is applied after the walk.
std::vector<TwoLines> TwoLineCases() {
    std::vector<TwoLines> cases;
    for (bool slot : {true, false}) {
        for (const char* first : {"patch", "text", "delete"}) {
            for (const char* second : {"patch", "text", "delete", "copy"}) cases.push_back({first, second, slot});
        }
    }
    return cases;
}

class TwoLineTest : public InstallTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(TwoLineTest, RemovableOrUndone) {
    const TwoLines c = TwoLineCases()[GetParam()];
    SCOPED_TRACE(c.Title());
    auto line = [](const std::string& kind, int n) -> std::string {
        if (kind == "patch") return "patchfile p" + std::to_string(n) + ".t95 Target.dat\n";
        if (kind == "text") return "textfile t" + std::to_string(n) + ".txt target.dat " + std::to_string(n + 1) + "\n";
        if (kind == "delete") return "deletefile target.dat\n";
        return "";
    };
    std::string script = std::string("game xwa\n") + (c.slot ? "slot 5\n" : "") + line(c.first, 1) + line(c.second, 2);
    // p1 writes "AAAA" at offset 2 and p2 writes "BBBB" at offset 4. Bytes 4 and 5 of "line1\r\n…"
    // are therefore written by both patches.
    std::vector<Entry> entries = {{"install.cfg", script},
                                  {"p1.t95", MakePatch({{2, "AAAA"}})},
                                  {"p2.t95", MakePatch({{4, "BBBB"}})},
                                  {"t1.txt", "T1\r\n"},
                                  {"t2.txt", "T2\r\n"}};
    if (c.second == "copy") entries.push_back({"Target.dat", "the package's own\r\n"});
    MakeBaseMarker(5);
    PutGameFile(5, "Target.dat", "line1\r\nline2\r\nline3\r\nline4\r\n");
    MakePackage("xwa-two.ovx", entries);
    const auto before = testing_support::ContentSnapshot(Game(5));

    // The slotless walk does nothing with "textfile"; a line that needs a file an earlier line
    // deleted cannot be carried out.
    const bool undone = c.first == "delete" && (c.second == "patch" || (c.second == "text" && c.slot));
    // Run returns the full outcome with its kind and message, where Toggle gives only a result
    // code.
    const install::Outcome installed = Run("xwa-two.ovx");
    if (undone) {
        EXPECT_EQ(installed.kind, install::Outcome::Kind::Undone);
        // rfind with position 0 checks that the message begins with this text.
        EXPECT_EQ(install::OutcomeMessage(installed).rfind("The install of xwa-two.ovx failed and was undone", 0), 0u)
            << install::OutcomeMessage(installed);
        EXPECT_EQ(testing_support::ContentSnapshot(Game(5)), before);
        EXPECT_EQ(ListEntry("xwa-two.ovx"), "xwa-two.ovx");
        // An undone install leaves the package listed under its own name, so no removal is
        // attempted.
        return;
    }
    ASSERT_TRUE(installed.Succeeded()) << install::OutcomeMessage(installed);
    // The install succeeded, so this Toggle removes it.
    ASSERT_EQ(Toggle("xwa-two.ovx"), InstallResult::Ready);
    EXPECT_EQ(testing_support::ContentSnapshot(Game(5)), before);
    EXPECT_EQ(ListEntry("xwa-two.ovx"), "xwa-two.ovx");
    const std::string slots = SlotFile(5);
    EXPECT_TRUE(slots.empty() || slots == "<missing>") << slots;
}

INSTANTIATE_TEST_SUITE_P(Orders, TwoLineTest, ::testing::Range<size_t>(0, TwoLineCases().size()));


// Every combination of the line ends a text file may have and those of a package's replacement
// lines: the install changes the text of the range alone, and the removal gives the file back
// byte for byte. A line end is LF or CR LF; anything else (a carriage return left at the end
// of a last line, or before the line end) belongs to the text.
TEST_F(InstallTest, TextChangesComeBackByteForByteWhateverTheLineEnds) {
    // The expected file after removal is the exact original string, with its stray carriage
    // returns and missing final line end.
    const struct {
        const char* title;
        std::string file;
    } files[] = {
        {"LF", "a\nb\nc\n"},
        {"CR LF", "a\r\nb\r\nc\r\n"},
        {"mixed, last line without end", "a\r\nb\nc"},
        {"a carriage return at the end of a text", "a\nb\r\r\nc\r"},
        {"no line end at all", "c"},
    };
    const struct {
        const char* title;
        std::string lines;
    } entries[] = {
        {"LF", "X\n"},
        {"CR LF", "X\r\n"},
        {"no line end", "X"},
        {"a lone carriage return at the end", "X\r"},
        {"a carriage return before CR LF", "X\r\r\n"},
        {"a carriage return inside", "X\rY\r\n"},
    };
    MakeBaseMarker(5);
    // Every install and removal in this test runs through this wrapper around sys.
    UnflushedOs unflushed{sys};
    EngineOs(unflushed);
    int n = 0;
    for (const auto& f : files) {
        for (const auto& e : entries) {
            // Counted with the engine's own splitter. "c" has one line and "a\r\nb\nc" has three,
            // so every line of every file is replaced once per entry.
            const int lines = static_cast<int>(install::SplitTextLines(f.file).size());
            for (int line = 1; line <= lines; ++line) {
                SCOPED_TRACE(std::string("file ") + f.title + ", entry " + e.title + ", line " + std::to_string(line));
                // The file is put back before each package, so each combination starts from the
                // original bytes.
                PutGameFile(5, "strings.txt", f.file);
                // n gives each file, entry and line combination its own package name.
                const std::string package = "xwa-text" + std::to_string(++n) + ".ovx";
                MakePackage(package, {{"install.cfg", "game xwa\nslot 3\ntextfile names.txt strings.txt " +
                                                          std::to_string(line) + "\n"},
                                      {"names.txt", e.lines}});
                ASSERT_EQ(Toggle(package), InstallResult::Ready);
                const std::string installed = GameFile(5, "strings.txt");
                const auto was = install::SplitTextLines(f.file);
                const auto now = install::SplitTextLines(installed);
                // Only the count of lines is compared. The replaced line's text may carry a
                // carriage return of its own from the entry.
                ASSERT_EQ(now.size(), was.size()) << "the install adds or drops no line: " << installed;
                for (size_t i = 0; i < was.size(); ++i) {
                    // Index line - 1 is the replaced line. Every other line must keep its text,
                    // with line ends left out of the comparison.
                    if (static_cast<int>(i) + 1 != line) {
                        EXPECT_EQ(now[i].text, was[i].text) << installed;
                    }
                }
                ASSERT_EQ(Toggle(package), InstallResult::Ready);
                // PrintToString escapes CR and LF, so a failure shows which line ends the install
                // produced.
                EXPECT_EQ(GameFile(5, "strings.txt"), f.file) << "installed as " << testing::PrintToString(installed);
            }
        }
    }
}

}  // namespace
}  // namespace install_testing
