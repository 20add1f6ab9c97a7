/*
 * Turns the results of installs and removals into the text shown to the user: refusals, damaged
 * archives, questions asked before removals that take other packages with them, and reports of
 * finished, undone or recovered operations. RefusalText holds the wording of every refusal.
 * ResultMessage uses it with the plain nothing-changed sentence. OutcomeMessage uses it with a
 * sentence naming the package when other removals already ran. Paths go through the current
 * system's DisplayPath, and packages are shown by stems or display names from the platform tables
 * rather than raw list entries.
 */
#include "install/InstallResult.h"

#include "os/Os.h"
#include "platform/Names.h"
#include "platform/PlatformTable.h"
#include "package/ZipMethods.h"

namespace install {

namespace {

// The message of a refusal, whose last line says that nothing was changed in the words of
// nothing (a removal that stopped part-way changed what came before it).
std::string RefusalText(InstallResult result, int32_t slot, const std::string& detail, const std::string& package,
                        const std::string& nothing) {
    // Only some refusals end with nothing; the rest stand alone. Ready gives an empty string.
    switch (result) {
        case InstallResult::PatchNotFound: return "Can't find patch to open!";
        case InstallResult::ScriptUnreadable: return "Can't read from patch!";
        case InstallResult::SlotDataMissing: return "Can't find slot data for this platform!";
        case InstallResult::SlotInUse:
            return "Slot " + std::to_string(slot) + " is already in use by patch " + detail +
                   "\nPlease uninstall that patch before continuing!";
        case InstallResult::BaseMissing:
            return "Can't find back.ov!\nMake sure ORVA for this platform is installed first!";
        case InstallResult::PatchEntryUnreadable: return "Can't open patch " + detail + " for reading!";
        case InstallResult::TargetNotWritable:
            return "Can't open file " + os::Current().DisplayPath(detail) + " for writing!";
        case InstallResult::UnsafeName:
            return "Patch refers to a file outside the game folder: " + detail;
        case InstallResult::BackupNotWritable:
            return "Can't create backup " + os::Current().DisplayPath(detail) + "!";
        case InstallResult::GameFolderMissing:
            return "Can't find the game folder for this platform!\nPlease select directories first!";
        case InstallResult::InterruptedPending:
            // Takes the last character, the full stop, off nothing so the sentence runs on:
            // "Nothing was changed." becomes "Nothing was changed; try again later."
            return "An earlier install or removal was interrupted and could not be finished yet.\n"
                   + nothing.substr(0, nothing.size() - 1) + "; try again later.";
        case InstallResult::UnknownGame:
            return "Unknown game '" + detail + "' in the script of " + package;
        case InstallResult::UninstallInPackage:
            return "The script of " + package + " holds the line \"" + detail +
                   "\", which only a backup archive may hold.\n" + nothing;
        case InstallResult::AmbiguousName:
            return "Patch refers to " + detail +
                   ", which could mean more than one file of the game folder (their names differ only in case).";
        // These results carry their whole sentence in detail and only add the nothing line beneath
        // it.
        case InstallResult::DependantsInstalled: return detail + "\n" + nothing;
        case InstallResult::SettingsNotWritable:
            return "Can't write to the settings folder " + os::Current().DisplayPath(detail) +
                   "!\n" + nothing;
        case InstallResult::DamagedArchive:
            return detail + ".\n" + nothing;
        case InstallResult::NotAFile:
            return "Can't change " + os::Current().DisplayPath(detail) +
                   ": it is a device, a pipe or a socket, not a file!\n" + nothing;
        case InstallResult::Conflicts: return detail + "\n" + nothing;
        case InstallResult::LaterPackagesMeet: return detail + "\n" + nothing;
        case InstallResult::LaterPackageStays: return detail + "\n" + nothing;
        case InstallResult::ChangedSinceInstall: return detail + "\n" + nothing;
        case InstallResult::Busy:
            return "Another install or removal is running. Try again when it has finished.";
        case InstallResult::Ready:
            break;
    }
    return {};
}

// The ending for ResultMessage, and for OutcomeMessage when no package was removed first.
constexpr const char* kNothingChanged = "Nothing was changed.";

}  // namespace

std::string ResultMessage(InstallResult result, int32_t slot, const std::string& detail,
                          const std::string& package) {
    return RefusalText(result, slot, detail, package, kNothingChanged);
}

int RefusalNumber(InstallResult result) {
    // Every result maps to its enum value except DependantsInstalled, which maps to 20.
    return result == InstallResult::DependantsInstalled ? 20 : static_cast<int>(result);
}

std::string DependantsQuestion(const std::string& baseEntry, int game, const std::vector<std::string>& dependants) {
    // The base entry is named as an entry of the patch folder, and each dependant as one of the
    // game, under the game's tab label. The dependants follow one per line, in the order given.
    std::string text = "Removing " + platform::DisplayName(platform::kPatchFolder, baseEntry) +
                       " also removes these patches of " +
                       std::string(platform::PlatformTable::Row(game).tabLabel) + ":";
    for (const std::string& name : dependants) text += "\n" + platform::DisplayName(game, name);
    return text;
}

namespace {

// The stems of the names joined by ", "; empty when no names are given.
std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : ", ") + platform::StemOf(names[i]);
    return text;
}

}  // namespace

