// orva killed in the middle of an install or a removal (SIGKILL natively, TerminateProcess
// under Wine), thirty times at random instants: the next command must find the folders as they
// were before, or with the operation complete.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "CliFixture.h"

namespace cli_testing {
namespace {

struct State {
    std::map<std::string, std::string> game, patches;
    std::string slots;
    std::map<std::string, std::string> fingerprints;  // scratch files included
    bool operator==(const State& o) const {
        return game == o.game && patches == o.patches && slots == o.slots && fingerprints == o.fingerprints;
    }
};

// Game-like bytes: records, runs and noise.
std::string GameData(std::mt19937& rng, size_t size) {
    std::string data;
    while (data.size() < size) {
        switch (rng() % 3) {
            case 0:
                for (int i = 0; i < 64; ++i) data += static_cast<char>("SHIPREC"[i % 7] + (rng() % 2));
                break;
            case 1: data.append(128, static_cast<char>(rng())); break;
            default:
                for (int i = 0; i < 96; ++i) data += static_cast<char>(rng());
        }
    }
    data.resize(size);
    return data;
}

class KillTest : public CliTest {
protected:
    State Now() {
        std::string slots = SlotFile(5);
        std::map<std::string, std::string> fingerprints;
        for (auto& [name, data] : testing_support::Snapshot(settingsFolder)) {
            if (name.find(".fingerprint") != std::string::npos) fingerprints[name] = data;
        }
        return {testing_support::ContentSnapshot(Game(5)), testing_support::ContentSnapshot(patches),
                slots == "<missing>" ? "" : slots, fingerprints};
    }
    long Millis(const std::vector<std::string>& args) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Orva(args).exitCode, 0);
        return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start).count());
    }
};

TEST_F(KillTest, KilledOperationsEndBeforeOrComplete) {
    std::mt19937 rng(20261211);
    MakeBaseMarker(5);
    std::vector<Entry> entries = {{"install.cfg", "game xwa\nslot 3\npatchfile ships.t95 ships.lst\n"
                                                  "textfile names.txt strings.txt 2 1\n"},
                                  {"ships.t95", MakePatch({{4, "patched"}})},
                                  {"names.txt", "NEW\r\n"}};
    PutGameFile(5, "ships.lst", GameData(rng, 4096));
    PutGameFile(5, "strings.txt", "one\r\ntwo\r\nthree\r\n");
    for (int i = 0; i < 16; ++i) {
        std::string name = "Models\\ship" + std::to_string(i) + ".opt";
        PutGameFile(5, name, GameData(rng, 256 * 1024));
        entries.push_back({"Models/ship" + std::to_string(i) + ".opt", GameData(rng, 256 * 1024)});
    }
    MakePackage("xwa-big.ovx", entries);

    const State before = Now();
    const long installTime = Millis({"activate", "xwa-big.ovx"});
    const State installed = Now();
    ASSERT_NE(installed, before);
    ASSERT_EQ(installed.fingerprints.size(), 1u) << "the install's fingerprint";
    const long removalTime = Millis({"activate", "xwa-big.backup"});
    ASSERT_EQ(Now(), before);

    int endedBefore = 0, endedComplete = 0, killed = 0;
    for (int round = 0; round < 30; ++round) {
        const bool removal = round % 2 == 1;
        if (removal) {
            ASSERT_EQ(Orva({"activate", "xwa-big.ovx"}).exitCode, 0);
        }
        const State start = removal ? installed : before;
        const State done = removal ? before : installed;
        const long span = (removal ? removalTime : installTime) * 5 / 4;
        const int delay = static_cast<int>(rng() % static_cast<unsigned>(span + 1));
        Outcome run = Spawn(ORVA_PROGRAM, {"activate", removal ? "xwa-big.backup" : "xwa-big.ovx"}, env,
                            sys.root.Path(), delay);
        if (run.exitCode == kKilled) ++killed;
        // The next command finds the interrupted operation first.
        ASSERT_EQ(Orva({"list", "5"}).exitCode, 0);
        const State after = Now();
        if (after == start) {
            ++endedBefore;
        } else if (after == done) {
            ++endedComplete;
        } else {
            ADD_FAILURE() << (removal ? "removal" : "install") << " killed after " << delay << " ms left a third state";
        }
        // Back to the start of the next round.
        if (Now() == installed) {
            ASSERT_EQ(Orva({"activate", "xwa-big.backup"}).exitCode, 0);
        }
        ASSERT_EQ(Now(), before);
    }
    std::printf("30 kills (%d while running): %d ended as before, %d complete\n", killed, endedBefore,
                endedComplete);
    EXPECT_GT(killed, 0) << "no run was killed while it worked";
}

