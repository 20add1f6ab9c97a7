// A package or a backup archive damaged where the operation reads it. Damage that its headers
// show is refused before anything changes; damage in the data of a file is found while it is
// extracted and the operation is undone. Either way the message names the archive and the
// entry, the exit code tells which of the two happened, and no folder changes: a removal keeps
// its backup archive and its slot. "orva check" reads every entry whole and names the damage
// before anything is tried.
#include "CliFixture.h"
#include "support/ZipFixture.h"

namespace cli_testing {
namespace {

using testing_support::ZipDamage;

constexpr int kRefused = 16;
constexpr int kUndone = 30;

struct Case {
    const char* title;
    ZipDamage damage;
    const char* entry;  // in the package; the backup archive holds the same names
    int exitCode;       // of the install or removal
    const char* words;  // what is wrong, after "is damaged: its entry NAME "
    // What orva adds about install.cfg when the damaged entry is one that a line of a
    // package's script names (a backup archive's script is the program's own: nothing).
    const char* scriptHint = nullptr;
    // Whole, only not readable here: "cannot be read", not "is damaged".
    bool notRead = false;
    bool packageOnly = false;  // the backup archive's script is "Install.cfg"
};

const Case kCases[] = {
    {"encrypted", ZipDamage::Encrypted, "Existing.dat", kRefused, "is protected by a password", nullptr, true},
    {"method not read", ZipDamage::UnknownMethod, "Existing.dat", kRefused,
     "uses the PPMd method, which this program cannot read", nullptr, true},
    // An install.cfg that cannot be read has no lines to hint at.
    {"script under a method not read", ZipDamage::UnknownMethod, "install.cfg", kRefused,
     "uses the PPMd method, which this program cannot read", nullptr, true, true},
    {"local name differs from the central one", ZipDamage::LocalNameDiffers, "Existing.dat", kRefused,
     "has a local header that does not agree with the central directory"},
    {"local header past the end of the file", ZipDamage::LocalHeaderPastEnd, "Existing.dat", kRefused,
     "has no local header where the central directory places it"},
    {"checksum mismatch", ZipDamage::ChecksumMismatch, "Existing.dat", kUndone,
     "holds data that does not match its checksum"},
    {"data shorter than declared", ZipDamage::DataShort, "Existing.dat", kUndone,
     "holds less data than its header declares"},
    {"data longer than declared", ZipDamage::DataLong, "Existing.dat", kUndone,
     "holds more data than its header declares"},
    // Patch data is read whole before anything changes.
    {"checksum mismatch in patch data", ZipDamage::ChecksumMismatch, "ship.t95", kRefused,
     "holds data that does not match its checksum",
     "install.cfg:3: 'ship.t95' cannot be read: the install refuses the package"},
    {"end record with too low a count", ZipDamage::CountTooLow, "Existing.dat", kRefused, nullptr},
};

class DamagedArchiveTest : public CliTest {
protected:
    DamagedArchiveTest() {
        MakeBaseMarker(5);
        PutGameFile(5, "ships.lst", "0123456789");
        PutGameFile(5, "Existing.dat", "original");
        MakePackage(kPackage, {{"install.cfg", "game xwa\nslot 4\npatchfile ship.t95 ships.lst\n"},
                               {"ship.t95", MakePatch({{2, "XY"}})},
                               {"Existing.dat", "replacement"},
                               {"Models/New.opt", "new model"}});
    }

    // The archive in the patch folder, given c's damage.
    void Damage(const std::string& archive, const Case& c) {
        std::string zip = testing_support::ReadFile(patches + "\\" + archive);
        ASSERT_TRUE(testing_support::DamageZip(zip, c.entry, c.damage)) << c.entry;
        PutFile(patches + "\\" + archive, zip);
    }

    // What the user is told, line by line: the install or removal, and the check.
    static std::string Cause(const std::string& archive, const Case& c) {
        if (!c.words) return archive + " is damaged: its end record does not agree with its central directory";
        return archive + (c.notRead ? " cannot be read: its entry " : " is damaged: its entry ") + c.entry + " " +
               c.words;
    }
    std::string OperationMessage(const std::string& archive, bool removal, const Case& c) const {
        if (c.exitCode == kRefused) return Cause(archive, c) + ".\nNothing was changed.";
        return std::string("The ") + (removal ? "removal" : "install") + " of " + archive +
               " failed and was undone; nothing was changed.\n" +
               Cause(os::Native().DisplayPath(patches + "\\" + archive), c) + ".";
    }

