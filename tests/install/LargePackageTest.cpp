// Packages of the size players meet: a texture pack of thousands of small files in one folder
// and more in nested folders, each replacing a game file. Every file must be replaced, and the
// removal must give every original back; a failure part-way must undo all of it and say so.
#include <gtest/gtest.h>

#include <cstdio>

#include "InstallFixture.h"
#include "support/FaultOs.h"
#include "support/ZipFixture.h"

using install::InstallResult;
using testing_support::Snapshot;

namespace install_testing {
namespace {

constexpr int kFlatFiles = 3000;
constexpr int kNestedFiles = 200;
constexpr const char* kPackage = "xwa-Texture_Pack.ovx";

// A few dozen bytes that differ from file to file, and between the game's and the package's.
std::string Bytes(const std::string& what, int i) {
    std::string data = what + " " + std::to_string(i) + ":";
    for (int k = 0; k < 16 + i % 48; ++k) data += static_cast<char>('a' + (i * 7 + k * 13) % 26);
    return data;
}

class LargePackageTest : public InstallTest {
protected:
    void SetUp() override {
        EngineOs(unflushed);
        std::vector<testing_support::FixtureEntry> entries = {{"install.cfg", "game xwa\r\n"}};
        char name[64];
        for (int i = 0; i < kFlatFiles + kNestedFiles; ++i) {
            if (i < kFlatFiles) {
                std::snprintf(name, sizeof name, "Textures/tex%04d.dat", i);
            } else {
                const int n = i - kFlatFiles;
                std::snprintf(name, sizeof name, "Models/Group%d/Part%d/model%03d.opt", n % 5, n % 2, n);
            }
            std::string rel = name;
            entries.push_back({rel, Bytes("new", i)});
            for (char& c : rel) {
                if (c == '/') c = '\\';
            }
            PutGameFile(5, rel, Bytes("shipped", i));
        }
        ASSERT_TRUE(testing_support::WriteZip(patches + "\\" + kPackage, entries));
        PutGameFile(5, "ships.lst", "not in the package");
    }

    UnflushedOs unflushed{sys};
};

// First a file that cannot be created (a full disk) when most of the package is staged: the
// whole install is undone, the user is told which file failed, and nothing is left behind.
// Then, as a player would try again, the install replaces every file and its removal gives
// every original back.
TEST_F(LargePackageTest, ALateFailureUndoesAllThenEveryFileIsReplacedAndComesBack) {
    const auto before = Snapshot(sys.root.Path());
    const auto shipped = Snapshot(Game(5));
    {
        // Extracted entries are created under scratch names ending in ".part".
        testing_support::FaultOs faulty(unflushed);
        faulty.Fail({testing_support::kOpenWrite, 2500, false, {}, ".part"});
        EngineOs(faulty);
        const install::Outcome outcome = Run(kPackage);
        EngineOs(unflushed);
        ASSERT_EQ(faulty.Failed().size(), 1u) << "the 2,500th file creation was reached";
        ASSERT_EQ(outcome.kind, install::Outcome::Kind::Undone);
        const std::string message = install::OutcomeMessage(outcome);
        EXPECT_EQ(message.rfind("The install of " + std::string(kPackage) +
                                    " failed and was undone; nothing was changed.\n",
                                0),
                  0u)
            << message;
        EXPECT_NE(message.find("could not be written from the archive."), std::string::npos) << message;
        EXPECT_NE(outcome.file.find("Textures"), std::string::npos) << outcome.file;
        auto after = Snapshot(sys.root.Path());
        after.erase("AppData/Tolvenar/ORVA/ORVA.history");  // which tells of the undone install
        EXPECT_EQ(after, before);
    }

    ASSERT_EQ(Activate(kPackage), InstallResult::Ready);
    int replaced = 0;
    for (const auto& [name, data] : Snapshot(Game(5))) {
        if (name.back() == '/') continue;
        EXPECT_EQ(name.find("~osp"), std::string::npos) << "scratch file left: " << name;
        if (data.rfind("new ", 0) == 0) ++replaced;
    }
    EXPECT_EQ(replaced, kFlatFiles + kNestedFiles);
    EXPECT_EQ(GameFile(5, "ships.lst"), "not in the package");

    ASSERT_EQ(Activate(ListEntry(kPackage)), InstallResult::Ready);
    EXPECT_EQ(Snapshot(Game(5)), shipped);
    EXPECT_FALSE(sys.Exists(patches + "\\xwa-Texture_Pack.backup"));
}

}  // namespace
}  // namespace install_testing
