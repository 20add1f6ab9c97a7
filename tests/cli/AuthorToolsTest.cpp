// The tools for package authors: check (a dry run of the install), pack and mkpatch.
#include "CliFixture.h"

namespace cli_testing {
namespace {

// A check reads the package's script against the game folder and prints one line for each planned
// step with exit 0; comparing the world before and after proves that it writes nothing.
TEST_F(CliTest, CheckPrintsThePlanAndChangesNothing) {
    MakeBaseMarker(5);
    // The ten-byte ships.lst takes patch records at offset 0 ("ab", 2 bytes) and offset 5 ("xyz",
    // 3 bytes), which the plan reports as 5 bytes at 0-1 and 5-7.
    PutGameFile(5, "ships.lst", "0123456789");
    PutGameFile(5, "strings.txt", "a\r\nb\r\nc\r\nd\r\n");
    // The game spells the folder "Flight" while the package uses "flight/old.opt". The plan shows
    // the game's spelling and a replace, while flight/new.opt, which the game lacks, is a create.
    PutGameFile(5, "Flight\\old.opt", "old");
    MakePackage("xwa-plan.ovx",
                {{"install.cfg",
                  "game xwa\nslot 4\npatchfile p.t95 ships.lst\ntextfile t.txt strings.txt 2 3\n"
                  "deletefile gone.dat\n"},
                 {"p.t95", MakePatch({{0, "ab"}, {5, "xyz"}})},
                 {"t.txt", "B\r\nC\r\nD\r\n"},
                 {"header.bmp", "BM"},
                 {"flight/old.opt", "replacement"},
                 {"flight/new.opt", "new"}});
    // The snapshot is taken after every fixture file is in place, so any later difference can come
    // only from the commands below.
    const auto before = World();
    Outcome o = Orva({"check", "xwa-plan.ovx"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    const std::string shownGame = os::Native().DisplayPath(Game(5));
    const std::string backup = os::Native().DisplayPath(patches + "\\xwa-plan.backup");
    // The backup size is an estimate, so the text between "about " and " (an estimate" is replaced
    // by N before the exact comparison of the whole output.
    const size_t estimate = o.out.find("about ");
    ASSERT_NE(estimate, std::string::npos) << o.out;
    o.out.replace(estimate, o.out.find(" (an estimate") - estimate, "about N");
    EXPECT_EQ(o.out, "The install of xwa-plan.ovx would go ahead.\n"
                     "game     X-wing Alliance, folder " + shownGame + "\n"
                     "slot     4, to be claimed\n"
                     "backup   " + backup + ": up to about N (an estimate, before compression)\n"
                     "patch    ships.lst: 5 bytes at 0-1, 5-7 (2 records, from p.t95)\n"
                     "text     strings.txt: lines 2 to 4 (from t.txt)\n"
                     "skip     gone.dat: not there; nothing to delete\n"
                     "replace  Flight/old.opt: the game's file kept in the backup archive\n"
                     "create   flight/new.opt: new\n");

    // For scripts: no first line, four fields a line, every byte range.
    Outcome tsv = Orva({"check", "--format", "tsv", "xwa-plan.ovx"});
    EXPECT_EQ(tsv.exitCode, 0);
    std::vector<std::string> lines;
    // The output is split at each LF; text after the last LF would be dropped, and the expected
    // output has none.
    for (size_t at = 0, end; (end = tsv.out.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.push_back(tsv.out.substr(at, end - at));
    }
    // Eight lines: the nine-line plan above without its opening sentence.
    ASSERT_EQ(lines.size(), 8u) << tsv.out;
    // The game line has an empty name field, and every line ends with a tab before an empty fourth
    // field.
    EXPECT_EQ(lines[0], "game\t\tX-wing Alliance, folder " + shownGame + "\t");
    EXPECT_EQ(lines[3], "patch\tships.lst\t5 bytes at 0-1, 5-7 (2 records, from p.t95)\t");
    // The same output must come from the joined --format=tsv form placed after the package name.
    EXPECT_EQ(Orva({"check", "xwa-plan.ovx", "--format=tsv"}).out, tsv.out);
    EXPECT_EQ(World(), before) << "no slot claimed, no backup archive, no file touched";

    // An unknown format value, or --format with no value, is a usage error: exit 2 with nothing on
    // standard output.
    Outcome wrong = Orva({"check", "xwa-plan.ovx", "--format", "xml"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(Orva({"check", "xwa-plan.ovx", "--format"}).exitCode, 2);
}

// Each refusal of check must carry the exit status the install would give, and none of them may
// change the world.
TEST_F(CliTest, CheckAnswersWhatTheInstallWouldAndLeavesClaimsAlone) {
    MakeBaseMarker(5);
    PutGameFile(5, "ships.lst", "0123456789");
    // The slot file records slot 7 as held by xwa-holder.ovx, so a package asking for slot 7 is
    // refused with exit 4 and a hint to remove the holder.
    PutFile(settingsFolder + "\\xwa.slot", "7 xwa-holder.ovx\r\n");
    MakePackage("xwa-taken.ovx", {{"install.cfg", "game xwa\nslot 7\n"}});
    // The ten-byte ships.lst ends well before offset 20, so this patch cannot apply and the check
    // exits 6.
    MakePackage("xwa-broken.ovx", {{"install.cfg", "game xwa\nslot 8\npatchfile p.t95 ships.lst\n"},
                                   {"p.t95", MakePatch({{20, "beyond the end"}})}});
    MakePackage("xwa-base.ovx", {{"install.cfg", "game xwa\n"}, {"new.dat", "n"}});
    // An installed package: its backup archive must survive a check of the package.
    PutFile(patches + "\\xwa-base.backup", "saved game files");
    const auto before = World();

    Outcome taken = Orva({"check", "xwa-taken.ovx"});
    EXPECT_EQ(taken.exitCode, 4);
    EXPECT_EQ(taken.err,
              "orva: xwa-taken.ovx: Slot 7 is already in use by patch xwa-holder.ovx\n"
              "  Please uninstall that patch before continuing!\n"
              "  orva remove xwa-holder.ovx takes that package out\n");
    EXPECT_EQ(Orva({"check", "xwa-broken.ovx"}).exitCode, 6);
    // A package name that is not in the patch folder exits 1.
    EXPECT_EQ(Orva({"check", "xwa-none.ovx"}).exitCode, 1);
    EXPECT_EQ(Orva({"check", "xwa-base.ovx"}).exitCode, 20) << "installed: refused as activate refuses it";
    EXPECT_EQ(World(), before);
}

// Script lines that the install would pass over raise warnings: the plan is still printed, but the
// exit is 40 instead of 0.
TEST_F(CliTest, CheckNamesTheLinesTheInstallWouldPassOver) {
    MakeBaseMarker(5);
    MakePackage("xwa-lines.ovx", {{"install.cfg", "game xwa\nslot 4\ncopyfile ship.opt\ndeletfile old.opt\n"},
                                  {"ship.opt", "s"}});
    const auto before = World();
    Outcome o = Orva({"check", "xwa-lines.ovx"});
    EXPECT_EQ(o.exitCode, 40) << "the install would go ahead, with lines to fix";
    EXPECT_NE(o.out.find("create   ship.opt: new\n"), std::string::npos) << o.out;
    EXPECT_EQ(o.err,
              "orva: xwa-lines.ovx: install.cfg:3: warning: copyfile lines do nothing: every ordinary file of the "
              "package is copied anyway\n"
              "orva: xwa-lines.ovx: install.cfg:4: warning: 'deletfile' is no command word: the install passes "
              "over this line\n"
              "  did you mean 'deletefile'?\n");
    EXPECT_EQ(World(), before);

    // A backup archive's script is the program's own: its uninstall line is no finding.
    MakePackage("xwa-clean.ovx", {{"install.cfg", "game xwa\nslot 5\n"}, {"clean.opt", "c"}});
    // Installing writes xwa-clean.backup, whose script the program wrote itself; checking it plans
    // the removal and releases slot 5, with no warnings.
    ASSERT_EQ(Orva({"install", "xwa-clean"}).exitCode, 0);
    Outcome removal = Orva({"check", "xwa-clean.backup"});
    EXPECT_EQ(removal.exitCode, 0);
    EXPECT_EQ(removal.err, "");
    EXPECT_NE(removal.out.find("slot     5, to be released\n"), std::string::npos) << removal.out;
}

TEST_F(CliTest, PackRefusesWhatTheInstallWouldRefuse) {
    struct Case {
        const char* title;
        std::vector<Entry> files;
        std::string reason;  // a part of the message
    };
    const std::string script = "game xwa\nslot 2\n";
    const std::vector<Case> cases = {
        {"no script", {{"ship.opt", "o"}}, ": the folder holds no install.cfg"},
        {"space in a name", {{"install.cfg", script}, {"my ship.opt", "o"}}, "/my ship.opt: holds a blank"},
        {"apostrophe in a folder", {{"install.cfg", script}, {"it's\\ship.opt", "o"}}, "/it's/ship.opt: holds"},
        {"data entry without mark",
         {{"install.cfg", script + "patchfile ship.dat ships.lst\n"}, {"Ship.dat", MakePatch({{0, "p"}})}},
         "install.cfg:3: data entry 'Ship.dat' carries none of the marks"},
        {"mark in another case",
         {{"install.cfg", script + "patchfile ship.t95 ships.lst\n"}, {"SHIP.T95", MakePatch({{0, "p"}})}},
         "install.cfg:3: data entry 'SHIP.T95' carries none of the marks"},
        {"missing data entry", {{"install.cfg", script + "textfile names.txt strings.txt 1\n"}},
         "install.cfg:3: 'names.txt' is not in the package"},
        {"target outside", {{"install.cfg", script + "deletefile ..\\..\\boot.ini\n"}},
         "install.cfg:3: '..\\..\\boot.ini' is no name inside the game folder"},
        {"unknown game", {{"install.cfg", "game xwz\n"}}, "install.cfg:1: 'xwz' is no game"},
        {"an error, whatever --allow-warnings says",
         {{"install.cfg", "game xwa\nslot 2\nslot 3\ncopyfile x\n"}}, "install.cfg:3: a second slot line"},
#ifndef _WIN32
        // Windows itself cannot hold a file of that name, so only a Linux folder can.
        {"device name", {{"install.cfg", script}, {"con.opt", "o"}}, "/con.opt: not a name"},
#endif
    };
    // Each case gets its own source folder (src0, src1, ...) and output name, so the files of one
    // case cannot affect another.
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.title);
        const std::string src = sys.root.Join("src" + std::to_string(i));
        ASSERT_TRUE(sys.CreateFolder(src));
        for (const Entry& f : c.files) PutFile(src + "\\" + f.name, f.data);
        const std::string output = patches + "\\xwa-refused" + std::to_string(i) + ".ovx";
        // --allow-warnings is always given, so each refusal must come from an error. The expected
        // result is exit 1, the reason and "not written" on standard error, and no output file.
        Outcome o = Orva({"pack", "--allow-warnings", src, output});
        EXPECT_EQ(o.exitCode, 1);
        std::string reason = c.reason;
#ifdef _WIN32
        // The folder and an entry's name are joined with the separator Windows shows.
        if (reason[0] == '/') reason[0] = '\\';
#endif
        EXPECT_NE(o.err.find(reason), std::string::npos) << o.err;
        EXPECT_NE(o.err.find(os::Native().DisplayPath(output) + ": not written\n"), std::string::npos) << o.err;
        EXPECT_FALSE(Exists(output));
    }
}

TEST_F(CliTest, PackWritesAPackageWithWarningsOnlyWhenAllowed) {
    const std::string src = sys.root.Join("src");
    ASSERT_TRUE(sys.CreateFolder(src));
    PutFile(src + "\\install.cfg", "game xwa\nslot 2\ncopyfile ship.opt\n");
    PutFile(src + "\\ship.opt", "s");
    const std::string output = patches + "\\xwa-warned.ovx";
    const std::string warning = os::Native().DisplayPath(src + "\\install.cfg") +
                                ":3: warning: copyfile lines do nothing: every ordinary file of the package is "
                                "copied anyway\n";

    // Without --allow-warnings a single warning is enough to refuse: exit 1, the warning, then
    // "not written" with a hint that names the option.
    Outcome refused = Orva({"pack", src, output});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "orva: " + warning + "orva: " + os::Native().DisplayPath(output) +
                               ": not written\n  orva pack --allow-warnings writes it all the same\n");
    EXPECT_FALSE(Exists(output));

    Outcome allowed = Orva({"pack", src, output, "--allow-warnings"});
    EXPECT_EQ(allowed.exitCode, 0);
    EXPECT_EQ(allowed.err, "orva: " + warning) << "no terminal, no progress";
    EXPECT_TRUE(Exists(output));
}

TEST_F(CliTest, MkpatchRefusesWhatPatchDataCannotSay) {
    const std::string a = sys.root.Join("a.bin"), b = sys.root.Join("b.bin"), out = sys.root.Join("p.t95");
    PutFile(a, "12345");
    PutFile(b, "123456");
    // b.bin is 6 bytes and a.bin is 5, so the sizes differ and no patch is written.
    Outcome sizes = Orva({"mkpatch", a, b, out});
    EXPECT_EQ(sizes.exitCode, 1);
    EXPECT_NE(sizes.err.find("6 bytes, " + os::Native().DisplayPath(a) + " 5: no patch written"), std::string::npos)
        << sizes.err;
    EXPECT_FALSE(Exists(out));

    // Every seventh byte changed: no two changes can share a record.
    std::string original(32768 * 7, '\0'), modified = original;
    // Stepping by 7 through 32768 * 7 bytes changes 32768 bytes, one more than the 32767 that the
    // message names.
    for (size_t i = 0; i < modified.size(); i += 7) modified[i] = 'x';
    PutFile(a, original);
    PutFile(b, modified);
    Outcome many = Orva({"mkpatch", a, b, out});
    EXPECT_EQ(many.exitCode, 1);
    EXPECT_NE(many.err.find("32767"), std::string::npos) << many.err;
    EXPECT_FALSE(Exists(out));
    // A missing input file also exits 1.
    EXPECT_EQ(Orva({"mkpatch", a, sys.root.Join("missing.bin"), out}).exitCode, 1);

    // One record fewer fits.
    modified[modified.size() - 7] = '\0';
    PutFile(b, modified);
    EXPECT_EQ(Orva({"mkpatch", a, b, out}).exitCode, 0);
    // The expected size is 15 bytes plus 6 for each of the 32767 one-byte records.
    EXPECT_EQ(testing_support::ReadFile(out).size(), 15u + 32767u * 6u);
}

}  // namespace
}  // namespace cli_testing