    // Every file and folder. An undone install releases the slot it claimed, which can leave a
    // slot file without records where there was none: the two say the same.
    std::map<std::string, std::string> State() const {
        auto all = World();
        std::erase_if(all, [](const auto& item) {
            return item.second.empty() && item.first.size() > 5 &&
                   item.first.compare(item.first.size() - 5, 5, ".slot") == 0;
        });
        return all;
    }

    // check, then activate, on a damaged archive: the messages and exit codes, nothing changed.
    void Expect(const std::string& archive, bool removal, const Case& c) {
        const auto before = State();
        const Outcome check = Orva({"check", archive});
        EXPECT_EQ(check.exitCode, kRefused);
        const std::string hint = !removal && c.scriptHint ? std::string("\n") + c.scriptHint : "";
        EXPECT_EQ(check.err, Said(archive, Cause(archive, c) + ".\nNothing was changed." + hint));
        // The plan's first line says that it would be refused, and why.
        const std::string verb = removal ? "The removal of " : "The install of ";
        EXPECT_EQ(check.out.rfind(verb + archive + " would be refused: " + Cause(archive, c) + ".\n", 0), 0u) << check.out;
        const Outcome run = Orva({"activate", archive});
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, Said(archive, OperationMessage(archive, removal, c) + hint));
        EXPECT_EQ(State(), before);
    }

    static constexpr const char* kPackage = "xwa-dmg.ovx";
    static constexpr const char* kBackup = "xwa-dmg.backup";
};

TEST_F(DamagedArchiveTest, ADamagedPackageChangesNothingAndIsNamed) {
    const std::string good = testing_support::ReadFile(patches + "\\" + kPackage);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.title);
        Damage(kPackage, c);
        Expect(kPackage, false, c);
        PutFile(patches + "\\" + kPackage, good);
    }
}

// A name given as UTF-8 that this system cannot write (here: flagged UTF-8 but no UTF-8, which
// no system writes; on Windows also a letter outside the code page) is refused by its name
// before anything changes, wherever it stands in the package.
TEST_F(DamagedArchiveTest, ANameThisSystemCannotWriteIsRefusedByName) {
    testing_support::FixtureEntry bad{"Skins/bad\xFF.opt", "skin"};
    bad.flags = 0x800;
    ASSERT_TRUE(testing_support::WriteZip(patches + "\\" + kPackage,
                                          {{"install.cfg", "game xwa\n"}, {"Existing.dat", "replacement"}, bad}));
    const auto before = State();
    const Outcome run = Orva({"activate", kPackage});
    EXPECT_EQ(run.exitCode, kRefused);
    EXPECT_EQ(run.err, Said(kPackage, std::string(kPackage) +
                                          " cannot be read here: the name of its entry Skins/bad\xFF.opt cannot be "
                                          "written on this system.\nNothing was changed."));
    EXPECT_EQ(State(), before);
}

TEST_F(DamagedArchiveTest, ADamagedBackupArchiveKeepsThePatchInstalled) {
    // Folders that an install made stay after its removal: files only.
    auto files = [&] {
        auto all = State();
        std::erase_if(all, [](const auto& item) { return item.first.back() == '/'; });
        return all;
    };
    const auto pristine = files();
    ASSERT_EQ(Orva({"install", kPackage}).exitCode, 0);
    ASSERT_EQ(GameFile(5, "Existing.dat"), "replacement");
    ASSERT_NE(SlotFile(5).find("xwa-dmg.ovx"), std::string::npos);
    const std::string good = testing_support::ReadFile(patches + "\\" + kBackup);
    for (const Case& c : kCases) {
        if (c.packageOnly) continue;
        SCOPED_TRACE(c.title);
        Damage(kBackup, c);
        Expect(kBackup, true, c);
        PutFile(patches + "\\" + kBackup, good);
    }
    // The archive as it was written still removes the patch.
    EXPECT_EQ(Orva({"remove", kPackage}).exitCode, 0);
    EXPECT_EQ(files(), pristine);
}

}  // namespace
}  // namespace cli_testing
