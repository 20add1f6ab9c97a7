// The settings and the package list, read and written exactly as the window does.
#include <algorithm>
#include <cstdio>

#include "cli/Commands.h"
#include "cli/Diagnosis.h"
#include "cli/Terminal.h"
#include "common/Ascii.h"
#include "os/Os.h"
#include "package/ArchiveReader.h"
#include "platform/PlatformTable.h"
#include "platform/Settings.h"
#include "ui/Catalogue.h"

namespace cli {

namespace {

// Gives the settings key of the row's platform-table entry, used for reading and writing the
// folder and as the name printed by RunFolders.
std::string KeyOf(int row) { return std::string(platform::PlatformTable::Row(row).settingsKey); }

// The row or tab argument; a usage error is reported when it is not one.
bool RowArgument(const std::string& text, const char* what, int& row) {
    // ParseRow decides whether the text is a valid row; a usage error is reported only when it is
    // not.
    if (ParseRow(text, row)) return true;
    ReportError(std::string(what) + " must be a number from 0 to 5, not '" + text + "'");
    return false;
}

// Why the read-me of entry could not be read.
std::string ReadmeTrouble(const platform::Settings& settings, const std::string& entry) {
    // Causes are checked from the outside in: the patch folder, then the package file, then
    // whether it opens as an archive, then whether it has a readme.txt entry. The first one that
    // fails is the answer.
    const std::string folder = settings.GetFolder(platform::kPatchFolder);
    if (std::string hint = FolderHint(platform::kPatchFolder, folder); !hint.empty()) return hint;
    const std::string source = ui::ReadmeSource(entry);
    const std::string path = folder + "\\" + source;
    if (!os::Current().Exists(path)) return NoSuchPackageHint(folder, source);
    package::ArchiveReader reader;
    if (!reader.Open(path)) return "not a ZIP archive: " + Shown(path) + " is damaged, or no package at all";
    // This is only reached after ReadPatchReadme has failed. So a readme.txt found here, matched
    // without regard to case, means it is present but its data could not be read.
    for (int32_t i = 0; i < reader.EntryCount(); ++i) {
        package::EntryInfo info;
        if (reader.GetEntryInfo(i, info) && common::EqualsNoCase(info.name, "readme.txt")) {
            return "the readme.txt of " + source + " is damaged: its data does not unpack";
        }
    }
    return source + " holds no readme.txt";
}

}  // namespace

int RunFolders(const Arguments&) {
    platform::Settings settings;
    for (int row = 0; row < platform::kRowCount; ++row) {
        // A value that cannot be used here is shown as it is, with why it counts as not set.
        const std::string value = settings.FolderValue(row);
        // FolderPathTrouble is asked only of a non-empty raw value. An empty one is printed
        // through GetFolder like any usable value.
        const std::string trouble = value.empty() ? std::string() : os::Current().FolderPathTrouble(value);
        // A usable value is shown as GetFolder resolves it, which can differ from the raw value.
        // RunSetFolder below warns when a registry record takes precedence.
        const std::string shown = trouble.empty() ? Shown(settings.GetFolder(row)) : value + " (not set: " + trouble + ")";
        std::printf("%s=%s\n", KeyOf(row).c_str(), shown.c_str());
    }
    return kExitOk;
}

// The value is saved before any checks, so every warning still ends with kExitOk. An empty folder
// clears the setting and returns without checks.
int RunSetFolder(const Arguments& args) {
    int row = 0;
    if (!RowArgument(args[0], "ROW", row)) return kExitUsage;
    const std::string& folder = args[1];
    const platform::Settings settings;
    settings.SetFolder(KeyOf(row), folder);
    if (folder.empty()) return kExitOk;
    // Saved all the same: a folder on a drive that is not mounted yet is a folder still.
    os::Os& sys = os::Current();
    if (const std::string trouble = sys.FolderPathTrouble(folder); !trouble.empty()) {
        Report(folder, "warning: " + trouble + "; it counts as not set (saved all the same)");
        return kExitOk;
    }
    // No return follows this warning, so the read-back checks below still run for a missing folder
    // or a file.
    if (!sys.IsFolder(folder)) {
        Report(Shown(folder), std::string("warning: ") + (sys.Exists(folder) ? "a file, not a folder" : "no such folder") +
                                  " (saved all the same)");
    }
    const std::string used = settings.GetFolder(row);
    // If kPathBufferSize were 260, a folder of 260 or more characters would warn "longer than 259"
    // and show the shortened value that is read back.
    if (folder.size() >= static_cast<size_t>(platform::kPathBufferSize)) {
        Report(Shown(folder), "warning: longer than " + std::to_string(platform::kPathBufferSize - 1) +
                                  " characters: the folder is read back as " + Shown(used));
    } else if (used != folder) {
        Report(Shown(folder), "warning: the game's registry record comes first: " +
                                  std::string(platform::PlatformTable::Row(row).tabLabel) + " is looked for in " +
                                  Shown(used));
    }
    return kExitOk;
}

// Entries are compared in lower case, and the stable sort keeps the catalogue's own order for
// entries that differ only in case.
std::vector<ui::CatalogueRow> ListedRows(const platform::Settings& settings, int tab) {
    std::vector<ui::CatalogueRow> rows = ui::BuildCatalogue(settings, tab);
    std::stable_sort(rows.begin(), rows.end(), [](const ui::CatalogueRow& a, const ui::CatalogueRow& b) {
        return common::ToLowerAscii(a.entry) < common::ToLowerAscii(b.entry);
    });
    return rows;
}

int RunList(const Arguments& args) {
    int tab = 0;
    if (!RowArgument(args[0], "TAB", tab)) return kExitUsage;
    platform::Settings settings;
    for (const ui::CatalogueRow& row : ListedRows(settings, tab)) {
        std::printf("%s\t%s\t%s\n", row.displayName.c_str(),
                    row.installed ? ui::kStatusInstalled : ui::kStatusReady, row.entry.c_str());
    }
    return kExitOk;
}

int RunReadme(const Arguments& args) {
    std::string text;
    const platform::Settings settings;
    // On failure, a single hint line says why and the exit code is kExitNone rather than a usage
    // error.
    if (!ui::ReadPatchReadme(settings, args[0], text)) {
        Report(args[0], "no read-me", {ReadmeTrouble(settings, args[0])});
        return kExitNone;
    }
    // Binary mode writes the read-me bytes without newline translation. The flush happens before
    // returning the exit code.
    UseBinaryStdout();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return kExitOk;
}

}  // namespace cli
