/*
 * Turns a folder into a package. ListPackageFolder gathers every file below it into PackFile
 * entries sorted by name. NameProblems then checks those names and that an install.cfg is present.
 * FolderEntries and ReadFolderScript expose the same list for script checks, and WritePackage zips
 * it with byte-based progress. All of these work on the vector that ListPackageFolder fills.
 */
#include "cli/PackageBuilder.h"

#include <algorithm>

#include "common/Ascii.h"
#include "install/DataEntries.h"
#include "os/Os.h"
#include "package/ArchiveReader.h"
#include "package/ArchiveWriter.h"
#include "package/EntryNames.h"

namespace cli {

namespace {

constexpr std::string_view kScriptName = "install.cfg";
// Deeper than any game's folders; stops a folder link that points back up.
constexpr int kMaxDepth = 32;

bool ListBelow(const std::string& folder, const std::string& prefix, int depth,
               std::vector<PackFile>& files) {
    // Going past kMaxDepth fails the whole listing instead of truncating it quietly.
    if (depth > kMaxDepth) return false;
    auto search = os::Current().FindFiles(folder, "");
    if (!search) return true;  // an empty folder
    std::vector<std::string> names;
    std::string name;
    while (search->Next(name)) {
        if (name != "." && name != "..") names.push_back(name);
    }
    // The names are gathered and the search is released before recursing, so a deeper folder is
    // never listed while this one's search is still open.
    search.reset();
    for (const std::string& n : names) {
        const std::string path = folder + "\\" + n;
        if (os::Current().IsFolder(path)) {
            if (!ListBelow(path, prefix + n + "/", depth + 1, files)) return false;
        } else {
            // The prefix accumulates the path, so a file c in folder b under a becomes "a/b/c".
            files.push_back({prefix + n, path});
        }
    }
    return true;
}

const PackFile* ScriptFile(const std::vector<PackFile>& files) {
    for (const PackFile& f : files) {
        if (common::EqualsNoCase(f.entryName, kScriptName)) return &f;
    }
    return nullptr;
}

}  // namespace

bool ListPackageFolder(const std::string& folder, std::vector<PackFile>& files) {
    files.clear();
    if (!os::Current().IsFolder(folder)) return false;
    if (!ListBelow(folder, "", 0, files)) return false;
    // This sort is byte-wise and case-sensitive, so "B" sorts before "a".
    std::sort(files.begin(), files.end(),
              [](const PackFile& a, const PackFile& b) { return a.entryName < b.entryName; });
    return true;
}

std::vector<NameProblem> NameProblems(const std::vector<PackFile>& files) {
    std::vector<NameProblem> problems;
    for (const PackFile& f : files) {
        const std::string& name = f.entryName;
        // Each file gets at most one problem, the first failing check in this order: the length
        // limit, whether the name stays inside the folder, and whether removal could name it as a
        // single word.
        if (name.size() >= static_cast<size_t>(package::kNameBufferSize)) {
            problems.push_back({name, "too long for an entry name"});
        } else if (!package::StaysInside(name)) {
            problems.push_back({name, "not a name the install may write"});
        } else if (!IsDataEntryName(name) && !install::IsOneScriptWord(name)) {
            problems.push_back({name, "holds a blank, tab or apostrophe: its removal could not name it"});
        }
    }
    // The empty entry name marks a problem with the folder as a whole.
    if (!ScriptFile(files)) problems.push_back({"", "the folder holds no install.cfg"});
    return problems;
}

PackageEntries FolderEntries(const std::vector<PackFile>& files) {
    PackageEntries entries;
    for (const PackFile& f : files) entries.names.push_back(f.entryName);
    // The lambda captures files by reference, so the vector must outlive the returned entries. A
    // name that is not in files reads as false.
    entries.read = [&files](const std::string& name, std::string& data) {
        for (const PackFile& f : files) {
            if (f.entryName == name) return os::ReadWholeFile(f.sourcePath, data);
        }
        return false;
    };
    return entries;
}

bool ReadFolderScript(const std::vector<PackFile>& files, std::string& script) {
    const PackFile* file = ScriptFile(files);
    return file && os::ReadWholeFile(file->sourcePath, script);
}

bool WritePackage(const std::vector<PackFile>& files, const std::string& output, install::View& view) {
    os::Os& sys = os::Current();
    std::vector<int64_t> sizes;
    int64_t total = 0;
    // A file that cannot be opened counts 0 bytes here, and AddFile decides its fate later.
    for (const PackFile& f : files) {
        auto file = sys.Open(f.sourcePath, os::OpenMode::Read);
        sizes.push_back(file ? file->Size() : 0);
        total += sizes.back();
    }
    view.SetStatus("Packing files...");
    view.SetProgress(0);
    package::ArchiveWriter writer;
    if (!writer.Create(output)) return false;
    bool ok = true;
    int64_t done = 0;
    for (size_t i = 0; i < files.size() && ok; ++i) {
        ok = writer.AddFile(files[i].sourcePath, files[i].entryName);
        done += sizes[i];
        // With files of 300 and 100 bytes, progress goes to 75 and then 100. An empty or all-zero
        // total reports 100 straight away.
        view.SetProgress(total > 0 ? static_cast<int>(done * 100 / total) : 100);
    }
    // Close runs even after a failed AddFile. On any failure the partial archive is deleted,
    // except when Create itself failed.
    ok = writer.Close() && ok;
    if (!ok) sys.RemoveFile(output);
    return ok;
}

}  // namespace cli
