/*
 * Sets up a patch folder and five game folders under the test root, records them in the settings,
 * and creates the lock file. It builds an installer over the fixture's shared archive writer and
 * file system. Helpers build archives and game files, run the engine's operation through the
 * recording view, and read back archive entries and slot files. The installer must always be
 * finished before it is replaced or before the writer closes.
 */
#include "InstallFixture.h"

#include "install/Journal.h"
#include "platform/Names.h"
#include "platform/PlatformTable.h"
#include "platform/Settings.h"

namespace install_testing {

std::string MakePatch(const std::vector<std::pair<uint32_t, std::string>>& records,
                      int16_t countOverride, bool useOverride) {
    // The count follows the 13-byte head as two bytes, low first, then each record as a four-byte
    // offset, a one-byte length and the bytes; useOverride lets a test write a count that
    // disagrees with the records.
    std::string data = "PATCHHEAD0123";
    int16_t count = useOverride ? countOverride : static_cast<int16_t>(records.size());
    data += static_cast<char>(count & 0xFF);
    data += static_cast<char>((count >> 8) & 0xFF);
    for (const auto& [offset, bytes] : records) {
        // Offset 20 gives the bytes 14 00 00 00, so {20, "BLUE"} adds 14 00 00 00 04 followed by
        // BLUE.
        for (int i = 0; i < 4; ++i) data += static_cast<char>((offset >> (8 * i)) & 0xFF);
        data += static_cast<char>(bytes.size());
        data += bytes;
    }
    return data;
}

InstallTest::InstallTest() {
    patches = sys.root.Join("Patches");
    sys.CreateFolder(patches);
    platform::Settings settings;
    settings.SetFolder("Patches", patches);
    // Ids 1 to 5 each get a folder Game<id>, stored under the settings key of that platform row.
    for (int id = 1; id <= 5; ++id) {
        games[id] = sys.root.Join("Game" + std::to_string(id));
        sys.CreateFolder(games[id]);
        settings.SetFolder(std::string(platform::PlatformTable::Row(id).settingsKey), games[id]);
    }
    // The lock file stays in the settings folder once any operation has run; it is there from
    // the start, so that a comparison of the whole tree sees only what the operation wrote.
    testing_support::WriteFile(install::LockPath(settings), "");
    installer = std::make_unique<install::Installer>(writer, sys);
}

void InstallTest::EngineOs(os::Os& engineOs) {
    // The old installer finishes its work before the new one takes over on the other file system.
    installer->FinishInstall();
    installer = std::make_unique<install::Installer>(writer, engineOs);
}

InstallTest::~InstallTest() {
    // Finishing comes first because the installer was built over the writer that is closed next.
    installer->FinishInstall();
    writer.Close();
}

void InstallTest::MakePackage(const std::string& name, const std::vector<Entry>& entries) {
    package::ArchiveWriter w;
    ASSERT_TRUE(w.Create(patches + "\\" + name));
    for (const Entry& e : entries) {
        ASSERT_TRUE(w.AddMemory(e.name, e.data.data(), static_cast<int64_t>(e.data.size()))) << e.name;
    }
    ASSERT_TRUE(w.Close());
}

void InstallTest::MakeBaseMarker(int game) {
    ASSERT_TRUE(os::EnsureFolder(GamePath(game, "RADuvev")));
    testing_support::WriteFile(GamePath(game, "RADuvev\\back.ov"), "base");
}

void InstallTest::PutGameFile(int game, const std::string& rel, const std::string& data) {
    std::string path = GamePath(game, rel);
    // Everything before the last backslash is the folder, which must exist before the file is
    // written.
    size_t cut = path.find_last_of('\\');
    ASSERT_TRUE(os::EnsureFolder(path.substr(0, cut)));
    testing_support::WriteFile(path, data);
}

std::string InstallTest::GameFile(int game, const std::string& rel) const {
    return testing_support::ReadFile(GamePath(game, rel));
}

install::Outcome InstallTest::Run(const std::string& entry) { return install::Activate(*installer, view, entry); }

install::InstallResult InstallTest::Activate(const std::string& entry) {
    const install::Outcome outcome = Run(entry);
    switch (outcome.kind) {
        case install::Outcome::Kind::Refused: return outcome.result;
        // A committed operation counts as Ready, so a test compares it with the same result a
        // refusal would give.
        case install::Outcome::Kind::Committed: return install::InstallResult::Ready;
        default: break;
    }
    ADD_FAILURE() << entry << ": " << install::OutcomeMessage(outcome);
    return install::InstallResult::Busy;  // no test expects it here
}

std::string InstallTest::ListEntry(const std::string& packageName) const {
    std::string backup = platform::BackupNameOf(packageName);
    // A package counts as installed when its backup archive exists in the patch folder.
    return os::Native().Exists(patches + "\\" + backup) ? backup : packageName;
}

std::vector<std::string> InstallTest::EntryNames(const std::string& archivePath) const {
    std::vector<std::string> names;
    package::ArchiveReader reader;
    // An archive that cannot be opened yields an empty list.
    if (!reader.Open(archivePath)) return names;
    for (int32_t i = 0; i < reader.EntryCount(); ++i) {
        package::EntryInfo info;
        reader.GetEntryInfo(i, info);
        names.push_back(info.storedName);
    }
    reader.Close();
    return names;
}

std::string InstallTest::EntryData(const std::string& archivePath, const std::string& name) const {
    package::ArchiveReader reader;
    std::vector<char> block;
    int64_t size = 0;
    // The marker stays when the archive or the entry cannot be read, so a comparison shows the
    // entry was missing.
    std::string data = "<missing>";
    if (reader.Open(archivePath) && reader.ExtractToMemory(name, block, size, false)) {
        data.assign(block.data(), static_cast<size_t>(size));
    }
    reader.Close();
    return data;
}

std::string InstallTest::SlotFile(int game) const {
    platform::Settings settings;
    // The row's slot file name is appended to the settings folder as it stands.
    return testing_support::ReadFile(settings.SettingsFolder() +
                                     std::string(platform::PlatformTable::Row(game).slotFile));
}

}  // namespace install_testing
