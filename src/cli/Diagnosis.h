// What lies behind a refusal, for the lines orva prints under the window's message: which of
// the causes that share one message it was (a package that is not there or not a ZIP
// archive, a game folder that is not set or does not exist, a base package that is not
// installed, a script line), and what to do about it. Everything is looked at afresh on the
// disk after the refusal; nothing is changed.
#pragma once

#include <string>
#include <vector>

#include "cli/ScriptCheck.h"
#include "install/Installer.h"
#include "package/ArchiveReader.h"

namespace cli {

// The hint lines for a preparation of installer that answered result.
std::vector<std::string> RefusalHints(const install::Installer& installer, install::InstallResult result);
// The same for a preparation that found prepared and answered result with detail.
std::vector<std::string> RefusalHints(const platform::Settings& settings, const install::PreparedOperation& prepared,
                                      const std::string& detail, install::InstallResult result);

// The entries of the archive open in reader, read through it while it stays open.
PackageEntries ArchiveEntries(package::ArchiveReader& reader);

// "the X-wing Alliance folder /games/xwa does not exist; set it with orva set-folder 5 PATH",
// or the same for a folder that is not set or names a file; empty when the folder of row
// (0 to 5) is one.
std::string FolderHint(int row, const std::string& folder);

// "no such package in FOLDER", with "; did you mean NAME?" for a package or backup archive
// there whose name is near name.
std::string NoSuchPackageHint(const std::string& patchFolder, const std::string& name);

}  // namespace cli
