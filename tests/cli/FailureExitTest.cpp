// What orva says and answers when an install or removal cannot be carried out on real files: a
// full disk, a folder that cannot be written, the lock held by another process, a settings
// folder that cannot be written, two processes after one slot, a pipe in the game folder. Every
// such run ends with the window's words on standard error, a non-zero exit, and every folder as
// it was.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "CliFixture.h"
#include "install/Journal.h"
#include "platform/PlatformTable.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cli_testing {
namespace {

std::string Shown(const std::string& path) { return os::Native().DisplayPath(path); }

// Bytes that deflate cannot shrink: the backup archive holds them at full length.
std::string Noise(size_t size) {
    std::mt19937 rng(7);
    std::string data(size, '\0');
    for (char& c : data) c = static_cast<char>(rng());
    return data;
}

class FailureExitTest : public CliTest {
protected:
    FailureExitTest() {
        MakeBaseMarker(5);
        PutGameFile(5, "ships.lst", "0123456789");
        PutGameFile(5, "Models\\Old.opt", Noise(300 * 1024));
    }
#ifndef _WIN32
    // Natively the tests run as whoever runs them, often root, who may write anywhere; a
    // folder without write permission is one only to a process without that power. Under Wine
    // (which runs as that same user, and maps the read-only attribute of a folder to nothing)
    // the engine's tests make the same failures through the OS seam (FailureReportTest).
    Outcome Unprivileged(const std::vector<std::string>& args) {
        if (geteuid() != 0) return Orva(args);
        std::vector<std::string> all = {"--bounding-set=-all", "--inh-caps=-all", ORVA_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        return Spawn("/usr/bin/setpriv", all, env, sys.root.Path());
    }
    // A full disk, made by a limit on the size of any file orva writes: the write that crosses
    // it fails as on a full disk (SIGXFSZ ignored, the write answers an error).
    Outcome OnFullDisk(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"--fsize=65536", ORVA_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        struct sigaction ignore {}, previous{};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &previous);
        Outcome o = Spawn("/usr/bin/prlimit", all, env, sys.root.Path());
        sigaction(SIGXFSZ, &previous, nullptr);
        return o;
    }
#endif
};

#ifndef _WIN32
void SetWritable(const std::string& folder, bool writable) {
    std::string host = folder;
    for (char& c : host) c = c == '\\' ? '/' : c;
    ASSERT_EQ(chmod(host.c_str(), writable ? 0755 : 0555), 0) << host;
}

struct ReadOnlyCase {
    const char* title;
    std::vector<Entry> entries;
    const char* folder;  // made read-only: "game", "Models" (below the game folder) or "settings"
    int exitCode;
    std::string message;  // "{game}" stands for the game folder as shown
};

TEST_F(FailureExitTest, FoldersThatCannotBeWritten) {
    const std::string undone = "The install of xwa-ro.ovx failed and was undone; nothing was changed.\n";
    const std::vector<ReadOnlyCase> cases = {
        {"game folder, a new file", {{"install.cfg", "game xwa\nslot 1\n"}, {"New.opt", "new"}}, "game", 30,
         undone + Shown(GamePath(5, "New.opt")) + " could not be written from the archive."},
        {"game folder, a patch",
         {{"install.cfg", "game xwa\nslot 1\npatchfile p.t95 ships.lst\n"}, {"p.t95", MakePatch({{1, "x"}})}},
         "game", 30, undone + Shown(GamePath(5, "ships.lst")) + " could not be opened for patching."},
        {"a folder of the game", {{"install.cfg", "game xwa\nslot 1\n"}, {"Models/Old.opt", "new"}}, "Models", 30,
         undone + Shown(GamePath(5, "Models/Old.opt")) + " could not be written from the archive."},
        {"settings folder", {{"install.cfg", "game xwa\nslot 1\n"}, {"New.opt", "new"}}, "settings", 17,
         "Can't write to the settings folder " + Shown(settingsFolder) + "!\nNothing was changed."},
    };
    for (const ReadOnlyCase& c : cases) {
        SCOPED_TRACE(c.title);
        MakePackage("xwa-ro.ovx", c.entries);
        const std::string folder = std::string(c.folder) == "settings" ? settingsFolder
                                   : std::string(c.folder) == "game"   ? Game(5)
                                                                       : GamePath(5, c.folder);
        const auto before = World();
        SetWritable(folder, false);
        const Outcome o = Unprivileged({"activate", "xwa-ro.ovx"});
        SetWritable(folder, true);
        EXPECT_EQ(o.exitCode, c.exitCode);
        EXPECT_EQ(o.err, Said("xwa-ro.ovx", c.message));
        EXPECT_EQ(World(), before);
    }
    // Without the lock file, the lock is what cannot be made.
    os::Native().RemoveFile(install::LockPath(platform::Settings()));
    const auto before = World();
    SetWritable(settingsFolder, false);
    const Outcome o = Unprivileged({"activate", "xwa-ro.ovx"});
    SetWritable(settingsFolder, true);
    EXPECT_EQ(o.exitCode, 17);
    EXPECT_EQ(o.err, Said("xwa-ro.ovx", "Can't write to the settings folder " + Shown(settingsFolder) + "!\nNothing was changed."));
    EXPECT_EQ(World(), before);
}

TEST_F(FailureExitTest, FullDisk) {
    // In the game folder: the new file is larger than the disk can take.
    MakePackage("xwa-big.ovx", {{"install.cfg", "game xwa\nslot 1\n"}, {"Big.opt", Noise(200 * 1024)}});
    auto before = World();
    Outcome o = OnFullDisk({"activate", "xwa-big.ovx"});
    EXPECT_EQ(o.exitCode, 30);
    EXPECT_EQ(o.err, Said("xwa-big.ovx", "The install of xwa-big.ovx failed and was undone; nothing was changed.\n" +
                                            Shown(GamePath(5, "Big.opt")) + " could not be written from the archive."));
    EXPECT_EQ(World(), before);

    // In the patch folder: the game file that a small one replaces does not fit into the backup.
    MakePackage("xwa-small.ovx", {{"install.cfg", "game xwa\nslot 2\n"}, {"Models/Old.opt", "small"}});
    before = World();
    o = OnFullDisk({"activate", "xwa-small.ovx"});
    EXPECT_EQ(o.exitCode, 30);
    EXPECT_EQ(o.err, Said("xwa-small.ovx", "The install of xwa-small.ovx failed and was undone; nothing was changed.\n" +
                                            Shown(GamePath(5, "Models/Old.opt")) + " could not be saved in the backup archive."));
    EXPECT_EQ(World(), before);

    // A removal that must bring the large file back, on a full disk: still installed.
    ASSERT_EQ(Orva({"activate", "xwa-small.ovx"}).exitCode, 0);
    before = World();
    o = OnFullDisk({"remove", "xwa-small"});
    EXPECT_EQ(o.exitCode, 30);
    EXPECT_EQ(o.err, Said("xwa-small.backup", "The removal of xwa-small.backup failed and was undone; nothing was changed.\n" +
                                            Shown(GamePath(5, "Models/Old.opt")) + " could not be written from the archive."));
    EXPECT_EQ(World(), before);
    EXPECT_EQ(Orva({"list", "5"}).out, "big\tReady to install\txwa-big.ovx\nsmall\tInstalled\txwa-small.backup\n");
}
#endif

TEST_F(FailureExitTest, LockHeldByAnotherProcess) {
    MakePackage("xwa-a.ovx", {{"install.cfg", "game xwa\nslot 1\n"}, {"a.opt", "a"}});
    const auto before = World();
    os::LockOutcome taken;
    auto held = os::Native().OpenExclusive(install::LockPath(platform::Settings()), taken);
    ASSERT_TRUE(held);
    const Outcome o = Orva({"activate", "xwa-a.ovx"});
    EXPECT_EQ(o.exitCode, 100);
    EXPECT_EQ(o.err, Said("xwa-a.ovx", "Another install or removal is running. Try again when it has finished."));
    EXPECT_EQ(World(), before);
    held.reset();
    EXPECT_EQ(Orva({"activate", "xwa-a.ovx"}).exitCode, 0);
}

// Two processes after one slot at once: the lock is taken before the slot file is read, so one
// of them claims it and the other is refused, whichever comes first.
TEST_F(FailureExitTest, TwoProcessesClaimingOneSlot) {
    std::vector<Entry> a = {{"install.cfg", "game xwa\nslot 7\n"}}, b = a;
    for (int i = 0; i < 8; ++i) {
        a.push_back({"A" + std::to_string(i) + ".opt", Noise(64 * 1024)});
        b.push_back({"B" + std::to_string(i) + ".opt", Noise(64 * 1024)});
    }
    MakePackage("xwa-a.ovx", a);
    MakePackage("xwa-b.ovx", b);
    ASSERT_TRUE(sys.CreateFolder(sys.root.Join("a")));
    ASSERT_TRUE(sys.CreateFolder(sys.root.Join("b")));
    Outcome first, second;
    std::thread other([&] { second = Spawn(ORVA_PROGRAM, {"activate", "xwa-b.ovx"}, env, sys.root.Join("b")); });
    first = Spawn(ORVA_PROGRAM, {"activate", "xwa-a.ovx"}, env, sys.root.Join("a"));
    other.join();
    ASSERT_TRUE((first.exitCode == 0) != (second.exitCode == 0)) << first.exitCode << " " << second.exitCode;
    const Outcome& refused = first.exitCode == 0 ? second : first;
    const std::string winner = first.exitCode == 0 ? "xwa-a.ovx" : "xwa-b.ovx";
    // Refused while the other ran, or after it: slot taken.
    const std::string loser = first.exitCode == 0 ? "xwa-b.ovx" : "xwa-a.ovx";
    const std::string busy = Said(loser, "Another install or removal is running. Try again when it has finished.");
    const std::string taken =
        Said(loser, "Slot 7 is already in use by patch " + winner +
                        "\nPlease uninstall that patch before continuing!\norva remove " + winner +
                        " takes that package out");
    // Read once both have ended: under Windows each child inherits the other's output files
    // too, which stay open until that one has ended.
    std::string err = testing_support::ReadFile(sys.root.Join(first.exitCode == 0 ? "b" : "a") + "\\stderr.txt");
    for (size_t at; (at = err.find('\r')) != std::string::npos;) err.erase(at, 1);
    EXPECT_TRUE((refused.exitCode == 100 && err == busy) || (refused.exitCode == 4 && err == taken))
        << refused.exitCode << ": " << err;
    EXPECT_EQ(SlotFile(5), "7 " + winner + "\r\n");
}

// A pipe in the game folder: a copy, a text change or a deletion that names it is refused at
// once; nothing waits for a writer that never comes.
TEST_F(FailureExitTest, PipeInTheGameFolderIsRefusedAtOnce) {
    const std::string world = testing_support::HostLinks(sys.root);
    ASSERT_FALSE(world.empty()) << "the pipe could not be made";
    const std::string game = world + "\\game";
    platform::Settings().SetFolder(std::string(platform::PlatformTable::Row(5).settingsKey), game);
    const struct {
        const char* title;
        std::vector<Entry> entries;
    } cases[] = {
        {"copy", {{"install.cfg", "game xwa\n"}, {"pipe", "data"}}},
        {"text change", {{"install.cfg", "game xwa\ntextfile t.txt pipe 1\n"}, {"t.txt", "x\r\n"}}},
        {"deletion", {{"install.cfg", "game xwa\ndeletefile pipe\n"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        MakePackage("xwa-pipe.ovx", c.entries);
        const auto before = testing_support::Snapshot(world);
        const Outcome o = Orva({"activate", "xwa-pipe.ovx"});
        EXPECT_EQ(o.exitCode, 18);
        EXPECT_EQ(o.err, Said("xwa-pipe.ovx", "Can't change " + Shown(game + "\\pipe") +
                                                  ": it is a device, a pipe or a socket, not a file!\nNothing was changed."));
        EXPECT_EQ(testing_support::Snapshot(world), before);
    }
}

}  // namespace
}  // namespace cli_testing
