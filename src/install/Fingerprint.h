// Fingerprints: what an install left in the game folder, so that a later look can tell whether
// the folder still holds it. When an install commits, a file in the settings folder beside the
// record of installs ("<package stem>.fingerprint") lists the size and SHA-256 of every game
// file the install left (created, replaced, patched or changed by text); installs made before
// fingerprints were kept have none.
//
// A later install or removal of another package that changes one of those files again (two
// packages patching one list) brings that entry up to date in the same commit, so a
// fingerprint always tells the file as the program last left it: a file that differs was
// changed by something else, a game update, another program or a hand edit.
//
// Fingerprints follow the order of writes of Journal.h: every new or brought-up-to-date one is
// written under a scratch name ("~osp-<stem>.fingerprint.new") and flushed before the journal
// says "committing"; the commit moves each into place (before any game file changes) and
// removes the fingerprint of a removed package; an undo deletes the scratch files. One
// operation runs at a time, so every such scratch file belongs to the journal in force.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "os/Os.h"
#include "platform/Settings.h"

namespace install {

struct FingerprintFile {
    std::string file;      // relative to the game folder, as the install named it
    bool created = false;  // not there before the install: its removal deletes it
    int64_t size = 0;
    std::string sha256;    // lower-case hex
};

struct Fingerprint {
    std::string backup;    // the backup archive's file name
    int game = 0;
    std::vector<FingerprintFile> files;
};

// The sidecar of a backup archive (a file name in the patch folder), and its scratch name.
std::string FingerprintPath(const platform::Settings& settings, const std::string& backup);
std::string FingerprintScratch(const platform::Settings& settings, const std::string& backup);

enum class FingerprintRead { Missing, Read, Damaged };
FingerprintRead ReadFingerprint(os::Os& sys, const platform::Settings& settings, const std::string& backup,
                                Fingerprint& fingerprint);
// Written to the scratch name and flushed; false when it could not be.
bool StageFingerprint(os::Os& sys, const platform::Settings& settings, const Fingerprint& fingerprint);

// One game file as an operation leaves it: its size and digest, or deleted. The digest may be
// left to be taken from source (the staged file) only when a fingerprint needs it.
struct FileAfter {
    bool deleted = false;
    int64_t size = 0;
    std::string sha256;
    std::string source;  // not yet hashed when not empty
    // Takes the digest from source if it is not there yet; false when it could not be read.
    bool Hash(os::Os& sys);
};
// Stages every fingerprint other than those of except (backup archives' names) that lists one
// of files (keyed by StagingOs::PathKey of the full path) with the state the operation leaves
// it in; false when one could not be written (or a file it lists could not be read).
bool StageUpdatedFingerprints(os::Os& sys, const platform::Settings& settings,
                              std::map<std::string, FileAfter>& files, const std::vector<std::string>& except);
// Moves every staged fingerprint into place; false when one could not be moved yet.
bool CommitFingerprints(os::Os& sys, const platform::Settings& settings);
// Deletes every staged fingerprint; false when one could not be deleted.
bool DiscardFingerprints(os::Os& sys, const platform::Settings& settings);

// How the game folder stands against a package's fingerprint.
struct FileDifference {
    std::string file;
    bool missing = false;  // else its bytes differ
    bool created = false;
};
struct PackageCheck {
    FingerprintRead read = FingerprintRead::Missing;
    std::string gameFolder;
    std::vector<FileDifference> differences;
    bool Intact() const { return read == FingerprintRead::Read && differences.empty(); }
};
PackageCheck CheckPackage(os::Os& sys, const platform::Settings& settings, const std::string& backup);

}  // namespace install
