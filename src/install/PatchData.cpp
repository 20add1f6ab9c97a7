/*
 * Applies a byte patch to a file and builds the patch that undoes it. The patch has a head of
 * kPatchHeadSize bytes, whose bytes 13 and 14 hold a signed little-endian record count. After it
 * come records: a four-byte little-endian offset, a one-byte count, then that many new bytes.
 * ParseRecords walks these records for PatchSpans and PatchFits, which only check ranges, and for
 * PatchApplication::Load. Load patches the file's touched bytes in memory, and Write, called after
 * a successful Load, puts those blocks back.
 */
#include "install/PatchData.h"

#include <algorithm>

#include "os/Os.h"

namespace install {

namespace {

struct Record {
    uint32_t offset;
    uint32_t count;
    int64_t dataPos;  // of the record's first new byte
    // Where the record's five-byte head starts; dataPos is always five bytes further on.
    int64_t recordPos;
};

// The caller must supply at least the head. A negative count makes ParseRecords read no records at
// all.
int16_t RecordCount(const char* data) {
    uint16_t raw = static_cast<uint16_t>(static_cast<unsigned char>(data[13]) |
                                         (static_cast<unsigned char>(data[14]) << 8));
    return static_cast<int16_t>(raw);
}

// The records of well-formed data, in data order; false when a record runs past the end.
bool ParseRecords(const char* data, int64_t size, std::vector<Record>& records) {
    records.clear();
    if (!data || size < kPatchHeadSize) return false;
    int16_t count = RecordCount(data);
    int64_t pos = kPatchHeadSize;
    for (int i = 0; i < count; ++i) {
        // The head of a record needs five bytes: the offset and the count.
        if (size - pos < 5) return false;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(data + pos);
        Record r;
        r.offset = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                   (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        r.count = p[4];
        r.recordPos = pos;
        r.dataPos = pos + 5;
        if (size - r.dataPos < r.count) return false;
        records.push_back(r);
        pos = r.dataPos + r.count;
    }
    // Bytes after the last record are neither checked nor rejected.
    return true;
}

}  // namespace

bool PatchSpans(const char* data, int64_t size, std::vector<Span>& spans, int32_t& recordCount) {
    std::vector<Record> records;
    spans.clear();
    recordCount = 0;
    if (!ParseRecords(data, size, records)) return false;
    for (const Record& r : records) spans.push_back({r.offset, int64_t{r.offset} + r.count});
    spans = MergeSpans(std::move(spans));
    recordCount = static_cast<int32_t>(records.size());
    return true;
}

bool PatchFits(const char* data, int64_t size, int64_t targetSize) {
    std::vector<Span> spans;
    int32_t records = 0;
    if (!PatchSpans(data, size, spans, records)) return false;
    // A negative targetSize skips the size check, so any patch that parses fits.
    return targetSize < 0 || spans.empty() || spans.back().end <= targetSize;
}

bool PatchApplication::Load(const std::string& file, const char* data, int64_t size) {
    path = file;
    blocks.clear();
    inverse.clear();
    std::vector<Record> records;
    if (!ParseRecords(data, size, records)) return false;

    auto target = sys.Open(path, os::OpenMode::Update);
    if (!target) return false;
    int64_t fileSize = target->Size();

    // The byte ranges the records touch, merged where they overlap or meet; records overlap
    // when they cover more bytes together than their merged ranges hold.
    std::vector<Span> ranges;
    int64_t covered = 0;
    for (const Record& r : records) {
        // Records that change nothing are left out of the ranges, but their heads still go into
        // the inverse.
        if (r.count == 0) continue;
        const int64_t begin = r.offset, end = begin + r.count;
        // A record reaching past the file's end fails the whole Load before anything is changed.
        if (end > fileSize) return false;
        ranges.push_back({begin, end});
        covered += r.count;
    }
    ranges = MergeSpans(std::move(ranges));
    // For example, records at offset 10 and offset 12, each with count 4, cover 8 bytes. Their
    // merged range [10,16) holds only 6, so they overlap.
    const bool overlapping = covered > SpansSize(ranges);
    for (const Span& range : ranges) {
        blocks.push_back({range.begin, std::vector<char>(static_cast<size_t>(range.Size()))});
    }
    for (Block& block : blocks) {
        int64_t want = static_cast<int64_t>(block.bytes.size());
        if (target->ReadAt(block.offset, block.bytes.data(), want) != want) return false;
    }
    target->Close();

    // Apply the records in order to the bytes in memory, collecting what each overwrote.
    inverse.assign(static_cast<size_t>(size), 0);
    // The inverse has the patch's size and head. Any bytes after the last record stay zero.
    std::copy(data, data + kPatchHeadSize, inverse.begin());
    int64_t out = kPatchHeadSize;
    std::vector<int64_t> placeOf(records.size());
    // Overlapping records must be undone in reverse order, so the inverse lists them last-first
    // and packs them in from the head.
    if (overlapping) {
        // Last-first: the inverse of the last record comes first.
        for (size_t k = records.size(); k-- > 0;) {
            placeOf[k] = out;
            out += 5 + records[k].count;
        }
    } else {
        // Records that do not overlap keep their own places in the inverse, since each inverse
        // record has the same size.
        for (size_t k = 0; k < records.size(); ++k) placeOf[k] = records[k].recordPos;
    }
    for (size_t k = 0; k < records.size(); ++k) {
        const Record& r = records[k];
        char* inv = inverse.data() + placeOf[k];
        std::copy(data + r.recordPos, data + r.recordPos + 5, inv);
        if (r.count == 0) continue;
        // The merged block holding r.offset is the one with the greatest offset not above it.
        auto it = std::upper_bound(blocks.begin(), blocks.end(), static_cast<int64_t>(r.offset),
                                   [](int64_t off, const Block& b) { return off < b.offset; });
        Block& block = *(it - 1);
        char* at = block.bytes.data() + (r.offset - block.offset);
        // The old bytes are saved before the new ones are copied, so they include what earlier
        // records wrote.
        std::copy(at, at + r.count, inv + 5);
        std::copy(data + r.dataPos, data + r.dataPos + r.count, at);
    }
    return true;
}

bool PatchApplication::Write() {
    auto target = sys.Open(path, os::OpenMode::Update);
    if (!target) return false;
    bool ok = true;
    for (const Block& block : blocks) {
        // A failed write does not stop the remaining blocks from being written, but the result is
        // still false.
        ok = target->WriteAt(block.offset, block.bytes.data(), static_cast<int64_t>(block.bytes.size())) && ok;
    }
    return target->Close() && ok;
}

bool ApplyPatch(const std::string& path, const char* data, int64_t size, std::vector<char>& inverse) {
    PatchApplication patch(os::Current());
    if (!patch.Load(path, data, size) || !patch.Write()) return false;
    inverse = patch.Inverse();
    return true;
}

}  // namespace install
