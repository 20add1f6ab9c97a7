// What a removal cannot give back as the install found it. Two kinds of game file:
//
//   - changed since the install (a game update, another program, a hand edit; told by the
//     package's fingerprint, Fingerprint.h): the removal would roll that change back;
//   - no longer holding what the install changed, or gone: a text file without the lines the
//     install replaced, a file shorter than the bytes it patched, a file deleted since. Such a
//     change cannot be undone at all; without a way past it the package could never be
//     removed, its slot never freed.
//
// A removal over either kind is refused (ChangedSinceInstall) and the files named, until the
// player consents (the window's Yes, orva's --force). With consent the package is removed:
// what can be restored is restored, a file of the second kind is left as it is (a missing one
// stays missing), the slot is released and the backup archive goes; the outcome and the
// history name what was not undone.
//
// The check before the removal and the removal's own steps judge a file by one rule
// (PatchUndoBlocked, TextUndoBlocked), so that what the question names is what the removal
// leaves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "os/Os.h"
#include "platform/Settings.h"

namespace install {

struct PreparedOperation;

struct RemovalLoss {
    enum class Kind {
        Changed,    // changed since the install: the removal puts back what the install saved
        LinesGone,  // a text file that no longer holds the lines the install replaced
        BytesGone,  // a file shorter than the bytes the install patched
        Missing,    // a file the install patched or changed by text, gone since
    };
    Kind kind = Kind::Changed;
    // Relative to the game folder: as the disk spells it, or, for a missing file, as the backup
    // archive names it.
    std::string file;
    // Changed: what the removal does to the file, which the question says.
    enum class Undo {
        Restore,  // puts back the whole file saved at install time
        Delete,   // deletes it: the install created it
        Lines,    // writes back the lines the install replaced
        Bytes,    // writes back the bytes the install patched
    };
    Undo undo = Undo::Restore;

    // Whether the removal can undo nothing of the file and leaves it as it is.
    bool LeftAsItIs() const { return kind != Kind::Changed; }
};

// Whether the patch data (an inverse that a removal applies) can no longer be applied to the
// file at target: it is missing (kind Missing), or too short for its records (BytesGone).
// Data that is not well formed is no such case: that is damage of the archive.
bool PatchUndoBlocked(os::Os& fs, const std::string& target, const char* data, int64_t size, RemovalLoss::Kind& kind);
// The same for count lines from line on (a removal's "TextFile" line): missing, or fewer lines
// than the range needs (LinesGone).
bool TextUndoBlocked(os::Os& fs, const std::string& target, int32_t line, int32_t count, RemovalLoss::Kind& kind);

// Everything the removal prepared in prepared would not give back as found: the files its
// preparation found blocked, then those changed since the install by its fingerprint, each
// file once, with what the removal does to it (the fingerprint tells a file the install
// created; the backup archive's lines, one whose lines or bytes it writes back).
std::vector<RemovalLoss> RemovalLosses(os::Os& sys, const platform::Settings& settings,
                                       const PreparedOperation& prepared);

// What the window asks and orva says before such a removal of backup (a backup archive's
// name): one sentence for each kind met (and for changed files, each thing the removal does to
// them), naming the files.
std::string RemovalLossesText(const std::string& backup, const std::vector<RemovalLoss>& losses);
// What became of a file left as it is, after its name: "no longer holds the lines it changed",
// "is shorter than the bytes it patched", "is missing"; empty for Changed.
std::string LeftAsItIsText(RemovalLoss::Kind kind);
// What a removal carried out with consent left undone, for its outcome and the history:
// "FILE no longer holds the lines it changed; FILE is missing". Empty when nothing.
std::string NotUndoneText(const std::vector<RemovalLoss>& left);

}  // namespace install
