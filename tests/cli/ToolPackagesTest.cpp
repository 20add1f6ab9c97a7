// Packages written by the archivers that players and authors use (tests/support/
// make-tool-packages: Info-ZIP zip, 7-Zip, bsdtar, Python's zipfile and Zstandard frames), one
// per compression method and option, names beyond ASCII and "./" among them. Each is installed
// by orva, the game folder compared byte for byte with what the package holds over the game,
// removed, and compared with the game as it was; the backup archive is kept for the archivers
// to read back (tests/support/check-tool-backups). What is not read is refused in true words,
// changing nothing.
#include <cstdlib>
#include <fstream>

#include "CliFixture.h"

namespace cli_testing {
namespace {

constexpr int kRefused = 16;

struct Row {
    const char* name;     // the package's name in make-tool-packages
    const char* refusal;  // what follows the package's name in the refusal; null: installs
    // Where the names of this system are in the Western Windows code page (Wine's, here),
    // what follows the package's name in the refusal instead.
    const char* codePageRefusal = nullptr;
};

const Row kRows[] = {
    {"zip-deflate", nullptr},
    {"zip-bzip2", nullptr},
    {"zip-zip64", nullptr},
    {"7z-stored", nullptr},
    {"7z-deflate", nullptr},
    {"7z-bzip2", nullptr},
    {"7z-lzma", nullptr},
    {"7z-xz", nullptr},
    {"bsdtar-dotslash", nullptr},
    {"bsdtar-stored", nullptr},
    {"python-deflate", nullptr},
    {"python-bzip2", nullptr},
    {"python-lzma", nullptr},
    {"zstd-python", nullptr},
    {"7z-greek", nullptr,
     "cannot be read here: the name of its entry Skins/\xCE\xA9mega.opt cannot be written on this system"},
    {"7z-ppmd", "cannot be read: its entry FlightModels/ship.opt uses the PPMd method, which this program cannot read"},
    {"7z-deflate64",
     "cannot be read: its entry FlightModels/ship.opt uses the Deflate64 method, which this program cannot read"},
    {"zip-password", "cannot be read: its entry install.cfg is protected by a password"},
    {"7z-aes", "cannot be read: its entry install.cfg is protected by a password"},
    {"zip-split-last", "is one part of a split archive; join the parts first"},
    {"zip-split-first", "is one part of a split archive; join the parts first"},
};

class ToolPackagesTest : public CliTest {
protected:
    // The files below folder, by name with "/" (folders left out).
    static std::map<std::string, std::string> Files(const std::string& folder) {
        auto all = testing_support::Snapshot(folder);
        std::erase_if(all, [](const auto& item) { return item.first.ends_with("/"); });
        return all;
    }
    // Snapshot names files in UTF-8; the program's own calls take this system's names.
    void PutGame(const std::map<std::string, std::string>& files) {
        for (const auto& [rel, data] : files) {
            std::string name;
            ASSERT_TRUE(os::NameFromUtf8(rel, name)) << rel;
            const std::string path = GamePath(5, name);
            ASSERT_TRUE(os::EnsureFolder(path.substr(0, path.find_last_of("\\/"))));
            PutFile(path, data);
        }
    }
};

TEST_F(ToolPackagesTest, EveryArchiversPackageInstallsAndGoesByteForByteOrIsRefusedInTrueWords) {
    const std::string made = testing_support::ToolPackages(sys.root);
    ASSERT_FALSE(made.empty()) << "tests/support/make-tool-packages did not run";
    const auto game = Files(made + "\\game");
    const auto source = Files(made + "\\src");
    const auto greek = Files(made + "\\greek");
    const std::string backups = made + "\\backups";
    ASSERT_TRUE(os::EnsureFolder(backups));
    PutGame(game);
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::string package = std::string("xwa-") + row.name + ".ovx";
        const std::string backup = std::string("xwa-") + row.name + ".backup";
        std::string bytes;
        ASSERT_TRUE(os::ReadWholeFile(made + "\\packages\\" + row.name + ".ovx", bytes));
        PutFile(patches + "\\" + package, bytes);
        const auto before = World();

        const Outcome install = Orva({"install", package});
        std::string omega;
        const bool codePage = !os::NameFromUtf8("\xCE\xA9", omega);
        const char* refusal = codePage && row.codePageRefusal ? row.codePageRefusal : row.refusal;
        if (refusal) {
            EXPECT_EQ(install.exitCode, kRefused);
            EXPECT_EQ(install.err, Said(package, package + " " + refusal + ".\nNothing was changed."));
            EXPECT_EQ(World(), before);
            continue;
        }
        ASSERT_EQ(install.exitCode, 0) << install.err;
        // The game with the package's files over it (its script stays in the package).
        auto expected = game;
        std::string list;
        ASSERT_TRUE(os::ReadWholeFile(made + "\\packages\\" + row.name + ".files", list));
        for (size_t at = 0, end; at < list.size(); at = end + 1) {
            end = list.find('\n', at);
            const std::string name = list.substr(at, end - at);
            if (name != "install.cfg") expected[name] = source.count(name) ? source.at(name) : greek.at(name);
        }
        EXPECT_EQ(Files(Game(5)), expected);
        std::string saved;
        ASSERT_TRUE(os::ReadWholeFile(patches + "\\" + backup, saved));
        ASSERT_TRUE(os::WriteWholeFile(backups + "\\" + row.name + ".backup", saved));

        const Outcome removal = Orva({"remove", package});
        ASSERT_EQ(removal.exitCode, 0) << removal.err;
        EXPECT_EQ(Files(Game(5)), game);
        EXPECT_FALSE(Exists(patches + "\\" + backup));
    }
#ifndef _WIN32
    // Under Wine the host reads them back after the test (a CTest fixture).
    std::string host = made;
    for (char& c : host) c = c == '\\' ? '/' : c;
    EXPECT_EQ(std::system(("sh '" OSP_SOURCE_DIR "/tests/support/check-tool-backups' '" + host + "'").c_str()), 0);
#endif
}

}  // namespace
}  // namespace cli_testing
