// What orva says when something is wrong: "orva: ENTRY: " and the window's message, then a
// hint that tells one cause from another and what to do. One world per case: input,
// standard error, exit status.
#include "CliFixture.h"

#include <functional>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "platform/PlatformTable.h"
#include "platform/Settings.h"

namespace cli_testing {
namespace {

// Declared ahead so that MessageCase can hold a setup taking MessagesTest& before the class itself
// is defined.
class MessagesTest;

// One row of the table: setup shapes the world, args are run after placeholder substitution, and
// both the exit status and the whole of standard error must match.
struct MessageCase {
    // CaseName also turns this title into the test name, so titles must stay distinct once blanks
    // and punctuation are dropped, as gtest refuses duplicate names.
    const char* title;
    // Runs on the fresh fixture before World() is taken, so whatever it creates counts as the
    // starting state that a refusal must leave alone.
    std::function<void(MessagesTest&)> setup;
    // Only "{patches}" and "{game5}" are replaced in arguments, and with raw folder paths rather
    // than display paths.
    std::vector<std::string> args;
    // A nonzero value also makes the test require an unchanged world afterwards.
    int exitCode;
    // "{patches}", "{game2}", "{game5}" and "{settings}" stand for those folders as shown.
    std::string err;
};

// Test names and failures show a case by its title.
void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.title; }

// The using-declarations make protected CliTest members public, so the free setup functions and
// the lambdas in kCases can reach them through a MessagesTest reference.
class MessagesTest : public CliTest, public ::testing::WithParamInterface<MessageCase> {
public:
    using CliTest::games;
    using CliTest::GamePath;
    using CliTest::MakeBaseMarker;
    using CliTest::MakePackage;
    using CliTest::patches;
    using CliTest::PutFile;
    using CliTest::PutGameFile;
    using CliTest::settingsFolder;
    using CliTest::sys;

    // Stores a folder under the settings key of a PlatformTable row; rows 0, 2 and 5 match the
    // numbers the expected hints give to orva set-folder.
    void SetFolder(int row, const std::string& folder) {
        platform::Settings().SetFolder(std::string(platform::PlatformTable::Row(row).settingsKey), folder);
    }

    // Replaces every placeholder with its display form, for example "{patches}/gone" becomes
    // DisplayPath(patches) followed by "/gone"; find restarts from the front, which relies on no
    // value containing a placeholder.
    std::string Expand(std::string text) const {
        const std::pair<std::string, std::string> names[] = {
            {"{patches}", Shown(patches)},
            {"{game2}", Shown(Game(2))},
            {"{game5}", Shown(Game(5))},
            {"{settings}", Shown(settingsFolder)},
        };
        for (const auto& [name, value] : names) {
            for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
        }
        return text;
    }