std::string ReapplyQuestion(const std::string& entry, const std::vector<std::string>& later) {
    // The verb and pronoun follow the count. One later package reads "which changes ... puts it
    // back"; two or more read "which change ... puts them back".
    return "Removing " + platform::StemOf(entry) + " also takes out " + Listed(later) + ", which change" +
           (later.size() == 1 ? "s" : "") + " the same files, and puts " + (later.size() == 1 ? "it" : "them") +
           " back afterwards.";
}

std::string CannotPutBackText(const std::string& entry, const std::string& later, const std::string& why) {
    const std::string name = platform::StemOf(later);
    // A reason already ending in '!' or '.' is followed by a space, and any other by ". ". So "its
    // file is gone" becomes "...but its file is gone. Remove X first."
    return "Removing " + platform::StemOf(entry) + " would take out " + name +
           ", which changes the same files, and put it back afterwards, but " + why +
           (why.ends_with('!') || why.ends_with('.') ? " " : ". ") + "Remove " + name + " first.";
}

std::string DamageCause(const std::string& entry, package::Damage damage, uint16_t method) {
    using package::Damage;
    const char* what = "";
    // Faults of the archive as a whole, and entries that are whole but cannot be read here, return
    // their own phrase. Faults of one entry set what and fall through to the shared "is damaged:
    // its entry" prefix. None gives the same phrase as Unreadable.
    switch (damage) {
        case Damage::None:
        case Damage::Unreadable: return "could not be read";
        case Damage::DirectoryMismatch: return "is damaged: its end record does not agree with its central directory";
        case Damage::SplitPart: return "is one part of a split archive; join the parts first";
        // Archives that are whole, only not readable here: no damage.
        case Damage::Encrypted: return "cannot be read: its entry " + entry + " is protected by a password";
        case Damage::UnknownMethod:
            return "cannot be read: its entry " + entry + " uses the " + package::detail::MethodName(method) +
                   " method, which this program cannot read";
        case Damage::NameNotWritable:
            return "cannot be read here: the name of its entry " + entry + " cannot be written on this system";
        case Damage::LocalHeaderMissing: what = "has no local header where the central directory places it"; break;
        case Damage::LocalHeaderDiffers: what = "has a local header that does not agree with the central directory"; break;
        case Damage::DataOutside: what = "runs into the central directory or past the end of the file"; break;
        case Damage::BadData: what = "holds compressed data that cannot be unpacked"; break;
        case Damage::DataShort: what = "holds less data than its header declares"; break;
        case Damage::DataLong: what = "holds more data than its header declares"; break;
        case Damage::ChecksumMismatch: what = "holds data that does not match its checksum"; break;
    }
    return "is damaged: its entry " + entry + " " + what;
}

std::string DamagedArchiveDetail(const std::string& archive, const std::string& entry, package::Damage damage,
                                 uint16_t method) {
    // The cause is worded to follow the archive name, e.g. "P.zip is damaged: its entry E holds
    // less data than its header declares".
    return archive + " " + DamageCause(entry, damage, method);
}

