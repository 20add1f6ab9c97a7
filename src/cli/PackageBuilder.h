// Building a package from a folder: the files below it become entries under their relative
// names ("/" between folders), after the same name checks the install would make.
#pragma once

#include <string>
#include <vector>

#include "cli/ScriptCheck.h"
#include "install/View.h"

namespace cli {

struct PackFile {
    std::string entryName;   // relative to the folder, "/" between components
    std::string sourcePath;  // core path of the file
};

// Every file below folder, in name order; false when folder cannot be read.
bool ListPackageFolder(const std::string& folder, std::vector<PackFile>& files);

// A name the install would refuse, or a missing script.
struct NameProblem {
    std::string entryName;  // the file's entry name; empty for the folder as a whole
    std::string text;
};

// Why the files' names would make a package that the install refuses or could not remove
// again; empty when there is no reason.
std::vector<NameProblem> NameProblems(const std::vector<PackFile>& files);

// The files as the entries of the package they would make.
PackageEntries FolderEntries(const std::vector<PackFile>& files);

// The text of the file that becomes "install.cfg"; false when there is none or it cannot be
// read.
bool ReadFolderScript(const std::vector<PackFile>& files, std::string& script);

// Writes the archive; a part-written output is removed again. The view's progress follows
// the bytes written.
bool WritePackage(const std::vector<PackFile>& files, const std::string& output, install::View& view);

}  // namespace cli
