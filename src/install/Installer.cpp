#include "install/Installer.h"

#include <algorithm>

#include "common/Ascii.h"
#include "install/BaseRemoval.h"
#include "install/InstallPlan.h"
#include "install/DataEntries.h"
#include "install/Fingerprint.h"
#include "install/RemovalLosses.h"
#include "install/History.h"
#include "install/InstallDriver.h"
#include "install/ScriptWalk.h"
#include "os/ForwardingOs.h"
#include "install/StepContext.h"
#include "platform/Names.h"

namespace install {

const package::Keywords& ScriptKeywords() {
    static const package::Keywords keywords;
    return keywords;
}

namespace {

// What the tests of a preparation see of a package taken out or put back in the middle of an
// operation: the folder as the operation has staged it so far. The preparation writes nothing;
// its test whether a game file can be changed opens the file, which through the staging layer
// would copy it to a scratch file in a folder the journal may not name yet: here every file is
// opened for reading only. (The file was changed by the same package's install before.)
class StagedLook final : public os::ForwardingOs {
public:
    using ForwardingOs::ForwardingOs;
    std::unique_ptr<os::File> Open(const std::string& path, os::OpenMode) override {
        return target.Open(path, os::OpenMode::Read);
    }
};

// What the removal of backup would not give back as found, from its own preparation, which
// writes nothing.
std::vector<RemovalLoss> LossesOfRemoval(os::Os& sys, const platform::Settings& settings, const std::string& backup) {
    package::ArchiveReader reader;
    reader.UseOs(sys);
    PreparedOperation prepared;
    std::string detail;
    Preparation(sys, settings, reader).Run(backup, prepared, detail);
    return RemovalLosses(sys, settings, prepared);
}

std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

}  // namespace

Installer::Installer(package::ArchiveWriter& writer, os::Os& sys) : sys(sys), writer(writer) {
    reader.UseOs(sys);
}

Installer::~Installer() { FinishInstall(); }

void Installer::Close() {
    // A backup archive still open belongs to an operation that did not run; the operation's
    // undo deletes its scratch file, which must be closed first.
    if (operation) {
        writer.Close();
        operation.reset();
    }
    reader.Close();
    opened = false;
}

InstallResult Installer::Prepare(View& view, const std::string& packageName, bool acceptChangedFiles) {
    if (busy) return InstallResult::Busy;
    Close();
    script.Reset();
    recovery.clear();
    detail.clear();
    prepared = PreparedOperation();
    prepared.packageName = packageName;

    // The lock comes first, so that no other process changes the slot tables between the
    // tests and the claims.
    operation = std::make_unique<Operation>(sys, settings);
    if (InstallResult r = operation->Lock(recovery, detail); r != InstallResult::Ready) {
        operation.reset();
        return r;
    }
    Preparation preparation(sys, settings, reader);
    if (InstallResult r = preparation.Run(packageName, prepared, detail); r != InstallResult::Ready) {
        operation.reset();
        return r;
    }
    // Packages installed later whose changes meet this removal's are taken out and put back
    // around it, when asked to and when each of them can be put back; judged again here,
    // under the lock, from the same rules as the plan and the question.
    later.clear();
    if (prepared.removal && !prepared.baseRemoval) {
        later = LaterPackages(sys, settings, packageName);
        InstallResult refusal = InstallResult::Ready;
        for (const PutBack& back : later) {
            if (!back.blocked.empty() && refusal == InstallResult::Ready) {
                detail = CannotPutBackText(packageName, back.backup, back.blocked);
                refusal = InstallResult::LaterPackageStays;
            }
        }
        const std::vector<std::string> out = TakenOutOrder(later);
        if (refusal == InstallResult::Ready && !later.empty() &&
            (!reapplyAllowed || (!reapplyShown.empty() && reapplyShown != out))) {
            detail = ReapplyQuestion(packageName, out);
            refusal = InstallResult::LaterPackagesMeet;
        }
        if (refusal != InstallResult::Ready) {
            later.clear();
            reader.Close();
            operation.reset();
            return refusal;
        }
    }
    // A removal puts back what was saved at the install: a file changed since (a game update,
    // another program) would be rolled back without a word, and a change the file no longer
    // allows to undo would be left in place; so would the removal of each package it takes
    // out. Either goes ahead only with consent.
    acceptLosses = acceptChangedFiles;
    if (prepared.removal && !acceptChangedFiles) {
        std::vector<std::string> removed = TakenOutOrder(later);
        removed.push_back(packageName);
        for (const std::string& backup : removed) {
            const std::vector<RemovalLoss> losses =
                backup == packageName ? RemovalLosses(sys, settings, prepared) : LossesOfRemoval(sys, settings, backup);
            if (losses.empty()) continue;
            detail = RemovalLossesText(backup, losses);
            later.clear();
            reader.Close();
            operation.reset();
            return InstallResult::ChangedSinceInstall;
        }
    }
    opened = true;
    if (InstallResult r = operation->Begin(prepared, writer, detail); r != InstallResult::Ready) {
        operation.reset();
        Close();
        return r;
    }
    if (!prepared.removal) script.WriteHead(ScriptKeywords().PlatformName(prepared.platform), prepared.slot);
    ShowBanner(view);
    // The banner is part of the backup archive; an archive that cannot take it will not take
    // the rest either.
    if (!prepared.removal && !writer.IsOpen()) {
        detail = prepared.backupPath;
        Close();
        return InstallResult::BackupNotWritable;
    }
    return InstallResult::Ready;
}

void Installer::ShowBanner(View& view) {
    std::vector<char> bitmap;
    int64_t size = 0;
    if (!ReadNamedEntry(reader, "header.bmp", prepared.removal, bitmap, size, false)) return;
    if (!prepared.removal && !writer.AddMemory("header.bmp", bitmap.data(), size)) writer.Close();
    // The picture is handed to the view as a file in the settings folder, the one folder
    // of the program's own, and removed again whether or not it could be shown.
    const std::string& folder = settings.SettingsFolder();
    if (!os::EnsureFolder(sys, folder)) return;
    std::string path = folder + "\\header.bmp";
    if (os::WriteWholeFile(sys, path, std::string(bitmap.data(), static_cast<size_t>(size)))) {
        view.ShowBanner(path);
    }
    sys.RemoveFile(path);
}

Outcome Installer::RunInstall(View& view) {
    Outcome outcome;
    outcome.package = prepared.packageName;
    outcome.removal = prepared.removal;
    outcome.recovery = recovery;
    if (busy) {
        outcome.result = InstallResult::Busy;
        return outcome;
    }
    if (!opened || !operation) {
        outcome.result = InstallResult::PatchNotFound;
        return outcome;
    }
    busy = true;
    notUndone.clear();

    // The steps see the game folder through the operation's staging layer: what each step
    // saves is what the steps before it left, and nothing changes before the commit. A
    // removal that takes later packages out takes them out first, newest first, and puts
    // them back after its own steps, all in this one operation.
    StepFailure failure;
    InstallResult refused = InstallResult::Ready;
    std::string refusal;
    bool done = TakeOutLater(view, failure);
    done = done && Apply(view, reader, prepared, failure);
    done = done && PutBackLater(view, failure, refused, refusal);

    if (done) done = operation->Seal(failure);
    if (done) {
        // A removal deletes the archive it applies, which must be closed for that.
        if (prepared.removal) reader.Close();
        switch (operation->Commit()) {
            case CommitOutcome::Done:
                outcome.kind = Outcome::Kind::Committed;
                outcome.notUndone = notUndone;
                break;
            case CommitOutcome::Undone:
                outcome.kind = Outcome::Kind::Undone;
                outcome.file = prepared.backupPath;
                outcome.cause = "could not be put in place";
                break;
            case CommitOutcome::Unfinished:
                outcome.kind = Outcome::Kind::LeftForRecovery;
                outcome.file = prepared.gameFolder;
                outcome.cause = "could not be changed completely";
                break;
        }
    } else if (refused != InstallResult::Ready) {
        // A package could not be put back after all: the removal is refused as a whole.
        operation->Undo();
        outcome.result = refused;
        outcome.detail = refusal;
    } else {
        operation->Undo();
        outcome.kind = Outcome::Kind::Undone;
        // Steps name game files as the script does, in lower case; the user knows them as the
        // disk spells them.
        outcome.file = DiskNames(sys).SpelledPath(prepared.gameFolder, failure.file);
        outcome.cause = failure.what;
    }
    outcome.filesChanged = operation->FilesChanged();
    operation.reset();

    view.SetProgress(0);
    view.SetStatus(kStatusIdle);
    busy = false;
    if (finishRequested) {
        finishRequested = false;
        FinishInstall();
    }
    return outcome;
}

bool Installer::Apply(View& view, package::ArchiveReader& from, const PreparedOperation& p, StepFailure& failure) {
    os::Os& files = operation->Files();
    from.UseOs(files);
    writer.UseOs(files);
    DiskNames names(sys);
    StepContext context{from,   writer, view, files, script, p.gameFolder, p.removal, {}, {},
                        &names, p.removal && acceptLosses, {}};
    if (!p.removal) context.savedWhole = p.savedWhole;
    bool done = RunSteps(context, p);
    if (!p.removal) {
        const std::string& text = script.Text();
        if (done && !writer.AddMemory("Install.cfg", text.data(), static_cast<int64_t>(text.size()))) {
            done = context.Fail(p.backupPath, "could not be written");
        }
        // A backup archive that could not be written completely undoes the whole install.
        const bool closed = writer.Close();
        if (done && !closed) done = context.Fail(p.backupPath, "could not be written");
    }
    from.UseOs(sys);
    writer.UseOs(sys);
    if (!done) failure = context.failure;
    notUndone.insert(notUndone.end(), context.notUndone.begin(), context.notUndone.end());
    return done;
}

bool Installer::TakeOutLater(View& view, StepFailure& failure) {
    for (const std::string& backup : TakenOutOrder(later)) {
        // Each through its own backup archive, as its own removal would, on the folder as the
        // ones taken out before it left it.
        StagedLook look(operation->Files());
        package::ArchiveReader archive;
        PreparedOperation taken;
        std::string why;
        const InstallResult r = Preparation(look, settings, archive).Run(backup, taken, why);
        if (r != InstallResult::Ready) {
            failure = {prepared.patchFolder + "\\" + backup,
                       "could not be taken out: " + OneLine(ResultMessage(r, taken.slot, why, backup))};
            return false;
        }
        if (!operation->TakeOut(taken)) {
            failure = {JournalPath(settings), "could not be written"};
            return false;
        }
        script.Reset();
        const bool done = Apply(view, archive, taken, failure);
        archive.Close();
        if (!done) return false;
    }
    return true;
}

bool Installer::PutBackLater(View& view, StepFailure& failure, InstallResult& refused, std::string& refusal) {
    for (const PutBack& back : later) {
        StagedLook look(operation->Files());
        package::ArchiveReader package;
        PreparedOperation put;
        std::string why;
        Preparation preparation(look, settings, package);
        preparation.KeepOwnSlot();
        if (InstallResult r = preparation.Run(back.packageFile, put, why); r != InstallResult::Ready) {
            refused = InstallResult::LaterPackageStays;
            refusal = CannotPutBackText(prepared.packageName, back.backup,
                                        "its install would now be refused: " + OneLine(ResultMessage(r, put.slot, why, back.packageFile)));
            return false;
        }
        std::string scratch;
        if (!operation->BeginReinstall(put, scratch)) {
            failure = {JournalPath(settings), "could not be written"};
            return false;
        }
        writer.UseOs(sys);
        if (!writer.Create(scratch)) {
            failure = {put.backupPath, "could not be written"};
            return false;
        }
        // Its new backup archive is made as by its own install, the banner included.
        script.Reset();
        script.WriteHead(ScriptKeywords().PlatformName(put.platform), put.slot);
        std::vector<char> bitmap;
        int64_t size = 0;
        if (ReadNamedEntry(package, "header.bmp", false, bitmap, size, false) &&
            !writer.AddMemory("header.bmp", bitmap.data(), size)) {
            writer.Close();
            failure = {put.backupPath, "could not be written"};
            return false;
        }
        const bool done = Apply(view, package, put, failure);
        operation->EndReinstall();
        package.Close();
        if (!done) return false;
    }
    return true;
}

void Installer::FinishInstall() {
    if (busy) {
        finishRequested = true;
        return;
    }
    Close();
}

namespace {

Outcome ActivateOne(Installer& installer, View& view, const std::string& listEntry, bool acceptChangedFiles) {
    const InstallResult result = installer.Prepare(view, listEntry, acceptChangedFiles);
    installer.AllowReapply(false);
    if (result != InstallResult::Ready) {
        Outcome refused;
        refused.result = result;
        refused.package = listEntry;
        refused.removal = installer.Prepared().removal;
        refused.slot = installer.Prepared().slot;
        refused.detail = installer.Detail();
        refused.recovery = installer.Recovery();
        return refused;
    }
    Outcome outcome = installer.RunInstall(view);
    installer.FinishInstall();
    return outcome;
}

// The operation a list entry names, for the history: a backup archive is removed.
std::string OperationOf(const std::string& listEntry, const Outcome& outcome) {
    return outcome.removal || common::EndsWithNoCase(listEntry, platform::kBackupExtension) ? "removal" : "install";
}

void Note(Installer& installer, const Outcome& outcome, const std::string& operation) {
    // The log serves the player's memory; an operation is not undone or reported failed
    // because its line could not be written.
    AppendHistory(installer.Files(), installer.Settings(), HistoryOf(outcome, operation));
}

}  // namespace

Outcome Activate(Installer& installer, View& view, const std::string& listEntry, const ActivateOptions& options) {
    if (options.refuseConflicts && !common::EndsWithNoCase(listEntry, platform::kBackupExtension)) {
        const std::vector<Conflict> collisions = InstallCollisions(installer.Files(), installer.Settings(), listEntry);
        if (!collisions.empty()) {
            Outcome refused;
            refused.result = InstallResult::Conflicts;
            refused.package = listEntry;
            refused.detail = ConflictLines(platform::StemOf(listEntry), collisions);
            Note(installer, refused, "install");
            return refused;
        }
    }
    if (options.withDependants) {
        const RemovalPlan plan = PlanRemoval(installer.Files(), installer.Settings(), listEntry);
        std::vector<std::string> removed;
        for (const std::string& dependant : plan.dependants) {
            Outcome outcome = ActivateOne(installer, view, dependant, options.acceptChangedFiles);
            Note(installer, outcome, "dependant removal");
            if (options.dependantRemoved) options.dependantRemoved(outcome);
            if (!outcome.Succeeded()) {
                outcome.stoppedBase = listEntry;
                outcome.removedFirst = removed;
                // The base package's own line: it did not go, and why.
                HistoryLine base;
                base.operation = "removal";
                base.entry = listEntry;
                base.outcome = "stopped: " + StoppedChainText(outcome) + " " + dependant + ": " +
                               HistoryOf(outcome, "dependant removal").outcome;
                AppendHistory(installer.Files(), installer.Settings(), base);
                return outcome;
            }
            removed.push_back(dependant);
        }
    }
    installer.AllowReapply(options.reapply, options.reapplyShown);
    Outcome outcome = ActivateOne(installer, view, listEntry, options.acceptChangedFiles);
    // One line for each package taken out and put back, around the removal's own.
    std::vector<std::string> out, back;
    if (outcome.kind != Outcome::Kind::Refused) {
        for (const PutBack& p : installer.PutBacks()) back.push_back(p.packageFile);
        out = TakenOutOrder(installer.PutBacks());
    }
    auto noteEach = [&](const std::vector<std::string>& entries, const std::string& operation) {
        for (const std::string& entry : entries) {
            Outcome each = outcome;
            each.package = entry;
            each.filesChanged = 0;
            Note(installer, each, operation);
        }
    };
    noteEach(out, "taken out");
    Note(installer, outcome, OperationOf(listEntry, outcome));
    noteEach(back, "put back");
    return outcome;
}

std::vector<std::string> ChangesBeforeRemoval(os::Os& sys, const platform::Settings& settings,
                                              const std::string& listEntry, bool withDependants) {
    std::vector<std::string> texts;
    if (!common::EndsWithNoCase(listEntry, platform::kBackupExtension)) return texts;
    std::vector<std::string> removed;
    if (withDependants) removed = PlanRemoval(sys, settings, listEntry).dependants;
    for (const std::string& taken : TakenOutOrder(LaterPackages(sys, settings, listEntry))) removed.push_back(taken);
    removed.push_back(listEntry);
    for (const std::string& backup : removed) {
        const std::vector<RemovalLoss> losses = LossesOfRemoval(sys, settings, backup);
        if (!losses.empty()) texts.push_back(RemovalLossesText(backup, losses));
    }
    return texts;
}

}  // namespace install
