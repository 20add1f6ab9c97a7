/*
 * Keeps one text sidecar per backup archive: a magic line, a "package" line with the archive name
 * and game number, a "file" line per game file (created or changed, size, SHA-256), then "end".
 * StageFingerprint writes it under its scratch name, and StageUpdatedFingerprints rewrites other
 * packages' sidecars that list files an operation changes. Commit moves the scratch files into
 * place and Discard deletes them, both finding them by listing the settings folder. CheckPackage
 * hashes the listed game files again and reports those that are gone or differ.
 */
#include "install/Fingerprint.h"

#include <algorithm>

#include "common/Ascii.h"
#include "install/FieldLines.h"
#include "install/StagingOs.h"
#include "platform/Names.h"

namespace install {

namespace {

constexpr const char* kMagic = "ORVA fingerprint 1";
constexpr const char* kExtension = ".fingerprint";

// Only lower-case hex is accepted, so an upper-case digest makes the fingerprint Damaged.
bool IsHex64(const std::string& s) {
    return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

std::string FingerprintPath(const platform::Settings& settings, const std::string& backup) {
    return settings.SettingsFolder() + "\\" + platform::StemOf(backup) + kExtension;
}

std::string FingerprintScratch(const platform::Settings& settings, const std::string& backup) {
    return settings.SettingsFolder() + "\\" + os::kScratchPrefix + "-" + platform::StemOf(backup) + kExtension +
           ".new";
}

FingerprintRead ReadFingerprint(os::Os& sys, const platform::Settings& settings, const std::string& backup,
                                Fingerprint& fp) {
    fp = Fingerprint();
    const std::string path = FingerprintPath(settings, backup);
    if (sys.KindOf(path) == os::PathKind::Missing) return FingerprintRead::Missing;
    std::string text;
    if (!os::ReadWholeFile(sys, path, text)) return FingerprintRead::Damaged;
    const std::vector<std::string> lines = CompleteLines(text);
    // CompleteLines drops a last line that has no line feed, so the text.back() test is what
    // catches bytes after "end". Three lines at least means the magic line, one record and "end".
    if (lines.size() < 3 || lines.front() != kMagic || lines.back() != "end" || text.back() != '\n') {
        return FingerprintRead::Damaged;
    }
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::vector<std::string> f = SplitFields(lines[i]);
        // SplitFields always yields at least one field, so f[0] exists even for an empty line,
        // which then fails every test and makes the file Damaged.
        if (f[0] == "package" && f.size() == 3) {
            fp.backup = f[1];
            fp.game = static_cast<int>(FieldNumber(f[2]));
        } else if (f[0] == "file" && f.size() == 5 && (f[2] == "created" || f[2] == "changed") && IsHex64(f[4])) {
            fp.files.push_back({f[1], f[2] == "created", FieldNumber(f[3]), f[4]});
        } else {
            return FingerprintRead::Damaged;
        }
    }
    // The game number is checked only after every line has been parsed, so a well-formed file
    // naming a game IsGame rejects is still Damaged.
    return platform::PlatformTable::IsGame(fp.game) ? FingerprintRead::Read : FingerprintRead::Damaged;
}

bool StageFingerprint(os::Os& sys, const platform::Settings& settings, const Fingerprint& fp) {
    std::string text = std::string(kMagic) + "\n";
    text += FieldLine({"package", fp.backup, std::to_string(fp.game)});
    for (const FingerprintFile& f : fp.files) {
        text += FieldLine({"file", f.file, f.created ? "created" : "changed", std::to_string(f.size), f.sha256});
    }
    text += "end\n";
    if (!os::EnsureFolder(sys, settings.SettingsFolder())) return false;
    auto file = sys.Open(FingerprintScratch(settings, fp.backup), os::OpenMode::Create);
    if (!file) return false;
    // Close is called first in the && so it runs even when the write or flush failed; the result
    // is true only when all three succeeded.
    const bool written = file->Write(text.data(), static_cast<int64_t>(text.size())) && file->Flush();
    return file->Close() && written;
}

namespace {

// The fingerprints in the settings folder (backup archive names), or their scratch files.
std::vector<std::string> Listed(os::Os& sys, const platform::Settings& settings, bool staged) {
    std::vector<std::string> names;
    const std::string extension = staged ? std::string(kExtension) + ".new" : std::string(kExtension);
    if (auto search = sys.FindFiles(settings.SettingsFolder(), extension)) {
        const std::string prefix = std::string(os::kScratchPrefix) + "-";
        std::string name;
        while (search->Next(name)) {
            // A staged listing takes only scratch names that carry the prefix and dash; the other
            // listing takes only names that are not scratch names. The stem, with the prefix
            // stripped, gets the backup extension, giving back the archive name that
            // FingerprintScratch or FingerprintPath was built from.
            if (name.size() <= extension.size() || os::IsScratchName(name) != staged) continue;
            if (staged && name.rfind(prefix, 0) != 0) continue;
            std::string stem = name.substr(0, name.size() - extension.size());
            if (staged) stem = stem.substr(prefix.size());
            names.push_back(stem + std::string(platform::kBackupExtension));
        }
    }
    return names;
}

}  // namespace

bool FileAfter::Hash(os::Os& sys) {
    // An empty source means the digest is already present. Clearing it after hashing means a file
    // listed by several fingerprints is hashed only once.
    if (source.empty()) return true;
    if (!os::HashFile(sys, source, size, sha256)) return false;
    source.clear();
    return true;
}

bool StageUpdatedFingerprints(os::Os& sys, const platform::Settings& settings,
                              std::map<std::string, FileAfter>& files, const std::vector<std::string>& except) {
    bool all = true;
    for (const std::string& backup : Listed(sys, settings, false)) {
        if (std::any_of(except.begin(), except.end(), [&](const std::string& e) { return common::EqualsNoCase(backup, e); })) {
            continue;
        }
        Fingerprint fp;
        // Missing or damaged fingerprints are left as they are.
        if (ReadFingerprint(sys, settings, backup, fp) != FingerprintRead::Read) continue;
        const std::string folder = settings.GetFolder(fp.game);
        bool changed = false;
        std::vector<FingerprintFile> kept;
        for (FingerprintFile& f : fp.files) {
            auto it = files.find(StagingOs::PathKey(folder + "\\" + f.file));
            if (it == files.end()) {
                kept.push_back(std::move(f));
                continue;
            }
            changed = true;
            if (it->second.deleted) continue;  // gone with this operation: nothing left to check
            // A file that cannot be hashed stops the whole pass at once; fingerprints staged
            // before it stay staged.
            if (!it->second.Hash(sys)) return false;
            f.size = it->second.size;
            f.sha256 = it->second.sha256;
            kept.push_back(std::move(f));
        }
        // Fingerprints that list none of the changed files are not rewritten.
        if (!changed) continue;
        fp.files = std::move(kept);
        // A failed write makes the result false, but the pass goes on to the rest.
        all = StageFingerprint(sys, settings, fp) && all;
    }
    return all;
}

bool CommitFingerprints(os::Os& sys, const platform::Settings& settings) {
    bool all = true;
    for (const std::string& backup : Listed(sys, settings, true)) {
        // A failed move does not stop the others; the folder is synced once after all the moves.
        all = sys.MoveReplace(FingerprintScratch(settings, backup), FingerprintPath(settings, backup)) && all;
    }
    os::SyncFolder(settings.SettingsFolder());
    return all;
}

bool DiscardFingerprints(os::Os& sys, const platform::Settings& settings) {
    bool all = true;
    for (const std::string& backup : Listed(sys, settings, true)) {
        all = sys.RemoveFile(FingerprintScratch(settings, backup)) && all;
    }
    return all;
}

PackageCheck CheckPackage(os::Os& sys, const platform::Settings& settings, const std::string& backup) {
    PackageCheck check;
    Fingerprint fp;
    check.read = ReadFingerprint(sys, settings, backup, fp);
    if (check.read != FingerprintRead::Read) return check;
    check.gameFolder = settings.GetFolder(fp.game);
    for (const FingerprintFile& f : fp.files) {
        const std::string path = check.gameFolder + "\\" + f.file;
        int64_t size = 0;
        std::string digest;
        // The path's kind is asked again afterwards, so that only a path that is gone counts as
        // missing; a folder or an unreadable file is reported as differing bytes.
        if (sys.KindOf(path) != os::PathKind::File || !os::HashFile(sys, path, size, digest)) {
            // Gone, or no longer a file that can be read: either way not what the install left.
            check.differences.push_back({f.file, sys.KindOf(path) == os::PathKind::Missing, f.created});
            continue;
        }
        if (size != f.size || digest != f.sha256) check.differences.push_back({f.file, false, f.created});
    }
    return check;
}

}  // namespace install
