// The installer: the package (or backup archive) being applied and one install or removal of
// it, from the double-click to the last rename.
//
//   Activate (below)           what a double-click runs: Prepare, RunInstall, FinishInstall,
//                              and one Outcome for the front end to show
//   Prepare                    Preparation (Preparation.h): every test, nothing written; then
//                              Operation::Lock and Begin (Operation.h): journal, backup scratch,
//                              slot claims; the head of the uninstall script; the banner
//   RunInstall                 the steps (InstallDriver.h) through the operation's staging
//                              layer, the backup archive closed, Operation::Seal and Commit
//   FinishInstall              the package closed
//
// Every file is reached through the Os the installer was given.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "install/InstallPlan.h"
#include "install/InstallResult.h"
#include "install/Operation.h"
#include "install/Preparation.h"
#include "install/RemovalLosses.h"
#include "install/UninstallScript.h"
#include "install/View.h"
#include "os/Os.h"
#include "package/ArchiveReader.h"
#include "package/ArchiveWriter.h"
#include "platform/Settings.h"

namespace install {

class Installer {
public:
    // writer is the process's one backup-archive writer.
    explicit Installer(package::ArchiveWriter& writer, os::Os& sys = os::Current());
    Installer(const Installer&) = delete;
    Installer& operator=(const Installer&) = delete;
    ~Installer();

    // Opens the package (or backup archive) named packageName in the patch folder and tests
    // it; on Ready the operation has begun: slots claimed, the backup archive open.
    // A removal whose game files were changed since the install (Fingerprint.h) is refused
    // with ChangedSinceInstall unless acceptChangedFiles is set.
    // A removal whose changes meet those of packages installed after it (Reapply,
    // InstallPlan.h) is refused with LaterPackagesMeet unless AllowReapply was given; when
    // shown is not empty, also when the packages it would take out (newest first) are not
    // those. One of them that could not be put back refuses it with LaterPackageStays.
    InstallResult Prepare(View& view, const std::string& packageName, bool acceptChangedFiles = false);
    void AllowReapply(bool allowed, const std::vector<std::string>& shown = {}) {
        reapplyAllowed = allowed;
        reapplyShown = shown;
    }
    // The packages the prepared removal takes out and puts back, oldest first.
    const std::vector<PutBack>& PutBacks() const { return later; }
    // Carries the prepared operation out and answers how it ended; a refusal (Busy) when it is
    // already running, and PatchNotFound when nothing is prepared.
    Outcome RunInstall(View& view);
    // The end clean-up: closes the package; an operation prepared but never run is undone.
    // Asked for while an install runs, it is carried out when the install returns.
    void FinishInstall();
    // True while RunInstall runs.
    bool Busy() const { return busy; }
    // True from a preparation that answered Ready until the end clean-up.
    bool Opened() const { return opened; }

    // What the last preparation found, and the detail of its refusal.
    const PreparedOperation& Prepared() const { return prepared; }
    const std::string& Detail() const { return detail; }
    // The sentence about an interrupted operation that the last Prepare ended first, if any.
    const std::string& Recovery() const { return recovery; }
    const platform::Settings& Settings() const { return settings; }
    // The open package, for a plan of what the prepared install would do.
    package::ArchiveReader& Reader() { return reader; }
    os::Os& Files() const { return sys; }

private:
    void ShowBanner(View& view);
    void Close();
    // The steps of one archive through the operation's staging layer; an install's backup
    // archive (open in writer) is completed and closed.
    bool Apply(View& view, package::ArchiveReader& from, const PreparedOperation& p, StepFailure& failure);
    bool TakeOutLater(View& view, StepFailure& failure);
    // False with refused set when a package could not be put back after all.
    bool PutBackLater(View& view, StepFailure& failure, InstallResult& refused, std::string& refusal);

    os::Os& sys;
    package::ArchiveWriter& writer;
    platform::Settings settings;
    package::ArchiveReader reader;
    PreparedOperation prepared;
    std::string detail;
    std::string recovery;
    UninstallScript script;
    std::unique_ptr<Operation> operation;
    std::vector<PutBack> later;
    bool reapplyAllowed = false;
    std::vector<std::string> reapplyShown;
    bool acceptLosses = false;  // the prepared removal may leave what it cannot undo
    std::vector<RemovalLoss> notUndone;  // what the last run left as it found it, with consent
    bool opened = false;
    bool busy = false;
    bool finishRequested = false;
};

struct ActivateOptions {
    // The removal of a base package removes the other installed packages of its game first,
    // newest first (BaseRemoval.h); without it, such a removal is refused.
    bool withDependants = false;
    // Told how the removal of each of them ended, in turn.
    std::function<void(const Outcome&)> dependantRemoved;
    // A removal goes ahead also when game files it puts back or deletes were changed after
    // the install, or no longer allow a change to be undone (RemovalLosses.h); without it such
    // a removal is refused (ChangedSinceInstall).
    bool acceptChangedFiles = false;
    // An install whose changes collide with those of installed packages (InstallPlan.h) is
    // refused (Conflicts) instead of carried out.
    bool refuseConflicts = false;
    // A removal whose changes meet those of packages installed after it takes them out and
    // puts them back around it (Reapply, InstallPlan.h); without it, such a removal is refused
    // (LaterPackagesMeet). When reapplyShown is not empty, the packages taken out must be
    // those (backup archives, newest first), as the question showed them.
    bool reapply = false;
    std::vector<std::string> reapplyShown;
};

// What a removal of listEntry (with its dependants first when withDependants, and the packages
// it takes out and puts back) would not give back as found: for each package that meets such
// files, RemovalLossesText. Empty when there are none, or when listEntry is no removal.
std::vector<std::string> ChangesBeforeRemoval(os::Os& sys, const platform::Settings& settings,
                                              const std::string& listEntry, bool withDependants);

// A double-click on the list entry listEntry (a package or a backup archive): the whole install
// or removal, and how it ended; each install or removal that starts leaves its line in the
// history log (History.h). With dependants to remove first, the first of them that cannot
// be removed ends it: its outcome is answered, with stoppedBase naming listEntry.
Outcome Activate(Installer& installer, View& view, const std::string& listEntry,
                 const ActivateOptions& options = {});

}  // namespace install
