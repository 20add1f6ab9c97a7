// Packages crafted to escape the game folder, exhaust memory or leave damage behind. For each:
// the refusal or harmless outcome expected, and the disk afterwards: nothing outside the
// game, patch and settings folders changed, no partial file, the game unchanged on refusal.
#include <gtest/gtest.h>

#include "InstallFixture.h"
#include "support/ZipFixture.h"

using install::InstallResult;
using testing_support::FixtureEntry;
using testing_support::ReadFile;
using testing_support::Snapshot;
using testing_support::WriteFile;

namespace install_testing {
namespace {

constexpr const char* kAnyOutcome = "";

// One corpus case. landsAs and undone have defaults, so most cases give only the first four
// fields.
struct Hostile {
    const char* title;
    // The test puts the script in front of these entries only when it is non-empty, so the two
    // cases with an empty script must carry their own install.cfg or none.
    std::vector<FixtureEntry> entries;  // besides the script, unless the script is given
    std::string script;
    // The test maps Undone and success both to Ready, so this field only tells a refusal apart
    // from the rest; undone tells which of the two is expected.
    InstallResult result;
    // A file that must exist in the game folder afterwards, or kAnyOutcome.
    const char* landsAs = kAnyOutcome;
    // A package that passes the preparation may still be undone when an entry turns out to be
    // damaged while it is extracted; the user is then told which file failed.
    bool undone = false;
};

// One entry of the given name whose data is "evil", for the cases that test names alone.
std::vector<FixtureEntry> Named(const std::string& name) { return {{name, "evil"}}; }

// The list is rebuilt on every call, once for the instantiation's count and once per test. Because
// each test indexes it by its parameter, the order of the list is the order of the parameters.
std::vector<Hostile> Cases() {
    // 8 MiB of zeros, paired below with a size of 100 in the entry, so that inflating it goes far
    // past what the archive states.
    const std::string bomb(8 * 1024 * 1024, '\0');
    std::string millionLines;
    // About 5 MB of "none" lines before the game line, so the script reader must get through all
    // of them before it finds the game.
    for (int i = 0; i < 1000000; ++i) millionLines += "none\n";
    // Names that climb out of the game folder, or that name streams, devices or over-long paths,
    // must be refused as UnsafeName. Absolute, drive and UNC prefixes are stripped so the file
    // lands inside the game folder; for example "C:\Windows\evil.dll" is expected as
    // "Windows\evil.dll". Script targets get no such stripping and are refused.
    return {
        {"parent folder", Named("../evil.dat"), "game xwa\n", InstallResult::UnsafeName},
        {"parent folder, backslash", Named("..\\evil.dat"), "game xwa\n", InstallResult::UnsafeName},
        {"parent folder, mixed", Named("sub\\..\\sub/../../evil.dat"), "game xwa\n", InstallResult::UnsafeName},
        {"parent folder cleaned away", Named("sub/..\\../evil.dat"), "game xwa\n", InstallResult::Ready, "evil.dat"},
        {"parent folder at the end", Named("sub/.."), "game xwa\n", InstallResult::UnsafeName},
        {"absolute POSIX path", Named("/tmp/evil.dat"), "game xwa\n", InstallResult::Ready, "tmp\\evil.dat"},
        {"drive letter", Named("C:\\Windows\\evil.dll"), "game xwa\n", InstallResult::Ready, "Windows\\evil.dll"},
        {"drive-relative", Named("C:evil.dll"), "game xwa\n", InstallResult::Ready, "evil.dll"},
        {"UNC path", Named("\\\\server\\share\\evil.dat"), "game xwa\n", InstallResult::Ready, "server\\share\\evil.dat"},
        {"device path", Named("\\\\?\\C:\\evil.dat"), "game xwa\n", InstallResult::UnsafeName},
        {"device namespace", Named("\\\\.\\PhysicalDrive0"), "game xwa\n", InstallResult::UnsafeName},
        {"NTFS stream", Named("ships.lst:evil"), "game xwa\n", InstallResult::UnsafeName},
        {"device name", Named("CON"), "game xwa\n", InstallResult::UnsafeName},
        {"device name with extension", Named("sub/nul.dat"), "game xwa\n", InstallResult::UnsafeName},
        {"trailing dot", Named("evil."), "game xwa\n", InstallResult::UnsafeName},
        {"trailing space", Named("evil.dat "), "game xwa\n", InstallResult::UnsafeName},
        {"NUL byte in the name", Named(std::string("evil\0.dat", 9)), "game xwa\n", InstallResult::UnsafeName},
        {"name over 259 bytes", Named(std::string(300, 'n')), "game xwa\n", InstallResult::UnsafeName},
        {"patch target outside", {{"p.t95", std::string(15, '\0')}}, "game xwa\npatchfile p.t95 ../outside.bin\n",
         InstallResult::UnsafeName},
        {"patch target absolute", {{"p.t95", std::string(15, '\0')}}, "game xwa\npatchfile p.t95 /etc/passwd\n",
         InstallResult::UnsafeName},
        {"text target on a drive", {{"t.txt", "x\n"}}, "game xwa\ntextfile t.txt c:\\boot.ini 1\n",
         InstallResult::UnsafeName},
        {"delete target outside", {}, "game xwa\ndeletefile ..\\outside.bin\n", InstallResult::UnsafeName},
        {"delete target UNC", {}, "game xwa\ndeletefile \\\\server\\share\\x\n", InstallResult::UnsafeName},
        {"entries that differ only in case", {{"Model.opt", "first"}, {"MODEL.OPT", "second"}}, "game xwa\n",
         InstallResult::Ready, "model.opt"},
        {"script that inflates beyond its size", {{"install.cfg", bomb, false, false, 100}}, "",
         InstallResult::DamagedArchive},
        {"file that inflates beyond its size", {{"big.dat", bomb, false, false, 100}}, "game xwa\n",
         InstallResult::Ready, kAnyOutcome, true},
        {"bad checksum", {{"ships.lst", "replacement", false, false, std::nullopt, 0x12345678u}}, "game xwa\n",
         InstallResult::Ready, "ships.lst", true},
        {"script of one very long line", {}, "game xwa " + std::string(4 * 1024 * 1024, 'x') + "\n",
         InstallResult::Ready},
        {"script of a million lines", {}, millionLines + "game xwa\n", InstallResult::Ready},
    };
}

// One instance of the test for each index into Cases().
class HostilePackageTest : public InstallTest, public ::testing::WithParamInterface<size_t> {
protected:
    // Everything but the folders an install may change.
    std::map<std::string, std::string> Outside() {
        // Keys are paths relative to the root with forward slashes, which is why the prefix tests
        // below use "/".
        auto all = Snapshot(sys.root.Path());
        for (auto it = all.begin(); it != all.end();) {
            // rfind(prefix, 0) == 0 is a starts-with test: it only looks for a match at position
            // 0.
            bool mayChange = it->first.rfind("Patches/", 0) == 0 || it->first.rfind("AppData/", 0) == 0 ||
                             it->first.rfind("Game5/", 0) == 0;
            // erase hands back the following iterator, so the loop advances exactly once whether
            // or not it removes an entry.
            it = mayChange ? all.erase(it) : std::next(it);
        }
        return all;
    }
};

TEST_P(HostilePackageTest, RefusedOrHarmless) {
    const Hostile c = Cases()[GetParam()];
    SCOPED_TRACE(c.title);
    // ships.lst is the file the bad-checksum case tries to replace. outside.bin sits one level
    // above the game folder, where targets such as "../outside.bin" would reach.
    PutGameFile(5, "ships.lst", "original ships");
    WriteFile(sys.root.Join("outside.bin"), "outside");
    std::vector<FixtureEntry> entries = c.entries;
    if (!c.script.empty()) entries.insert(entries.begin(), FixtureEntry{"install.cfg", c.script});
    ASSERT_TRUE(testing_support::WriteZip(patches + "\\xwa-hostile.ovx", entries));

    // Both snapshots are taken before the run, so any change the install makes, however
    // short-lived, shows up in the comparisons after it.
    const auto outside = Outside();
    const auto game = Snapshot(Game(5));
    const install::Outcome outcome = Run("xwa-hostile.ovx");
    // A refusal keeps its result; every other outcome counts as Ready.
    const InstallResult result = outcome.kind == install::Outcome::Kind::Refused ? outcome.result : InstallResult::Ready;
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Outside(), outside);
    // No path through the install, refused, undone or done, may leave the writer open.
    EXPECT_FALSE(writer.IsOpen());
    if (result != InstallResult::Ready) {
        EXPECT_EQ(Snapshot(Game(5)), game);
        return;
    }
    // An undone install must leave the game as it found it and no backup archive behind, so there
    // is nothing to remove afterwards.
    if (c.undone) {
        ASSERT_EQ(outcome.kind, install::Outcome::Kind::Undone);
        EXPECT_NE(install::OutcomeMessage(outcome).find("failed and was undone"), std::string::npos);
        EXPECT_EQ(Snapshot(Game(5)), game) << "a damaged entry replaces nothing";
        EXPECT_FALSE(sys.Exists(patches + "\\xwa-hostile.backup"));
        return;
    }
    ASSERT_TRUE(outcome.Succeeded()) << install::OutcomeMessage(outcome);
    // A ".part" name marks an extraction that never completed; none may remain in the game folder
    // after a success.
    for (const auto& [name, data] : Snapshot(Game(5))) {
        EXPECT_EQ(name.find(".part"), std::string::npos) << "partial file left: " << name;
    }
    if (*c.landsAs) {
        EXPECT_NE(GameFile(5, c.landsAs), "<missing>") << c.landsAs;
    }
    EXPECT_EQ(GameFile(5, "big.dat"), "<missing>") << "a bomb is never extracted";
    // And the removal puts everything back.
    if (sys.Exists(patches + "\\xwa-hostile.backup")) {
        ASSERT_EQ(Activate("xwa-hostile.backup"), InstallResult::Ready);
        EXPECT_EQ(GameFile(5, "ships.lst"), "original ships");
        EXPECT_EQ(Outside(), outside);
    }
}

// Range excludes its end, so the indices run 0 to size-1, one per case.
INSTANTIATE_TEST_SUITE_P(Corpus, HostilePackageTest, ::testing::Range<size_t>(0, Cases().size()));

TEST_F(InstallTest, TruncatedArchivesAreRefused) {
    const std::string zip = testing_support::BuildZip({{"install.cfg", "game xwa\n"}, {"new.opt", std::string(500, 'n')}});
    // The archive is cut to half its size, to 30 bytes short, which cuts into the end-of-directory
    // record, and to just 10 bytes.
    for (size_t keep : {zip.size() / 2, zip.size() - 30, size_t{10}}) {
        WriteFile(patches + "\\xwa-cut.ovx", zip.substr(0, keep));
        const auto game = Snapshot(Game(5));
        // Only the preparation is called, so the check is that the cut is caught before anything
        // is extracted.
        EXPECT_EQ(installer->Prepare(view, "xwa-cut.ovx"), InstallResult::PatchNotFound) << keep;
        EXPECT_EQ(Snapshot(Game(5)), game);
    }
}

TEST_F(InstallTest, AnEntryThatBorrowsAnotherOnesDataIsRefused) {
    // Two central-directory records naming one local entry: the second one's name is not the
    // one its local header gives.
    std::string zip = testing_support::BuildZip({{"install.cfg", "game xwa\n"}, {"aaaa.opt", "shared data"}});
    // The last central-directory record. The replace below expects it to name aaaa.opt.
    size_t cd = zip.rfind(std::string("PK\x01\x02", 4));
    size_t eocd = zip.rfind(std::string("PK\x05\x06", 4));
    ASSERT_NE(cd, std::string::npos);
    // The copy keeps its local-header offset, so it still points at aaaa.opt's local header and
    // borrows that entry's data.
    std::string record = zip.substr(cd, eocd - cd);
    // Both names are 8 bytes long, so the record's length and its name-length field stay correct
    // after the swap.
    record.replace(record.find("aaaa.opt"), 8, "bbbb.opt");
    // The copied record is inserted just before the end record, which makes it the last entry of
    // the directory; the directory's starting offset stays valid.
    std::string out = zip.substr(0, eocd) + record + zip.substr(eocd);
    // ZIP fields are little-endian, so this reads the bytes low first, adds by, and writes the
    // value back with the same width.
    auto add = [&](size_t at, int bytes, uint32_t by) {
        uint32_t v = 0;
        for (int k = 0; k < bytes; ++k) v |= static_cast<uint32_t>(static_cast<unsigned char>(out[at + k])) << (8 * k);
        v += by;
        for (int k = 0; k < bytes; ++k) out[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    const size_t newEocd = eocd + record.size();
    add(newEocd + 8, 2, 1);   // records on this disk
    add(newEocd + 10, 2, 1);  // records in all
    // The directory grows by exactly the copied record's length. Together with the two counts
    // rising from 2 to 3, this keeps the end record consistent with the doctored directory.
    add(newEocd + 12, 4, static_cast<uint32_t>(record.size()));  // size of the directory
    WriteFile(patches + "\\xwa-shared.ovx", out);
    // The snapshot covers the whole root, because a refusal here should change nothing anywhere.
    const auto before = Snapshot(sys.root.Path());
    const install::Outcome outcome = Run("xwa-shared.ovx");
    EXPECT_EQ(outcome.result, InstallResult::DamagedArchive);
    EXPECT_EQ(install::OutcomeMessage(outcome),
              "xwa-shared.ovx is damaged: its entry bbbb.opt has a local header that does not agree "
              "with the central directory.\nNothing was changed.");
    auto after = Snapshot(sys.root.Path());
    // erase returns 1 only if the history file existed, and it is the only file allowed to differ
    // after the refusal.
    EXPECT_EQ(after.erase("AppData/Tolvenar/ORVA/ORVA.history"), 1u) << "the refusal is in the history";
    EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace install_testing
