// An install or a removal interrupted at every point where it touches the disk: a call that
// fails once (disk full, access denied), or the process stopping there (from that call on
// nothing reaches the disk). After the next start's recovery the folders must be in one of two
// states: as before the operation, or with the operation complete.
#include <gtest/gtest.h>

#include <cstdio>

#include "InstallFixture.h"
#include "install/Journal.h"
#include "support/FaultOs.h"

using install::InstallResult;
using testing_support::Snapshot;

#ifdef __SANITIZE_ADDRESS__
// minizip keeps the central-directory record of an entry in a buffer that it does not free
// when writing the entry's local header fails; the failures injected here make it do so.
extern "C" const char* __lsan_default_suppressions() { return "leak:zipOpenNewFileInZip4_64\n"; }
#endif

namespace install_testing {
namespace {

enum class Fault { FailOnce, Stop };

struct State {
    std::map<std::string, std::string> game;
    std::map<std::string, std::string> patches;
    std::string slots;
    // The fingerprints in the settings folder, their scratch files included: one left over, or
    // one missing beside a complete install, is a third state.
    std::map<std::string, std::string> fingerprints;
    bool operator==(const State& o) const {
        return game == o.game && patches == o.patches && slots == o.slots && fingerprints == o.fingerprints;
    }
};

void PrintTo(const State& s, std::ostream* out) {
    *out << "game:";
    for (const auto& [name, data] : s.game) *out << " " << name << "(" << data.size() << ")";
    *out << " patches:";
    for (const auto& [name, data] : s.patches) *out << " " << name << "(" << data.size() << ")";
    *out << " slots: " << ::testing::PrintToString(s.slots);
    *out << " fingerprints:";
    for (const auto& [name, data] : s.fingerprints) *out << " " << name;
}

struct Scenario {
    const char* title;
    const char* package;
    std::vector<Entry> entries;
};

std::vector<Scenario> Scenarios() {
    return {
        {"slot-mode package", "xwa-ship.ovx",
         {{"install.cfg", "game xwa\nslot 4\npatchfile ship.t95 ships.lst\ntextfile names.txt strings.txt 2 2\n"},
          {"header.bmp", "BM picture"},
          {"ship.t95", MakePatch({{1, "PATCH"}, {40, "XY"}})},
          {"names.txt", "NEW2\r\nNEW3\r\n"},
          {"New.opt", "a new model"},
          {"Existing.dat", "replacement"},
          {"Models/Old.opt", "replacement model"},
          {"Sub/Deep.dat", "in a new folder"}}},
        {"slotless package", "orva-xwa-base.ovx",
         {{"install.cfg", "game xwa\npatchfile base.t95 ships.lst\n"},
          {"base.t95", MakePatch({{0, "BASE"}})},
          {"Existing.dat", "replaced by the base"},
          {"Extra/Base.opt", "base model"}}},
    };
}

class FaultInjectionTest : public InstallTest, public ::testing::WithParamInterface<size_t> {
protected:
    void Pristine() {
        const auto game = Snapshot(Game(5));
        for (auto it = game.rbegin(); it != game.rend(); ++it) {
            const std::string path = Game(5) + "\\" + it->first;
            if (it->first.back() == '/') {
                os::Native().RemoveFolder(path);
            } else {
                os::Native().RemoveFile(path);
            }
        }
        for (const auto& entry : Snapshot(patches)) {
            if (entry.first != scenario.package) os::Native().RemoveFile(patches + "\\" + entry.first);
        }
        os::Native().RemoveFile(installer->Settings().SettingsFolder() + "\\xwa.slot");
        MakeBaseMarker(5);
        PutGameFile(5, "ships.lst", std::string(64, 's'));
        PutGameFile(5, "strings.txt", "one\r\ntwo\r\nthree\r\nfour\r\n");
        PutGameFile(5, "Existing.dat", "original");
        PutGameFile(5, "Models\\Old.opt", "original model");
    }
    // A slot file without records and no slot file say the same.
    // A slot file without records and no slot file say the same.
    State Now() {
        std::string slots = SlotFile(5);
        std::map<std::string, std::string> fingerprints;
        for (auto& [name, data] : testing_support::Snapshot(installer->Settings().SettingsFolder())) {
            if (name.find(".fingerprint") != std::string::npos) fingerprints[name] = data;
        }
        return {testing_support::ContentSnapshot(Game(5)), testing_support::ContentSnapshot(patches),
                slots == "<missing>" ? "" : slots, fingerprints};
    }

    // One operation, with the Nth call failing; then the next start.
    std::string lastFailedCall;
    void RunWithFault(const std::string& entry, long failAt, Fault fault, long* calls = nullptr,
                      const install::ActivateOptions& options = {}) {
        {
            // Every call that changes the disk is counted; the Nth fails (once, or from then on).
            testing_support::FaultOs faulty(sys);
            faulty.Fail({testing_support::kChanges, failAt > 0 ? failAt : 0, fault == Fault::Stop, {}, {}});
            package::ArchiveWriter w;
            install::Installer inst(w, faulty);
            install::Activate(inst, view, entry, options);  // in a stopped process its end changes nothing on disk
            w.Close();
            if (calls) *calls = faulty.Counted();
            lastFailedCall = faulty.FirstFailed();
        }
        platform::Settings settings;
        install::RecoverInterrupted(settings);
        EXPECT_EQ(testing_support::ReadFile(install::JournalPath(settings)), "<missing>");
    }

