// The Os in force, and whole-file helpers written once above the interface.
#include "os/Os.h"

#include <cctype>

#include <atomic>

namespace os {

namespace {
Os* overrideOs = nullptr;
}

Os& Current() { return overrideOs ? *overrideOs : Native(); }

// Each override keeps the one it replaced, so nested overrides must end in reverse order: the
// inner one's destructor puts the outer one back.
OsOverride::OsOverride(Os& replacement) : previous(overrideOs) { overrideOs = &replacement; }
OsOverride::~OsOverride() { overrideOs = previous; }

bool ReadWholeFile(Os& sys, const std::string& path, std::string& data) {
    data.clear();
    auto file = sys.Open(path, OpenMode::Read);
    if (!file) return false;
    char buffer[64 * 1024];
    // Reads in 64 KiB pieces until Read answers 0; on a read error data keeps what came so far,
    // and a failing Close fails the whole read.
    for (;;) {
        int64_t got = file->Read(buffer, sizeof buffer);
        if (got < 0) return false;
        if (got == 0) break;
        data.append(buffer, static_cast<size_t>(got));
    }
    return file->Close();
}

std::string Os::FolderPathTrouble(const std::string& path) {
    const auto separator = [&](size_t i) { return i < path.size() && (path[i] == '\\' || path[i] == '/'); };
    // A drive path needs a letter, a colon and a separator, so "C:\Games" and "C:/Games" pass but
    // "C:Games" does not; two leading separators pass as a network path, one alone does not.
    const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && separator(2);
    if (drive || (separator(0) && separator(1))) return {};
    return "not a whole path: it would be taken from the folder the program is started in";
}

bool Os::FlushFiles(const std::vector<std::string>& paths) {
    bool all = true;
    for (const std::string& path : paths) {
        auto file = Open(path, OpenMode::Update);
        // all stands last, so a file after a failed one is still flushed and closed; Update mode
        // does not create a missing path, which counts as a failure.
        all = file && file->Flush() && file->Close() && all;
    }
    return all;
}

bool WriteWholeFile(Os& sys, const std::string& path, const std::string& data) {
    auto file = sys.Open(path, OpenMode::Create);
    if (!file) return false;
    bool written = file->Write(data.data(), static_cast<int64_t>(data.size()));
    return file->Close() && written;
}

bool HashFile(Os& sys, const std::string& path, int64_t& size, std::string& hexDigest) {
    size = 0;
    hexDigest.clear();
    auto file = sys.Open(path, OpenMode::Read);
    auto hash = sys.NewSha256();
    if (!file || !hash) return false;
    std::string buffer(64 * 1024, '\0');
    for (;;) {
        const int64_t got = file->Read(buffer.data(), static_cast<int64_t>(buffer.size()));
        if (got < 0) return false;
        if (got == 0) break;
        if (!hash->Update(buffer.data(), static_cast<size_t>(got))) return false;
        size += got;
    }
    const std::string digest = hash->Finish();
    // Any digest but a 32-byte one, including the empty one of a failed provider, answers false.
    if (digest.size() != 32) return false;
    static const char kHex[] = "0123456789abcdef";
    // Each byte gives two digits, high half first: 0xA3 gives "a3", so 32 bytes make 64
    // characters.
    for (unsigned char c : digest) {
        hexDigest += kHex[c >> 4];
        hexDigest += kHex[c & 15];
    }
    return true;
}

namespace {

// The index after the last separator of either kind: 2 for "a\b.txt", 0 when there is none.
size_t NameStart(const std::string& path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? 0 : cut + 1;
}

// Digits and lower-case letters: short names, which no file system confuses by case.
std::string Base36(uint64_t value) {
    std::string digits;
    // The do-while gives "0" for zero; digits are put in front, so 36 gives "10" and 1295 gives
    // "zz".
    do {
        digits.insert(digits.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[value % 36]);
        value /= 36;
    } while (value != 0);
    return digits;
}

std::atomic<uint64_t> scratchCount{0};

}  // namespace

bool IsScratchName(const std::string& path) {
    // Compares the first four characters of the last component with the prefix; a shorter name
    // fails.
    return path.compare(NameStart(path), 4, kScratchPrefix) == 0;
}

std::string NewScratchName(Os& sys, const std::string& folder, char tag, const char* extension) {
    std::string stem = folder;
    if (!stem.empty() && stem.back() != '\\' && stem.back() != '/') stem += '\\';
    // With folder "C:\G", tag 'R', process 1000 and count 1 this yields "C:\G\~ospRrs-1.new", as
    // 1000 is "rs" in base 36.
    stem += kScratchPrefix + std::string(1, tag) + Base36(ProcessId()) + "-";
    for (;;) {
        std::string candidate = stem + Base36(++scratchCount) + extension;
        if (!sys.Exists(candidate)) return candidate;
    }
}

bool ReplaceWholeFile(Os& sys, const std::string& path, const std::string& data) {
    const size_t name = NameStart(path);
    // The scratch file stands in the same folder as path, so MoveReplace need not cross a folder
    // or volume.
    const std::string temporary = NewScratchName(sys, path.substr(0, name), 'R', ".new");
    auto file = sys.Open(temporary, OpenMode::Create);
    if (!file) return false;
    bool written = file->Write(data.data(), static_cast<int64_t>(data.size())) && file->Flush();
    written = file->Close() && written;
    if (written && sys.MoveReplace(temporary, path)) {
        // The folder without its last separator is synced, "." when path has no folder:
        // "C:\G\a.cfg" syncs "C:\G".
        SyncFolder(name > 0 ? path.substr(0, name - 1) : std::string("."));
        return true;
    }
    sys.RemoveFile(temporary);
    return false;
}

PathKind KindBelow(Os& sys, const std::string& folder, const std::string& relName, std::string& where) {
    where.clear();
    PathKind kind = PathKind::Folder;
    std::string path = folder;
    size_t begin = 0;
    while (begin < relName.size()) {
        size_t end = relName.find_first_of("\\/", begin);
        if (end == std::string::npos) end = relName.size();
        // Empty components from doubled separators are skipped; an empty relName answers Folder
        // without looking at folder at all.
        if (end > begin) {
            path += "\\" + relName.substr(begin, end - begin);
            kind = sys.KindOf(path);
            if (kind == PathKind::Link || kind == PathKind::Special) {
                where = path;
                return kind;
            }
            // A Missing component ends the walk too; "a\b.txt\c" with b.txt a file answers
            // Missing, while "a\b.txt\" answers File.
            if (kind != PathKind::Folder) {
                // A file with more components after it names nothing.
                return end < relName.size() && relName.find_first_not_of("\\/", end) != std::string::npos
                           ? PathKind::Missing
                           : kind;
            }
        }
        begin = end + 1;
    }
    return kind;
}

bool EnsureFolder(Os& sys, const std::string& path) {
    if (path.empty()) return false;
    if (sys.Exists(path)) return sys.IsFolder(path);
    size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos) return true;
    // Parents are made first by recursion; a cut at 0, as in "\Games", has no parent to make.
    if (cut > 0 && !EnsureFolder(sys, path.substr(0, cut))) return false;
    return sys.CreateFolder(path);
}

bool IsUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        // Lead bytes 0x80 to 0xC1 give length 0: continuation bytes, or two-byte forms that could
        // only be overlong.
        const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (length == 0 || lead > 0xF4 || text.size() - at < length) return false;
        // The lead keeps 0x7F >> length of its bits: five for two bytes, four for three, three for
        // four.
        uint32_t value = lead & (0x7F >> length);
        for (size_t i = 1; i < length; ++i) {
            const unsigned char next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return false;
            value = value << 6 | (next & 0x3F);
        }
        const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        // E0 80 80 decodes to 0, below 0x800, and fails as overlong; ED A0 80 decodes to 0xD800
        // and fails as a surrogate.
        if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        at += length;
    }
    return true;
}

}  // namespace os
