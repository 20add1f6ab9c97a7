// The record of installed packages, kept in the settings folder (ORVA.installs) beside the
// journal: for each backup archive that an install wrote, the order and time of that install,
// and what its removal needs besides the archive: the folders the install created (removed
// again once empty) and the permission bits of the game files it deleted (given back to the
// restored files); and the package file it came from, with that file's size and SHA-256, so
// that a package which has to be put back after a removal beneath it (Reapply in
// InstallPlan.h) is put back only from the very file that was installed. Installs are numbered in the order they are committed, so "newest first"
// does not depend on file times, which copying a patch folder changes.
//
// The record is changed only by the commit of an operation (Journal.h), which carries
// everything the change needs; a commit run again after an interruption makes the same change,
// so the record never says what did not happen. Installs made before it was kept have no
// entry: they count as older than every recorded one, in the order of their backup archives'
// times.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "os/Os.h"
#include "platform/Settings.h"

namespace install {

struct InstalledPackage {
    std::string backup;    // the backup archive's file name in the patch folder
    int64_t sequence = 0;  // installs are numbered from 1 in the order they were committed
    std::string time;      // when: "YYYY-MM-DD hh:mm:ss", local time
    int game = 0;
    std::vector<std::string> createdFolders;  // relative to the game folder
    std::vector<std::pair<std::string, uint32_t>> deletedFiles;  // relative, permission bits
    // The package file installed (its name in the patch folder), its size and SHA-256 (lower-case
    // hex); empty for installs recorded before these were kept.
    std::string packageFile;
    int64_t packageSize = 0;
    std::string packageSha256;
};

class InstallRecord {
public:
    // A missing file is an empty record; false when the file is there but cannot be read.
    bool Load(os::Os& sys, const platform::Settings& settings);
    // Written whole beside the old file and moved over it; an empty record removes the file.
    bool Store(os::Os& sys, const platform::Settings& settings) const;

    // The entry of a backup archive (the name compared without regard to case), or null.
    InstalledPackage* Find(const std::string& backup);
    // Adds the entry, or replaces the one of the same backup archive.
    void Put(const InstalledPackage& package);
    void Remove(const std::string& backup);
    int64_t NextSequence() const;
    std::vector<InstalledPackage>& Entries() { return entries; }

private:
    std::vector<InstalledPackage> entries;
};

std::string InstallRecordPath(const platform::Settings& settings);
// A file time as the record writes it.
std::string RecordTime(const os::FileTime& time);

// The backup archives named (file names in the patch folder), newest install first: recorded
// installs by their number, then the others by their archives' times, then by name.
std::vector<std::string> NewestFirst(os::Os& sys, const platform::Settings& settings,
                                     std::vector<std::string> backups);

}  // namespace install