// The same for a removal that takes two later packages out and puts them back: one
// operation, so a kill at any instant leaves all three installed as before, or the removal
// done with both put back.
TEST_F(KillTest, KilledRemovalsThatPutPackagesBackEndBeforeOrComplete) {
    std::mt19937 rng(20261213);
    MakeBaseMarker(5);
    PutGameFile(5, "ships.lst", GameData(rng, 64 * 1024));
    const char* names[] = {"xwa-A", "xwa-B", "xwa-C"};
    for (int i = 0; i < 3; ++i) {
        // Each patches bytes the one before it patched, and brings large files to make the
        // operation long enough to be caught in the middle.
        std::vector<Entry> entries = {
            {"install.cfg", "game xwa\nslot " + std::to_string(3 + i) + "\npatchfile p.t95 ships.lst\n"},
            {"p.t95", MakePatch({{static_cast<uint32_t>(4 * i), std::string(8, static_cast<char>('A' + i))}})}};
        for (int f = 0; f < 2; ++f) {
            entries.push_back({"Models/" + std::string(names[i]) + std::to_string(f) + ".opt", GameData(rng, 128 * 1024)});
        }
        MakePackage(std::string(names[i]) + ".ovx", entries);
    }
    auto installAll = [&] {
        for (const char* name : names) ASSERT_EQ(Orva({"install", name}).exitCode, 0) << name;
    };
    installAll();
    const State installed = Now();
    const long removalTime = Millis({"remove", "xwa-A", "--reapply"});
    const State removed = Now();
    ASSERT_NE(removed, installed);
    auto backToInstalled = [&] {
        for (const char* name : {"xwa-C", "xwa-B", "xwa-A"}) {
            if (Exists(patches + "\\" + name + ".backup")) {
                ASSERT_EQ(Orva({"remove", name}).exitCode, 0) << name;
            }
        }
        installAll();
    };
    backToInstalled();
    ASSERT_EQ(Now(), installed);

    int endedBefore = 0, endedComplete = 0, killed = 0;
    for (int round = 0; round < 10; ++round) {
        // Half the kills in the first half of the measured time, half later.
        const long half = removalTime / 2 + 1;
        const int delay = static_cast<int>((round % 2) * half + static_cast<long>(rng() % static_cast<unsigned>(half)));
        Outcome run = Spawn(ORVA_PROGRAM, {"remove", "xwa-A", "--reapply"}, env, sys.root.Path(), delay);
        if (run.exitCode == kKilled) ++killed;
        ASSERT_EQ(Orva({"list", "5"}).exitCode, 0);
        const State after = Now();
        if (after == installed) {
            ++endedBefore;
        } else if (after == removed) {
            ++endedComplete;
            backToInstalled();
        } else {
            ADD_FAILURE() << "removal killed after " << delay << " ms left a third state";
            return;
        }
        ASSERT_EQ(Now(), installed);
    }
    std::printf("10 kills (%d while running): %d ended as before, %d complete\n", killed, endedBefore, endedComplete);
    EXPECT_GT(killed, 0) << "no run was killed while it worked";
}

}  // namespace
}  // namespace cli_testing
