// One install or removal through the engine, the way the window carries it out
// (install::Activate), with a view that shows nothing. The driver starts it as a child
// process so that the peak resident memory of exactly one install can be read.
//
//   bench_engine_run install|remove SETTINGS_FOLDER PATCH_FOLDER GAME_FOLDER PACKAGE
//   bench_engine_run verify ARCHIVE
//
// PACKAGE is the package's file name in the patch folder; a removal runs its backup archive.
// Prints the time that Activate took. Exit status 3 when the package was refused, 4 when the
// operation failed and was undone or left for recovery (the message goes to stderr).
// "verify" reads every entry of ARCHIVE through the program's own reader, its headers, length
// and checksum; exit status 5 at the first entry that fails.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "BenchOs.h"
#include "install/InstallDriver.h"
#include "install/Installer.h"
#include "package/ArchiveReader.h"
#include "platform/Names.h"

namespace {

class QuietView : public install::View {
public:
    void SetStatus(const std::string&) override {}
    int GetProgress() override { return position; }
    void SetProgress(int value) override { position = value; }
    void Pump() override {}
    bool ShowBanner(const std::string&) override { return false; }

private:
    int position = 0;
};

}  // namespace

int Verify(const char* archive) {
    package::ArchiveReader reader;
    reader.UseOs(os::Native());
    if (!reader.Open(archive)) {
        std::fprintf(stderr, "bench_engine_run: %s cannot be opened\n", archive);
        return 5;
    }
    for (int32_t i = 0; i < reader.EntryCount(); ++i) {
        if (reader.VerifyEntry(i) != package::Damage::None) {
            package::EntryInfo info;
            reader.GetEntryInfo(i, info);
            std::fprintf(stderr, "bench_engine_run: %s: entry %s is damaged\n", archive, info.storedName.c_str());
            return 5;
        }
    }
    std::printf("%s: %d entries read back whole\n", archive, static_cast<int>(reader.EntryCount()));
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "verify") == 0) return Verify(argv[2]);
    const bool install = argc == 6 && std::strcmp(argv[1], "install") == 0;
    const bool remove = argc == 6 && std::strcmp(argv[1], "remove") == 0;
    if (!install && !remove) {
        std::fprintf(stderr,
                     "usage: bench_engine_run install|remove SETTINGS_FOLDER PATCH_FOLDER "
                     "GAME_FOLDER PACKAGE\n       bench_engine_run verify ARCHIVE\n");
        return 2;
    }
    bench::BenchOs benchOs(argv[2]);
    os::OsOverride inForce(benchOs);
    bench::SaveFolder(platform::kPatchFolder, argv[3]);
    bench::SaveFolder(platform::kXwingAlliance, argv[4]);
    const std::string package = install ? argv[5] : platform::BackupNameOf(argv[5]);

    package::ArchiveWriter writer;
    install::Installer installer(writer);
    QuietView view;
    const auto start = std::chrono::steady_clock::now();
    const install::Outcome outcome = install::Activate(installer, view, package);
    const auto end = std::chrono::steady_clock::now();
    if (!outcome.Succeeded()) {
        std::fprintf(stderr, "bench_engine_run: %s: %s\n", package.c_str(), install::OutcomeMessage(outcome).c_str());
        return outcome.kind == install::Outcome::Kind::Refused ? 3 : 4;
    }
    std::printf("%s %.3f s\n", install ? "install" : "removal",
                std::chrono::duration<double>(end - start).count());
    return 0;
}
