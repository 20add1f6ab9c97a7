// The walk of packages without a slot: whole game files saved by a worker thread before they
// are patched, and progress cycles of at least 100 ms.
#include <gtest/gtest.h>

#include "InstallFixture.h"
#include "install/SlotlessCommandWalk.h"

using install::InstallResult;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace install_testing {
namespace {

// A clock that moves only when the engine sleeps, so cycles can be counted exactly.
struct SteppedClock : os::ForwardingOs {
    using ForwardingOs::ForwardingOs;
    uint32_t now = 0xFFFFFF00u;  // close to the wrap of the 32-bit counter
    std::vector<uint32_t> sleeps;
    int threads = 0;
    uint32_t TickCount() override { return now; }
    void Sleep(uint32_t ms) override {
        sleeps.push_back(ms);
        now += ms;
        target.Sleep(1);
    }
    os::Thread* StartThread(os::ThreadProc proc, void* arg) override {
        ++threads;
        return target.StartThread(proc, arg);
    }
};

// Saved under the name the disk gives them, so that a removal that brings one back where it
// is gone spells it as it was.
TEST_F(InstallTest, WholeFilesAreSavedUnderTheirNamesOnDiskBeforeTheyArePatched) {
    SteppedClock clock(sys);
    EngineOs(clock);
    PutGameFile(5, "Ships.lst", "0123456789");
    PutGameFile(5, "other.bin", "abcdefghij");
    MakePackage("orva-xwa-base.ovx", {{"install.cfg", "game xwa\nPatchFile Base.T95 SHIPS.LST\npatchfile o.t95 other.bin\n"},
                                      {"base.t95", MakePatch({{0, "AB"}})},
                                      {"o.t95", MakePatch({{9, "Z"}})}});
    ASSERT_EQ(Toggle("orva-xwa-base.ovx"), InstallResult::Ready);
    const std::string backup = patches + "\\orva-xwa-base.backup";
    EXPECT_EQ(EntryNames(backup), (std::vector<std::string>{"/Ships.lst", "/other.bin", "Install.cfg"}));
    EXPECT_EQ(EntryData(backup, "ships.lst"), "0123456789") << "saved before the patch was written";
    EXPECT_EQ(GameFile(5, "Ships.lst"), "AB23456789");
    EXPECT_EQ(GameFile(5, "other.bin"), "abcdefghiZ");
    EXPECT_EQ(EntryData(backup, "Install.cfg"), "Game XWA\r\n\r\nUninstall 1\r\n\r\n");

    EXPECT_EQ(clock.threads, 2) << "one worker per patch line";
    ASSERT_FALSE(clock.sleeps.empty());
    uint32_t slept = 0;
    for (uint32_t s : clock.sleeps) slept += s;
    EXPECT_GE(slept, 200u) << "at least one cycle of 100 ms for each line";
    EXPECT_EQ(slept % 100, 0u) << "with this clock every cycle lasts exactly 100 ms";
}

TEST_F(InstallTest, RemovalPatchesWithoutSavingAnything) {
    PutGameFile(5, "ships.lst", "0123456789");
    MakePackage("orva-xwa-base.ovx", {{"install.cfg", "game xwa\npatchfile b.t95 ships.lst\n"},
                                      {"b.t95", MakePatch({{4, "ZZ"}})}});
    ASSERT_EQ(Toggle("orva-xwa-base.ovx"), InstallResult::Ready);
    ASSERT_EQ(Toggle("orva-xwa-base.ovx"), InstallResult::Ready);
    EXPECT_EQ(GameFile(5, "ships.lst"), "0123456789");
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_FALSE(sys.Exists(patches + "\\orva-xwa-base.backup"));
}

TEST(WritePatchRecords, WritesRecordsAndNothingElse) {
    testing_support::TempDir dir;
    std::string file = dir.Join("f.bin");
    struct Case {
        std::string patch;
        std::string after;
        bool opened;
    } cases[] = {
        {MakePatch({{1, "ab"}, {6, "c"}}), "0ab345c789", true},
        {MakePatch({{1, "ab"}}, 0, true), "0123456789", true},
        {MakePatch({{1, "ab"}}, static_cast<int16_t>(0x8001), true), "0123456789", true},
        {MakePatch({{3, ""}, {4, "x"}}), "0123x56789", true},
    };
    for (const Case& c : cases) {
        WriteFile(file, "0123456789");
        EXPECT_EQ(install::WritePatchRecords(os::Current(), file, c.patch.data(), static_cast<int64_t>(c.patch.size())), c.opened);
        EXPECT_EQ(ReadFile(file), c.after);
    }
    std::string p = MakePatch({{0, "x"}});
    EXPECT_FALSE(install::WritePatchRecords(os::Current(), dir.Join("missing.bin"), p.data(), static_cast<int64_t>(p.size())));
    EXPECT_FALSE(os::Native().Exists(dir.Join("missing.bin"))) << "never created";
}

}  // namespace
}  // namespace install_testing