    // The form in which orva prints a path, used so expected messages match whatever the host's
    // display form is.
    static std::string Shown(const std::string& path) { return os::Native().DisplayPath(path); }
};

// Setup for cases that need only the fixture's default world.
void Nothing(MessagesTest&) {}

// Two package files, neither installed: the first is the near name the suggestions point to, and
// the second is the base package the "Can't find back.ov!" hint tells the user to install.
void HunterAndBase(MessagesTest& t) {
    t.MakePackage("xwa-Tie_Hunter.ovx", {{"install.cfg", "game xwa\nslot 7\n"}, {"hunter.opt", "h"}});
    t.MakePackage("orva-xwa-base.ovx", {{"install.cfg", "game xwa\n"}, {"RADuvev/back.ov", "base"}});
}

// ships.lst is 10 bytes, the size the "patch for another version" message reports once a record
// reaches past it.
void ShipsList(MessagesTest& t) {
    t.MakeBaseMarker(5);
    t.PutGameFile(5, "ships.lst", "0123456789");
}

// Shared hint; each case appends either a "; did you mean" suggestion or a bare newline.
const std::string kNotThere = "  no such package in {patches}";

// Grouped by cause; every kind of refusal has its own exit status, such as 1 for a package that
// can't be opened, 2 for a script that can't be read and 5 for a missing back.ov.
const MessageCase kCases[] = {
    // A package that is not there, is no archive, or stands where its patch folder is not.
    {"near name", HunterAndBase, {"activate", "xwa-Tie_Huntr.ovx"}, 1,
     "orva: xwa-Tie_Huntr.ovx: Can't find patch to open!\n" + kNotThere + "; did you mean xwa-Tie_Hunter.ovx?\n"},
    {"name without its prefix", HunterAndBase, {"install", "Tie_Hunter"}, 1,
     "orva: Tie_Hunter.ovx: Can't find patch to open!\n" + kNotThere + "; did you mean xwa-Tie_Hunter.ovx?\n"},
    {"nothing near", HunterAndBase, {"activate", "bop-Carrier.ovx"}, 1,
     "orva: bop-Carrier.ovx: Can't find patch to open!\n" + kNotThere + "\n"},
    {"not a ZIP archive", [](MessagesTest& t) { t.PutFile(t.patches + "\\xwa-cut.ovx", "PK\x03\x04 cut short"); },
     {"activate", "xwa-cut.ovx"}, 1,
     "orva: xwa-cut.ovx: Can't find patch to open!\n  not a ZIP archive: the file is damaged, or no package at all\n"},
    {"a folder", [](MessagesTest& t) { t.sys.CreateFolder(t.patches + "\\xwa-folder.ovx"); },
     {"activate", "xwa-folder.ovx"}, 1,
     "orva: xwa-folder.ovx: Can't find patch to open!\n  {patches}/xwa-folder.ovx is a folder, not a package\n"},
    {"patch folder missing", [](MessagesTest& t) { t.SetFolder(0, t.patches + "\\gone"); }, {"install", "xwa-x"}, 1,
     "orva: xwa-x.ovx: Can't find patch to open!\n"
     "  the patch folder {patches}/gone does not exist; set it with orva set-folder 0 PATH\n"},

    // Scripts the install cannot use.
    {"no script", [](MessagesTest& t) { t.MakePackage("xwa-a.ovx", {{"readme.txt", "r"}}); }, {"activate", "xwa-a.ovx"}, 2,
     "orva: xwa-a.ovx: Can't read from patch!\n  the package holds no install.cfg\n"},
    {"misspelt game line",
     [](MessagesTest& t) { t.MakePackage("xwa-b.ovx", {{"install.cfg", "gaem xwa\nslott 2\n"}}); },
     {"activate", "xwa-b.ovx"}, 2,
     "orva: xwa-b.ovx: Can't read from patch!\n"
     "  install.cfg:1: warning: 'gaem' is no command word: the install passes over this line\n"
     "    did you mean 'game'?\n"
     "  install.cfg:2: warning: 'slott' is no command word: the install passes over this line\n"
     "    did you mean 'slot'?\n"
     "  install.cfg has no game line: the install refuses the package\n"
     "    write game tiecd, tie, xvt, bop or xwa\n"},
    {"slot line first",
     [](MessagesTest& t) { t.MakePackage("xwa-c.ovx", {{"install.cfg", "slot 3\ngame xwa\n"}}); },
     {"activate", "xwa-c.ovx"}, 5,
     "orva: xwa-c.ovx: Can't find back.ov!\n  Make sure ORVA for this platform is installed first!\n"
     "  install.cfg:1: the slot line comes before any game line: the install refuses the package\n"
     "    put the game line first\n"},

    // The base package and the game folder behind "Can't find back.ov!".
    {"base not installed", HunterAndBase, {"install", "xwa-Tie_Hunter"}, 5,
     "orva: xwa-Tie_Hunter.ovx: Can't find back.ov!\n  Make sure ORVA for this platform is installed first!\n"
     "  the X-wing Alliance folder {game5} holds no RADuvev/back.ov: the game's base package is not installed\n"
     "  install the game's base package first: orva install orva-xwa-base.ovx\n"},
    {"game folder missing",
     [](MessagesTest& t) {
         // Packages are in place but the base is not installed either; the expected output shows
         // only the folder hint.
         HunterAndBase(t);
         // Points row 5 at a subfolder that does not exist.
         t.SetFolder(5, t.games[5] + "\\gone");
     },
     {"install", "xwa-Tie_Hunter"}, 5,
     "orva: xwa-Tie_Hunter.ovx: Can't find back.ov!\n  Make sure ORVA for this platform is installed first!\n"
     "  the X-wing Alliance folder {game5}/gone does not exist; set it with orva set-folder 5 PATH\n"},
    {"game folder not set",
     [](MessagesTest& t) {
         // An empty folder reads as not set, which gets a different hint from a folder that does
         // not exist.
         t.SetFolder(2, "");
         t.MakePackage("tie-d.ovx", {{"install.cfg", "game tie\n"}, {"d.opt", "d"}});
     },
     {"activate", "tie-d.ovx"}, 10,
     "orva: tie-d.ovx: Can't find the game folder for this platform!\n  Please select directories first!\n"
     "  the TIE Fighter 95 folder is not set; set it with orva set-folder 2 PATH\n"},

    // Slots.
    {"slot held",
     [](MessagesTest& t) {
         // The base marker is there, so the slot is the only thing standing in the way.
         t.MakeBaseMarker(5);
         // Slot 7 is recorded as held by another package, in the slot file's CRLF line form.
         t.PutFile(t.settingsFolder + "\\xwa.slot", "7 xwa-holder.ovx\r\n");
         // Asks for the same slot 7, so the install is refused with exit 4.
         t.MakePackage("xwa-e.ovx", {{"install.cfg", "game xwa\nslot 7\n"}});
     },
     {"activate", "xwa-e.ovx"}, 4,
     "orva: xwa-e.ovx: Slot 7 is already in use by patch xwa-holder.ovx\n"
     "  Please uninstall that patch before continuing!\n  orva remove xwa-holder.ovx takes that package out\n"},

    // Data entries and the game files they patch.
    {"data entry misspelt",
     [](MessagesTest& t) {
         // The world for the patch step needs the base marker and ships.lst.
         ShipsList(t);
         // The script names shp.t95 while the entry is ship.t95, which gives the near-name
         // suggestion.
         t.MakePackage("xwa-f.ovx", {{"install.cfg", "game xwa\nslot 1\npatchfile shp.t95 ships.lst\n"},
                                     {"ship.t95", MakePatch({{0, "x"}})}});
     },
     {"activate", "xwa-f.ovx"}, 6,
     "orva: xwa-f.ovx: Can't open patch shp.t95 for reading!\n"
     "  the package holds no entry 'shp.t95'; did you mean ship.t95?\n"},
    {"patch for another version",
     [](MessagesTest& t) {
         // The world for the patch step needs the base marker and ships.lst.
         ShipsList(t);
         // Four bytes at offset 8 need 12 bytes, while ships.lst holds 10.
         t.MakePackage("xwa-g.ovx", {{"install.cfg", "game xwa\nslot 1\npatchfile p.t95 ships.lst\n"},
                                     {"p.t95", MakePatch({{8, "long"}})}});
     },
     {"activate", "xwa-g.ovx"}, 6,
     "orva: xwa-g.ovx: Can't open patch p.t95 for reading!\n"
     "  the records of 'p.t95' reach past the end of {game5}/ships.lst (10 bytes): it was made for another "
     "version of the file\n"},
    {"game file misspelt",
     [](MessagesTest& t) {
         // The world for the patch step needs the base marker and ships.lst.
         ShipsList(t);
         // The script names ship.lst while the game folder holds ships.lst.
         t.MakePackage("xwa-h.ovx", {{"install.cfg", "game xwa\nslot 1\npatchfile p.t95 ship.lst\n"},
                                     {"p.t95", MakePatch({{0, "x"}})}});
     },
     {"activate", "xwa-h.ovx"}, 7,
     "orva: xwa-h.ovx: Can't open file {game5}/ship.lst for writing!\n  no such file; did you mean ships.lst?\n"},
    {"name outside the game folder",
     [](MessagesTest& t) { t.MakePackage("xwa-i.ovx", {{"install.cfg", "game xwa\ndeletefile ..\\boot.ini\n"}}); },
     {"activate", "xwa-i.ovx"}, 8,
     "orva: xwa-i.ovx: Patch refers to a file outside the game folder: ..\\boot.ini\n"
     "  the name leads outside the game folder, or is one Windows does not allow\n"},
    {"blank in an ordinary name",
     [](MessagesTest& t) { t.MakePackage("xwa-j.ovx", {{"install.cfg", "game xwa\n"}, {"my ship.opt", "o"}}); },
     {"activate", "xwa-j.ovx"}, 8,
     "orva: xwa-j.ovx: Patch refers to a file outside the game folder: my ship.opt\n"
     "  the name holds a blank, tab or apostrophe: its removal could not name it\n"},
#ifndef _WIN32
    // A link refused for what it is, whatever the name holds.
    {"link in the game folder",
     [](MessagesTest& t) {
         // The link's target holds a ship.opt, so the refusal cannot come from a missing file.
         t.PutFile(t.sys.root.Join("elsewhere\\ship.opt"), "o");
         std::string folder = t.GamePath(5, "Models");
         // symlink takes host paths, so the backslash-joined fixture paths are turned to forward
         // slashes.
         for (char& c : folder) c = c == '\\' ? '/' : c;
         std::string target = t.sys.root.Join("elsewhere");
         for (char& c : target) c = c == '\\' ? '/' : c;
         // Models in the game folder becomes a link to the outside folder; the entry name itself
         // is ordinary.
         ASSERT_EQ(symlink(target.c_str(), folder.c_str()), 0);
         t.MakePackage("xwa-m.ovx", {{"install.cfg", "game xwa\n"}, {"Models/ship.opt", "new"}});
     },
     {"activate", "xwa-m.ovx"}, 8,
     "orva: xwa-m.ovx: Patch refers to a file outside the game folder: Models/ship.opt (Models is a link)\n"
     "  Models in the game folder is a link (a symbolic link or a junction): nothing is changed through a link, "
     "which may lead anywhere\n"},
#endif
    {"step that fails: undone",
     [](MessagesTest& t) {
         // The base marker and ships.lst are in place, so the install gets as far as its steps.
         ShipsList(t);
         // A slot file held by another package that the undo must leave exactly as it was, since
         // the test compares the whole world.
         t.PutFile(t.settingsFolder + "\\xwa.slot", "9 xwa-other.ovx\r\n");
         // ships.lst holds "0123456789", with no lines for the textfile step to replace, so the
         // install fails partway and must be undone (exit 30).
         t.MakePackage("xwa-k.ovx", {{"install.cfg", "game xwa\nslot 1\ntextfile t.txt ships.lst 5\n"},
                                     {"t.txt", "x\n"}});
     },
     {"activate", "xwa-k.ovx"}, 30,
     "orva: xwa-k.ovx: The install of xwa-k.ovx failed and was undone; nothing was changed.\n"
     "  {game5}/ships.lst does not hold the lines to be replaced.\n"},

    // The state a command needs.
    {"already installed",
     [](MessagesTest& t) {
         // A script with only a game line.
         t.MakePackage("xwa-l.ovx", {{"install.cfg", "game xwa\n"}});
         // A .backup beside the package is what makes it count as installed; its content is not
         // read here.
         t.PutFile(t.patches + "\\xwa-l.backup", "saved");
     },
     {"install", "xwa-l"}, 20, "orva: xwa-l.ovx: already installed\n  orva remove xwa-l.ovx takes it out\n"},
    {"package file of an installed package",
     [](MessagesTest& t) {
         // The same world as the case before.
         t.MakePackage("xwa-l.ovx", {{"install.cfg", "game xwa\n"}});
         // Here the .ovx file itself is named, which gives a different message.
         t.PutFile(t.patches + "\\xwa-l.backup", "saved");
     },
     {"activate", "xwa-l.ovx"}, 20,
     "orva: xwa-l.ovx: installed; its list entry is xwa-l.backup\n  orva remove xwa-l.ovx takes it out\n"},
    {"remove what is not there", HunterAndBase, {"remove", "xwa-Tie_Huntre"}, 20,
     "orva: xwa-Tie_Huntre.ovx: not installed\n" + kNotThere + "; did you mean xwa-Tie_Hunter.ovx?\n"},

    // Read-mes, author tools, folders and the command line.
    {"no read-me", HunterAndBase, {"readme", "xwa-Tie_Hunter.ovx"}, 1,
     "orva: xwa-Tie_Hunter.ovx: no read-me\n  xwa-Tie_Hunter.ovx holds no readme.txt\n"},
    {"identical files", [](MessagesTest& t) { t.PutFile(t.patches + "\\a.lst", "same"); t.PutFile(t.patches + "\\b.lst", "same"); },
     {"mkpatch", "{patches}\\a.lst", "{patches}\\b.lst", "{patches}\\p.t95"}, 1,
     "orva: {patches}/b.lst: no difference from {patches}/a.lst: no patch written\n"},
    {"file to diff missing", Nothing, {"mkpatch", "{patches}\\a.lst", "{patches}\\b.lst", "{patches}\\p.t95"}, 1,
     "orva: {patches}/a.lst: no such file\n"},
    {"folder that does not exist", Nothing, {"set-folder", "5", "{game5}\\gone"}, 0,
     "orva: {game5}/gone: warning: no such folder (saved all the same)\n"},
    {"command misspelt", Nothing, {"instal", "xwa-x"}, 2,
     "orva: unknown command 'instal'\n  did you mean install?\nusage: orva COMMAND [ARGUMENTS]\nTry 'orva --help'.\n"},
    {"option of another command", Nothing, {"check", "--allow-warnings", "x.ovx"}, 2,
     "orva: check has no option '--allow-warnings'\nusage: orva check [--format FORMAT] ENTRY\nTry 'orva help check'.\n"},
};

// One run per kCases row.
TEST_P(MessagesTest, SaysWhatAndWhatToDo) {
    const MessageCase& c = GetParam();
    // Must come before World() so the setup is part of the starting state.
    c.setup(*this);
    // Arguments after placeholder substitution.
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
        // Paths in arguments as the core joins them; the system takes "\" on either host.
        std::string arg = a;
        for (const auto& [name, value] : {std::pair<std::string, std::string>{"{patches}", patches},
                                         {"{game5}", Game(5)}}) {
            // Unlike Expand, this uses raw paths joined with "\", as the core itself joins them.
            if (size_t at = arg.find(name); at != std::string::npos) arg.replace(at, name.size(), value);
        }
        args.push_back(arg);
    }
    // Expected standard error with display paths filled in.
    std::string expected = Expand(c.err);
#ifdef _WIN32
    // Windows paths are shown as Windows writes them.
    for (const std::string& folder : {Shown(patches), Shown(Game(5))}) {
        // Only the separator right after each folder is turned, which is enough since every
        // expected path goes at most one level below its folder.
        for (size_t at = expected.find(folder + "/"); at != std::string::npos; at = expected.find(folder + "/", at)) {
            // After the replacement the text at at no longer matches folder + "/", so the next
            // find moves past it.
            expected[at + folder.size()] = '\\';
        }
    }
#endif
    // Snapshot taken after setup and before the run.
    const auto before = World();
    const Outcome o = Orva(args);
    EXPECT_EQ(o.err, expected);
    EXPECT_EQ(o.exitCode, c.exitCode);
    // Messages go to standard error only.
    EXPECT_EQ(o.out, "");
    // Exit 0 is the set-folder warning, which does save the folder and so may change the world.
    if (c.exitCode != 0) {
        EXPECT_EQ(World(), before) << "a refusal or an undone install changes nothing";
    }
}

// Builds a CamelCase name from the title: letters and digits are kept, the first letter after any
// other character is uppercased by ASCII arithmetic, and everything else is dropped; "step that
// fails: undone" becomes "StepThatFailsUndone".
std::string CaseName(const ::testing::TestParamInfo<MessageCase>& info) {
    std::string name;
    bool upper = true;
    for (const char* p = info.param.title; *p; ++p) {
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')) {
            name += upper && *p >= 'a' && *p <= 'z' ? static_cast<char>(*p - 32) : *p;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

// Each kCases row becomes its own test, named by CaseName.
INSTANTIATE_TEST_SUITE_P(Cases, MessagesTest, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace cli_testing
