// What a file step of an install or removal gets to work with, and nothing more: the archive
// being applied, the backup archive being written, the view, the file system of the operation
// (the staging layer, so that no game file changes before the commit), the uninstall script,
// and where to report the first thing that could not be done. A step answers false when it
// could not do its work; the operation is then undone as a whole.
#pragma once

#include <string>
#include <vector>

#include "install/UninstallScript.h"
#include "install/View.h"
#include "os/Os.h"
#include "package/ArchiveReader.h"
#include "package/ArchiveWriter.h"

namespace install {

// Why an operation could not be carried out: the file and what went wrong with it.
struct StepFailure {
    std::string file;
    std::string what;
    bool Empty() const { return what.empty(); }
};

struct StepContext {
    package::ArchiveReader& reader;
    package::ArchiveWriter& writer;  // open on the backup archive in an install only
    View& view;
    os::Os& fs;
    UninstallScript& script;
    std::string gameFolder;
    bool removal = false;
    StepFailure failure;

    // Records the first failure and answers false, for "return context.Fail(...)".
    bool Fail(const std::string& file, const std::string& what) {
        if (failure.Empty()) failure = {file, what};
        return false;
    }
    std::string Target(const std::string& relName) const { return gameFolder + "\\" + relName; }
    // A data entry of the archive into memory; a failure when it cannot be read.
    bool ReadEntry(const std::string& entry, std::vector<char>& data, int64_t& size, bool terminate) {
        return reader.ExtractToMemory(entry, data, size, terminate) ||
               Fail(entry, "could not be read from the archive");
    }
};

}  // namespace install
