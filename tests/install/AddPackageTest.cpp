// Package files taken into the patch folder from elsewhere: which are taken and which refused
// (the folder unchanged for those), the question of a name that is there, the lock, and the
// copy interrupted at each of its writes.
#include <gtest/gtest.h>

#include "InstallFixture.h"
#include "install/AddPackage.h"
#include "install/Journal.h"
#include "support/FaultOs.h"
#include "support/ZipFixture.h"

namespace install_testing {
namespace {

using install::Addition;
using install::InstallResult;
using Verdict = install::Addition::Verdict;
using testing_support::FixtureEntry;
using testing_support::ReadFile;
using testing_support::Snapshot;
using testing_support::WriteFile;

// Fixture for AddPackage and CheckAddition. Packages are written as ZIP files to a Downloads
// folder under the test root, which is separate from the patch folder the add copies into, so a
// source and its copy are different files.
class AddPackageTest : public InstallTest {
protected:
    // Downloads must exist before Download writes its first archive there.
    AddPackageTest() { sys.CreateFolder(downloads); }

    std::string Download(const std::string& name, const std::vector<FixtureEntry>& entries) {
        const std::string path = downloads + "\\" + name;
        // A failed write is recorded, but the path is still returned, so the test goes on and
        // fails at its own checks.
        EXPECT_TRUE(testing_support::WriteZip(path, entries));
        return path;
    }
    Addition Add(const std::string& source, bool replace = false) {
        // Each call reads its settings anew through a fresh Settings and the current Os. replace
        // defaults to false, which is the answer given for a name already there.
        return install::AddPackage(os::Current(), platform::Settings(), source, replace);
    }

    std::string downloads = sys.root.Join("Downloads");
};

TEST_F(AddPackageTest, APackageIsCopiedUnderItsNameAndListedOnItsTab) {
    const std::string source = Download("xwa-Blue_Wing.ovx", {{"install.cfg", "game xwa\nslot 9\n"}, {"ship.opt", "s"}});
    const std::string base = Download("ORVA-xwa-base.ovx", {{"install.cfg", "game xwa\n"}});

    // CheckAddition judges the source as AddPackage would, but, as the next check asserts, it
    // writes nothing.
    const Addition check = install::CheckAddition(os::Current(), platform::Settings(), source);
    EXPECT_EQ(check.verdict, Verdict::Ready);
    EXPECT_TRUE(Snapshot(patches).empty()) << "a check writes nothing";

    // What an add cut off by a crash left goes with the next one; others' scratch files stay.
    WriteFile(patches + "\\~ospA7-1.part", "PK half a package");
    WriteFile(patches + "\\~ospB7-1.new", "a backup archive being written");
    const Addition added = Add(source);
    EXPECT_EQ(added.verdict, Verdict::Added);
    // This add clears the leftover .part of an earlier add, while the .new, a backup archive's
    // scratch file, is left alone.
    EXPECT_FALSE(sys.Exists(patches + "\\~ospA7-1.part"));
    EXPECT_TRUE(sys.Exists(patches + "\\~ospB7-1.new"));
    // Removed by hand so that the snapshot below holds only the two packages.
    sys.RemoveFile(patches + "\\~ospB7-1.new");
    EXPECT_EQ(added.target, patches + "\\xwa-Blue_Wing.ovx");
    // xwa- is the fifth prefix in the refusal message tested below and goes to tab 5; a name
    // holding orva- goes to tab 0.
    EXPECT_EQ(added.tab, 5);
    EXPECT_EQ(Add(base).tab, 0);
    // Each copy keeps its source name and its exact bytes.
    EXPECT_EQ(Snapshot(patches), (std::map<std::string, std::string>{
                                     {"ORVA-xwa-base.ovx", ReadFile(base)}, {"xwa-Blue_Wing.ovx", ReadFile(source)}}));
    // The source stays where it was.
    EXPECT_TRUE(sys.Exists(source));

    // The package itself, taken from the patch folder: nothing to copy.
    const Addition again = Add(patches + "\\xwa-Blue_Wing.ovx");
    EXPECT_EQ(again.verdict, Verdict::Added);
    EXPECT_TRUE(again.inPlace);
}

TEST_F(AddPackageTest, ANameThatIsThereIsReplacedOnlyWhenAskedAndNeverWhileInstalled) {
    WriteFile(patches + "\\xwa-ship.ovx", "old package");
    const std::string source = Download("xwa-ship.ovx", {{"install.cfg", "game xwa\n"}});

    // Without replace, a name that is present stops both the check and the add, and the old bytes
    // stay.
    EXPECT_EQ(install::CheckAddition(os::Current(), platform::Settings(), source).verdict, Verdict::Exists);
    EXPECT_EQ(Add(source).verdict, Verdict::Exists);
    EXPECT_EQ(ReadFile(patches + "\\xwa-ship.ovx"), "old package");
    // With replace, the copy overwrites the old package byte for byte.
    EXPECT_EQ(Add(source, true).verdict, Verdict::Replaced);
    EXPECT_EQ(ReadFile(patches + "\\xwa-ship.ovx"), ReadFile(source));

    // A name that differs only in case is the same package: replaced, never a second one.
    const std::string upper = Download("XWA-Ship.ovx", {{"install.cfg", "game xwa\r\n"}, {"other.opt", "o"}});
    EXPECT_EQ(Add(upper).verdict, Verdict::Exists);
    EXPECT_EQ(Add(upper, true).verdict, Verdict::Replaced);
    const auto replaced = Snapshot(patches);
    // Only one file is left: the upper-case source replaced the lower-case one instead of sitting
    // beside it, and its content shows which bytes won.
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced.begin()->second, ReadFile(upper));

