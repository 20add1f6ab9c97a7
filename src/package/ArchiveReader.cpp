// Reading packages and backup archives. The central directory is read once when an archive
// is opened; entries are then found by index or by name without going back to it.
//
// Packages are untrusted input, so nothing the archive declares is taken on faith: names are
// checked before they are joined to a folder, memory is only allocated up to a fixed cap, the
// end record must agree with the directory it describes, each entry's local header must stand
// where the directory says and agree with it, and the data is inflated here so that data that
// runs short, runs long or fails its checksum is caught whatever sizes the headers claim.
//
// The format is read here rather than through the ZIP library: its versions differ in how they
// read the 64-bit extensions (one takes a 32-bit field of all ones for the true size on 64-bit
// hosts), and archives written by Info-ZIP with -fz or by streaming writers use them for
// entries of any size.
#include "package/ArchiveReader.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "common/Ascii.h"
#include "package/EntryNames.h"
#include "package/ZipMethods.h"

namespace package {

namespace {

// Extraction works in pieces of this size, however large the entry.
constexpr size_t kChunkSize = 256 * 1024;
// An entry of up to this many bytes (and whose compressed data is no larger) is read and
// inflated whole, by libdeflate, which is several times as fast as zlib's streaming inflate.
constexpr uint64_t kWholeEntry = 8 * 1024 * 1024;
// The central directory is read through a window of this size.
constexpr size_t kWindowSize = 64 * 1024;

constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kDirectorySignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kEnd64Signature = 0x06064b50;
constexpr uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kDirectoryRecordSize = 46;
constexpr size_t kEndSize = 22;
constexpr size_t kEnd64Size = 56;
constexpr size_t kEnd64LocatorSize = 20;
constexpr size_t kMaxCommentSize = 0xFFFF;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint16_t kUnicodePathId = 0x7075;
constexpr uint32_t kAllOnes32 = 0xFFFFFFFFu;
constexpr uint16_t kEncryptedFlag = 1;
constexpr uint16_t kDataDescriptorFlag = 8;
constexpr uint16_t kUtf8Flag = 0x800;
// The first bytes of the first part of an archive split over several files.
constexpr uint32_t kSplitSignature = 0x08074b50;
using detail::kMethodStored;

uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const unsigned char* p) {
    return static_cast<uint32_t>(Get16(p)) | static_cast<uint32_t>(Get16(p + 2)) << 16;
}
uint64_t Get64(const unsigned char* p) {
    return static_cast<uint64_t>(Get32(p)) | static_cast<uint64_t>(Get32(p + 4)) << 32;
}

// Up to size bytes at offset: how many the file held there, -1 when it could not be read.
int64_t ReadUpTo(os::File& file, uint64_t offset, void* buffer, size_t size) {
    if (offset > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ||
        !file.Seek(static_cast<int64_t>(offset))) {
        return -1;
    }
    size_t filled = 0;
    while (filled < size) {
        int64_t got = file.Read(static_cast<char*>(buffer) + filled, static_cast<int64_t>(size - filled));
        if (got < 0) return -1;
        if (got == 0) break;
        filled += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(filled);
}

// Exactly size bytes at offset: None, or why not.
Damage ReadAt(os::File& file, uint64_t offset, void* buffer, size_t size) {
    const int64_t got = ReadUpTo(file, offset, buffer, size);
    if (got < 0) return Damage::Unreadable;
    return static_cast<size_t>(got) == size ? Damage::None : Damage::DataOutside;
}

// Reads of one region of the archive at rising offsets, a window at a time.
class Window {
public:
    explicit Window(os::File& file) : file(file) {}
    // size bytes at offset, or null when the file holds fewer or could not be read (failed).
    const unsigned char* At(uint64_t offset, size_t size) {
        if (offset < start || offset - start > filled || filled - (offset - start) < size) {
            buffer.resize(std::max(size, kWindowSize));
            const int64_t got = ReadUpTo(file, offset, buffer.data(), buffer.size());
            failed = got < 0;
            start = offset;
            filled = got < 0 ? 0 : static_cast<size_t>(got);
            if (filled < size) return nullptr;
        }
        return buffer.data() + (offset - start);
    }
    bool failed = false;

private:
    os::File& file;
    std::vector<unsigned char> buffer;
    uint64_t start = 0;
    size_t filled = 0;
};

bool EndsWithSeparator(const std::string& name) {
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

// The stored time, when it is a time at all (hostile or broken archives hold any bits).
bool ToFileTime(uint16_t dosTime, uint16_t dosDate, os::FileTime& time) {
    time.year = 1980 + (dosDate >> 9);
    time.month = (dosDate >> 5) & 0x0F;
    time.day = dosDate & 0x1F;
    time.hour = dosTime >> 11;
    time.minute = (dosTime >> 5) & 0x3F;
    time.second = (dosTime & 0x1F) * 2;
    return time.month >= 1 && time.month <= 12 && time.day >= 1 && time.hour < 24 &&
           time.minute < 60 && time.second < 60;
}

// The 64-bit values of a header's zip64 extra field. Only the fields whose 32-bit (or 16-bit)
// value is all ones are there, in this order; a field that is missing keeps its value.
void ReadZip64Extra(const unsigned char* extra, size_t length, uint64_t* size, uint64_t* compressedSize,
                    uint64_t* offset) {
    size_t at = 0;
    while (length - at >= 4) {
        const uint16_t id = Get16(extra + at);
        const size_t fieldLength = Get16(extra + at + 2);
        at += 4;
        if (fieldLength > length - at) return;
        if (id == kZip64ExtraId) {
            const unsigned char* field = extra + at;
            size_t left = fieldLength;
            for (uint64_t* value : {size, compressedSize, offset}) {
                if (!value || *value != kAllOnes32) continue;
                if (left < 8) return;
                *value = Get64(field);
                field += 8;
                left -= 8;
            }
            return;
        }
        at += fieldLength;
    }
}

// The UTF-8 name of a Unicode path extra field: version 1, the CRC-32 of the name the header
// stores (a field whose name was changed since is out of date and passed over), the name.
bool UnicodePathName(const unsigned char* extra, size_t length, const std::string& stored, std::string& utf8) {
    size_t at = 0;
    while (length - at >= 4) {
        const uint16_t id = Get16(extra + at);
        const size_t fieldLength = Get16(extra + at + 2);
        at += 4;
        if (fieldLength > length - at) return false;
        if (id == kUnicodePathId && fieldLength >= 5 && extra[at] == 1 &&
            Get32(extra + at + 1) == libdeflate_crc32(0, stored.data(), stored.size())) {
            utf8.assign(reinterpret_cast<const char*>(extra + at + 5), fieldLength - 5);
            return true;
        }
        at += fieldLength;
    }
    return false;
}

// A folder and its missing parents. EnsureFolder leaves a name without any separator alone
// (a child of the working directory), so that one is made here.
bool MakeFolder(os::Os& sys, const std::string& path) {
    if (!EnsureFolder(sys, path)) return false;
    return sys.IsFolder(path) || sys.CreateFolder(path);
}

}  // namespace

struct ArchiveReader::WholeBuffers {
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    // Sized to the largest entry so far and never shrunk, so that no entry pays for clearing.
    std::vector<unsigned char> in;
    std::vector<unsigned char> out;
    WholeBuffers() = default;
    WholeBuffers(const WholeBuffers&) = delete;
    WholeBuffers& operator=(const WholeBuffers&) = delete;
    ~WholeBuffers() {
        if (decompressor) libdeflate_free_decompressor(decompressor);
    }
};

ArchiveReader::ArchiveReader() = default;

ArchiveReader::~ArchiveReader() { Close(); }

bool ArchiveReader::Open(const std::string& archivePath) {
    Close();
    extractFolder.clear();
    damage = Damage::None;
    std::unique_ptr<os::File> opened = Sys().Open(archivePath, os::OpenMode::Read);
    if (!opened) return false;
    const int64_t size = opened->Size();
    if (size < 0) {
        damage = Damage::Unreadable;
        return false;
    }
    if (!ReadDirectory(*opened, static_cast<uint64_t>(size))) {
        const Damage found = damage;
        Forget();
        damage = found;
        return false;
    }
    file = std::move(opened);
    path = archivePath;
    isOpen = true;
    entryCount = static_cast<int32_t>(entries.size());
    return true;
}

// The end record (and its 64-bit form), then every record of the central directory it
// describes. False with damage None for what is no archive of one part; with a damage for an
// end record that does not agree with the directory.
bool ArchiveReader::ReadDirectory(os::File& archive, uint64_t fileSize) {
    auto fail = [&](Damage found) {
        damage = found;
        return false;
    };
    if (fileSize < kEndSize) return false;
    // The end record is the last thing in the file but for a comment of up to 64 KiB.
    const size_t tailSize = static_cast<size_t>(std::min<uint64_t>(fileSize, kEndSize + kMaxCommentSize));
    std::vector<unsigned char> tail(tailSize);
    if (ReadAt(archive, fileSize - tailSize, tail.data(), tailSize) != Damage::None) {
        return fail(Damage::Unreadable);
    }
    // Of the signatures found from the end backwards, the first whose comment length reaches
    // exactly to the end of the file (a comment may hold the signature too); failing that, the
    // last one in the file (some tools leave bytes after the comment).
    size_t endAt = SIZE_MAX;
    for (size_t at = tailSize - kEndSize + 1; at-- > 0;) {
        if (Get32(tail.data() + at) != kEndSignature) continue;
        if (endAt == SIZE_MAX) endAt = at;
        if (at + kEndSize + Get16(tail.data() + at + 20) == tailSize) {
            endAt = at;
            break;
        }
    }
    if (endAt == SIZE_MAX) {
        unsigned char head[4];
        if (ReadAt(archive, 0, head, sizeof head) == Damage::None && Get32(head) == kSplitSignature) {
            return fail(Damage::SplitPart);
        }
        return false;
    }
    const unsigned char* end = tail.data() + endAt;
    uint64_t endPosition = fileSize - tailSize + endAt;

    uint32_t disk = Get16(end + 4);
    uint32_t directoryDisk = Get16(end + 6);
    uint64_t entriesHere = Get16(end + 8);
    uint64_t declaredEntries = Get16(end + 10);
    uint64_t directorySize = Get32(end + 12);
    uint64_t directoryOffset = Get32(end + 16);
    bool zip64 = false;

    // The 64-bit end record, when a locator right before the end record points to one.
    if (endPosition >= kEnd64LocatorSize) {
        unsigned char locator[kEnd64LocatorSize];
        if (ReadAt(archive, endPosition - kEnd64LocatorSize, locator, sizeof locator) != Damage::None) {
            return fail(Damage::Unreadable);
        }
        if (Get32(locator) == kEnd64LocatorSignature) {
            const uint64_t recordAt = Get64(locator + 8);
            unsigned char record[kEnd64Size];
            if (recordAt > endPosition - kEnd64LocatorSize ||
                endPosition - kEnd64LocatorSize - recordAt < kEnd64Size) {
                return fail(Damage::DirectoryMismatch);
            }
            if (Damage read = ReadAt(archive, recordAt, record, sizeof record); read != Damage::None) {
                return fail(read);
            }
            if (Get32(record) != kEnd64Signature) return fail(Damage::DirectoryMismatch);
            zip64 = true;
            endPosition = recordAt;
            disk = Get32(record + 16);
            directoryDisk = Get32(record + 20);
            entriesHere = Get64(record + 24);
            declaredEntries = Get64(record + 32);
            directorySize = Get64(record + 40);
            directoryOffset = Get64(record + 48);
        }
    }
    // Archives split over several files are not read; their last part says which it is.
    if (disk != 0 || directoryDisk != 0) return fail(Damage::SplitPart);
    if (entriesHere != declaredEntries || directoryOffset > endPosition ||
        directorySize > endPosition - directoryOffset) {
        return fail(Damage::DirectoryMismatch);
    }
    // Bytes in front of the archive (a program that unpacks it, say) move every offset by as
    // much: the directory ends where the end record starts.
    const uint64_t shift = endPosition - directoryOffset - directorySize;
    directoryStart = directoryOffset + shift;

    Window window(archive);
    uint64_t at = directoryStart;
    while (at < endPosition) {
        const unsigned char* record = endPosition - at >= kDirectoryRecordSize
                                          ? window.At(at, kDirectoryRecordSize)
                                          : nullptr;
        if (!record || Get32(record) != kDirectorySignature) {
            return fail(window.failed ? Damage::Unreadable : Damage::DirectoryMismatch);
        }
        const size_t nameLength = Get16(record + 28);
        const size_t extraLength = Get16(record + 30);
        const size_t commentLength = Get16(record + 32);
        const size_t recordLength = kDirectoryRecordSize + nameLength + extraLength + commentLength;
        if (endPosition - at < recordLength) return fail(Damage::DirectoryMismatch);
        record = window.At(at, kDirectoryRecordSize + nameLength + extraLength);
        if (!record) return fail(window.failed ? Damage::Unreadable : Damage::DirectoryMismatch);
        if (entries.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;

        EntryPlace place;
        place.flags = Get16(record + 8);
        place.method = Get16(record + 10);
        place.hasTime = ToFileTime(Get16(record + 12), Get16(record + 14), place.time);
        place.crc = Get32(record + 16);
        place.compressedSize = Get32(record + 20);
        uint64_t size = Get32(record + 24);
        uint64_t offset = Get32(record + 42);
        ReadZip64Extra(record + kDirectoryRecordSize + nameLength, extraLength, &size,
                       &place.compressedSize, &offset);
        if (offset > std::numeric_limits<uint64_t>::max() - shift) return fail(Damage::DirectoryMismatch);
        place.localOffset = offset + shift;

        // A name flagged UTF-8, or given in UTF-8 by a Unicode path field beside its bytes (as
        // archivers write names in a code page), is the name the archive means; one that this
        // system cannot write is kept under its bytes and never written.
        EntryInfo info;
        place.rawName.assign(reinterpret_cast<const char*>(record + kDirectoryRecordSize), nameLength);
        std::string meant = place.rawName;
        std::string utf8;
        if ((place.flags & kUtf8Flag) ||
            UnicodePathName(record + kDirectoryRecordSize + nameLength, extraLength, place.rawName, utf8)) {
            if (!(place.flags & kUtf8Flag)) meant = utf8;
            info.nameWritable = os::NameFromUtf8(meant, meant);
        }
        // A name too long for the buffer is kept (its index counts) but never found or
        // written under the cut-off name.
        info.usable = info.nameWritable && meant.size() < static_cast<size_t>(kNameBufferSize);
        if (!info.nameWritable) meant = place.rawName;
        info.storedName.assign(meant, 0, std::min<size_t>(meant.size(), kNameBufferSize - 1));
        info.name = CleanEntryName(info.storedName);
        info.attributes = Get32(record + 38) & 0xFF;
        // "./" and "/" name the folder the archive is unpacked into.
        if (EndsWithSeparator(info.name) || (info.name.empty() && EndsWithSeparator(info.storedName))) {
            info.attributes |= kFolderAttribute;
        }
        info.size = size;

        const int32_t index = static_cast<int32_t>(entries.size());
        if (info.usable) firstByName.emplace(common::ToLowerAscii(info.name), index);
        entries.push_back(std::move(info));
        places.push_back(place);
        at += recordLength;
    }
    // An end record that counts fewer entries than the directory holds would hide the rest
    // from some readers and show them to others. Only the old 16-bit count may stand at its
    // largest value for "this many or more", as some writers leave it.
    const bool openEnded = !zip64 && declaredEntries == 0xFFFF && entries.size() >= 0xFFFF;
    if (entries.size() != declaredEntries && !openEnded) return fail(Damage::DirectoryMismatch);
    return true;
}

void ArchiveReader::Close() {
    if (!isOpen) return;
    Forget();
}

void ArchiveReader::Forget() {
    isOpen = false;
    file.reset();
    path.clear();
    directoryStart = 0;
    entryCount = 0;
    damage = Damage::None;
    entries.clear();
    places.clear();
    firstByName.clear();
}

bool ArchiveReader::GetEntryInfo(int32_t index, EntryInfo& info) const {
    if (!isOpen || index < 0 || index >= entryCount) return false;
    info = entries[static_cast<size_t>(index)];
    return true;
}

int32_t ArchiveReader::FindEntry(const std::string& name) const {
    if (!isOpen) return -1;
    auto it = firstByName.find(common::ToLowerAscii(name));
    return it == firstByName.end() ? -1 : it->second;
}

bool ArchiveReader::SetExtractFolder(const std::string& folder) {
    // An empty folder would make every target start with "\": the root of the drive.
    if (folder.empty()) return false;
    os::Os& sys = Sys();
    if (sys.Exists(folder) && !sys.IsFolder(folder)) return false;
    extractFolder = folder + "\\";
    return EnsureFolder(sys, folder);
}

Damage ArchiveReader::CheckEntry(int32_t index) {
    damage = Damage::None;
    if (!isOpen || index < 0 || index >= entryCount) return Damage::None;
    uint64_t dataStart = 0;
    damage = LocateData(index, dataStart);
    return damage;
}

Damage ArchiveReader::VerifyEntry(int32_t index) {
    if (!ReadEntry(index, [](const char*, size_t) { return true; })) return damage;
    return Damage::None;
}

Damage ArchiveReader::LocateData(int32_t index, uint64_t& dataStart) {
    const EntryInfo& info = entries[static_cast<size_t>(index)];
    const EntryPlace& place = places[static_cast<size_t>(index)];
    // No archive of this system is ever protected by a password (WinZip's AES marks its
    // entries with a method of its own as well).
    if ((place.flags & kEncryptedFlag) || place.method == detail::kMethodAes) return Damage::Encrypted;
    if (!detail::MethodIsRead(place.method)) {
        lastMethod = place.method;
        return Damage::UnknownMethod;
    }
    if (!info.nameWritable) return Damage::NameNotWritable;

    const uint64_t at = place.localOffset;
    if (at > directoryStart || directoryStart - at < kLocalHeaderSize) return Damage::LocalHeaderMissing;
    unsigned char head[kLocalHeaderSize];
    if (Damage read = ReadAt(*file, at, head, sizeof head); read != Damage::None) return read;
    if (Get32(head) != kLocalHeaderSignature) return Damage::LocalHeaderMissing;
    const uint16_t flags = Get16(head + 6);
    const size_t nameLength = Get16(head + 26);
    const size_t extraLength = Get16(head + 28);
    if (flags & kEncryptedFlag) return Damage::Encrypted;
    if (Get16(head + 8) != place.method) return Damage::LocalHeaderDiffers;
    if (directoryStart - at - kLocalHeaderSize < nameLength + extraLength) return Damage::DataOutside;

    std::vector<unsigned char> nameAndExtra(nameLength + extraLength);
    if (Damage read = ReadAt(*file, at + kLocalHeaderSize, nameAndExtra.data(), nameAndExtra.size());
        read != Damage::None) {
        return read;
    }
    // An empty name leaves the buffer without any storage: nothing to compare.
    if (nameLength != place.rawName.size() ||
        (nameLength > 0 && std::memcmp(nameAndExtra.data(), place.rawName.data(), nameLength) != 0)) {
        return Damage::LocalHeaderDiffers;
    }
    // A writer that streams puts the checksum and sizes after the data instead; the central
    // directory's are the ones the data is held to.
    if (!(flags & kDataDescriptorFlag)) {
        uint64_t size = Get32(head + 22);
        uint64_t compressedSize = Get32(head + 18);
        ReadZip64Extra(nameAndExtra.data() + nameLength, extraLength, &size, &compressedSize, nullptr);
        if (Get32(head + 14) != place.crc || size != info.size || compressedSize != place.compressedSize) {
            return Damage::LocalHeaderDiffers;
        }
    }
    dataStart = at + kLocalHeaderSize + nameLength + extraLength;
    if (directoryStart - dataStart < place.compressedSize) return Damage::DataOutside;
    return Damage::None;
}

bool ArchiveReader::ExtractToFile(const std::string& name) {
    damage = Damage::None;
    int32_t index = FindEntry(name);
    return index >= 0 && WriteEntryToDisk(index);
}

bool ArchiveReader::ExtractEntry(int32_t index) {
    damage = Damage::None;
    return WriteEntryToDisk(index);
}

bool ArchiveReader::ExtractToMemory(const std::string& name, std::vector<char>& block,
                                    int64_t& size, bool terminate) {
    return ExtractToMemory(FindEntry(name), block, size, terminate);
}

bool ArchiveReader::ExtractToMemory(int32_t index, std::vector<char>& block, int64_t& size,
                                    bool terminate) {
    damage = Damage::None;
    size = 0;
    std::vector<char>().swap(block);
    if (!isOpen || index < 0 || index >= entryCount) return false;
    uint64_t declared = entries[static_cast<size_t>(index)].size;
    if (declared > kMaxMemoryEntry) return false;

    std::vector<char> data(static_cast<size_t>(declared) + (terminate ? 1 : 0), 0);
    size_t filled = 0;
    // ReadEntry never hands over more than the declared size, so the block cannot overflow.
    bool ok = ReadEntry(index, [&](const char* chunk, size_t length) {
        std::memcpy(data.data() + filled, chunk, length);
        filled += length;
        return true;
    });
    if (!ok) return false;
    block.swap(data);
    size = static_cast<int64_t>(declared);
    return true;
}

bool ArchiveReader::ReadEntry(int32_t index,
                              const std::function<bool(const char*, size_t)>& take) {
    damage = Damage::None;
    if (!isOpen || index < 0 || index >= entryCount) return false;
    const EntryInfo& info = entries[static_cast<size_t>(index)];
    const EntryPlace& place = places[static_cast<size_t>(index)];
    if (!info.usable) return false;
    uint64_t dataStart = 0;
    damage = LocateData(index, dataStart);
    if (damage != Damage::None) return false;
    if (!file->Seek(static_cast<int64_t>(dataStart))) {
        damage = Damage::Unreadable;
        return false;
    }

    const uint64_t declared = info.size;
    if (place.method == detail::kMethodDeflated && declared <= kWholeEntry && place.compressedSize <= kWholeEntry) {
        return ReadWhole(index, take);
    }
    uint64_t total = 0;
    uint32_t crc = libdeflate_crc32(0, nullptr, 0);
    // Accepts a piece of the entry's data unless it would run past the declared size.
    auto emit = [&](const unsigned char* data, size_t length) {
        if (length == 0) return true;
        if (length > declared - total) {
            damage = Damage::DataLong;
            return false;
        }
        total += length;
        crc = libdeflate_crc32(crc, data, length);
        return take(reinterpret_cast<const char*>(data), length);
    };
    // The next piece of compressed data: its length, 0 at its end, negative on an error.
    // Buffers are no larger than the entry needs: packages hold thousands of small files.
    uint64_t left = place.compressedSize;
    std::vector<unsigned char> in(static_cast<size_t>(std::clamp<uint64_t>(left, 1, kChunkSize)));
    auto readRaw = [&]() -> int64_t {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left, in.size()));
        size_t filled = 0;
        while (filled < want) {
            int64_t got = file->Read(in.data() + filled, static_cast<int64_t>(want - filled));
            if (got <= 0) {
                damage = Damage::Unreadable;
                return -1;
            }
            filled += static_cast<size_t>(got);
        }
        left -= want;
        return static_cast<int64_t>(want);
    };

    bool ok = true;
    if (place.method == kMethodStored) {
        for (int64_t got; ok && (got = readRaw()) != 0;) {
            ok = got > 0 && emit(in.data(), static_cast<size_t>(got));
        }
    } else {
        std::unique_ptr<detail::Decoder> decoder = detail::NewDecoder(place.method, place.flags, declared);
        if (!decoder) return false;
        std::vector<unsigned char> out(static_cast<size_t>(std::clamp<uint64_t>(declared + 1, 1, kChunkSize)));
        const unsigned char* next = in.data();
        size_t available = 0;
        bool inputDone = false;
        bool ended = false;
        while (ok && !ended) {
            if (available == 0 && !inputDone) {
                const int64_t got = readRaw();
                if (got < 0) return false;
                inputDone = got == 0;
                next = in.data();
                available = static_cast<size_t>(got);
            }
            const size_t given = available;
            unsigned char* at = out.data();
            size_t room = out.size();
            const detail::DecodeStep step = decoder->Run(next, available, at, room);
            const size_t made = out.size() - room;
            // A piece that take refused is no damage of the archive (a file that could not be
            // written): emit leaves damage as it found it then.
            ok = emit(out.data(), made);
            // No progress is fine while more compressed data is to come; once it has all been
            // read, the data stopped before the compressed stream ended.
            const bool stalled = made == 0 && available == given && (inputDone || available != 0);
            if (step == detail::DecodeStep::End) {
                ended = true;
            } else if (step == detail::DecodeStep::Bad || stalled) {
                if (ok) damage = Damage::BadData;
                ok = false;
            }
        }
    }
    if (!ok) return false;
    if (total != declared) {
        damage = Damage::DataShort;
        return false;
    }
    if (crc != place.crc) {
        damage = Damage::ChecksumMismatch;
        return false;
    }
    return true;
}

// ReadEntry for a deflated entry small enough to be held whole: its compressed data is read in
// one piece and inflated in one call. The damage found is the one the streaming inflate finds.
bool ArchiveReader::ReadWhole(int32_t index, const std::function<bool(const char*, size_t)>& take) {
    const EntryInfo& info = entries[static_cast<size_t>(index)];
    const EntryPlace& place = places[static_cast<size_t>(index)];
    if (!whole) whole = std::make_unique<WholeBuffers>();
    if (!whole->decompressor) return false;
    const size_t packed = static_cast<size_t>(place.compressedSize);
    const size_t declared = static_cast<size_t>(info.size);
    if (whole->in.size() < packed) whole->in.resize(packed);
    // One byte more than declared: data that runs long is told from data that fits exactly.
    if (whole->out.size() < declared + 1) whole->out.resize(declared + 1);
    size_t filled = 0;
    while (filled < packed) {
        const int64_t got = file->Read(whole->in.data() + filled, static_cast<int64_t>(packed - filled));
        if (got <= 0) {
            damage = Damage::Unreadable;
            return false;
        }
        filled += static_cast<size_t>(got);
    }
    size_t used = 0;
    size_t produced = 0;
    const libdeflate_result result = libdeflate_deflate_decompress_ex(
        whole->decompressor, whole->in.data(), packed, whole->out.data(), declared + 1, &used, &produced);
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE || (result == LIBDEFLATE_SUCCESS && produced > declared)) {
        damage = Damage::DataLong;
        return false;
    }
    if (result != LIBDEFLATE_SUCCESS) {
        damage = Damage::BadData;
        return false;
    }
    if (produced != declared) {
        damage = Damage::DataShort;
        return false;
    }
    if (libdeflate_crc32(0, whole->out.data(), produced) != place.crc) {
        damage = Damage::ChecksumMismatch;
        return false;
    }
    // Handed over in the pieces of the streaming inflate, so that a file being written takes
    // no larger writes either way.
    for (size_t at = 0; at < produced; at += kChunkSize) {
        if (!take(reinterpret_cast<const char*>(whole->out.data()) + at, std::min(kChunkSize, produced - at))) return false;
    }
    return true;
}

