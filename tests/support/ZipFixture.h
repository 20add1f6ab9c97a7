// ZIP archives built byte by byte for tests: entries with any stored name ("\", "..", control
// bytes, names longer than the reader's buffer), folder entries, and headers that lie about an
// entry's size or checksum. Nothing here goes through the archive writer, so tests can build
// what it would never produce.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/Os.h"

namespace testing_support {

struct FixtureEntry {
    std::string name = {};  // stored exactly as given
    std::string data = {};
    bool folder = false;  // a folder entry: attribute 0x10, no data
    bool stored = false;  // kept uncompressed instead of deflated
    // Recorded in the headers in place of the true size or checksum.
    std::optional<uint32_t> declaredSize = std::nullopt;
    std::optional<uint32_t> declaredCrc = std::nullopt;
    os::FileTime time{2004, 5, 6, 7, 8, 10};
    // Recorded as made on Unix with the mode of a symbolic link (data: where it leads), as zip
    // stores links unless told to follow them.
    bool unixLink = false;
    // As writers of large archives store them: every size and offset in a zip64 extra field of
    // both headers, the 32-bit fields all ones (the central directory names only those).
    bool zip64 = false;
    // As writers that stream store them: checksum and sizes zero in the local header and given
    // after the data (in a data descriptor; 64-bit with zip64).
    bool streamed = false;
    // More general purpose flags (0x800: the name is UTF-8) and extra fields, in both headers.
    uint16_t flags = 0;
    std::string extra = {};
    // Data compressed elsewhere by another method (BZip2 12, LZMA 14, Zstandard 93, XZ 95),
    // written as it is under that method; size and checksum are those of data.
    uint16_t packedMethod = 0;
    std::string packed = {};
};

// How the archive as a whole is laid out.
struct FixtureLayout {
    std::string prefix = {};  // bytes in front of the archive; offsets count from its start
    bool zip64End = false;    // a zip64 end record and its locator before the end record
    std::string comment = {};  // the archive's comment, after the end record
};

// The bytes of an archive holding entries, in order.
std::string BuildZip(const std::vector<FixtureEntry>& entries, const FixtureLayout& layout = {});

// Damage done to one entry of an archive's bytes (as BuildZip or the archive writer make them),
// in both of its headers where it has two.
enum class ZipDamage {
    Encrypted,           // the flag of a password-protected entry
    UnknownMethod,       // a method that is not read (PPMd)
    ChecksumMismatch,    // a checksum that the data does not have
    DataShort,           // a size one more than the data holds
    DataLong,            // a size one less than the data holds
    LocalNameDiffers,    // another name in the local header
    LocalSizeDiffers,    // another size in the local header only
    DataIntoDirectory,   // a compressed size that reaches past the central directory's start
    LocalHeaderPastEnd,  // a central directory that places the local header past the file's end
    CountTooLow,         // an end record that counts one entry less (the last one is hidden)
};
// False when the archive has no entry stored under name.
bool DamageZip(std::string& zip, const std::string& name, ZipDamage damage);
// BuildZip written to path through the OS layer.
bool WriteZip(const std::string& path, const std::vector<FixtureEntry>& entries);
// Where the (compressed) data of the first entry stored under name starts in zip, an archive
// made by BuildZip, and how long it is; false when there is no such entry.
bool FindEntryData(const std::string& zip, const std::string& name, size_t& offset,
                   size_t& length);

}  // namespace testing_support
