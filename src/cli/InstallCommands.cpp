// Installs and removals, through the same preparation, driver and end clean-up as a
// double-click in the window.
#include <algorithm>
#include <cstdio>

#include "cli/Commands.h"
#include "cli/Diagnosis.h"
#include "cli/Terminal.h"
#include "cli/TerminalView.h"
#include "common/Ascii.h"
#include "install/InstallPlan.h"
#include "install/Installer.h"
#include "os/Os.h"
#include "package/ArchiveWriter.h"
#include "platform/Names.h"
#include "platform/Settings.h"

namespace cli {

namespace {

bool IsBackupName(const std::string& name) {
    return common::EndsWithNoCase(name, platform::kBackupExtension);
}

// The package file of a name given by the user: "x", "x.ovx" and "x.backup" all mean x.ovx.
std::string PackageNameOf(const std::string& name) {
    if (IsBackupName(name)) return platform::StemOf(name) + std::string(platform::kPackageExtension);
    if (common::EndsWithNoCase(name, platform::kPackageExtension)) return name;
    return name + std::string(platform::kPackageExtension);
}

bool IsInstalled(const std::string& packageName) {
    const std::string folder = platform::Settings().GetFolder(platform::kPatchFolder);
    return os::Current().Exists(folder + "\\" + platform::BackupNameOf(packageName));
}

// For a package that is not even in the patch folder, where it was looked for.
std::vector<std::string> NotThereHints(const std::string& packageName) {
    const std::string folder = platform::Settings().GetFolder(platform::kPatchFolder);
    if (os::Current().Exists(folder + "\\" + packageName)) return {};
    return {NoSuchPackageHint(folder, packageName)};
}

constexpr std::string_view kWithDependants = "--with-dependants";
constexpr std::string_view kForce = "--force";
constexpr std::string_view kNoConflicts = "--no-conflicts";
constexpr std::string_view kReapply = "--reapply";

// What a double-click runs; with dependants, the window's Yes to its question before the
// removal of a base package. An install that meets what installed packages changed is said
// so first and goes on, as the window's Yes to its question; with --no-conflicts the engine
// refuses it instead.
int Activate(const std::string& entry, const Arguments& args) {
    package::ArchiveWriter writer;
    install::Installer installer(writer);
    install::ActivateOptions options;
    options.withDependants = HasOption(args, kWithDependants);
    options.acceptChangedFiles = HasOption(args, kForce);
    options.refuseConflicts = HasOption(args, kNoConflicts);
    options.reapply = HasOption(args, kReapply);
    if (!IsBackupName(entry) && !options.refuseConflicts) {
        const std::string lines = install::ConflictLines(
            platform::StemOf(entry), install::InstallCollisions(installer.Files(), installer.Settings(), entry));
        for (size_t at = 0; at < lines.size();) {
            const size_t end = std::min(lines.find('\n', at), lines.size());
            Report(entry, "warning: " + lines.substr(at, end - at));
            at = end + 1;
        }
    }
    // What a forced removal cannot give back as found is said before the backup archive that
    // holds the saved state goes.
    if (IsBackupName(entry) && options.acceptChangedFiles) {
        for (const std::string& text :
             install::ChangesBeforeRemoval(installer.Files(), installer.Settings(), entry, options.withDependants)) {
            Report(entry, "warning: " + text);
        }
    }
    TerminalView view(stderr, StderrIsTerminal());
    options.dependantRemoved = [&](const install::Outcome& removed) {
        if (!removed.Succeeded()) return;
        view.Finish();
        std::printf("removed %s\n", PackageNameOf(removed.package).c_str());
        std::fflush(stdout);
    };
    const install::Outcome outcome = install::Activate(installer, view, entry, options);
    view.Finish();
    return ReportOutcome(outcome, installer);
}

}  // namespace

int RefuseInstalledPackageFile(const std::string& entry) {
    // The window never hands over the package file of an installed package (its row names
    // the backup archive), and for good reason: a second install would write a new backup
    // archive over the one that holds the saved game files.
    if (IsBackupName(entry) || !IsInstalled(entry)) return kExitOk;
    Report(entry, "installed; its list entry is " + platform::BackupNameOf(entry),
           {"orva remove " + entry + " takes it out"});
    return kExitWrongState;
}

int RunActivate(const Arguments& args) {
    const std::string& entry = args[0];
    if (const int refused = RefuseInstalledPackageFile(entry); refused != kExitOk) return refused;
    return Activate(entry, args);
}

int RunInstallCommand(const Arguments& args) {
    const std::string package = PackageNameOf(args[0]);
    if (IsInstalled(package)) {
        Report(package, "already installed", {"orva remove " + package + " takes it out"});
        return kExitWrongState;
    }
    return Activate(package, args);
}

int RunRemove(const Arguments& args) {
    const std::string package = PackageNameOf(args[0]);
    if (!IsInstalled(package)) {
        Report(package, "not installed", NotThereHints(package));
        return kExitWrongState;
    }
    return Activate(platform::BackupNameOf(package), args);
}

}  // namespace cli
