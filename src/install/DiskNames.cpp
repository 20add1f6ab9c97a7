/*
 * Spells a package's relative names as the game folder spells them, part by part. Each folder's
 * listing is read once and kept, so this DiskNames does not see later changes on disk.
 */
#include "install/DiskNames.h"

#include "common/Ascii.h"

namespace install {

const std::multimap<std::string, std::string>& DiskNames::Listing(const std::string& folder) {
    auto [it, added] = listings.try_emplace(folder);
    if (added) {
        // A folder that cannot be searched is still cached, with an empty listing, so its parts
        // count as missing.
        if (auto search = sys.FindFiles(folder, "")) {
            std::string name;
            while (search->Next(name)) {
                if (name != "." && name != "..") it->second.emplace(common::ToLowerAscii(name), name);
            }
        }
    }
    return it->second;
}

bool DiskNames::Resolve(const std::string& folder, const std::string& relName, Resolved& found) {
    found = Resolved();
    std::string parent = folder;
    bool onDisk = true;  // every part so far exists, so the next one may be looked up
    size_t begin = 0;
    while (begin <= relName.size()) {
        size_t end = relName.find_first_of("\\/", begin);
        if (end == std::string::npos) end = relName.size();
        std::string part = relName.substr(begin, end - begin);
        found.twins = false;
        // Once one part is missing, every later part is appended as given and not looked up.
        if (onDisk && !part.empty()) {
            const auto& names = Listing(parent);
            auto [first, last] = names.equal_range(common::ToLowerAscii(part));
            size_t count = 0;
            bool exact = false;
            std::string only;
            for (auto it = first; it != last; ++it, ++count) {
                exact = exact || it->second == part;
                only = it->second;
            }
            found.twins = count > 1;
            // Example: with "data.bin" and "DATA.BIN" on disk, "data.bin" is exact and kept, while
            // "Data.bin" matches both, none exactly, and fails. With only "DATA.BIN" on disk,
            // "data.bin" takes that spelling.
            if (count == 0) onDisk = false;
            else if (!exact && count > 1) return false;
            else if (!exact) part = only;
        }
        found.onDisk += part;
        // The separator is kept as given, while parent always uses a backslash for the next
        // lookup.
        if (end < relName.size()) found.onDisk += relName[end];
        parent += "\\" + part;
        begin = end + 1;
    }
    found.exists = onDisk;
    return true;
}

}  // namespace install
