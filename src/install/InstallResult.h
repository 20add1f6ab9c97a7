// The answer of a preparation, how a whole install or removal ended, and the words every front
// end shows for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "install/RemovalLosses.h"
#include "package/ArchiveReader.h"

namespace install {

enum class InstallResult : int {
    Ready = 0,
    PatchNotFound = 1,
    ScriptUnreadable = 2,
    SlotDataMissing = 3,
    SlotInUse = 4,
    BaseMissing = 5,
    PatchEntryUnreadable = 6,
    TargetNotWritable = 7,
    UnsafeName = 8,
    BackupNotWritable = 9,
    // The game's folder is not set, or names a file: its files would land elsewhere.
    GameFolderMissing = 10,
    // An earlier install or removal was interrupted and cannot be finished or undone yet; a
    // new one would take the place of its journal.
    InterruptedPending = 11,
    // A "game" line whose word is no game (a typo, an empty line): the files would land in the
    // patch folder. detail: the word.
    UnknownGame = 12,
    // A package (not a backup archive) whose script says "uninstall": run as a removal it would
    // delete and release what belongs to others. detail: the line.
    UninstallInPackage = 13,
    // A name that matches several files of the game folder in different cases and none
    // exactly, or two names of the package that differ only in case and mean two files; a
    // case-sensitive file system allows both. detail: the name.
    AmbiguousName = 14,
    // The removal of a base package while other packages of its game are installed: the
    // platform reset would take their backup archives. detail: DependantsQuestion.
    DependantsInstalled = 15,
    // The package or backup archive is damaged where the operation would read it, or cannot be
    // read here (a method that is not read, a password, a name this system cannot write, one
    // part of a split archive); the detail (DamagedArchiveDetail) says where and how.
    DamagedArchive = 16,
    // The settings folder (detail), which holds the lock, the journal and the slot files, cannot
    // be written: the operation could not be recorded, so it is not begun.
    SettingsNotWritable = 17,
    // A file the package would change (detail) is a device, a pipe or a socket.
    NotAFile = 18,
    // The install would change what installed packages changed (detail: one sentence a line,
    // ConflictSentence), and was asked to go ahead only without such conflicts.
    Conflicts = 21,
    // A removal would put back or delete game files that were changed after the install (by a
    // game update, another program or a hand edit), or leave changes it cannot undo (a file
    // gone, or without the lines or bytes it changed). detail: RemovalLossesText.
    ChangedSinceInstall = 22,
    // A removal whose changes meet those of packages installed after it (Reapply,
    // InstallPlan.h), which was not asked to take them out and put them back around it.
    // detail: ReapplyQuestion.
    LaterPackagesMeet = 23,
    // Such a removal, when one of those packages could not be put back (its package file gone
    // or changed, or its install would now be refused). detail: CannotPutBackText.
    LaterPackageStays = 24,
    // Another install or removal is running (in this process or another one); the request was
    // not carried out.
    Busy = 100,
};

// The message for a failed preparation ("\n" separates lines); empty for Ready and any value
// without a message. slot and detail are those of that preparation, package its list
// entry.
std::string ResultMessage(InstallResult result, int32_t slot, const std::string& detail,
                          const std::string& package);

// The number a refusal is known by: orva's exit status, and the number the history records.
// It is the result's own, but for the removal of a base package whose game has others
// installed: that is no fault of the package, but the state of the others (20, as for a
// package not in the state a command needs).
int RefusalNumber(InstallResult result);

// The question asked before the removal of the base package baseEntry (a list entry) of game
// removes the installed packages dependants (backup archive names) first.
std::string DependantsQuestion(const std::string& baseEntry, int game, const std::vector<std::string>& dependants);

// The question before a removal of entry (a list entry) that takes the packages later (backup
// archives, newest first) out and puts them back afterwards: "Removing xwa-A also takes out
// xwa-C, xwa-B, which change the same files, and puts them back afterwards."
std::string ReapplyQuestion(const std::string& entry, const std::vector<std::string>& later);
// Why such a removal is refused: the package later (a backup archive) cannot be put back, why.
std::string CannotPutBackText(const std::string& entry, const std::string& later, const std::string& why);

// What is wrong with an archive, said after its name: "is damaged: its entry NAME holds data
// that does not match its checksum", or for what is whole but not readable here "cannot be
// read: its entry NAME uses the PPMd method, which this program cannot read" (method: the
// entry's, ArchiveReader::LastMethod). entry is not used for the archive as a whole.
std::string DamageCause(const std::string& entry, package::Damage damage, uint16_t method = 0);
// The detail of DamagedArchive: the archive's name (as the list shows it) and DamageCause.
std::string DamagedArchiveDetail(const std::string& archive, const std::string& entry, package::Damage damage,
                                 uint16_t method = 0);

// How an install or removal ended.
struct Outcome {
    enum class Kind {
        Refused,          // nothing was changed: result says why
        Committed,        // done
        Undone,           // a step or write failed; everything was taken back
        LeftForRecovery,  // committing could not be finished; the next start finishes it
    };
    Kind kind = Kind::Refused;
    InstallResult result = InstallResult::Ready;  // for Refused
    bool removal = false;
    std::string package;     // the list entry
    int32_t slot = -1;       // for the message of a refusal
    std::string detail;      // of a refusal
    std::string file;        // Undone, LeftForRecovery: the file that failed
    std::string cause;       // and what went wrong with it
    std::string recovery;    // an interrupted earlier operation that was ended first, if any
    int filesChanged = 0;    // Committed, LeftForRecovery: the game files it changed
    // A removal carried out with the player's consent: the changes its files no longer allowed
    // to undo, left as they were.
    std::vector<RemovalLoss> notUndone;
    // The removal of a base package that stopped at this outcome, the removal of one of the
    // packages it removes first; the base package stays installed, and so do the dependants
    // not yet removed. removedFirst: the dependants removed before it stopped, in order.
    std::string stoppedBase;
    std::vector<std::string> removedFirst;

    bool Succeeded() const { return kind == Kind::Committed; }
};

// What the front ends show for an outcome: empty for a commit (but for a recovery first).
std::string OutcomeMessage(const Outcome& outcome);
// The first line of that message for a removal chain that stopped (stoppedBase set): where it
// stopped, what it removed before, and that the base package stays installed.
std::string StoppedChainText(const Outcome& outcome);

// What became of an interrupted operation that was found at a start or before an operation.
struct Recovered {
    enum class End {
        Undone,       // taken back: nothing of it was changed
        Completed,
        NotEndedYet,  // it could not be finished or undone now; tried again next time
        Unreadable,   // its journal (file) cannot be read now; it stays and keeps others out
        Damaged,      // its journal was damaged; set aside (as aside) unread
        Untrusted,    // its journal names file, which its operation may not touch; set aside
        Stuck,        // damaged or untrusted, and the journal (file) could not be set aside
    };
    End end = End::Undone;
    bool removal = false;
    bool committing = false;  // NotEndedYet: it was being finished rather than undone
    std::string package;
    std::string file;
    std::string aside;
    int filesChanged = 0;  // Completed: the game files its commit changed
};
std::string RecoveryMessage(const Recovered& recovered);

}  // namespace install
