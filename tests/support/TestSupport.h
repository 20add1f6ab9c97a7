// Helpers shared by the tests: a temporary folder that cleans up after itself, an Os with
// fake user folders and a fake registry in front of the real backend, and file helpers.
#pragma once

#include <atomic>
#include <map>
#include <string>

#include "os/ForwardingOs.h"

namespace testing_support {

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path; }
    // path + "\" + name, the way the core joins names.
    std::string Join(const std::string& name) const { return path + "\\" + name; }

private:
    std::string path;
};

// The real backend with, in front of it:
// - user folders below a temporary folder;
// - a registry held in memory, unless a test asks for the real one;
// - a clock that moves when the engine waits, by as much as it asked to wait, so the progress
//   cycles of at least 100 ms that it keeps while a worker saves a file pass at once (each
//   wait still gives the worker the processor for a millisecond).
class TestOs : public os::ForwardingOs {
public:
    TestOs();

    uint32_t TickCount() override { return clock; }
    void Sleep(uint32_t milliseconds) override {
        clock += milliseconds;
        target.Sleep(milliseconds < 1 ? milliseconds : 1);
    }

    std::string AppDataFolder() override { return appData; }
    std::string DocumentsFolder() override { return documents; }
    bool ReadMachineRegistryString(const std::string& key, const std::string& valueName,
                                   int bufferSize, std::string& value) override;

    // HKEY_LOCAL_MACHINE\key "Install Path" (or another value name) for the fake registry.
    void SetRegistry(const std::string& key, const std::string& value,
                     const std::string& valueName = "Install Path");

    TempDir root;
    std::string appData;
    std::string documents;
    bool fakeRegistry = true;

private:
    std::map<std::string, std::string> registry;
    std::atomic<uint32_t> clock{0};
};

// Whole files through the OS layer; Read answers "<missing>" for a file that cannot be read,
// Write fails the test when the file cannot be written.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);
// Every file below folder, relative name ("/"-separated) to content: a snapshot to compare.
// Folders are "name/" with no content, links "-> target" (never followed), pipes and other
// special files "<special>".
std::map<std::string, std::string> Snapshot(const std::string& folder);
// The same (folders included, so that one left behind is seen), with every archive
// ("*.backup") given as its entries' names and bytes: the times stored in archives differ
// from one run to the next.
std::map<std::string, std::string> ContentSnapshot(const std::string& folder);

// A folder made by tests/support/make-host-links: "game" with links ("dlink" and
// "folder\deeplink" to the folder "outside", "flink.dat" to "outside\victim.dat"), a pipe
// ("pipe"), "ships.lst" and "folder\inside.txt"; and "outside". Natively made afresh below dir;
// under Wine, which cannot make links or pipes, the one the host made before the test
// (OSP_HOST_LINKS, a CTest fixture), which every test leaves as it found it. Empty when there
// is none.
std::string HostLinks(const TempDir& dir);

// A folder made by tests/support/make-tool-packages: packages written by the archivers
// themselves (packages/ROW.ovx, with the names of their files in ROW.files), the files they
// hold (src) and the game folder they go into (game). Natively made afresh below dir; under
// Wine the one the host made before the test (OSP_TOOL_PACKAGES, a CTest fixture). Empty when
// there is none.
std::string ToolPackages(const TempDir& dir);

}  // namespace testing_support
