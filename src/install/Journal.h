// The record of an install or removal under way, kept in the settings folder (ORVA.journal) so
// that the next start can finish or undo one that was interrupted.
//
// The order of writes of one operation (Operation.h carries it out):
//
//   1. The lock (ORVA.lock) is taken; a journal found under it is recovered first (below).
//   2. The journal is written, stage "prepared", naming the package, its game, the backup
//      archive and its scratch name, the folders where scratch files may lie, the slot claims
//      (and which slot files they will create) or releases. A journal that is there already is
//      never written over.
//   3. The backup archive of an install is created under its scratch name
//      (a scratch file "~osp...new" in the patch folder); its slots are claimed.
//   4. The steps run through the staging layer (StagingOs.h): every file they change or create
//      is written as a scratch file beside its target; no game file changes.
//   5. The backup archive is closed; every staged file and the archive are flushed to disk
//      (the staged files together, one flush per file system where the system has one). The
//      fingerprints of what the operation leaves (Fingerprint.h: the install's own, and those of
//      other packages whose files it changes again) are written under scratch names
//      ("~osp-<stem>.fingerprint.new" in the settings folder) and flushed.
//   6. The journal is written again, stage "committing", with the list of staged changes. This
//      is the moment of the commit.
//   7. The backup archive takes its own name (a removal that puts packages back: their new
//      archives take the old ones' names), then the fingerprints theirs; the staged files
//      take the place of their targets, deleted files go; scratch files are removed; the record
//      of installs (InstallRecord.h) gains the install, or loses the removed package, whose
//      empty folders go with it; a removal deletes its package's fingerprint, releases its
//      slots, resets the platform after a base package, and deletes the archive it applied.
//   8. The journal is removed, then the lock let go. The history log (History.h) gains the
//      operation's line afterwards; it is not part of the operation, and a line that cannot be
//      written changes nothing of it.
//
// What an interruption leaves, and what the next start (whoever takes the lock next: the
// window at start-up, any orva command, any operation) does with it:
//
//   before 2     nothing of the operation; nothing to do.
//   2 to 6       a journal "prepared": no game file has changed. The operation is undone:
//                scratch files, the backup scratch and the staged fingerprints deleted (no
//                fingerprint is left of an install that did not happen), the claims released
//                (and a slot file they created, once empty, deleted), the folders the steps
//                made removed again.
//   6 to 8       a journal "committing": the backup archive is complete and every change is
//                staged. The operation is finished: step 7 is carried out again, which is
//                safe since each of its moves either has been made or is still to make.
//
// There is one journal at a time. Whoever holds the lock ends the journal it finds before it
// writes one; an operation whose journal cannot be ended yet (a file still locked, a journal
// that cannot be read) is refused with InterruptedPending, so a new journal never takes the
// place of an open one. A journal is acted on only as far as it can be checked (UntrustedPath).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "install/InstallRecord.h"
#include "install/StagingOs.h"
#include "platform/Settings.h"

namespace install {

// A package that a removal takes out and puts back (a package installed after the one removed,
// whose changes meet its changes): its backup archive is written anew under a scratch name and
// takes the old one's place at the commit, and its entry in the record of installs is replaced.
struct Reinstall {
    std::string backupPath;     // the backup archive, replaced at the commit
    std::string backupScratch;  // the new one, until the commit
    InstalledPackage installed; // its new entry in the record of installs
};

struct Journal {
    enum class Stage { Prepared, Committing };
    Stage stage = Stage::Prepared;
    bool removal = false;
    int game = -1;           // the script's game: whose folder the steps change (-1: none)
    std::string package;     // the name handed to the installer
    std::string backupPath;  // the backup archive: being written (install) or applied (removal)
    std::string backupScratch;  // install: where the archive is written until it is complete
    std::vector<std::string> folders;  // where scratch files of the steps may lie
    std::vector<std::pair<int, int>> claims;    // install: (game, slot) claimed for package
    std::vector<int> newSlotFiles;              // games whose slot file the claims create
    std::vector<std::pair<int, int>> releases;  // removal: released when it is committed
    int resetGame = 0;  // removal of a base package: the platform reset of this game
    std::string gameFolder;  // that game's folder in the settings
    std::vector<std::string> newFolders;  // missing when the operation began; an undo removes
                                          // those it leaves empty
    // An install: its entry in the record of installs, added by the commit. A removal: only
    // the backup archive's name, whose entry the commit drops.
    InstalledPackage installed;
    // A removal: the packages it takes out and puts back, in the order they are put back.
    std::vector<Reinstall> reinstalls;
    std::vector<StagedChange> changes;
};

std::string JournalPath(const platform::Settings& settings);
std::string LockPath(const platform::Settings& settings);

// Every function below works on the files through sys.

// Written as a whole, flushed and moved into place; false when it could not be stored.
bool WriteJournal(os::Os& sys, const platform::Settings& settings, const Journal& journal);
enum class JournalRead {
    Missing,
    Unreadable,  // there, but it could not be read now (or it is no regular file)
    Damaged,     // read, but not a whole journal of this program
    Read,
};
JournalRead ReadJournal(os::Os& sys, const platform::Settings& settings, Journal& journal);
// False when the journal is still there afterwards.
bool RemoveJournal(os::Os& sys, const platform::Settings& settings);

// A journal is acted on only as far as it can be checked: every path it names must lie in the
// folders its operation may change (the patch folder and the game folder of the settings, each
// below its own folder without "..", no link or special file on the way), and every file it
// would move into place or delete as a scratch file must carry the scratch prefix. Answers the
// first path that fails, or an empty string.
std::string UntrustedPath(os::Os& sys, const platform::Settings& settings, const Journal& journal);

// Carry a journal's operation out to its end (committing), or back to its start (prepared),
// and remove the journal. Both can be run again after an interruption.
enum class CommitOutcome {
    Done,
    Undone,      // the backup archive could not be put in place, so nothing was changed
    Unfinished,  // a change could not be made yet; the journal stays for the next start
};
CommitOutcome Commit(os::Os& sys, const platform::Settings& settings, const Journal& journal);
// False when something could not be cleaned up yet; the journal then stays.
bool Undo(os::Os& sys, const platform::Settings& settings, const Journal& journal);

// Looks for an operation that was interrupted and finishes or undoes it. Answers the sentence
// to tell the user, or an empty string when there was nothing to do (also when another process
// is at work right now). A journal that was read but is damaged, or that names a path it may
// not (UntrustedPath), is not acted on: it is set aside beside itself ("ORVA.journal.kept-1",
// "-2"...) for the user to see, and said so. One that cannot be read now stays where it is and
// keeps every new operation out until it can be read.
std::string RecoverInterrupted(os::Os& sys, const platform::Settings& settings);
inline std::string RecoverInterrupted(const platform::Settings& settings) {
    return RecoverInterrupted(os::Current(), settings);
}
// The same for a caller that holds the lock already. pending is set when a journal is still
// there afterwards (its operation could not be finished or undone yet).
std::string RecoverHeld(os::Os& sys, const platform::Settings& settings, bool& pending);

// The platform reset that ends the removal of a base package: the backups of the game's
// packages deleted (by then none is left), its slot file removed.
void ResetPlatform(os::Os& sys, const platform::Settings& settings, int game);

}  // namespace install