    Scenario scenario = Scenarios()[GetParam()];
};

TEST_P(FaultInjectionTest, EveryInterruptionEndsBeforeOrComplete) {
    SCOPED_TRACE(scenario.title);
    MakePackage(scenario.package, scenario.entries);
    Pristine();
    const State before = Now();
    ASSERT_EQ(Activate(scenario.package), InstallResult::Ready);
    const State installed = Now();
    ASSERT_NE(installed, before);
    ASSERT_EQ(installed.fingerprints.size(), 1u) << "the install's fingerprint";
    const std::string backup = ListEntry(scenario.package);
    ASSERT_EQ(Activate(backup), InstallResult::Ready);
    ASSERT_EQ(Now(), before);

    // How many disk-changing calls a clean install and a clean removal make.
    long installCalls = 0, removalCalls = 0;
    RunWithFault(scenario.package, -1, Fault::FailOnce, &installCalls);
    ASSERT_EQ(Now(), installed);
    RunWithFault(backup, -1, Fault::FailOnce, &removalCalls);
    ASSERT_EQ(Now(), before);

    int tried = 0, endedBefore = 0, endedComplete = 0;
    for (Fault fault : {Fault::FailOnce, Fault::Stop}) {
        for (long n = 1; n <= installCalls; ++n) {
            Pristine();
            RunWithFault(scenario.package, n, fault);
            const State after = Now();
            ++tried;
            if (after == before) {
                ++endedBefore;
            } else if (after == installed) {
                ++endedComplete;
                // Complete means: its removal brings the game back.
                ASSERT_EQ(Activate(backup), InstallResult::Ready);
                EXPECT_EQ(Now(), before) << "install, call " << n;
            } else {
                for (const auto& [name, data] : installed.game) {
                    auto it = after.game.find(name);
                    if (it == after.game.end() || it->second != data) ADD_FAILURE() << "differs: " << name;
                }
                ADD_FAILURE() << "install " << (fault == Fault::Stop ? "stopped" : "failed") << " at call " << n
                              << " of " << installCalls << " (" << lastFailedCall << ") left a third state: " << ::testing::PrintToString(after);
            }
        }
        for (long n = 1; n <= removalCalls; ++n) {
            Pristine();
            ASSERT_EQ(Activate(scenario.package), InstallResult::Ready);
            ASSERT_EQ(Now(), installed);
            RunWithFault(backup, n, fault);
            const State after = Now();
            ++tried;
            if (after == installed) {
                ++endedBefore;
            } else if (after == before) {
                ++endedComplete;
            } else {
                ADD_FAILURE() << "removal " << (fault == Fault::Stop ? "stopped" : "failed") << " at call " << n
                              << " of " << removalCalls << " (" << lastFailedCall << ") left a third state: " << ::testing::PrintToString(after);
            }
        }
    }
    std::printf("%s: %d interruption points, %d ended as before, %d complete\n", scenario.title, tried,
                endedBefore, endedComplete);
}

// A removal that the player let go ahead over a file that no longer holds the lines its
// install changed (a game update shortened it): interrupted anywhere, it ends with the package
// installed as before or removed, that file left as the update made it either way.
TEST_P(FaultInjectionTest, AForcedRemovalThatLeavesAFileEndsBeforeOrComplete) {
    if (scenario.entries.front().data.find("textfile") == std::string::npos) GTEST_SKIP() << "no text change to spoil";
    SCOPED_TRACE(scenario.title);
    MakePackage(scenario.package, scenario.entries);
    const std::string shortened = "one\r\n";
    Pristine();
    PutGameFile(5, "strings.txt", shortened);
    const State removed = Now();
    Pristine();
    ASSERT_EQ(Activate(scenario.package), InstallResult::Ready);
    PutGameFile(5, "strings.txt", shortened);
    const State spoiled = Now();
    const std::string backup = ListEntry(scenario.package);
    install::ActivateOptions force;
    force.acceptChangedFiles = true;
    long calls = 0;
    RunWithFault(backup, -1, Fault::FailOnce, &calls, force);
    ASSERT_EQ(Now(), removed);

    for (Fault fault : {Fault::FailOnce, Fault::Stop}) {
        for (long n = 1; n <= calls; ++n) {
            Pristine();
            ASSERT_EQ(Activate(scenario.package), InstallResult::Ready);
            PutGameFile(5, "strings.txt", shortened);
            RunWithFault(backup, n, fault, nullptr, force);
            const State after = Now();
            if (after != spoiled && after != removed) {
                ADD_FAILURE() << "forced removal " << (fault == Fault::Stop ? "stopped" : "failed") << " at call " << n
                              << " of " << calls << " (" << lastFailedCall << ") left a third state: " << ::testing::PrintToString(after);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, FaultInjectionTest, ::testing::Range<size_t>(0, Scenarios().size()));

}  // namespace
}  // namespace install_testing
