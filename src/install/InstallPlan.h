// The plan of an install or removal: what a double-click on a list entry would do, worked out
// without changing anything. It runs the preparation's own tests (every refusal, not only the
// first), then one walk over the script and the package's entries by the rules the steps
// follow, and sets each change against the changes of the installed packages (Conflicts.h).
//
// The window's "What will change..." dialog, its question before a colliding install, "orva
// check", "orva conflicts" and "orva activate --no-conflicts" all take it from here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "install/Conflicts.h"
#include "install/InstallResult.h"
#include "install/Preparation.h"
#include "install/Spans.h"
#include "install/StepContext.h"
#include "os/Os.h"
#include "platform/Settings.h"

namespace install {

// One game file (or folder) that the operation would change.
struct PlannedChange {
    enum class Kind {
        Create,      // install: a file of the package where there is none
        Replace,     // install: a file of the package over the game's
        Patch,       // bytes written in place (a removal writes the saved ones back)
        Text,        // a run of lines replaced (a removal puts the saved ones back)
        Delete,      // deleted (a removal: a file its install created)
        Restore,     // removal: a file saved whole put back
        Folder,      // install: a folder made; removal: one its install made, removed once empty
        PassedOver,  // a line the walk passes over, or a file to delete that is not there
    };
    Kind kind = Kind::Create;
    std::string file;          // relative to the game folder, as the package names it
    std::string entry;         // the archive entry it comes from, if any
    std::vector<Span> bytes;   // Patch: the bytes written; Text: the bytes of its lines in the
                               // file now (to the end of the file when their lengths change)
    int32_t records = 0;       // Patch: the records of the patch data
    Span lines;                // Text: [first, first + count), numbered from 1
    bool savedWhole = false;   // install: its backup archive keeps the whole file
    std::string why;           // PassedOver: why
    std::vector<Conflict> conflicts;  // meetings with other packages' changes of the file
};

// Reapply: a package installed after the one a removal takes out, whose changes meet its
// changes (the rules of Conflicts.h: the same bytes or lines, a file either of them takes as a
// whole, a text change that moves the bytes after it), or meet those of another package that
// the removal takes out before it. Its backup archive saved the file with the removed
// package's changes in it, so neither removal could put back what the other one found: the
// removal takes such packages out too, newest first, each through its own backup archive,
// takes its package out, and puts them back from their package files in the order of their
// installs, all in one operation. The game folder then holds what it would hold had the
// removed package never been installed.
struct PutBack {
    std::string backup;       // its backup archive (list entry)
    std::string packageFile;  // the package file it is put back from
    std::vector<std::string> files;  // the game files it changes, as it names them
    // Why it cannot be put back, in words that follow "but": the removal is then refused.
    // Empty when it can.
    std::string blocked;
};

// The packages a removal of the backup archive listEntry takes out and puts back, oldest first;
// empty for anything else (and for a base package, whose removal removes every package of its
// game first). Each file is read through sys; nothing is written.
std::vector<PutBack> LaterPackages(os::Os& sys, const platform::Settings& settings, const std::string& listEntry);
// Their backup archives, newest first (the order in which they are taken out).
std::vector<std::string> TakenOutOrder(const std::vector<PutBack>& later);

struct Plan {
    std::string listEntry;
    std::string package;       // the stem of the package file ("xwa-Blue_Wing")
    bool removal = false;
    // The preparation's answer, and every refusal it met, the first first.
    InstallResult result = InstallResult::Ready;
    std::string detail;
    std::vector<Refusal> refusals;
    // A step that would fail although the preparation passed (a text range the file does not
    // hold): the operation would be undone.
    StepFailure failure;
    int game = -1;             // -1: no "game" line read
    std::string gameFolder;
    int32_t slot = -1;         // -1: no slot
    std::string backupPath;    // written by the install, deleted by the removal
    int64_t backupEstimate = 0;  // install: the backup archive's size, from its data before compression
                                 // (the banner: at most the package's size)
    std::vector<PlannedChange> changes;  // walk order, then the package's entries
    // The removal of a base package: the installed packages of its game that it removes first
    // (backup archives, newest first), and the reset that ends it.
    std::vector<std::string> removedFirst;
    bool resetsGame = false;
    // A removal: the packages it takes out and puts back (oldest first), and for each the
    // plan of taking it out (its backup archive) and of putting it back (its package file).
    std::vector<PutBack> putBack;
    bool base = false;         // the package is a base package of its game
    PreparedOperation prepared;  // what the preparation found, for the hints under a refusal

    bool GoesAhead() const { return result == InstallResult::Ready && failure.Empty(); }
    // The meetings that collide, in change order.
    std::vector<Conflict> Collisions() const;
};

// How much of the archive's data the plan reads: what it needs for the changes (the script,
// the patch and text data, the entries' headers), or every entry's data whole, so that an
// entry whose data is damaged is a refusal of the plan rather than a failure part-way
// through the operation.
enum class PlanData { Needed, ReadAll };

// The plan of activating listEntry (a package: its install; a backup archive: its removal),
// with every file read through sys; nothing is written, claimed or locked.
Plan PlanActivation(os::Os& sys, const platform::Settings& settings, const std::string& listEntry,
                    PlanData data = PlanData::Needed);

// The collisions of installing the package listEntry with the installed packages, in change
// order: those of its plan, which is worked out only when a package other than listEntry is
// installed at all (what a double-click and orva ask before every install).
std::vector<Conflict> InstallCollisions(os::Os& sys, const platform::Settings& settings, const std::string& listEntry);

// What the operation of plan would change, as a footprint for Conflicts.h.
Footprint FootprintOf(const Plan& plan);

// For every list entry given (packages and backup archives, any games), how its changes meet
// those of the other entries given and of every installed package of its game folder. A
// package not installed is set against the others as if installed after them.
struct EntryMeetings {
    std::string listEntry;
    std::string package;
    bool installed = false;
    std::vector<Conflict> meetings;  // conflicts first, each part by the other package's name
};
std::vector<EntryMeetings> MeetingsAmong(os::Os& sys, const platform::Settings& settings,
                                         const std::vector<std::string>& listEntries);

}  // namespace install
