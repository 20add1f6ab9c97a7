/*
 * Builds the temporary world each CLI test runs in and runs the built program inside it. The
 * constructor points the program's settings at that world (natively through HOME and
 * XDG_CONFIG_HOME), saves and clears the settings folder, then registers the patch folder and five
 * game folders in the settings and creates the lock file. The destructor clears the settings
 * folder again and writes the saved files back. Orva runs the program through Spawn with the
 * fixture's environment and reads CR LF as LF. World snapshots both trees, so a test can compare
 * the state before and after a command.
 */
#include "CliFixture.h"

#include <filesystem>

#include "cli/PatchDiff.h"
#include "install/Journal.h"
#include "platform/PlatformTable.h"
#include "platform/Settings.h"
#include "support/ZipFixture.h"

namespace cli_testing {

namespace {

// On Linux every backslash becomes a slash, so the fixture's Windows-style paths work with
// std::filesystem and in environment variables; on Windows the path is returned unchanged.
std::string Host(std::string path) {
#ifndef _WIN32
    for (char& c : path) c = c == '\\' ? '/' : c;
#endif
    return path;
}

// A CR is dropped only when an LF follows it, so a lone CR byte survives: "a\r\nb\r" becomes
// "a\nb\r".
std::string WithoutCarriageReturns(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

// The error_code overload keeps a missing or half-removed tree from throwing, so setup and
// teardown go on either way.
void RemoveTree(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(Host(path)), ec);
}

}  // namespace

// When the message opens with the subject and a blank, only "orva: " is prefixed. For example,
// Said("x.ovx", "warning: w\nNext\n") gives "orva: x.ovx: warning: w\n  Next\n".
std::string Said(const std::string& subject, const std::string& message) {
    std::string text = message.starts_with(subject + " ") ? "orva: " : "orva: " + subject + ": ";
    const std::string body = message.ends_with('\n') ? message.substr(0, message.size() - 1) : message;
    for (char ch : body) text += ch == '\n' ? std::string("\n  ") : std::string(1, ch);
    return text + "\n";
}

// The program's own writer encodes the records, so the patch data in a test has the same layout
// that the program reads.
std::string MakePatch(const std::vector<std::pair<uint32_t, std::string>>& records) {
    std::vector<cli::PatchRecord> list;
    for (const auto& [offset, bytes] : records) list.push_back({offset, bytes});
    return cli::WritePatchData(list);
}

CliTest::CliTest() {
#ifdef _WIN32
    // orva.exe asks Windows for its application-data folder; the test's settings go there.
    sys.appData = os::Native().AppDataFolder();
#else
    // Natively the config folder and the home folder both lie below the temporary root, so the
    // program cannot reach the user's real settings.
    sys.appData = sys.root.Join("config");
    sys.documents = sys.root.Join("home\\Documents");
    os::Native().CreateFolder(sys.root.Join("home"));
    os::Native().CreateFolder(sys.appData);
    env["HOME"] = Host(sys.root.Join("home"));
    env["XDG_CONFIG_HOME"] = Host(sys.appData);
    env["WINEPREFIX"] = std::nullopt;  // no prefix: $HOME/.wine does not exist
#endif
    platform::Settings settings;
    settingsFolder = settings.SettingsFolder();
    // The settings folder's contents are snapshotted before the tree is removed, so the test
    // starts from empty settings and the destructor can restore them.
    savedSettings = testing_support::Snapshot(settingsFolder);
    RemoveTree(settingsFolder);

    patches = sys.root.Join("Patches");
    sys.CreateFolder(patches);
    settings.SetFolder("Patches", patches);
    // Ids 1 to 5 each get their own Game folder, which is stored under the settings key of that
    // PlatformTable row.
    for (int id = 1; id <= 5; ++id) {
        games[id] = sys.root.Join("Game" + std::to_string(id));
        sys.CreateFolder(games[id]);
        settings.SetFolder(std::string(platform::PlatformTable::Row(id).settingsKey), games[id]);
    }
    // The lock file stays in the settings folder once any operation has run; it is there from
    // the start, so that a comparison of the whole tree sees only what the operation wrote.
    testing_support::WriteFile(install::LockPath(settings), "");
}

CliTest::~CliTest() {
    RemoveTree(settingsFolder);
    for (const auto& [rel, data] : savedSettings) {
        // Snapshot entries that end in '/' are folders, so they are skipped; each file's parent
        // folder is recreated before the file is written.
        if (!rel.empty() && rel.back() == '/') continue;
        std::string path = settingsFolder + "\\" + rel;
        os::EnsureFolder(path.substr(0, path.find_last_of("\\/")));
        os::WriteWholeFile(path, data);
    }
}

Outcome CliTest::OrvaRaw(const std::vector<std::string>& args) {
    // The program runs with the temporary root as its working directory, so a relative path given
    // on its command line resolves inside the test's world.
    return Spawn(ORVA_PROGRAM, args, env, sys.root.Path());
}

Outcome CliTest::Orva(const std::vector<std::string>& args) {
    Outcome o = OrvaRaw(args);
    o.out = WithoutCarriageReturns(o.out);
    o.err = WithoutCarriageReturns(o.err);
    return o;
}

void CliTest::MakePackage(const std::string& name, const std::vector<Entry>& entries) {
    std::vector<testing_support::FixtureEntry> zip;
    for (const Entry& e : entries) zip.push_back({e.name, e.data});
    ASSERT_TRUE(testing_support::WriteZip(patches + "\\" + name, zip));
}

void CliTest::MakeBaseMarker(int game) { PutGameFile(game, "RADuvev\\back.ov", "base"); }

void CliTest::PutFile(const std::string& path, const std::string& data) {
    // The part before the last backslash is the parent folder; an ASSERT failure here ends this
    // helper, and the test records the failure.
    ASSERT_TRUE(os::EnsureFolder(path.substr(0, path.find_last_of('\\'))));
    ASSERT_TRUE(os::WriteWholeFile(path, data));
}

std::string CliTest::GameFile(int game, const std::string& rel) const {
    return testing_support::ReadFile(GamePath(game, rel));
}

std::string CliTest::SlotFile(int game) const {
    return testing_support::ReadFile(settingsFolder +
                                     std::string(platform::PlatformTable::Row(game).slotFile));
}

std::map<std::string, std::string> CliTest::World() const {
    std::map<std::string, std::string> all;
    for (auto& [rel, data] : testing_support::Snapshot(sys.root.Path())) {
        // rfind with position 0 tests for a prefix, so any root entry whose name begins with
        // stdout.txt or stderr.txt is left out of the comparison.
        if (rel.rfind("stdout.txt", 0) != 0 && rel.rfind("stderr.txt", 0) != 0) all["root/" + rel] = data;
    }
    // The "root/" and "settings/" prefixes keep the two trees' names apart when both snapshots go
    // into one map.
    for (auto& [rel, data] : testing_support::Snapshot(settingsFolder)) all["settings/" + rel] = data;
    // Every operation that starts, a refusal too, leaves its line in the history log (natively
    // the settings folder lies below the temporary folder as well).
    std::erase_if(all, [](const auto& item) { return item.first.ends_with("/ORVA.history"); });
    return all;
}

}  // namespace cli_testing
