// A patch folder, game folders and settings in a temporary folder, packages built with the
// project's own archive writer, and a view that records what the engine showed.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "install/Installer.h"
#include "install/View.h"
#include "os/ForwardingOs.h"
#include "os/Os.h"
#include "package/ArchiveReader.h"
#include "package/ArchiveWriter.h"
#include "support/TestSupport.h"

namespace install_testing {

class RecordingView : public install::View {
public:
    void SetStatus(const std::string& text) override { statuses.push_back(text); }
    int GetProgress() override { return position; }
    void SetProgress(int p) override {
        position = p;
        positions.push_back(p);
    }
    void Pump() override {
        ++pumps;
        if (onPump) onPump();
    }
    bool ShowBanner(const std::string& path) override {
        banners.push_back(testing_support::ReadFile(path));
        return loadBanner;
    }

    std::vector<std::string> statuses;
    std::vector<int> positions;
    std::vector<std::string> banners;
    int position = 0;
    int pumps = 0;
    bool loadBanner = true;
    std::function<void()> onPump;
};

struct Entry {
    std::string name;
    std::string data;
};

// Patch data: a head of 13 bytes, the record count, then (offset, bytes) records.
std::string MakePatch(const std::vector<std::pair<uint32_t, std::string>>& records,
                      int16_t countOverride = 0, bool useOverride = false);

// Files whose writes are not pushed to the disk, for tests that judge what the folders hold,
// not what survives a power cut (FaultInjectionTest does), and whose hundreds or thousands of
// files would each wait for the disk.
class UnflushedOs : public os::ForwardingOs {
public:
    using ForwardingOs::ForwardingOs;
    std::unique_ptr<os::File> Open(const std::string& path, os::OpenMode mode) override {
        auto file = target.Open(path, mode);
        return file ? std::make_unique<Unflushed>(std::move(file)) : nullptr;
    }
    bool FlushFiles(const std::vector<std::string>&) override { return true; }

private:
    class Unflushed final : public os::File {
    public:
        explicit Unflushed(std::unique_ptr<os::File> file) : file(std::move(file)) {}
        int64_t Read(void* buffer, int64_t size) override { return file->Read(buffer, size); }
        bool Write(const void* data, int64_t size) override { return file->Write(data, size); }
        bool Seek(int64_t offset) override { return file->Seek(offset); }
        int64_t Tell() override { return file->Tell(); }
        int64_t Size() override { return file->Size(); }
        bool Flush() override { return true; }
        bool Close() override { return file->Close(); }

    private:
        std::unique_ptr<os::File> file;
    };
};

class InstallTest : public ::testing::Test {
protected:
    InstallTest();
    ~InstallTest() override;

    // Folders of the settings: patch folder and the folder of every game.
    std::string patches;
    std::string Game(int id) const { return games.at(id); }
    std::string GamePath(int id, const std::string& rel) const { return Game(id) + "\\" + rel; }

    void MakePackage(const std::string& name, const std::vector<Entry>& entries);
    void MakeBaseMarker(int game);
    void PutGameFile(int game, const std::string& rel, const std::string& data);
    std::string GameFile(int game, const std::string& rel) const;

    // A double-click: the engine's whole operation. Refusals answer their result, a commit
    // Ready; an operation that was undone or left unfinished fails the test (Run tells those).
    install::InstallResult Activate(const std::string& entry);
    install::Outcome Run(const std::string& entry);
    // Gives the engine another file system (it starts on sys).
    void EngineOs(os::Os& engineOs);
    // The entry the list would hand over for a package: its backup archive when installed.
    std::string ListEntry(const std::string& packageName) const;
    install::InstallResult Toggle(const std::string& packageName) { return Activate(ListEntry(packageName)); }

    // Entry names of an archive in order, and one entry's bytes.
    std::vector<std::string> EntryNames(const std::string& archivePath) const;
    std::string EntryData(const std::string& archivePath, const std::string& name) const;
    std::string SlotFile(int game) const;

    testing_support::TestOs sys;
    os::OsOverride use{sys};
    std::map<int, std::string> games;
    package::ArchiveWriter writer;
    std::unique_ptr<install::Installer> installer;
    RecordingView view;
};

}  // namespace install_testing
