/*
 * Reads and writes the installs record as a text file of field lines under a fixed first line, and
 * orders backup archives by how recently they were installed. Store writes each entry's install
 * line ahead of its folder, deleted and package lines, because Load attaches those lines only to
 * an entry it has already read. Find, Put and Remove work on the entries in memory, comparing
 * names without regard to case. NewestFirst loads a record of its own and sorts the names it is
 * given by it.
 */
#include "install/InstallRecord.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "common/Ascii.h"
#include "install/FieldLines.h"

namespace install {

namespace {

// Load refuses a file whose first complete line differs from this, and Store always writes it
// first.
constexpr const char* kMagic = "ORVA installs 1";

}  // namespace

std::string InstallRecordPath(const platform::Settings& settings) {
    return settings.SettingsFolder() + "\\ORVA.installs";
}

std::string RecordTime(const os::FileTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

bool InstallRecord::Load(os::Os& sys, const platform::Settings& settings) {
    entries.clear();
    const std::string path = InstallRecordPath(settings);
    // Load clears the entries first, so a missing file (true) and a failed read or a wrong first
    // line (false) both leave the record empty.
    if (!sys.Exists(path)) return true;
    std::string text;
    if (!os::ReadWholeFile(sys, path, text)) return false;
    const std::vector<std::string> lines = CompleteLines(text);
    if (lines.empty() || lines.front() != kMagic) return false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = SplitFields(lines[i]);
        auto at = [&](size_t n) { return n < f.size() ? f[n] : std::string(); };
        // An install line starts an entry. One with an empty backup name is dropped, and so are
        // the lines that follow for it. Fields missing at the end of a line come from at() as
        // empty strings.
        if (f[0] == "install") {
            InstalledPackage p;
            p.backup = at(1);
            p.sequence = FieldNumber(at(2));
            p.time = at(3);
            p.game = static_cast<int>(FieldNumber(at(4)));
            if (!p.backup.empty()) entries.push_back(p);
            continue;
        }
        // Other lines attach to the entry named in their second field. Lines for a backup with no
        // earlier install line are passed over, and so are lines with any other first field.
        InstalledPackage* p = Find(at(1));
        if (!p) continue;
        if (f[0] == "folder") p->createdFolders.push_back(at(2));
        if (f[0] == "deleted") p->deletedFiles.emplace_back(at(2), static_cast<uint32_t>(FieldNumber(at(3))));
        if (f[0] == "package") {
            p->packageFile = at(2);
            p->packageSize = FieldNumber(at(3));
            p->packageSha256 = at(4);
        }
    }
    return true;
}

bool InstallRecord::Store(os::Os& sys, const platform::Settings& settings) const {
    // Nothing installed, nothing kept: the settings folder is as it was before the first install.
    if (entries.empty()) {
        const std::string path = InstallRecordPath(settings);
        return !sys.Exists(path) || sys.RemoveFile(path);
    }
    std::string text = std::string(kMagic) + "\n";
    for (const InstalledPackage& p : entries) {
        text += FieldLine({"install", p.backup, std::to_string(p.sequence), p.time, std::to_string(p.game)});
        for (const std::string& folder : p.createdFolders) text += FieldLine({"folder", p.backup, folder});
        for (const auto& [file, bits] : p.deletedFiles) {
            text += FieldLine({"deleted", p.backup, file, std::to_string(bits)});
        }
        // A line of its own, which records written before it was kept lack and readers that
        // do not know it pass over.
        if (!p.packageFile.empty()) {
            text += FieldLine({"package", p.backup, p.packageFile, std::to_string(p.packageSize), p.packageSha256});
        }
    }
    // The settings folder is made if needed before the whole text replaces the old file.
    if (!os::EnsureFolder(sys, settings.SettingsFolder())) return false;
    return os::ReplaceWholeFile(sys, InstallRecordPath(settings), text);
}

InstalledPackage* InstallRecord::Find(const std::string& backup) {
    for (InstalledPackage& p : entries) {
        if (common::EqualsNoCase(p.backup, backup)) return &p;
    }
    return nullptr;
}

void InstallRecord::Put(const InstalledPackage& package) {
    // The whole entry is copied, folders, deleted files and package fields included, over the
    // first entry that matches without regard to case.
    if (InstalledPackage* p = Find(package.backup)) {
        *p = package;
    } else {
        entries.push_back(package);
    }
}

// Every entry whose name matches without regard to case is erased, not only the first.
void InstallRecord::Remove(const std::string& backup) {
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const InstalledPackage& p) { return common::EqualsNoCase(p.backup, backup); }),
                  entries.end());
}

// One more than the highest number held: 1 for an empty record, 6 for numbers 1, 2 and 5. Once the
// entry with the highest number is removed, its number is given out again.
int64_t InstallRecord::NextSequence() const {
    int64_t last = 0;
    for (const InstalledPackage& p : entries) last = std::max(last, p.sequence);
    return last + 1;
}

std::vector<std::string> NewestFirst(os::Os& sys, const platform::Settings& settings,
                                     std::vector<std::string> backups) {
    InstallRecord record;
    record.Load(sys, settings);  // without it, every archive counts as unrecorded
    const std::string folder = settings.GetFolder(platform::kPatchFolder);
    struct Key {
        int64_t sequence;  // 0: not recorded
        std::tuple<int, int, int, int, int, int> time;
        std::string name;
    };
    std::vector<std::pair<Key, std::string>> keyed;
    for (std::string& name : backups) {
        Key key{0, {}, common::ToLowerAscii(name)};
        if (const InstalledPackage* p = record.Find(name)) {
            key.sequence = p->sequence;
        } else if (os::FileTime t; sys.GetModifiedTime(folder + "\\" + name, t)) {
            key.time = {t.year, t.month, t.day, t.hour, t.minute, t.second};
        }
        keyed.emplace_back(std::move(key), std::move(name));
    }
    // Recorded installs sort first, highest number first. Unrecorded ones (sequence 0) follow,
    // newest archive time first. An archive whose time could not be read keeps a default zero time
    // and sorts after them. Equal keys fall back to lower-case name order. Example: records 4 and
    // 2 plus two unrecorded archives give 4, 2, then the newer archive, then the older one.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const Key& x = a.first;
        const Key& y = b.first;
        if (x.sequence != y.sequence) return x.sequence > y.sequence;
        if (x.time != y.time) return x.time > y.time;
        return x.name < y.name;
    });
    std::vector<std::string> ordered;
    for (auto& [key, name] : keyed) ordered.push_back(std::move(name));
    return ordered;
}

}  // namespace install
