/*
 * Implements the shared test helpers on std::filesystem: TempDir makes and removes unique folders,
 * TestOs points the user folders into one of them and answers registry reads from a map, and
 * Snapshot and ContentSnapshot turn a folder tree into a name-to-content map that tests compare.
 * Paths arrive in the core's backslash form, and HostPath turns them into paths that
 * std::filesystem understands on the host.
 */
#include "support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "os/Os.h"
#include "package/ArchiveReader.h"

namespace fs = std::filesystem;

namespace testing_support {

namespace {

fs::path HostPath(const std::string& corePath) {
    std::string p = corePath;
#ifndef _WIN32
    // Off Windows a backslash is an ordinary name character, so it must become "/" to act as a
    // separator.
    for (char& c : p) {
        if (c == '\\') c = '/';
    }
#endif
    return fs::path(p);
}

}  // namespace

// A random number plus a counter shared by the whole process makes a clash unlikely;
// create_directory answers false when the folder already exists, and the loop then tries another
// name.
TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    fs::path base = fs::temp_directory_path();
    for (;;) {
        fs::path candidate = base / ("osp-" + std::to_string(rd()) + "-" +
                                     std::to_string(counter.fetch_add(1)));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            path = candidate.string();
            break;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    fs::remove_all(HostPath(path), ec);
}

// appData and documents lie below this TestOs's own root folder and are removed with it.
TestOs::TestOs() : os::ForwardingOs(os::Native()) {
    appData = root.Join("AppData");
    documents = root.Join("Documents");
    os::Native().CreateFolder(appData);
    os::Native().CreateFolder(documents);
}

bool TestOs::ReadMachineRegistryString(const std::string& key, const std::string& valueName,
                                       int bufferSize, std::string& value) {
    if (!fakeRegistry) return target.ReadMachineRegistryString(key, valueName, bufferSize, value);
    auto it = registry.find(key + "|" + valueName);
    if (it == registry.end()) return false;
    // The value must fit the caller's buffer together with its terminating null: "abc" needs a
    // bufferSize of at least 4.
    if (it->second.size() + 1 > static_cast<size_t>(bufferSize)) return false;
    value = it->second;
    return true;
}

void TestOs::SetRegistry(const std::string& key, const std::string& value,
                         const std::string& valueName) {
    registry[key + "|" + valueName] = value;
}

std::string ReadFile(const std::string& path) {
    std::string data;
    // "<missing>" can never equal an empty file's content, so a deleted file is never taken for an
    // empty one.
    if (!os::ReadWholeFile(path, data)) return "<missing>";
    return data;
}

std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    fs::path root = HostPath(folder);
    std::error_code ec;
    // A folder that does not exist gives an empty map.
    if (!fs::exists(root, ec)) return files;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // An error while walking stops the walk; the map then holds what was seen so far.
        if (ec) break;
        std::string rel = it->path().lexically_relative(root).generic_string();
        // Links are not followed and pipes not opened (a read of one would wait for good).
        const fs::file_status status = it->symlink_status(ec);
        if (ec) {
            files[rel] = "<unknown>";
            ec.clear();
        } else if (fs::is_symlink(status)) {
            const fs::path to = fs::read_symlink(it->path(), ec);
            files[rel] = "-> " + (ec ? std::string("?") : to.generic_string());
            ec.clear();
        } else if (fs::is_directory(status)) {
            // The trailing "/" lets an empty folder show up and keeps it apart from a file of the
            // same name.
            files[rel + "/"] = "";
        } else if (!fs::is_regular_file(status)) {
            files[rel] = "<special>";
        } else {
            std::ifstream in(it->path(), std::ios::binary);
            files[rel] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return files;
}

std::map<std::string, std::string> ContentSnapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (auto& [name, data] : Snapshot(folder)) {
        // Only names longer than ".backup" count, and folder keys end in "/", so a folder such as
        // "tie-folder.backup/" keeps its empty content.
        if (name.size() > 7 && name.compare(name.size() - 7, 7, ".backup") == 0) {
            package::ArchiveReader reader;
            std::string listing = "archive:";
            // An archive that cannot be opened is listed as just "archive:".
            if (reader.Open(folder + "\\" + name)) {
                for (int32_t i = 0; i < reader.EntryCount(); ++i) {
                    package::EntryInfo info;
                    reader.GetEntryInfo(i, info);
                    std::vector<char> block;
                    int64_t size = 0;
                    reader.ExtractToMemory(info.name, block, size, false);
                    listing += "\n" + info.storedName + "=" + std::string(block.begin(), block.begin() + size);
                }
                reader.Close();
            }
            data = listing;
        }
        files[name] = data;
    }
    return files;
}

}  // namespace testing_support
