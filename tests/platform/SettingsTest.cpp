// The settings store over the OS layer. Natively the registry is a fake held in memory; under
// Wine the test writes real HKEY_LOCAL_MACHINE values and removes them afterwards.
#include <gtest/gtest.h>

#include "os/Os.h"
#include "platform/Settings.h"
#include "support/TestSupport.h"

#ifdef _WIN32
#include "os/win32/WinHeader.h"
#endif

using platform::PlatformTable;
using platform::Settings;
using testing_support::ReadFile;
using testing_support::TestOs;

namespace {

// Members are built in declaration order, so sys exists before use installs it as the current OS
// and before settings is built; every test thus runs on a fresh TestOs.
class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() : use(sys) {
#ifdef _WIN32
        // On Windows the real registry is used, so the keys of rows 2 to 5 are removed both before
        // and after each test and no value carries over between tests.
        sys.fakeRegistry = false;
        for (int id = 2; id <= 5; ++id) RemoveKey(id);
#endif
    }
    ~SettingsTest() override {
#ifdef _WIN32
        for (int id = 2; id <= 5; ++id) RemoveKey(id);
#endif
    }

    // Writes the row's "Install Path" value under its registryKey, in the real registry on Windows
    // and in the TestOs fake elsewhere.
    void SetRegistry(int id, const std::string& value) {
        std::string key(PlatformTable::Row(id).registryKey);
#ifdef _WIN32
        HKEY k;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        // The length counts the terminating NUL that a REG_SZ value holds.
        RegSetValueExA(k, "Install Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        RegCloseKey(k);
#else
        sys.SetRegistry(key, value);
#endif
    }

#ifdef _WIN32
    static void RemoveKey(int id) {
        std::string key(PlatformTable::Row(id).registryKey);
        // The result is ignored because the key is often absent.
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
    }
#endif

    // Goes through Settings::SetFolder under the row's settingsKey, the same path the program uses
    // to store a folder.
    void Save(int id, const std::string& value) {
        settings.SetFolder(std::string(PlatformTable::Row(id).settingsKey), value);
    }

    TestOs sys;
    os::OsOverride use;
    Settings settings;
};

TEST_F(SettingsTest, PathsComeFromTheApplicationDataFolder) {
    EXPECT_EQ(settings.SettingsFolder(), sys.appData + "\\Tolvenar\\ORVA");
    EXPECT_EQ(settings.IniPath(), sys.appData + "\\Tolvenar\\ORVA\\ORVA.ini");
}

TEST_F(SettingsTest, DefaultsWithoutFileOrRegistry) {
    // Row 0 falls back to a folder in Documents, row 1 to a fixed drive path, and rows 2 to 5 to
    // nothing.
    EXPECT_EQ(settings.GetFolder(0), sys.documents + "\\OV Ship Patches");
    EXPECT_EQ(settings.FolderValue(1), "C:\\TIECD");
    for (int id = 2; id <= 5; ++id) EXPECT_EQ(settings.FolderValue(id), "") << id;
    EXPECT_FALSE(settings.IsConfigured());
    EXPECT_FALSE(sys.Exists(settings.SettingsFolder())) << "reading creates nothing";
}

TEST_F(SettingsTest, FirstSaveCreatesTheSettingsFolder) {
    Save(0, "C:\\Patches");
    EXPECT_TRUE(sys.IsFolder(settings.SettingsFolder()));
    EXPECT_TRUE(settings.IsConfigured());
    EXPECT_EQ(settings.FolderValue(0), "C:\\Patches");
    // A second instance reads the same ini file and sees the value at once.
    Settings other;
    EXPECT_EQ(other.FolderValue(0), "C:\\Patches") << "no instance caches a value";
}

// Each row has both a file value and a registry value, so the results show which source each row
// prefers.
TEST_F(SettingsTest, RegistryPrecedenceByRow) {
    for (int id = 2; id <= 5; ++id) {
        Save(id, "D:\\FromFile" + std::to_string(id));
        SetRegistry(id, "E:\\FromRegistry" + std::to_string(id));
    }
    EXPECT_EQ(settings.FolderValue(2), "D:\\FromFile2") << "row 2 keeps a non-empty file value";
    for (int id = 3; id <= 5; ++id) {
        EXPECT_EQ(settings.FolderValue(id), "E:\\FromRegistry" + std::to_string(id)) << id;
    }
    Save(2, "");
    EXPECT_EQ(settings.FolderValue(2), "E:\\FromRegistry2") << "the registry fills an empty row 2";
}

TEST_F(SettingsTest, FileValueStandsWithoutRegistryRecord) {
    for (int id = 1; id <= 5; ++id) Save(id, "F:\\Game" + std::to_string(id));
    for (int id = 1; id <= 5; ++id) EXPECT_EQ(settings.FolderValue(id), "F:\\Game" + std::to_string(id));
}

TEST_F(SettingsTest, EmptyPatchesValueIsNotConfigured) {
    Save(0, "");
    EXPECT_FALSE(settings.IsConfigured());
    EXPECT_EQ(settings.GetFolder(0), sys.documents + "\\OV Ship Patches");
    EXPECT_NE(ReadFile(settings.IniPath()).find("Patches="), std::string::npos)
        << "the key stays, with nothing after the equals sign";
}

TEST_F(SettingsTest, ValuesPassThroughA260ByteBuffer) {
    // "C:\" is 3 characters and the 256 letters make 259; with the terminating NUL this fills 260
    // bytes exactly.
    std::string exact = "C:\\" + std::string(256, 'a');
    ASSERT_EQ(exact.size(), 259u);
    Save(0, exact);
    EXPECT_EQ(settings.FolderValue(0), exact);
    // Three more characters make 262, and only the first 259 come back.
    Save(1, exact + "bcd");
    EXPECT_EQ(settings.FolderValue(1), exact);
}

// The values above are drive paths, which a system without drives uses only where it can map
// them; a value that is no whole path is no folder anywhere: it would be taken from wherever
// the program runs.
TEST_F(SettingsTest, AValueThatIsNoWholePathCountsAsNotSet) {
    // Each value is stored and read back unchanged, yet GetFolder gives "" because a relative or
    // drive-relative path names no fixed folder.
    for (const std::string value : {"Games\\XWA", "./xwa", "C:Games"}) {
        Save(5, value);
        EXPECT_EQ(settings.FolderValue(5), value);
        EXPECT_EQ(settings.GetFolder(5), "") << value;
    }
    // A path joined onto the test root is a whole path, so GetFolder returns it as stored.
    Save(5, sys.root.Join("Games"));
    EXPECT_EQ(settings.GetFolder(5), sys.root.Join("Games"));
}

}  // namespace
