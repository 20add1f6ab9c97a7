#include "install/Installer.h"

#include "common/Ascii.h"
#include "install/BaseRemoval.h"
#include "install/InstallPlan.h"
#include "install/DataEntries.h"
#include "install/Fingerprint.h"
#include "install/RemovalLosses.h"
#include "install/History.h"
#include "install/InstallDriver.h"
#include "install/ScriptWalk.h"
#include "install/StepContext.h"
#include "platform/Names.h"

namespace install {

const package::Keywords& ScriptKeywords() {
    static const package::Keywords keywords;
    return keywords;
}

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
    // A removal puts back what was saved at the install: a file changed since (a game update,
    // another program) would be rolled back without a word, and a change the file no longer
    // allows to undo would be left in place. Either goes ahead only with consent.
    acceptLosses = acceptChangedFiles;
    if (prepared.removal && !acceptChangedFiles) {
        const std::vector<RemovalLoss> losses = RemovalLosses(sys, settings, prepared);
        if (!losses.empty()) {
            detail = RemovalLossesText(packageName, losses);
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

    // The steps see the game folder through the operation's staging layer: what each step
    // saves is what the steps before it left, and nothing changes before the commit.
    os::Os& files = operation->Files();
    reader.UseOs(files);
    writer.UseOs(files);
    DiskNames names(sys);
    StepContext context{reader, writer, view, files, script, prepared.gameFolder, prepared.removal, {}, {},
                        &names, prepared.removal && acceptLosses, {}};
    if (!prepared.removal) context.savedWhole = prepared.savedWhole;
    bool done = RunSteps(context, prepared);
    if (!prepared.removal) {
        const std::string& text = script.Text();
        if (done && !writer.AddMemory("Install.cfg", text.data(), static_cast<int64_t>(text.size()))) {
            done = context.Fail(prepared.backupPath, "could not be written");
        }
        // A backup archive that could not be written completely undoes the whole install.
        const bool closed = writer.Close();
        if (done && !closed) done = context.Fail(prepared.backupPath, "could not be written");
    }
    reader.UseOs(sys);
    writer.UseOs(sys);

    if (done) done = operation->Seal(context.failure);
    if (done) {
        // A removal deletes the archive it applies, which must be closed for that.
        if (prepared.removal) reader.Close();
        switch (operation->Commit()) {
            case CommitOutcome::Done:
                outcome.kind = Outcome::Kind::Committed;
                outcome.notUndone = context.notUndone;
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
    } else {
        operation->Undo();
        outcome.kind = Outcome::Kind::Undone;
        // Steps name game files as the script does, in lower case; the user knows them as the
        // disk spells them.
        outcome.file = names.SpelledPath(prepared.gameFolder, context.failure.file);
        outcome.cause = context.failure.what;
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
    Outcome outcome = ActivateOne(installer, view, listEntry, options.acceptChangedFiles);
    Note(installer, outcome, OperationOf(listEntry, outcome));
    return outcome;
}

std::vector<std::string> ChangesBeforeRemoval(os::Os& sys, const platform::Settings& settings,
                                              const std::string& listEntry, bool withDependants) {
    std::vector<std::string> texts;
    if (!common::EndsWithNoCase(listEntry, platform::kBackupExtension)) return texts;
    std::vector<std::string> removed;
    if (withDependants) removed = PlanRemoval(sys, settings, listEntry).dependants;
    removed.push_back(listEntry);
    for (const std::string& backup : removed) {
        // The removal's own preparation finds what it could not undo; it writes nothing.
        package::ArchiveReader reader;
        reader.UseOs(sys);
        PreparedOperation prepared;
        std::string detail;
        Preparation(sys, settings, reader).Run(backup, prepared, detail);
        const std::vector<RemovalLoss> losses = RemovalLosses(sys, settings, prepared);
        if (!losses.empty()) texts.push_back(RemovalLossesText(backup, losses));
    }
    return texts;
}

}  // namespace install
