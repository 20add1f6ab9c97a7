// What a game folder holds besides the bytes of its files, and what an install and its
// removal must give back as well: the folders, the files' permission bits, and names that
// differ only in case where the file system tells them apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "InstallFixture.h"
#include "support/ZipFixture.h"

using install::InstallResult;
using testing_support::ContentSnapshot;

namespace install_testing {
namespace {

TEST_F(InstallTest, AnUndoneInstallTakesTheFoldersItMadeAway) {
    MakeBaseMarker(5);
    PutGameFile(5, "s.txt", "one line\r\n");
    // The copy step makes the folders; the text line after it cannot be carried out.
    ASSERT_TRUE(testing_support::WriteZip(patches + "\\xwa-deep.ovx",
                                          {{"install.cfg", "game xwa\nslot 3\ntextfile t.txt s.txt 5\n"},
                                           {"t.txt", "x\r\n"},
                                           {"Deep/er/new.opt", "n"},
                                           {"Empty/", "", true}}));
    const auto before = ContentSnapshot(Game(5));
    const install::Outcome outcome = Run("xwa-deep.ovx");
    EXPECT_EQ(outcome.kind, install::Outcome::Kind::Undone);
    EXPECT_EQ(ContentSnapshot(Game(5)), before);
}

TEST_F(InstallTest, FoldersThatTwoPackagesShareGoWithTheLastOfThem) {
    MakeBaseMarker(5);
    PutGameFile(5, "Kept\\old.opt", "shipped");
    MakePackage("xwa-a.ovx", {{"install.cfg", "game xwa\n"}, {"New/a.opt", "a"}, {"Kept/Sub/a.opt", "a"}});
    MakePackage("xwa-b.ovx", {{"install.cfg", "game xwa\n"}, {"New/b.opt", "b"}, {"New/Inner/b.opt", "b"}});
    const auto before = ContentSnapshot(Game(5));
    for (const char* order : {"ab", "ba"}) {
        SCOPED_TRACE(order);
        ASSERT_EQ(Toggle("xwa-a.ovx"), InstallResult::Ready);
        ASSERT_EQ(Toggle("xwa-b.ovx"), InstallResult::Ready);
        ASSERT_EQ(Toggle(std::string("xwa-") + order[0] + ".ovx"), InstallResult::Ready);
        EXPECT_TRUE(sys.IsFolder(GamePath(5, "New"))) << "the other package's files are in it";
        ASSERT_EQ(Toggle(std::string("xwa-") + order[1] + ".ovx"), InstallResult::Ready);
        EXPECT_EQ(ContentSnapshot(Game(5)), before);
    }
}

TEST_F(InstallTest, PermissionBitsComeBack) {
    MakeBaseMarker(5);
    struct File {
        const char* name;
        uint32_t bits;
    } files[] = {{"replaced.dat", 0444}, {"deleted.dat", 0444}, {"patched.dat", 0640}, {"tool.exe", 0750}};
    for (const File& f : files) {
        PutGameFile(5, f.name, "original 0123456789");
        ASSERT_TRUE(sys.SetPermissions(GamePath(5, f.name), f.bits));
    }
    MakePackage("xwa-modes.ovx", {{"install.cfg", "game xwa\nslot 6\ndeletefile deleted.dat\npatchfile p.t95 patched.dat\n"},
                                  {"p.t95", MakePatch({{1, "P"}})},
                                  {"replaced.dat", "the package's"},
                                  {"tool.exe", "a new tool"}});
    std::map<std::string, uint32_t> bits;
    for (const File& f : files) ASSERT_TRUE(sys.GetPermissions(GamePath(5, f.name), bits[f.name]));
    const auto before = ContentSnapshot(Game(5));

    ASSERT_EQ(Toggle("xwa-modes.ovx"), InstallResult::Ready);
    EXPECT_EQ(GameFile(5, "replaced.dat"), "the package's");
    for (const char* kept : {"replaced.dat", "patched.dat", "tool.exe"}) {
        uint32_t now = 0;
        ASSERT_TRUE(sys.GetPermissions(GamePath(5, kept), now));
        EXPECT_EQ(now, bits[kept]) << kept << ": a changed file keeps its bits";
    }
    ASSERT_EQ(Toggle("xwa-modes.ovx"), InstallResult::Ready);
    EXPECT_EQ(ContentSnapshot(Game(5)), before);
    for (const File& f : files) {
        uint32_t now = 0;
        ASSERT_TRUE(sys.GetPermissions(GamePath(5, f.name), now));
        EXPECT_EQ(now, bits[f.name]) << f.name;
    }
}

std::filesystem::path HostPath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Whether the temporary folder's file system tells names apart by case. Windows (and Wine on
// its drive) does not: there a game folder cannot hold two such files.
bool CaseSensitive(const std::string& folder) {
    namespace fs = std::filesystem;
    fs::path probe = fs::path(folder) / "probe";
    std::error_code ec;
    fs::create_directories(probe / "x", ec);
    fs::create_directories(probe / "X", ec);
    size_t count = 0;
    for (auto it = fs::directory_iterator(probe, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) ++count;
    fs::remove_all(probe, ec);
    return count == 2;
}

TEST_F(InstallTest, NamesThatDifferOnlyInCase) {
    if (!CaseSensitive(sys.root.Path())) GTEST_SKIP() << "the file system does not tell names apart by case";
    MakeBaseMarker(5);
    const std::string ambiguous =
        ", which could mean more than one file of the game folder (their names differ only in case).";
    struct Case {
        const char* title;
        std::vector<Entry> entries;
        const char* changed;  // the one file the install changes; the other stays as it was
        std::string refusal;  // or the message of the refusal
    } cases[] = {
        {"an entry that spells one of them", {{"install.cfg", "game xwa\n"}, {"Models/DATA.BIN", "new"}}, "Models/DATA.BIN", ""},
        {"a script line, read in lower case",
         {{"install.cfg", "game xwa\npatchfile p.t95 MODELS/DATA.BIN\n"}, {"p.t95", MakePatch({{0, "P"}})}},
         "Models/data.bin", ""},
        // Brought back, it would land on the other one: a missing name finds its twin.
        {"a deleted file", {{"install.cfg", "game xwa\nslot 2\ndeletefile models/data.bin\n"}}, nullptr,
         "Patch refers to models/data.bin" + ambiguous},
        {"an entry that spells neither", {{"install.cfg", "game xwa\n"}, {"Models/Data.Bin", "new"}}, nullptr,
         "Patch refers to Models/Data.Bin" + ambiguous},
        {"a package that names both",
         {{"install.cfg", "game xwa\npatchfile p.t95 models/data.bin\n"}, {"p.t95", MakePatch({{0, "P"}})},
          {"Models/DATA.BIN", "new"}},
         nullptr,
         "Patch refers to Models/DATA.BIN" + ambiguous},
    };
    // Written past the OS layer, which would find the first file for the second name.
    PutGameFile(5, "Models\\data.bin", "lower case");
    std::ofstream(HostPath(GamePath(5, "Models\\DATA.BIN")), std::ios::binary) << "upper case";
    const auto before = ContentSnapshot(Game(5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        MakePackage("xwa-twins.ovx", c.entries);
        const install::Outcome installed = Run("xwa-twins.ovx");
        if (!c.changed) {
            EXPECT_EQ(installed.result, InstallResult::AmbiguousName);
            EXPECT_EQ(install::OutcomeMessage(installed), c.refusal);
            EXPECT_EQ(ContentSnapshot(Game(5)), before);
            continue;
        }
        ASSERT_TRUE(installed.Succeeded()) << install::OutcomeMessage(installed);
        auto after = ContentSnapshot(Game(5));
        auto expected = before;
        after.erase(c.changed);
        expected.erase(c.changed);
        EXPECT_EQ(after, expected) << "only " << c.changed << " changed";
        ASSERT_EQ(Toggle("xwa-twins.ovx"), InstallResult::Ready);
        EXPECT_EQ(ContentSnapshot(Game(5)), before);
    }
}

}  // namespace
}  // namespace install_testing
