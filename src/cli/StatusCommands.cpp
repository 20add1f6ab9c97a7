// What is installed, what happened, and whether the game folders still hold what the installs
// left: "orva status", "orva log" and "orva verify".
#include <cstdio>
#include <cstdlib>

#include "cli/Commands.h"
#include "common/Ascii.h"
#include "install/Fingerprint.h"
#include "install/History.h"
#include "os/Os.h"
#include "platform/Names.h"
#include "platform/PlatformTable.h"
#include "platform/Settings.h"
#include "ui/InstalledPackages.h"

namespace cli {

// Prints one tab-separated line per installed package: tab label, display name, list entry, slot
// text, time text and the number of changed files. It ignores its arguments.
int RunStatus(const Arguments&) {
    for (const ui::InstalledPackage& p : ui::ListInstalled(platform::Settings())) {
        std::printf("%s\t%s\t%s\t%s\t%s\t%d\n", std::string(platform::PlatformTable::Row(p.tab).tabLabel).c_str(),
                    p.displayName.c_str(), p.entry.c_str(), ui::SlotText(p).c_str(), ui::TimeText(p).c_str(),
                    p.filesChanged);
    }
    return kExitOk;
}

int RunLog(const Arguments& args) {
    // SIZE_MAX stands for no limit, so with no arguments every history line is printed.
    size_t last = SIZE_MAX;
    if (!args.empty()) {
        const std::string count = args.size() == 2 ? args[1] : std::string();
        // Only "-n N" with 1 to 9 digits passes. A lone "-n" leaves count empty and is refused.
        // Nine digits stay below 1000000000, which fits in unsigned long, so strtoul cannot
        // overflow.
        if (args[0] != "-n" || count.empty() || count.size() > 9 ||
            count.find_first_not_of("0123456789") != std::string::npos) {
            ReportError("log takes -n and a number of lines");
            return kExitUsage;
        }
        last = static_cast<size_t>(std::strtoul(count.c_str(), nullptr, 10));
    }
    const std::vector<install::HistoryLine> lines = install::ReadHistory(os::Current(), platform::Settings());
    const size_t first = lines.size() > last ? lines.size() - last : 0;
    for (size_t i = first; i < lines.size(); ++i) std::printf("%s\n", install::FormatHistoryLine(lines[i]).c_str());
    return kExitOk;
}

namespace {

// Prints how one package stands; false when anything differs.
bool VerifyOne(const platform::Settings& settings, const std::string& backup) {
    const install::PackageCheck check = install::CheckPackage(os::Current(), settings, backup);
    const std::string name = platform::StemOf(backup);
    switch (check.read) {
        case install::FingerprintRead::Missing:
            std::printf("%s: no fingerprint\n", name.c_str());
            // A package without a fingerprint does not count as differing.
            return true;
        case install::FingerprintRead::Damaged:
            std::printf("%s: fingerprint damaged (%s)\n", name.c_str(),
                        os::Current().DisplayPath(install::FingerprintPath(settings, backup)).c_str());
            return false;
        case install::FingerprintRead::Read:
            break;
    }
    if (check.differences.empty()) {
        std::printf("%s: intact\n", name.c_str());
        return true;
    }
    // One line is printed per differing or missing file, with its path in the game folder.
    for (const install::FileDifference& d : check.differences) {
        std::printf("%s: %s %s\n", name.c_str(), d.missing ? "missing" : "differs",
                    os::Current().DisplayPath(check.gameFolder + "\\" + d.file).c_str());
    }
    return false;
}

}  // namespace

int RunVerify(const Arguments& args) {
    const platform::Settings settings;
    std::vector<std::string> backups;
    // No argument, or "--all", verifies every installed package.
    if (!args.empty() && args[0] != "--all") {
        // "x", "x.ovx" and "x.backup" all name the install of x.ovx.
        const std::string& name = args[0];
        // A name with the backup extension is used as given. Otherwise the package extension is
        // added if it is missing, and BackupNameOf turns the result into the backup name.
        const std::string backup =
            common::EndsWithNoCase(name, platform::kBackupExtension) ? name
            : platform::BackupNameOf(common::EndsWithNoCase(name, platform::kPackageExtension)
                                         ? name
                                         : name + std::string(platform::kPackageExtension));
        // Installed means the backup archive is present in the patch folder.
        if (!os::Current().Exists(settings.GetFolder(platform::kPatchFolder) + "\\" + backup)) {
            ReportError(args[0] + " is not installed");
            return kExitWrongState;
        }
        backups.push_back(backup);
    } else {
        for (const ui::InstalledPackage& p : ui::ListInstalled(settings)) backups.push_back(p.entry);
    }
    bool intact = true;
    // VerifyOne comes first so every package is checked and reported, even after one differs. With
    // intact on the left, the && would skip the rest.
    for (const std::string& backup : backups) intact = VerifyOne(settings, backup) && intact;
    return intact ? kExitOk : kExitDiffers;
}

}  // namespace cli