bool ArchiveReader::WriteEntryToDisk(int32_t index) {
    if (!isOpen || index < 0 || index >= entryCount) return false;
    const EntryInfo& info = entries[static_cast<size_t>(index)];
    if (!info.usable) return false;
    // "./" or "/": the extraction folder itself, which SetExtractFolder made.
    if (info.name.empty() && (info.attributes & kFolderAttribute)) return true;
    if (!StaysInside(info.name)) return false;

    // Core paths are joined with "\"; the stored "/" are turned into it.
    std::string relative = info.name;
    for (char& c : relative) {
        if (c == '/') c = '\\';
    }
    if (EndsWithSeparator(relative)) relative.pop_back();
    std::string target = extractFolder + relative;
    if (info.attributes & kFolderAttribute) return MakeFolder(Sys(), target);

    os::Os& sys = Sys();
    if (sys.IsFolder(target)) return false;
    size_t cut = target.find_last_of("\\/");
    std::string folderPrefix = cut == std::string::npos ? std::string() : target.substr(0, cut + 1);
    if (cut != std::string::npos && cut > 0 && !MakeFolder(sys, target.substr(0, cut))) return false;

    const std::string temporary = os::NewScratchName(sys, folderPrefix, 'X', ".part");
    auto out = sys.Open(temporary, os::OpenMode::Create);
    if (!out) return false;
    bool ok = ReadEntry(index, [&](const char* data, size_t length) {
        return out->Write(data, static_cast<int64_t>(length));
    });
    ok = out->Close() && ok;
    out.reset();
    const EntryPlace& place = places[static_cast<size_t>(index)];
    // The time is a courtesy: a file system that cannot take it still gets the data.
    if (ok && place.hasTime) sys.SetModifiedTime(temporary, place.time);
    ok = ok && sys.MoveReplace(temporary, target);
    if (!ok) sys.RemoveFile(temporary);
    return ok;
}

}  // namespace package
