// Installs and removals through the program: the same changes on disk as the window's, and
// the friendly forms that act only in the right state. What refusals say: MessagesTest.cpp.
#include "CliFixture.h"

namespace cli_testing {
namespace {

TEST_F(CliTest, PackedPackageWithMadePatchInstallsAndRemovesCleanly) {
    MakeBaseMarker(5);
    std::string ships(3000, '.');
    for (size_t i = 0; i < ships.size(); i += 97) ships[i] = 'o';
    PutGameFile(5, "ships.lst", ships);
    PutGameFile(5, "strings.txt", "one\r\ntwo\r\nthree\r\n");
    PutGameFile(5, "old.dat", "old");
    PutGameFile(5, "replace.me", "original");
    const auto before = World();

    std::string modified = ships;
    modified.replace(10, 4, "ABCD");
    modified.replace(17, 2, "EF");  // near the first change: one record
    modified.replace(2500, 300, std::string(300, '#'));  // longer than one record holds
    modified[2999] = '!';
    const std::string src = sys.root.Join("src");
    PutFile(sys.root.Join("modified.lst"), modified);
    ASSERT_TRUE(sys.CreateFolder(src));
    ASSERT_EQ(Orva({"mkpatch", GamePath(5, "ships.lst"), sys.root.Join("modified.lst"),
                    src + "\\ship.t95"}).exitCode, 0);
    PutFile(src + "\\install.cfg",
            "game xwa\r\nslot 3\r\npatchfile ship.t95 ships.lst\r\ntextfile names.txt strings.txt 2\r\n"
            "deletefile old.dat\r\n");
    PutFile(src + "\\names.txt", "TWO\r\n");
    PutFile(src + "\\replace.me", "new");
    PutFile(src + "\\Flight\\new.opt", "opt");
    const std::string package = patches + "\\xwa-wing.ovx";
    ASSERT_EQ(Orva({"pack", src, package}).exitCode, 0);

    Outcome installed = Orva({"install", "xwa-wing"});
    EXPECT_EQ(installed.exitCode, 0);
    EXPECT_EQ(installed.err, "") << "no terminal, no progress";
    EXPECT_EQ(GameFile(5, "ships.lst"), modified);
    EXPECT_EQ(GameFile(5, "strings.txt"), "one\r\nTWO\r\nthree\r\n");
    EXPECT_FALSE(Exists(GamePath(5, "old.dat")));
    EXPECT_EQ(GameFile(5, "replace.me"), "new");
    EXPECT_EQ(GameFile(5, "Flight\\new.opt"), "opt");
    EXPECT_EQ(SlotFile(5), "3 xwa-wing.ovx\r\n");
    EXPECT_EQ(Orva({"list", "5"}).out, "wing\tInstalled\txwa-wing.backup\n");

    // The friendly forms act only in the state they name; the package file of an installed
    // package is refused, since a second install would overwrite its backup archive.
    const auto installedWorld = World();
    EXPECT_EQ(Orva({"install", "xwa-wing.ovx"}).exitCode, 20);
    EXPECT_EQ(Orva({"activate", "xwa-wing.ovx"}).exitCode, 20);
    EXPECT_EQ(World(), installedWorld);

    Outcome removed = Orva({"remove", "xwa-wing.ovx"});
    EXPECT_EQ(removed.exitCode, 0) << removed.err;
    auto after = World();
    after.erase("root/Patches/xwa-wing.ovx");
    after.erase("root/src/");
    for (auto it = after.begin(); it != after.end();) {
        bool made = it->first.rfind("root/src/", 0) == 0 || it->first == "root/modified.lst" ||
                    it->first.find("xwa.slot") != std::string::npos;
        it = made ? after.erase(it) : std::next(it);
    }
    EXPECT_EQ(after, before) << "deleted files come back, made folders go";
    EXPECT_EQ(SlotFile(5), "") << "the slot is free again";
    EXPECT_EQ(Orva({"remove", "xwa-wing"}).exitCode, 20) << "no longer installed";
    EXPECT_EQ(Orva({"activate", "xwa-wing.ovx"}).exitCode, 0) << "and the row installs again";
}

TEST_F(CliTest, ScriptNamesMatchGameFilesInAnyCase) {
    // Game folders made for Windows have names in any case; on Linux the names on disk are
    // what the lookup must find, and what an install creates keeps its entry's case.
    PutGameFile(2, "SHIPS.LST", "abcdef");
    PutGameFile(2, "FLIGHT\\Old.opt", "old");
    MakePackage("tie-case.ovx",
                {{"install.cfg", "GAME TIE\nPatchFile SHIP.t95 ships.lst\nDeleteFile flight\\OLD.OPT\n"},
                 {"ship.t95", MakePatch({{1, "XY"}})},
                 {"flight/NEW.opt", "new"},
                 {"Missions/M1.tie", "m"}});
    ASSERT_EQ(Orva({"activate", "tie-case.ovx"}).exitCode, 0);
    auto game = testing_support::Snapshot(Game(2));
    EXPECT_EQ(game, (std::map<std::string, std::string>{{"FLIGHT/", ""},
                                                         {"FLIGHT/NEW.opt", "new"},
                                                         {"Missions/", ""},
                                                         {"Missions/M1.tie", "m"},
                                                         {"SHIPS.LST", "aXYdef"}}));
    ASSERT_EQ(Orva({"activate", "tie-case.backup"}).exitCode, 0);
    game = testing_support::Snapshot(Game(2));
    EXPECT_EQ(game, (std::map<std::string, std::string>{{"FLIGHT/", ""},
                                                         {"FLIGHT/Old.opt", "old"},
                                                         {"SHIPS.LST", "abcdef"}}));
}

TEST_F(CliTest, ABasePackageGoesWithItsDependantsOnlyWhenAsked) {
    PutGameFile(5, "ships.lst", std::string(32, 's'));
    MakePackage("orva-xwa-base.ovx", {{"install.cfg", "game xwa\n"}, {"RADuvev/back.ov", "marker"}});
    MakePackage("xwa-Blue_Wing.ovx", {{"install.cfg", "game xwa\nslot 3\npatchfile b.t95 ships.lst\n"},
                                      {"b.t95", MakePatch({{4, "BLUE"}})}});
    MakePackage("xwa-Red_Wing.ovx", {{"install.cfg", "game xwa\nslot 4\n"}, {"Models/red.opt", "red"}});
    const auto game = testing_support::Snapshot(Game(5));
    for (const char* name : {"orva-xwa-base", "xwa-Blue_Wing", "xwa-Red_Wing"}) {
        ASSERT_EQ(Orva({"install", name}).exitCode, 0) << name;
    }
    const auto installed = World();
    for (const std::vector<std::string>& args : {std::vector<std::string>{"remove", "orva-xwa-base"},
                                                 std::vector<std::string>{"activate", "orva-xwa-base.backup"}}) {
        const Outcome refused = Orva(args);
        EXPECT_EQ(refused.exitCode, 20);
        EXPECT_EQ(refused.err,
                  Said("orva-xwa-base.backup",
                       "Removing orva-xwa-base also removes these patches of X-wing Alliance:\nRed Wing\nBlue Wing\n"
                       "Nothing was changed.\n--with-dependants removes them first, the newest first"));
        EXPECT_EQ(World(), installed);
    }
    const Outcome removed = Orva({"remove", "--with-dependants", "orva-xwa-base.ovx"});
    EXPECT_EQ(removed.exitCode, 0) << removed.err;
    EXPECT_EQ(removed.out, "removed xwa-Red_Wing.ovx\nremoved xwa-Blue_Wing.ovx\n");
    EXPECT_EQ(testing_support::Snapshot(Game(5)), game);
    EXPECT_EQ(SlotFile(5), "<missing>");
    EXPECT_EQ(Orva({"list", "5"}).out.find("Installed"), std::string::npos);
}

#ifndef _WIN32
// Info-ZIP's zip is a Linux program here, so only the native build can make these packages.
// "-fz" writes the 64-bit extension for every entry (sizes in extra fields of both headers);
// writing to a pipe streams: checksum and sizes follow the data. Both install and come out
// again like any package.
TEST_F(CliTest, PackagesMadeByInfoZipWithZip64OrStreamedInstallAndComeOut) {
    MakeBaseMarker(5);
    PutGameFile(5, "Existing.dat", "original");
    const std::string src = sys.root.Join("zipsrc");
    PutFile(src + "\\install.cfg", "game xwa\r\n");
    PutFile(src + "\\Existing.dat", std::string(70000, 'r') + "replacement");
    PutFile(src + "\\Models\\New.opt", "new model");
    const auto host = [](std::string path) {
        for (char& c : path) c = c == '\\' ? '/' : c;
        return path;
    };
    struct Case {
        const char* package;
        const char* command;  // run in the source folder; OUT is the package
    } cases[] = {
        {"xwa-fz.ovx", "zip -q -fz OUT install.cfg Existing.dat Models/New.opt"},
        {"xwa-streamed.ovx", "zip -q - install.cfg Existing.dat Models/New.opt | cat > OUT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package);
        std::string command = c.command;
        command.replace(command.find("OUT"), 3, "'" + host(patches + "\\" + c.package) + "'");
        const Outcome made = Spawn("/bin/sh", {"-c", "cd '" + host(src) + "' && " + command}, env, sys.root.Path());
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const auto withPackage = World();
        Outcome installed = Orva({"install", c.package});
        ASSERT_EQ(installed.exitCode, 0) << installed.err;
        EXPECT_TRUE(GameFile(5, "Existing.dat") == std::string(70000, 'r') + "replacement");
        EXPECT_EQ(GameFile(5, "Models\\New.opt"), "new model");
        Outcome removed = Orva({"remove", c.package});
        ASSERT_EQ(removed.exitCode, 0) << removed.err;
        auto after = World();
        after.erase("root/Game5/Models/");  // the removal leaves the folder it needed
        auto expected = withPackage;
        expected.erase("root/Game5/Models/");
        EXPECT_TRUE(after == expected) << "the removal gives the game folder back as it was";
        ASSERT_TRUE(os::Native().RemoveFile(patches + "\\" + c.package));
    }
}
#endif


// A game update shortened a text file that a package changed: its removal names the file and
// asks for --force (exit 22, nothing changed); with it, orva says what stays as it is before
// the backup archive goes, and the package is removed, its slot freed, the other files back.
TEST_F(CliTest, ForceRemovesAPackageWhoseFileNoLongerHoldsItsLines) {
    MakeBaseMarker(5);
    PutGameFile(5, "ships.lst", "0123456789");
    PutGameFile(5, "Strings.txt", "one\r\ntwo\r\nthree\r\n");
    MakePackage("xwa-wing.ovx", {{"install.cfg", "game xwa\nslot 3\npatchfile p.t95 ships.lst\ntextfile n.txt strings.txt 3\n"},
                                 {"p.t95", MakePatch({{2, "AB"}})},
                                 {"n.txt", "THREE\r\n"}});
    ASSERT_EQ(Orva({"install", "xwa-wing"}).exitCode, 0);
    PutGameFile(5, "Strings.txt", "one\r\n");
    const std::string sentence = "Strings.txt no longer holds the lines xwa-wing changed (a game update or another "
                                 "program changed it): removing the patch leaves it as it is.";

    const auto before = World();
    const Outcome refused = Orva({"remove", "xwa-wing"});
    EXPECT_EQ(refused.exitCode, 22);
    EXPECT_EQ(refused.err, Said("xwa-wing.backup", sentence + "\nNothing was changed.\n--force removes it anyway"));
    EXPECT_EQ(World(), before);
    // check answers as the removal does, and shows the file left as it is.
    const Outcome check = Orva({"check", "xwa-wing.backup"});
    EXPECT_EQ(check.exitCode, 22);
    EXPECT_EQ(check.err, refused.err);
    EXPECT_NE(check.out.find("\nskip     Strings.txt: no longer holds the lines it changed; left as it is"), std::string::npos)
        << check.out;

    const Outcome forced = Orva({"remove", "xwa-wing", "--force"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(forced.err, Said("xwa-wing.backup", "warning: " + sentence));
    EXPECT_EQ(GameFile(5, "ships.lst"), "0123456789");
    EXPECT_EQ(GameFile(5, "Strings.txt"), "one\r\n");
    EXPECT_EQ(SlotFile(5), "");
    EXPECT_FALSE(Exists(patches + "\\xwa-wing.backup"));
    const Outcome log = Orva({"log", "-n", "1"});
    EXPECT_NE(log.out.find("\tremoval\txwa-wing.backup\tcommitted; not undone, left as found: Strings.txt no longer "
                           "holds the lines it changed\t1\n"),
              std::string::npos)
        << log.out;
}

// check answers what activate would: the package file of an installed package is refused by
// both alike; a name without its extension gets the list entry it means.
TEST_F(CliTest, CheckAnswersAsActivateDoesForAnInstalledPackage) {
    MakePackage("xwa-wing.ovx", {{"install.cfg", "game xwa\n"}, {"wing.opt", "w"}});
    const Outcome bare = Orva({"check", "xwa-wing"});
    EXPECT_EQ(bare.exitCode, 1);
    EXPECT_NE(bare.err.find("; did you mean xwa-wing.ovx?"), std::string::npos) << bare.err;
    ASSERT_EQ(Orva({"install", "xwa-wing"}).exitCode, 0);
    const Outcome activated = Orva({"activate", "xwa-wing.ovx"});
    const Outcome checked = Orva({"check", "xwa-wing.ovx"});
    EXPECT_EQ(activated.exitCode, 20);
    EXPECT_EQ(checked.exitCode, activated.exitCode);
    EXPECT_EQ(checked.err, activated.err);
    EXPECT_EQ(checked.out, "");
}

}  // namespace
}  // namespace cli_testing
