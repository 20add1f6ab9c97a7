/*
 * Builds ZIP archives byte by byte in memory, then alters or inspects their bytes. BuildZip writes
 * each entry's local header, extra field, data and optional data descriptor in order, keeping a
 * Written record per entry. From those records it then writes the central directory, an optional
 * zip64 end record and locator, and the end record with the comment. Put helpers append
 * little-endian fields, Set helpers overwrite them in place and Get helpers read them back.
 * DamageZip reaches an entry through the end record and central directory and patches fixed
 * offsets in both headers, while FindEntryData walks local headers from the first byte.
 */
#include "support/ZipFixture.h"

#include <zlib.h>

namespace testing_support {

namespace {

// Appends the low 16 bits of v, low byte first, as every ZIP field is little-endian; higher bits
// are dropped, so 0x12345 writes 0x45 then 0x23.
void Put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// Four bytes, low half first: 0x04034b50 becomes the bytes 50 4B 03 04.
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Reads a little-endian 16-bit value at at; the unsigned char casts keep bytes above 0x7F from
// sign-extending into the high bits. The caller keeps at + 1 inside in.
uint32_t Get16(const std::string& in, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(in[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(in[at + 1])) << 8;
}

uint32_t Get32(const std::string& in, size_t at) { return Get16(in, at) | Get16(in, at + 2) << 16; }

// Deflates data with no zlib header or trailer (negative window bits), the raw stream a ZIP entry
// of method 8 holds. The buffer is sized by deflateBound, so one Z_FINISH call fits the whole
// output, and total_out trims it to what was written.
std::string RawDeflate(const std::string& data) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

void Put64(std::string& out, uint64_t v) {
    Put32(out, static_cast<uint32_t>(v));
    Put32(out, static_cast<uint32_t>(v >> 32));
}

// Overwrites two bytes at at in place; the caller keeps at + 1 inside zip.
void Set16(std::string& zip, size_t at, uint32_t v) {
    zip[at] = static_cast<char>(v & 0xFF);
    zip[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void Set32(std::string& zip, size_t at, uint32_t v) {
    Set16(zip, at, v & 0xFFFF);
    Set16(zip, at + 2, v >> 16);
}

// Written into 32-bit fields whose true value sits in a zip64 extra field.
constexpr uint32_t kAllOnes = 0xFFFFFFFFu;

// What BuildZip records for each entry while writing its local header, so the central directory,
// written after all data, repeats the same values; offset counts from the archive's start, after
// any prefix.
struct Written {
    uint32_t method, crc, compressedSize, size, time, date, attributes, flags;
    uint64_t offset;
    bool zip64;
};

// The fields that local and central headers share, from "version needed" to the extra field's
// length; local headers of streamed entries carry no checksum or sizes.
void PutCommonFields(std::string& zip, const Written& w, size_t nameLength, size_t extraLength, bool local) {
    // Only local headers of entries with flag bit 8 get a zero checksum and zero sizes; the
    // central header always carries the checksum.
    const bool blank = local && (w.flags & 8);
    Put16(zip, w.zip64 ? 45 : 20);  // version needed
    Put16(zip, w.flags);
    Put16(zip, w.method);
    Put16(zip, w.time);
    Put16(zip, w.date);
    Put32(zip, blank ? 0 : w.crc);
    // With zip64 both size fields are all ones in both headers, even in a streamed local header,
    // sending readers to the extra field.
    Put32(zip, w.zip64 ? kAllOnes : (blank ? 0 : w.compressedSize));
    Put32(zip, w.zip64 ? kAllOnes : (blank ? 0 : w.size));
    Put16(zip, static_cast<uint32_t>(nameLength));
    Put16(zip, static_cast<uint32_t>(extraLength));
}

// A zip64 extra field holding values, in order.
std::string Zip64Extra(const std::vector<uint64_t>& values) {
    std::string extra;
    // Header ID 1, then the data length at 8 per value: three values give 24, for an extra field
    // of 28 bytes in all.
    Put16(extra, 0x0001);
    Put16(extra, static_cast<uint32_t>(values.size() * 8));
    for (uint64_t v : values) Put64(extra, v);
    return extra;
}

}  // namespace

std::string BuildZip(const std::vector<FixtureEntry>& entries, const FixtureLayout& layout) {
    // The prefix is copied first; base keeps its length so each recorded offset counts from the
    // archive's start, not the buffer's.
    std::string zip = layout.prefix;
    const size_t base = layout.prefix.size();
    std::vector<Written> written;
    for (const FixtureEntry& e : entries) {
        // A folder entry is always stored, never deflated.
        bool stored = e.stored || e.folder;
        // A packedMethod writes the packed bytes as they are; otherwise stored data is copied and
        // the rest deflated.
        std::string body = e.packedMethod ? e.packed : stored ? e.data : RawDeflate(e.data);
        // The checksum is always of data, even when packed bytes are written instead.
        uint32_t crc = static_cast<uint32_t>(
            crc32(0L, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
        Written w;
        w.offset = zip.size() - base;
        w.method = e.packedMethod ? e.packedMethod : stored ? 0 : Z_DEFLATED;
        // Declared values replace the true ones only in the headers; the body written is the same.
        w.crc = e.declaredCrc.value_or(crc);
        w.compressedSize = static_cast<uint32_t>(body.size());
        w.size = e.declaredSize.value_or(static_cast<uint32_t>(e.data.size()));
        // MS-DOS time and date: hour, minute and seconds halved, then years since 1980, month and
        // day; 7:08:10 packs to 7<<11 | 8<<5 | 5 = 14597.
        w.time = static_cast<uint32_t>(e.time.hour << 11 | e.time.minute << 5 | e.time.second / 2);
        w.date = static_cast<uint32_t>((e.time.year - 1980) << 9 | e.time.month << 5 | e.time.day);
        // A Unix link keeps its mode in the high 16 bits, which readers look at because its
        // central header names Unix as the maker.
        w.attributes = e.folder ? 0x10 : e.unixLink ? (0120777u << 16) | 0x20 : 0x20;
        // Bit 8 marks a streamed entry, added to any caller flags.
        w.flags = (e.streamed ? 8u : 0u) | e.flags;
        w.zip64 = e.zip64;
        written.push_back(w);

        // A streaming writer does not know the sizes yet: its zip64 field holds zeros.
        const std::string extra =
            (e.zip64 ? Zip64Extra(e.streamed ? std::vector<uint64_t>{0, 0}
                                             : std::vector<uint64_t>{w.size, w.compressedSize})
                     : std::string()) +
            e.extra;
        // Local header signature, then the shared fields with local set, so streamed entries blank
        // their checksum and sizes.
        Put32(zip, 0x04034b50);
        PutCommonFields(zip, w, e.name.size(), extra.size(), true);
        zip += e.name;
        zip += extra;
        zip += body;
        // The data descriptor gives the true checksum and sizes after the data: 24 bytes with
        // zip64's 8-byte sizes, 16 without.
        if (e.streamed) {
            Put32(zip, 0x08074b50);
            Put32(zip, w.crc);
            if (e.zip64) {
                Put64(zip, w.compressedSize);
                Put64(zip, w.size);
            } else {
                Put32(zip, w.compressedSize);
                Put32(zip, w.size);
            }
        }
    }
    // Start of the central directory, also relative to the archive; both end records repeat it.
    const uint64_t directory = zip.size() - base;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Written& w = written[i];
        const std::string extra =
            (w.zip64 ? Zip64Extra({w.size, w.compressedSize, w.offset}) : std::string()) + entries[i].extra;
        Put32(zip, 0x02014b50);
        // Version made by: high byte 3 (Unix) for links, so their mode is read from the
        // attributes; 20 alone otherwise.
        Put16(zip, entries[i].unixLink ? 3 << 8 | 20 : 20);  // made by: Unix, or MS-DOS attributes
        PutCommonFields(zip, w, entries[i].name.size(), extra.size(), false);
        Put16(zip, 0);  // comment
        Put16(zip, 0);  // disk
        Put16(zip, 0);  // internal attributes
        Put32(zip, w.attributes);
        Put32(zip, w.zip64 ? kAllOnes : static_cast<uint32_t>(w.offset));
        zip += entries[i].name;
        zip += extra;
    }
    // Bytes of all central headers with their names and extras.
    const uint64_t directorySize = zip.size() - base - directory;
    if (layout.zip64End) {
        // Where the zip64 end record starts; the locator written after it points back here.
        const uint64_t record = zip.size() - base;
        Put32(zip, 0x06064b50);
        // 44 covers the two versions, the two disk numbers and the four 8-byte counts, size and
        // offset that follow.
        Put64(zip, 44);  // size of the rest of the record
        Put16(zip, 45);
        Put16(zip, 45);
        Put32(zip, 0);
        Put32(zip, 0);
        Put64(zip, entries.size());
        Put64(zip, entries.size());
        Put64(zip, directorySize);
        Put64(zip, directory);
        // Locator: disk 0, the record's offset and one disk in all.
        Put32(zip, 0x07064b50);
        Put32(zip, 0);
        Put64(zip, record);
        Put32(zip, 1);
    }
    Put32(zip, 0x06054b50);
    Put16(zip, 0);
    Put16(zip, 0);
    // With a zip64 end record, the 16-bit counts and the 32-bit size and offset hold the all-ones
    // values that send readers to it.
    Put16(zip, layout.zip64End ? 0xFFFF : static_cast<uint32_t>(entries.size()));
    Put16(zip, layout.zip64End ? 0xFFFF : static_cast<uint32_t>(entries.size()));
    Put32(zip, layout.zip64End ? kAllOnes : static_cast<uint32_t>(directorySize));
    Put32(zip, layout.zip64End ? kAllOnes : static_cast<uint32_t>(directory));
    // Comment length, then the comment itself after the record's last field.
    Put16(zip, static_cast<uint32_t>(layout.comment.size()));
    return zip + layout.comment;
}

bool DamageZip(std::string& zip, const std::string& name, ZipDamage damage) {
    // The end record is found by the last copy of its signature.
    const size_t end = zip.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos) return false;
    const size_t directorySize = Get32(zip, end + 12);
    // Bytes in front of the archive, which recorded offsets leave out: with a 10-byte prefix, a
    // 50-byte directory recorded at 100 ends at 160, and 160 - 50 - 100 gives 10.
    const size_t shift = end - directorySize - Get32(zip, end + 16);
    size_t at = end - directorySize;
    // Each central header is 46 fixed bytes plus name, extra and comment, whose lengths sit at 28,
    // 30 and 32.
    while (at < end && Get32(zip, at) == 0x02014b50) {
        const size_t nameLength = Get16(zip, at + 28);
        if (nameLength == name.size() && zip.compare(at + 46, nameLength, name) == 0) break;
        at += 46 + nameLength + Get16(zip, at + 30) + Get16(zip, at + 32);
    }
    // Reached when the walk ended without a match.
    if (at >= end || Get32(zip, at) != 0x02014b50) return false;
    // The recorded local header offset, moved past any prefix.
    const size_t local = Get32(zip, at + 42) + shift;
    // Each field sits 2 bytes later in the central header than in the local one (flags 8 and 6,
    // checksum 16 and 14, sizes 20/24 and 18/22), because the central header adds a made-by field.
    switch (damage) {
        case ZipDamage::Encrypted:
            Set16(zip, at + 8, Get16(zip, at + 8) | 1);
            Set16(zip, local + 6, Get16(zip, local + 6) | 1);
            break;
        case ZipDamage::UnknownMethod:
            Set16(zip, at + 10, 98);  // PPMd
            Set16(zip, local + 8, 98);
            break;
        case ZipDamage::ChecksumMismatch:
            Set32(zip, at + 16, Get32(zip, at + 16) ^ 0x10);
            Set32(zip, local + 14, Get32(zip, local + 14) ^ 0x10);
            break;
        case ZipDamage::DataShort:
        case ZipDamage::DataLong: {
            // Adding 0xFFFFFFFF wraps the 32-bit size round to one less: 100 becomes 99.
            const uint32_t by = damage == ZipDamage::DataShort ? 1u : 0xFFFFFFFFu;
            Set32(zip, at + 24, Get32(zip, at + 24) + by);
            Set32(zip, local + 22, Get32(zip, local + 22) + by);
            break;
        }
        case ZipDamage::LocalNameDiffers:
            // Changes only the first byte of the local name, to 'x' or, if it is 'x', to 'y', so
            // the name lengths still agree.
            zip[local + 30] = zip[local + 30] == 'x' ? 'y' : 'x';
            break;
        case ZipDamage::LocalSizeDiffers:
            Set32(zip, local + 22, Get32(zip, local + 22) + 1);
            break;
        case ZipDamage::DataIntoDirectory:
            // Compressed size set to the archive's whole length, so the data would run past the
            // central directory.
            Set32(zip, at + 20, static_cast<uint32_t>(zip.size()));
            Set32(zip, local + 18, static_cast<uint32_t>(zip.size()));
            break;
        case ZipDamage::LocalHeaderPastEnd:
            // 1000 bytes beyond the archive's end; the local header itself is untouched.
            Set32(zip, at + 42, static_cast<uint32_t>(zip.size() + 1000));
            break;
        case ZipDamage::CountTooLow:
            // Both counts, entries on this disk and in all, lowered by one.
            Set16(zip, end + 8, Get16(zip, end + 8) - 1);
            Set16(zip, end + 10, Get16(zip, end + 10) - 1);
            break;
    }
    return true;
}

bool WriteZip(const std::string& path, const std::vector<FixtureEntry>& entries) {
    // Default layout: no prefix, no comment and no zip64 end record.
    return os::WriteWholeFile(path, BuildZip(entries));
}

bool FindEntryData(const std::string& zip, const std::string& name, size_t& offset,
                   size_t& length) {
    size_t at = 0;
    // Steps from one local header to the next by its compressed size at 18, starting at byte 0. It
    // stops at the first bytes that are not a local header, such as the central directory's.
    while (at + 30 <= zip.size() && Get32(zip, at) == 0x04034b50) {
        size_t nameLength = Get16(zip, at + 26);
        size_t extraLength = Get16(zip, at + 28);
        size_t dataLength = Get32(zip, at + 18);
        size_t data = at + 30 + nameLength + extraLength;
        // Returns the first match in archive order.
        if (zip.compare(at + 30, nameLength, name) == 0 && nameLength == name.size()) {
            offset = data;
            length = dataLength;
            return true;
        }
        at = data + dataLength;
    }
    return false;
}

}  // namespace testing_support