    // Installed: its backup archive lies beside it, and its removal will read that, not the
    // package; a package of the name that is gone counts the same.
    WriteFile(patches + "\\xwa-ship.backup", "backup");
    // The case of this backup differs from the downloaded xwa-gone.ovx, and no package of that
    // name is in the folder, yet the add is still refused.
    WriteFile(patches + "\\XWA-Gone.backup", "backup");
    const std::string gone = Download("xwa-gone.ovx", {{"install.cfg", "game xwa\n"}});
    const auto before = Snapshot(patches);
    for (const std::string& path : {source, gone}) {
        // Refused even with replace set, for both the present package and the gone one.
        const Addition refused = Add(path, true);
        EXPECT_EQ(refused.verdict, Verdict::Installed) << path;
        EXPECT_EQ(refused.cause, "a package of this name is installed; remove it before replacing it");
    }
    // Neither refusal touched the folder.
    EXPECT_EQ(Snapshot(patches), before);
}

TEST_F(AddPackageTest, WhatIsNoPackageOrWouldBeRefusedIsNotCopied) {
    // A folder with a package's name, a text file, and an archive whose entry is marked as
    // password-protected: each must be refused before any copy.
    sys.CreateFolder(downloads + "\\xwa-folder.ovx");
    WriteFile(downloads + "\\xwa-text.ovx", "not an archive");
    std::string damaged = testing_support::BuildZip({{"install.cfg", "game xwa\n"}, {"ship.opt", "model"}});
    ASSERT_TRUE(testing_support::DamageZip(damaged, "ship.opt", testing_support::ZipDamage::Encrypted));
    WriteFile(downloads + "\\xwa-damaged.ovx", damaged);
    // Each case gives a source with the result and exact cause its refusal must report. The causes
    // that begin "the install would refuse it" belong to names that pass the name checks but fail
    // on the script or the archive.
    const struct {
        std::string source;
        InstallResult result;
        std::string cause;
    } cases[] = {
        {downloads + "\\xwa-folder.ovx", InstallResult::PatchNotFound, "a folder, not a package"},
        {downloads + "\\xwa-missing.ovx", InstallResult::PatchNotFound, "no such file"},
        {downloads + "\\xwa-text.ovx", InstallResult::PatchNotFound, "not a ZIP archive"},
        {Download("xwa-ship.zip", {{"install.cfg", "game xwa\n"}}), InstallResult::PatchNotFound,
         "not a package: packages are .ovx files"},
        {Download("ship.ovx", {{"install.cfg", "game xwa\n"}}), InstallResult::PatchNotFound,
         "no tab lists this name: a package's name begins with tiecd-, tie-, xvt-, bop- or xwa-, or holds "
         "orva- for a base package"},
        {Download("xwa-noscript.ovx", {{"readme.txt", "hi"}}), InstallResult::ScriptUnreadable,
         "the install would refuse it: Can't read from patch!"},
        {Download("xwa-twoslots.ovx", {{"install.cfg", "game xwa\nslot 1\nslot 2\n"}}),
         InstallResult::ScriptUnreadable, "the install would refuse it: Can't read from patch!"},
        {Download("xwa-typo.ovx", {{"install.cfg", "game tei\n"}}), InstallResult::UnknownGame,
         "the install would refuse it: Unknown game 'tei' in the script of xwa-typo.ovx"},
        {Download("xwa-undo.ovx", {{"install.cfg", "game xwa\nuninstall 1\n"}}), InstallResult::UninstallInPackage,
         "the install would refuse it: The script of xwa-undo.ovx holds the line \"uninstall 1\", which only a "
         "backup archive may hold. Nothing was changed."},
        {downloads + "\\xwa-damaged.ovx", InstallResult::DamagedArchive,
         "the install would refuse it: xwa-damaged.ovx cannot be read: its entry ship.opt is protected by a password. "
         "Nothing was changed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // The replace flag must not change a refusal.
        for (bool replace : {false, true}) {
            const Addition refused = Add(c.source, replace);
            EXPECT_EQ(refused.verdict, Verdict::Refused);
            EXPECT_EQ(refused.result, c.result);
            EXPECT_EQ(refused.cause, c.cause);
        }
    }
    // No source, however it was refused, left anything in the patch folder.
    EXPECT_TRUE(Snapshot(patches).empty());
}

TEST_F(AddPackageTest, NothingIsCopiedWhileAnotherOperationHoldsTheLock) {
    const std::string source = Download("xwa-ship.ovx", {{"install.cfg", "game xwa\n"}});
    os::LockOutcome taken;
    // The lock file is held open exclusively through the native Os, outside the code under test,
    // as another running operation would hold it.
    auto held = os::Native().OpenExclusive(install::LockPath(platform::Settings()), taken);
    ASSERT_TRUE(held);
    const Addition busy = Add(source);
    EXPECT_EQ(busy.verdict, Verdict::Busy);
    EXPECT_EQ(busy.result, InstallResult::Busy);
    EXPECT_EQ(busy.cause, "Another install or removal is running. Try again when it has finished.");
    // Busy is decided before any write.
    EXPECT_TRUE(Snapshot(patches).empty());
    // Releasing the handle frees the lock, and the same add then succeeds.
    held.reset();
    EXPECT_EQ(Add(source).verdict, Verdict::Added);
}

// Every write of the copy fails in turn, with an older package of the name in the folder: the
// folder holds the old package or the new one, and nothing else.
TEST_F(AddPackageTest, ACopyThatFailsAtAnyWriteLeavesTheOldPackageOrTheNewOne) {
    // Stored, and larger than one block of the copy, so that it takes several writes.
    const std::string source = Download(
        "xwa-big.ovx", {{"install.cfg", "game xwa\n"}, {"big.dat", std::string(5 << 19, 'x'), false, true}});
    const std::map<std::string, std::string> before = {{"xwa-big.ovx", "old package"}};
    const std::map<std::string, std::string> after = {{"xwa-big.ovx", ReadFile(source)}};
    // The counted operations are opening for write, writing, flushing, closing and moving. Reads
    // are not counted, so only the copy's changes are made to fail.
    const unsigned writes = testing_support::kOpenWrite | testing_support::kWrite | testing_support::kFlush |
                            testing_support::kClose | testing_support::kMove;
    // n is the index of the counted operation to fail; it grows until the copy finishes before
    // reaching it.
    long n = 1;
    for (;; ++n) {
        SCOPED_TRACE("write " + std::to_string(n));
        WriteFile(patches + "\\xwa-big.ovx", "old package");
        // A new FaultOs each round restarts its counts, and the WriteFile above goes through sys,
        // so it is never counted.
        testing_support::FaultOs faults(sys);
        // Fails the nth counted operation below patches; the returned index is used to read how
        // many operations that rule saw.
        const size_t rule = faults.Fail({writes, n, false, patches, {}});
        const Addition added = install::AddPackage(faults, platform::Settings(), source, true);
        // Fewer than n counted operations means the fault never fired. The copy ran through and
        // must have replaced the package, so the loop ends.
        if (faults.Counted(rule) < n) {
            EXPECT_EQ(added.verdict, Verdict::Replaced);
            EXPECT_EQ(Snapshot(patches), after);
            break;
        }
        // A fired fault must end in Failed with a cause, and FirstFailed names the operation that
        // was made to fail.
        EXPECT_EQ(added.verdict, Verdict::Failed) << faults.FirstFailed();
        EXPECT_NE(added.cause, "");
        // The folder then holds exactly the old package: no new bytes and no leftover scratch
        // file.
        EXPECT_EQ(Snapshot(patches), before);
    }
    // The last round ran without a fault, so an n of at least 6 means at least five operations
    // were failed in turn.
    EXPECT_GE(n, 6) << "open, three writes, flush, close and the rename were each failed";
}

}  // namespace
}  // namespace install_testing
