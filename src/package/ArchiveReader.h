// Reading ZIP archives (packages and backup archives), with every file access going through the
// OS layer. Packages come from the internet, so entry names are checked before anything is
// written, and nothing an archive declares is taken on faith: where an entry lies, how it is
// stored, how long it is and what its checksum is are checked before and while it is read.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "os/Os.h"

namespace package {

// Folders are made the way the rest of the core makes them.
using os::EnsureFolder;

// Windows file attribute of a folder entry.
constexpr uint32_t kFolderAttribute = 0x10;
// Stored names must fit a buffer of this size (259 bytes and a terminating zero).
constexpr int kNameBufferSize = 260;
// Entries read into memory (scripts, patch and text data, read-mes) are small; anything
// that declares more is refused without allocating.
constexpr uint64_t kMaxMemoryEntry = 64ull * 1024 * 1024;

// What is wrong with an archive or with one of its entries.
enum class Damage {
    None,                // nothing: a failure lay elsewhere (a file that could not be written)
    Unreadable,          // the archive could not be read from the disk
    DirectoryMismatch,   // the end record does not agree with the central directory
    SplitPart,           // the file is one part of an archive split over several files
    Encrypted,           // the entry is protected by a password
    UnknownMethod,       // the entry is compressed by a method that is not read (LastMethod)
    NameNotWritable,     // the entry's name (given as UTF-8) cannot be written on this system
    LocalHeaderMissing,  // no local header where the central directory places it
    LocalHeaderDiffers,  // the local header gives another name, method, size or checksum
    DataOutside,         // the entry runs into the central directory or past the end of the file
    BadData,             // the compressed data cannot be unpacked
    DataShort,           // the data is shorter than declared
    DataLong,            // the data is longer than declared
    ChecksumMismatch,    // the data does not match its checksum
};

struct EntryInfo {
    std::string name;         // cleaned stored name, separators as stored (normally "/")
    std::string storedName;   // the name as stored, before cleaning (cut when not usable); a
                              // name given as UTF-8 (flagged so, or in a Unicode path field)
                              // as this system writes it (os::NameFromUtf8)
    uint32_t attributes = 0;  // Windows attributes; kFolderAttribute marks a folder entry
                              // (also set for a name that ends in a separator)
    uint64_t size = 0;        // uncompressed size
    bool usable = false;      // false when the stored name did not fit kNameBufferSize, or
                              // cannot be written here (nameWritable)
    bool nameWritable = true; // false for a UTF-8 name that this system cannot write (on
                              // Windows: a letter outside the code page); storedName then
                              // holds its bytes as stored
};

class ArchiveReader {
public:
    ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;
    ~ArchiveReader();

    // The file system the reader works through from now on: the archive itself (when it is
    // opened) and every extraction. Until it is given one, the reader uses os::Current().
    void UseOs(os::Os& sys) { this->sys = &sys; }
    os::Os& Sys() const { return sys ? *sys : os::Current(); }

    // False for a file that cannot be read or is no ZIP archive, and for an archive whose end
    // record does not agree with its central directory (LastDamage tells which). The 64-bit
    // extensions of the format are read wherever they stand.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return isOpen; }
    const std::string& Path() const { return path; }
    int32_t EntryCount() const { return entryCount; }
    // Cleaned name and attributes of the entry at index; false for an index out of range.
    bool GetEntryInfo(int32_t index, EntryInfo& info) const;
    bool SetExtractFolder(const std::string& folder);
    const std::string& ExtractFolder() const { return extractFolder; }

    // The headers of the entry at index, without reading its data: a method that is read
    // (detail::MethodIsRead), no password, a name that can be written here, a local header where the central directory places it that gives the same name,
    // method, sizes and checksum, and data that ends before the central directory. The data
    // itself is checked as it is read (its length and checksum).
    Damage CheckEntry(int32_t index);
    // CheckEntry, then the data read through to its end (and thrown away): its length and
    // checksum too.
    Damage VerifyEntry(int32_t index);

    // The first entry whose cleaned name equals name, ignoring case, written below the
    // extraction folder under its own cleaned name. False, writing nothing, for a name that
    // StaysInside refuses or that did not fit kNameBufferSize. The data goes to a scratch
    // file beside the target that replaces it only once it is complete and its checksum
    // matched, so a damaged entry leaves an existing file as it was.
    bool ExtractToFile(const std::string& name);
    bool ExtractEntry(int32_t index);
    // The first entry whose cleaned name equals name, ignoring case, into block. size is the
    // entry's size; with terminate the block holds one more byte, a zero. An entry that
    // declares more than kMaxMemoryEntry bytes answers false before anything is allocated.
    bool ExtractToMemory(const std::string& name, std::vector<char>& block, int64_t& size,
                         bool terminate);
    // The same for the entry at index.
    bool ExtractToMemory(int32_t index, std::vector<char>& block, int64_t& size, bool terminate);
    // Why the last Open, CheckEntry or extraction failed when the archive was at fault; None
    // after a success or a failure of something else (a name not found, a file not written).
    Damage LastDamage() const { return damage; }
    // The compression method of the entry that LastDamage is about (UnknownMethod names it).
    uint16_t LastMethod() const { return lastMethod; }

    // Index of the first usable entry whose cleaned name equals name ignoring case, or -1.
    int32_t FindEntry(const std::string& name) const;

private:
    // Where an entry lives and what its data must turn out to be, from the central directory.
    struct EntryPlace {
        uint64_t localOffset = 0;  // of its local header, in the file
        uint64_t compressedSize = 0;
        uint32_t crc = 0;
        uint16_t method = 0;
        uint16_t flags = 0;
        std::string rawName;  // the name's bytes as the headers hold them
        bool hasTime = false;
        os::FileTime time;
    };
    bool ReadDirectory(os::File& file, uint64_t fileSize);
    // Checks the entry's headers (CheckEntry) and finds where its data starts.
    Damage LocateData(int32_t index, uint64_t& dataStart);
    bool WriteEntryToDisk(int32_t index);
    // Decompresses the entry chunk by chunk into take; true only when the data came out
    // exactly as long as declared, with the declared checksum, and take accepted every chunk.
    bool ReadEntry(int32_t index, const std::function<bool(const char*, size_t)>& take);
    bool ReadWhole(int32_t index, const std::function<bool(const char*, size_t)>& take);
    void Forget();

    os::Os* sys = nullptr;
    std::string path;
    std::string extractFolder;
    bool isOpen = false;
    std::unique_ptr<os::File> file;
    uint64_t directoryStart = 0;  // where the central directory starts in the file
    int32_t entryCount = 0;
    Damage damage = Damage::None;
    uint16_t lastMethod = 0;
    std::vector<EntryInfo> entries;  // central directory, read once by Open
    std::vector<EntryPlace> places;  // one per entry, same order
    std::unordered_map<std::string, int32_t> firstByName;  // lowered cleaned name -> index
    // Entries up to a few MiB are inflated in one piece; the buffers are kept for the next.
    struct WholeBuffers;
    std::unique_ptr<WholeBuffers> whole;
};

}  // namespace package