std::string StoppedChainText(const Outcome& outcome) {
    std::string removed;
    // Names are joined by ", " with " and " before the last, so A, B, C reads "A, B and C". A
    // single name stands alone, and no names drop the "removed before it" clause.
    for (size_t i = 0; i < outcome.removedFirst.size(); ++i) {
        if (i > 0) removed += i + 1 == outcome.removedFirst.size() ? " and " : ", ";
        removed += outcome.removedFirst[i];
    }
    return "The removal of " + outcome.stoppedBase + " stopped at " + outcome.package +
           ", a patch of its game that had to be removed first" +
           (removed.empty() ? std::string() : "; removed before it: " + removed) + ". " + outcome.stoppedBase +
           " stays installed.";
}

std::string OutcomeMessage(const Outcome& outcome) {
    std::string text;
    const std::string what = outcome.removal ? "removal" : "install";
    const std::string cause = os::Current().DisplayPath(outcome.file) + " " + outcome.cause + ".";
    // In a removal that stopped after removing others first, "nothing" is this package's part.
    const bool partWay = !outcome.removedFirst.empty();
    const std::string nothing = partWay ? "Nothing of " + outcome.package + " was changed." : kNothingChanged;
    switch (outcome.kind) {
        // A committed operation has no text of its own; only the additions below can give it one.
        case Outcome::Kind::Committed:
            break;
        case Outcome::Kind::Refused:
            text = RefusalText(outcome.result, outcome.slot, outcome.detail, outcome.package, nothing);
            break;
        case Outcome::Kind::Undone:
            text = "The " + what + " of " + outcome.package + " failed and was undone; " +
                   (partWay ? "nothing of it was changed" : "nothing was changed") + ".\n" + cause;
            break;
        case Outcome::Kind::LeftForRecovery:
            text = "The " + what + " of " + outcome.package + " could not be finished: " + cause +
                   "\nIt is finished at the next start.";
            break;
    }
    // A stopped removal of a base package puts its explanation above the message of the package it
    // stopped at.
    if (!outcome.stoppedBase.empty()) {
        text = StoppedChainText(outcome) + "\n" + text;
    }
    // A recovery report comes first, a blank line apart, or stands alone when there is no other
    // text.
    if (outcome.recovery.empty()) return text;
    return text.empty() ? outcome.recovery : outcome.recovery + "\n\n" + text;
}

std::string RecoveryMessage(const Recovered& r) {
    // Unreadable, Damaged and Stuck speak of the record itself rather than of the operation. file
    // and aside are shown only by the ends that name them.
    const std::string operation = "An interrupted " + std::string(r.removal ? "removal" : "install") + " of " + r.package;
    const std::string record = "The record of an interrupted install or removal";
    const std::string file = os::Current().DisplayPath(r.file);
    const std::string aside = os::Current().DisplayPath(r.aside);
    switch (r.end) {
        case Recovered::End::Undone: return operation + " was undone; nothing was changed.";
        case Recovered::End::Completed: return operation + " was completed.";
        case Recovered::End::NotEndedYet:
            // committing tells whether the operation could not be finished or could not be undone.
            return operation + (r.committing ? " could not be finished yet" : " could not be undone yet") +
                   "; it is tried again at the next start.";
        case Recovered::End::Unreadable:
            return record + ", " + file + ", could not be read.\nIt is kept, and no install or removal can run until it can be read.";
        case Recovered::End::Damaged:
            return record + " was damaged; nothing was done with it.\nIt was set aside as " + aside + ".";
        case Recovered::End::Untrusted:
            return "The record of an interrupted " + std::string(r.removal ? "removal" : "install") + " of " +
                   r.package + " names " + file + ", which it could not have changed; nothing was done with it.\n"
                   "It was set aside as " + aside + ".";
        case Recovered::End::Stuck:
            return record + ", " + file + ", is damaged or names files outside the game and patch folders; nothing was done with it.\n"
                   "It could not be set aside, and no install or removal can run until it is removed.";
    }
    // Reached only for a value outside the enumerators, giving an empty message.
    return {};
}

}  // namespace install
