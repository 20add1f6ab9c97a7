// How the names a package gives meet the names in the game folder. Scripts are read in lower
// case and entry names come in any case; on Windows a name finds its file whatever the case,
// but a game folder on a case-sensitive file system may hold "data.bin" and "DATA.BIN" side
// by side. A name is taken to mean the file it spells exactly, else the one file that equals it
// without regard to case; when several do and none exactly, which one it means cannot be told.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "os/Os.h"

namespace install {

class DiskNames {
public:
    explicit DiskNames(os::Os& sys) : sys(sys) {}

    struct Resolved {
        std::string onDisk;  // each part that exists spelled as on disk, the rest as given
        bool exists = false;  // the whole name was found
        bool twins = false;   // its last part matches more than one entry
    };
    // relName (below folder, "\\" or "/" between its parts) as the disk spells it. False when
    // a part matches several entries and none exactly.
    bool Resolve(const std::string& folder, const std::string& relName, Resolved& found);
    // relName as the disk spells what of it exists, for the user's eye; as given when that
    // cannot be told.
    std::string Spelled(const std::string& folder, const std::string& relName) {
        Resolved found;
        return Resolve(folder, relName, found) ? found.onDisk : relName;
    }
    // The same for a whole path; one that does not lie below folder comes back as it is.
    std::string SpelledPath(const std::string& folder, const std::string& path) {
        if (folder.empty() || path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 ||
            path[folder.size()] != '\\') {
            return path;
        }
        return folder + "\\" + Spelled(folder, path.substr(folder.size() + 1));
    }

private:
    // The names in folder, lowered, each with every spelling found.
    const std::multimap<std::string, std::string>& Listing(const std::string& folder);

    os::Os& sys;
    std::map<std::string, std::multimap<std::string, std::string>> listings;
};

}  // namespace install
