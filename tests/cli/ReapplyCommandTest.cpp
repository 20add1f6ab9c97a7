// A removal beneath packages installed later that change the same files, through the program:
// refused with their list unless --reapply is given, shown whole by check, and refused with
// the reason when one of them could not be put back; every refusal changes nothing.
#include <functional>

#include "CliFixture.h"

namespace cli_testing {
namespace {

class ReapplyCommandTest : public CliTest {
protected:
    // list.dat is 24 's' bytes, and A, B and C in slots 3 to 5 write 8 bytes at offsets 0, 4 and
    // 8, so each package overlaps the one before it.
    ReapplyCommandTest() {
        MakeBaseMarker(5);
        PutGameFile(5, "list.dat", std::string(24, 's'));
        Make("xwa-A", 3, {"patchfile a.t95 list.dat\n", {{"a.t95", MakePatch({{0, "AAAAAAAA"}})}}});
        Make("xwa-B", 4, {"patchfile b.t95 list.dat\n", {{"b.t95", MakePatch({{4, "BBBBBBBB"}})}}});
        Make("xwa-C", 5, {"patchfile c.t95 list.dat\n", {{"c.t95", MakePatch({{8, "CCCCCCCC"}})}}});
    }
    // Script lines that follow the game and slot lines, plus the package's other entries.
    struct Lines {
        std::string script;
        std::vector<Entry> entries;
    };
    // Puts install.cfg first; the tests call it again for an existing name to change that package
    // file.
    void Make(const std::string& name, int slot, Lines lines) {
        lines.entries.insert(lines.entries.begin(),
                             {"install.cfg", "game xwa\nslot " + std::to_string(slot) + "\n" + lines.script});
        MakePackage(name + ".ovx", lines.entries);
    }
    // Installs in this order, so C is the newest; an ASSERT failing here returns only from this
    // helper.
    void InstallAll() {
        for (const char* name : {"xwa-A", "xwa-B", "xwa-C"}) ASSERT_EQ(Orva({"install", name}).exitCode, 0) << name;
    }
};

TEST_F(ReapplyCommandTest, RefusedWithoutReapplyShownByCheckAndCarriedOutWithIt) {
    InstallAll();
    const auto before = World();
    // Without --reapply, a removal beneath later packages is refused with 23.
    const Outcome refused = Orva({"remove", "xwa-A"});
    EXPECT_EQ(refused.exitCode, 23);
    EXPECT_EQ(refused.err, Said("xwa-A.backup",
                                "Removing xwa-A also takes out xwa-C, xwa-B, which change the same files, and puts them "
                                "back afterwards.\nNothing was changed.\n--reapply takes them out and puts them back; orva "
                                "check xwa-A.backup shows every step"));
    EXPECT_EQ(World(), before);
    // Naming the .backup entry gets the same refusal.
    EXPECT_EQ(Orva({"activate", "xwa-A.backup"}).exitCode, 23);
    EXPECT_EQ(World(), before);

    // check shows the plan and exits 0, changing nothing.
    const Outcome plan = Orva({"check", "xwa-A.backup"});
    EXPECT_EQ(plan.exitCode, 0) << plan.out;
    EXPECT_EQ(plan.out.substr(0, plan.out.find('\n')),
              "The removal of xwa-A.backup would go ahead, taking out xwa-C and xwa-B, which change the same files, "
              "and putting them back afterwards.");
    const size_t outC = plan.out.find("take out xwa-C.backup: installed later, changes the same files: list.dat\n");
    const size_t outB = plan.out.find("take out xwa-B.backup: installed later, changes the same files: list.dat\n");
    const size_t backB = plan.out.find("put back xwa-B.ovx: installed again from its package file: list.dat\n");
    const size_t backC = plan.out.find("put back xwa-C.ovx: installed again from its package file: list.dat\n");
    // npos is the largest value, so the chain also fails if any line is missing; packages are
    // taken out newest first and put back oldest first.
    EXPECT_TRUE(outC < outB && outB < backB && backB < backC && backC != std::string::npos) << plan.out;
    EXPECT_EQ(World(), before);

    const Outcome removed = Orva({"remove", "xwa-A", "--reapply"});
    EXPECT_EQ(removed.exitCode, 0) << removed.err;
    // Trace: B writes bytes 4 to 11, then C overwrites 8 to 15, giving ssss BBBB CCCCCCCC and
    // eight s.
    EXPECT_EQ(GameFile(5, "list.dat"), "ssssBBBBCCCCCCCCssssssss") << "as B and C alone would leave it";
    const std::string list = Orva({"list", "5"}).out;
    for (const char* row : {"A\tReady to install\txwa-A.ovx\n", "B\tInstalled\txwa-B.backup\n", "C\tInstalled\txwa-C.backup\n"}) {
        EXPECT_NE(list.find(row), std::string::npos) << row << " in\n" << list;
    }
    // A's slot 3 is freed, while B and C keep theirs.
    EXPECT_EQ(SlotFile(5), "4 xwa-B.ovx\r\n5 xwa-C.ovx\r\n");
    const Outcome verify = Orva({"verify"});
    EXPECT_EQ(verify.exitCode, 0);
    EXPECT_EQ(verify.out, "xwa-B: intact\nxwa-C: intact\n");
    // The history: each package taken out and put back, around the removal.
    const Outcome log = Orva({"log", "-n", "5"});
    // Each find starts where the last one matched, so the five lines must appear in this order.
    size_t at = 0;
    for (const char* line : {"\ttaken out\txwa-C.backup\tcommitted\t", "\ttaken out\txwa-B.backup\tcommitted\t",
                             "\tremoval\txwa-A.backup\tcommitted\t", "\tput back\txwa-B.ovx\tcommitted\t",
                             "\tput back\txwa-C.ovx\tcommitted\t"}) {
        at = log.out.find(line, at);
        EXPECT_NE(at, std::string::npos) << line << " in\n" << log.out;
    }
    // Whatever the order, the last removal gives the first folder back.
    EXPECT_EQ(Orva({"remove", "xwa-B", "--reapply"}).exitCode, 0);
    EXPECT_EQ(Orva({"remove", "xwa-C"}).exitCode, 0);
    EXPECT_EQ(GameFile(5, "list.dat"), std::string(24, 's'));
}

// What cannot be put back is said before anything changes, naming the package and why.
TEST_F(ReapplyCommandTest, WhatCannotBePutBackRefusesTheRemoval) {
    // make changes B's package file after the install; why is the reason the message must give.
    struct Case {
        const char* title;
        std::function<void()> make;
        std::string why;
    };
    const Case cases[] = {
        {"its package file is gone", [this] { os::Native().RemoveFile(patches + "\\xwa-B.ovx"); },
         "its package file xwa-B.ovx is no longer in the patch folder"},
        {"its package file was changed",
         [this] {
             // Same entries and slot with different bytes, so B's package file no longer matches
             // what was installed.
             Make("xwa-B", 4, {"patchfile b.t95 list.dat\n", {{"b.t95", MakePatch({{4, "bbbbbbbb"}})}}});
         },
         "its package file xwa-B.ovx is not the one that was installed (it was changed or replaced since)"},
    };
    // Each round starts from a clean world and ends with the original B package made again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        InstallAll();
        // Runs after the installs, so the installed state is recorded before the package file
        // changes.
        c.make();
        const auto before = World();
        const Outcome refused = Orva({"remove", "xwa-A", "--reapply"});
        // 24 means a package that would be taken out cannot be put back.
        EXPECT_EQ(refused.exitCode, 24);
        EXPECT_EQ(refused.err, Said("xwa-A.backup", "Removing xwa-A would take out xwa-B, which changes the same files, and "
                                                    "put it back afterwards, but " + c.why +
                                                        ". Remove xwa-B first.\nNothing was changed."));
        EXPECT_EQ(World(), before);
        const Outcome plan = Orva({"check", "xwa-A.backup"});
        EXPECT_EQ(plan.exitCode, 24);
        EXPECT_NE(plan.out.find("cannot be put back: " + c.why), std::string::npos) << plan.out;
        // The way out: the newest first.
        for (const char* name : {"xwa-C", "xwa-B", "xwa-A"}) {
            // Newest first, each removal has nothing installed above it.
            EXPECT_EQ(Orva({"remove", name}).exitCode, 0) << name;
        }
        EXPECT_EQ(GameFile(5, "list.dat"), std::string(24, 's'));
        // Makes B's package file again for the next case.
        Make("xwa-B", 4, {"patchfile b.t95 list.dat\n", {{"b.t95", MakePatch({{4, "BBBBBBBB"}})}}});
    }
}

TEST_F(ReapplyCommandTest, APackageWhoseInstallWouldNowBeRefusedStays) {
    // B patches a file that A brought: without A, B could not be installed.
    Make("xwa-A", 3, {"", {{"new.dat", "brought by A"}}});
    // B's patch targets new.dat, which exists only while A is installed.
    Make("xwa-B", 4, {"patchfile b.t95 new.dat\n", {{"b.t95", MakePatch({{0, "BB"}})}}});
    ASSERT_EQ(Orva({"install", "xwa-A"}).exitCode, 0);
    ASSERT_EQ(Orva({"install", "xwa-B"}).exitCode, 0);
    const auto before = World();
    // Refused with 24, because putting B back would fail once new.dat is gone.
    const Outcome refused = Orva({"remove", "xwa-A", "--reapply"});
    EXPECT_EQ(refused.exitCode, 24);
    // The install's own refusal is quoted, with the game file shown as a display path.
    EXPECT_EQ(refused.err, Said("xwa-A.backup", "Removing xwa-A would take out xwa-B, which changes the same files, and put "
                                                "it back afterwards, but its install would now be refused: Can't open file " +
                                                    os::Native().DisplayPath(GamePath(5, "new.dat")) +
                                                    " for writing! Remove xwa-B first.\nNothing was changed."));
    EXPECT_EQ(World(), before);
    // Removing B first, then A, is the way out, and it leaves no new.dat behind.
    EXPECT_EQ(Orva({"remove", "xwa-B"}).exitCode, 0);
    EXPECT_EQ(Orva({"remove", "xwa-A"}).exitCode, 0);
    EXPECT_FALSE(Exists(GamePath(5, "new.dat")));
}

}  // namespace
}  // namespace cli_testing
