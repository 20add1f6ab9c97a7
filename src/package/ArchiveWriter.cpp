// Writing backup archives. Each entry is compressed here and handed to minizip raw, so that
// the size and checksum recorded for it are the ones of the bytes actually read: a game file
// that fails half-way through reading is stored with a checksum that can never match, and a
// later restore refuses it instead of putting back a truncated copy.
//
// Entries are cut into pieces. Worker threads take the pieces in order (reading each from its
// source as they take it), compress them side by side with libdeflate, and write them into the
// archive in the same order. A piece that is not the last of its entry must leave the deflate
// stream open, ending on a byte boundary, so that the next piece can follow it; libdeflate
// always ends what it writes, so such a piece is decoded once by zlib to find where its last
// block starts and ends, checked against the bytes it came from, and reopened (the last-block
// bit cleared, an empty stored block appended: what zlib's own sync flush writes).
#include "package/ArchiveWriter.h"

#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "os/Os.h"
#include "package/ZipIo.h"

namespace package {

namespace {

// General purpose flag of a name in UTF-8.
constexpr uLong kUtf8Flag = 0x800;
// "Made by": MS-DOS (its attributes), as minizip writes by default. Info-ZIP's unzip reads the
// name of an entry from MS-DOS as the DOS code page even when it is flagged UTF-8; made by VFAT
// (the same attributes) it takes the flag. Version 2.0.
constexpr uLong kMadeByDos = 0;
constexpr uLong kMadeByVfat = 14 << 8 | 20;

// Backups are written at deflate's fastest level: an install waits for every game file it
// replaces to be compressed, and level 1 keeps that to a fraction of the time of the default
// level for archives only slightly larger.
constexpr int kDeflateLevel = 1;
// Entries are read and compressed in pieces of this size; each worker holds one piece (and
// its compressed form) at a time.
constexpr size_t kPieceSize = 2 * 1024 * 1024;
constexpr unsigned kMaxWorkers = 4;
// Entries queued and not yet written; each may hold an open file.
constexpr size_t kMaxQueued = 64;
// MS-DOS attribute of an ordinary file that has changed since its last backup.
constexpr uLong kArchiveAttribute = 0x20;
// An empty final block: ends a deflate stream whose pieces all left it open.
constexpr unsigned char kFinalBlock[] = {0x03, 0x00};

// The archive format stores local time in two-second steps from 1980 to 2107.
tm_zip ToZipTime(const os::FileTime& time) {
    tm_zip stored{};
    int year = time.year < 1980 ? 1980 : (time.year > 2107 ? 2107 : time.year);
    stored.tm_year = static_cast<decltype(stored.tm_year)>(year);
    stored.tm_mon = static_cast<decltype(stored.tm_mon)>(time.month - 1);
    stored.tm_mday = static_cast<decltype(stored.tm_mday)>(time.day);
    stored.tm_hour = static_cast<decltype(stored.tm_hour)>(time.hour);
    stored.tm_min = static_cast<decltype(stored.tm_min)>(time.minute);
    stored.tm_sec = static_cast<decltype(stored.tm_sec)>(time.second);
    return stored;
}

os::FileTime LocalTimeNow() {
    // std::localtime shares one buffer; the writer may be used from any thread.
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (!local) return {};
    return {local->tm_year + 1900, local->tm_mon + 1, local->tm_mday,
            local->tm_hour,        local->tm_min,     local->tm_sec};
}

// Whether an entry of size bytes needs the 64-bit extension of the format: when its size, or
// the size of its deflated data (a little more than the size for data that does not compress),
// may not fit 32 bits. Only then, so that plain unzip tools read every other entry.
bool NeedsZip64(uint64_t size) {
    constexpr uint64_t kLimit = 0xFFFFFFFFull;
    return size >= kLimit || size + size / 256 + kPieceSize >= kLimit;
}

bool UsableName(const std::string& entryName) {
    // Names ending in a separator are folder entries to every reader, and an empty name is no
    // name: neither can hold data.
    return !entryName.empty() && entryName.back() != '\\' && entryName.back() != '/';
}

// Deflates a piece with zlib, leaving the stream open on a byte boundary: the way back when
// libdeflate's output cannot be reopened.
bool DeflateOpen(const unsigned char* in, size_t size, std::vector<unsigned char>& out) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    out.resize(deflateBound(&stream, static_cast<uLong>(size)) + 16);
    stream.next_in = const_cast<unsigned char*>(in);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_SYNC_FLUSH);
    const bool ok = result == Z_OK && stream.avail_in == 0 && stream.avail_out > 0;
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return ok;
}

// Turns out, a whole deflate stream of size bytes (whose checksum is crc), into one that stays
// open: the last block no longer marked as the last, then an empty stored block, so that the
// stream ends on a byte boundary. The stream is decoded to find its blocks; false, changing
// nothing, unless it gives back exactly those bytes.
bool ReopenStream(std::vector<unsigned char>& out, size_t size, uint32_t crc, std::vector<unsigned char>& scratch) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream.next_in = out.data();
    stream.avail_in = static_cast<uInt>(out.size());
    uint64_t boundary = 0;  // bit after the last block boundary seen
    uint64_t header = 0;    // where the last block starts
    uint64_t end = 0;       // and where it ends
    uint32_t check = libdeflate_crc32(0, nullptr, 0);
    uint64_t total = 0;
    bool ended = false;
    for (;;) {
        stream.next_out = scratch.data();
        stream.avail_out = static_cast<uInt>(scratch.size());
        const int result = inflate(&stream, Z_BLOCK);
        const size_t produced = scratch.size() - stream.avail_out;
        check = libdeflate_crc32(check, scratch.data(), produced);
        total += produced;
        if (result != Z_OK && result != Z_STREAM_END) break;
        const uint64_t at = static_cast<uint64_t>(stream.total_in) * 8 - static_cast<uint64_t>(stream.data_type & 7);
        // At a block boundary (all of the block's data written out) the next block's header
        // starts; after the last block (64: it was the last) the stream ends there.
        if (stream.data_type & 128) {
            if (stream.data_type & 64) {
                header = boundary;
                end = at;
                ended = true;
            } else {
                boundary = at;
            }
        }
        if (result == Z_STREAM_END) break;
        if (produced == 0 && stream.avail_in == 0 && !(stream.data_type & 128)) break;
    }
    inflateEnd(&stream);
    if (!ended || total != size || check != crc) return false;
    // The first bit of the last block's header says "last".
    if (header >= end || !((out[header / 8] >> (header % 8)) & 1)) return false;
    out[header / 8] = static_cast<unsigned char>(out[header / 8] & ~(1u << (header % 8)));
    // A stored block header (three zero bits) after the end, then up to the byte boundary,
    // then its length 0 and the length's complement.
    const size_t used = static_cast<size_t>((end + 3 + 7) / 8);
    out.resize(used, 0);
    if (end % 8 != 0) out[end / 8] = static_cast<unsigned char>(out[end / 8] & ((1u << (end % 8)) - 1));
    for (size_t i = static_cast<size_t>((end + 7) / 8); i < used; ++i) out[i] = 0;
    const unsigned char empty[] = {0x00, 0x00, 0xFF, 0xFF};
    out.insert(out.end(), empty, empty + sizeof empty);
    return true;
}

}  // namespace

// One entry on its way into the archive.
struct Entry {
    uint64_t id = 0;
    std::string source;  // for FailedSource
    std::string stored;  // the name in the archive
    uLong nameFlag = 0;  // the UTF-8 flag, for a name beyond ASCII
    os::FileTime time;
    int zip64 = 0;
    std::unique_ptr<os::File> file;  // or the bytes of AddMemory:
    const unsigned char* memory = nullptr;
    uint64_t memoryLeft = 0;
    // Reading, under the queue's lock.
    uint64_t piecesTaken = 0;
    bool readDone = false;
    bool readFailed = false;
    // How the entry is stored, decided by its first piece: -1 not yet, else the method.
    std::atomic<int> method{-1};
    // Writing, by whoever writes (one at a time, in order).
    bool dropped = false;  // nothing could be read: no entry at all
    bool opened = false;
    bool writeOk = true;
    bool overflow = false;
    uLong crc = 0;
    uint64_t total = 0;
    uint64_t compressed = 0;
};

// What one worker (or the caller, without workers) holds while it compresses a piece.
struct Worker {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(kDeflateLevel);
    std::unique_ptr<unsigned char[]> in;
    size_t inSize = 0;
    std::vector<unsigned char> out;
    std::vector<unsigned char> scratch = std::vector<unsigned char>(64 * 1024);
    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker() {
        if (compressor) libdeflate_free_compressor(compressor);
    }
};

struct ArchiveWriter::Pipeline {
    zipFile zip = nullptr;
    unsigned width = 1;

    std::mutex mutex;  // the queue, the reading of sources, the results
    std::condition_variable work;      // a piece can be taken, or the workers are to stop
    std::condition_variable progress;  // an entry was finished
    std::deque<std::unique_ptr<Entry>> queue;  // queued, not yet finished, in order
    size_t reading = 0;         // index in queue of the first entry not read to its end
    uint64_t nextId = 0;        // of the next entry queued
    uint64_t finished = 0;      // entries with an id below this are finished
    uint64_t nextSequence = 0;  // of the next piece taken
    std::map<uint64_t, std::string> failures;  // failed entries' ids and sources
    bool stopping = false;

    std::mutex writing;  // the archive
    std::condition_variable turn;
    uint64_t written = 0;  // pieces with a sequence number below this are written

    // The workers are the writer's own (not the Os's): they live exactly as long as the
    // archive is open, whatever Os is in force meanwhile.
    std::vector<std::thread> threads;
    Worker inlineWorker;  // without threads the caller does the work

    struct Piece {
        Entry* entry = nullptr;
        uint64_t sequence = 0;
        bool first = false;
        bool last = false;
        bool deflated = false;  // out holds the piece deflated
        uint32_t crc = 0;
    };

    // Takes the next piece and reads it into worker.in; false when there is none.
    bool Take(Worker& worker, Piece& piece) {
        if (reading >= queue.size()) return false;
        Entry& e = *queue[reading];
        piece.entry = &e;
        piece.sequence = nextSequence++;
        piece.first = e.piecesTaken++ == 0;
        // Allocated once and never cleared: only the bytes read count (inSize).
        if (!worker.in) worker.in.reset(new unsigned char[kPieceSize]);
        size_t have = 0;
        bool end = false;
        while (have < kPieceSize) {
            int64_t got;
            if (e.file) {
                got = e.file->Read(worker.in.get() + have, static_cast<int64_t>(kPieceSize - have));
            } else {
                got = static_cast<int64_t>(std::min<uint64_t>(e.memoryLeft, kPieceSize - have));
                std::memcpy(worker.in.get() + have, e.memory, static_cast<size_t>(got));
                e.memory += got;
                e.memoryLeft -= static_cast<uint64_t>(got);
            }
            if (got < 0) e.readFailed = true;
            if (got <= 0) {
                end = true;
                break;
            }
            have += static_cast<size_t>(got);
        }
        worker.inSize = have;
        piece.last = end;
        if (end) {
            e.readDone = true;
            ++reading;
        }
        return true;
    }

    void Compress(Worker& worker, Piece& piece) {
        Entry& e = *piece.entry;
        piece.crc = libdeflate_crc32(0, worker.in.get(), worker.inSize);
        piece.deflated = false;
        if (e.method.load() == 0) return;  // stored: the bytes go in as they are
        if (piece.last && !piece.first && worker.inSize == 0) {
            worker.out.assign(kFinalBlock, kFinalBlock + sizeof kFinalBlock);
            piece.deflated = true;
            return;
        }
        bool ok = false;
        if (worker.compressor) {
            worker.out.resize(libdeflate_deflate_compress_bound(worker.compressor, worker.inSize));
            const size_t size = libdeflate_deflate_compress(worker.compressor, worker.in.get(), worker.inSize,
                                                            worker.out.data(), worker.out.size());
            worker.out.resize(size);
            ok = size > 0 && (piece.last || ReopenStream(worker.out, worker.inSize, piece.crc, worker.scratch));
        }
        if (!ok) {
            ok = DeflateOpen(worker.in.get(), worker.inSize, worker.out);
            if (ok && piece.last) worker.out.insert(worker.out.end(), kFinalBlock, kFinalBlock + sizeof kFinalBlock);
        }
        piece.deflated = ok;
        // Data that does not shrink is stored: the first piece decides for the whole entry.
        if (piece.first) e.method.store(ok && worker.out.size() < worker.inSize ? Z_DEFLATED : 0);
    }

    // Writes the piece into the archive; its turn has come.
    void Write(Worker& worker, const Piece& piece) {
        Entry& e = *piece.entry;
        if (piece.first) {
            // A source that could not be read at all leaves no entry behind.
            if (e.readFailed && worker.inSize == 0) {
                e.dropped = true;
                return;
            }
            zip_fileinfo info{};
            info.tmz_date = ToZipTime(e.time);
            info.external_fa = kArchiveAttribute;
            const int method = e.method.load() == Z_DEFLATED ? Z_DEFLATED : 0;
            e.method.store(method);
            e.opened = zipOpenNewFileInZip4_64(zip, e.stored.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                               method, method == Z_DEFLATED ? kDeflateLevel : 0, 1, -MAX_WBITS,
                                               DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                               e.nameFlag ? kMadeByVfat : kMadeByDos,
                                               e.nameFlag, e.zip64) == ZIP_OK;
            e.writeOk = e.opened;
            e.crc = piece.crc;
        } else if (!e.opened || e.dropped) {
            return;
        } else {
            e.crc = crc32_combine(e.crc, piece.crc, static_cast<z_off_t>(worker.inSize));
        }
        if (e.writeOk && !e.overflow) {
            const bool raw = e.method.load() == 0;
            if (!raw && !piece.deflated) e.writeOk = false;
            const unsigned char* data = raw ? worker.in.get() : worker.out.data();
            const size_t length = raw ? worker.inSize : worker.out.size();
            if (e.writeOk && length > 0) {
                e.writeOk = zipWriteInFileInZip(zip, data, static_cast<unsigned>(length)) == ZIP_OK;
            }
            e.total += worker.inSize;
            e.compressed += length;
            // A source that grew past what its size promised: without the extension the sizes
            // would wrap, so the entry is ended here and spoilt.
            if (!e.zip64 && NeedsZip64(e.total > e.compressed ? e.total : e.compressed)) {
                e.overflow = true;
                if (!raw && !piece.last && e.writeOk) {
                    e.writeOk = zipWriteInFileInZip(zip, kFinalBlock, sizeof kFinalBlock) == ZIP_OK;
                }
            }
        }
    }

    // Closes the entry after its last piece.
    bool Finish(Entry& e) {
        if (e.dropped || !e.opened) return false;
        const bool whole = !e.readFailed && !e.overflow;
        const uLong recorded = whole ? e.crc : ~e.crc;
        const bool closed = zipCloseFileInZipRaw64(zip, e.total, recorded) == ZIP_OK;
        return whole && e.writeOk && closed;
    }

    // One piece taken, compressed and written. False when there was none to take (and wait is
    // false, or the workers are to stop).
    bool Step(Worker& worker, bool wait) {
        Piece piece;
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (wait) work.wait(lock, [&] { return stopping || reading < queue.size(); });
            if (!Take(worker, piece)) return false;
        }
        Compress(worker, piece);
        {
            std::unique_lock<std::mutex> lock(writing);
            turn.wait(lock, [&] { return written == piece.sequence; });
            Write(worker, piece);
            if (piece.last) {
                Entry& e = *piece.entry;
                const bool ok = Finish(e);
                std::lock_guard<std::mutex> queueLock(mutex);
                if (!ok) failures.emplace(e.id, e.source);
                // Entries end in the order they were queued: this one is the first.
                queue.pop_front();
                --reading;
                ++finished;
                progress.notify_all();
                work.notify_all();
            }
            ++written;
        }
        turn.notify_all();
        return true;
    }

    void Run() {
        Worker worker;
        while (Step(worker, true)) {
        }
    }

    // Starts the workers once there is work (one entry may give work to all of them); without
    // any, the callers do the work themselves as they wait.
    void Grow() {
        while (threads.size() < width) {
            try {
                threads.emplace_back([this] { Run(); });
            } catch (...) {
                return;  // no thread to be had
            }
        }
    }

    // Waits (or, without workers, works) until fewer than limit entries are queued.
    void WaitBelow(size_t limit) {
        if (threads.empty()) {
            for (;;) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (queue.size() < limit) return;
                }
                if (!Step(inlineWorker, false)) return;
            }
        }
        std::unique_lock<std::mutex> lock(mutex);
        progress.wait(lock, [&] { return queue.size() < limit; });
    }

    // Waits until entry id is finished; answers whether it was stored. The failure of an entry
    // whose caller waits for it alone is that caller's to tell (forget), not Drain's.
    bool WaitFor(uint64_t id, bool forget) {
        if (threads.empty()) {
            for (;;) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (finished > id) break;
                }
                if (!Step(inlineWorker, false)) break;
            }
        }
        std::unique_lock<std::mutex> lock(mutex);
        progress.wait(lock, [&] { return finished > id; });
        return forget ? failures.erase(id) == 0 : failures.count(id) == 0;
    }

    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        work.notify_all();
        for (std::thread& thread : threads) thread.join();
        threads.clear();
    }
};

ArchiveWriter::ArchiveWriter() = default;

ArchiveWriter::~ArchiveWriter() { Close(); }

bool ArchiveWriter::Create(const std::string& path) {
    // A writer still open on another archive finishes that one first, so neither leaks.
    if (isOpen) Close();
    zlib_filefunc64_def io = detail::OsFileFunctions(Sys());
    zipFile zip = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &io);
    handle = zip;
    isOpen = zip != nullptr;
    failedSource.clear();
    if (isOpen) {
        pipeline = std::make_unique<Pipeline>();
        pipeline->zip = zip;
        const unsigned cores = std::thread::hardware_concurrency();
        pipeline->width = cores == 0 ? 1 : (cores > kMaxWorkers ? kMaxWorkers : cores);
    }
    return isOpen;
}

bool ArchiveWriter::Close() {
    if (!isOpen) return false;
    const bool drained = Drain();
    pipeline->Stop();
    pipeline.reset();
    bool closed = zipClose(static_cast<zipFile>(handle), nullptr) == ZIP_OK;
    isOpen = false;
    handle = nullptr;
    return closed && drained;
}

namespace {

std::unique_ptr<Entry> NewEntry(const std::string& entryName, const std::string& source, const os::FileTime& time,
                                uint64_t sizeHint) {
    auto e = std::make_unique<Entry>();
    e->stored = entryName;
    for (char& c : e->stored) {
        if (c == '\\') c = '/';
    }
    e->source = source;
    e->time = time;
    e->zip64 = NeedsZip64(sizeHint) ? 1 : 0;
    // A name beyond ASCII goes in as UTF-8 with the flag that says so (on Windows converted
    // from the code page): the one form that every common reader takes (a Unicode path field
    // beside bytes in a code page is passed over by some). A name that is no text is kept as
    // its bytes.
    std::string utf8;
    const bool ascii = std::all_of(e->stored.begin(), e->stored.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii && os::NameToUtf8(e->stored, utf8)) {
        e->stored = std::move(utf8);
        e->nameFlag = kUtf8Flag;
    }
    return e;
}

}  // namespace

bool ArchiveWriter::QueueFile(const std::string& sourcePath, const std::string& entryName) {
    if (!isOpen || !UsableName(entryName)) return false;
    os::Os& sys = Sys();
    auto file = sys.Open(sourcePath, os::OpenMode::Read);
    if (!file) return false;
    os::FileTime time;
    if (!sys.GetModifiedTime(sourcePath, time)) time = LocalTimeNow();
    const int64_t size = file->Size();
    auto e = NewEntry(entryName, sourcePath, time, size > 0 ? static_cast<uint64_t>(size) : 0);
    e->file = std::move(file);

    Pipeline& p = *pipeline;
    p.WaitBelow(kMaxQueued);
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        e->id = p.nextId++;
        p.queue.push_back(std::move(e));
    }
    p.work.notify_one();
    // Workers are started as the work comes; without any, the caller does the work as it waits.
    p.Grow();
    if (p.threads.empty()) p.WaitBelow(2);
    return true;
}

bool ArchiveWriter::Drain() {
    if (!isOpen) return true;  // nothing was queued
    Pipeline& p = *pipeline;
    uint64_t last = 0;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        last = p.nextId;
    }
    if (last > 0) p.WaitFor(last - 1, false);
    std::lock_guard<std::mutex> lock(p.mutex);
    const bool all = p.failures.empty();
    if (!all && failedSource.empty()) failedSource = p.failures.begin()->second;
    p.failures.clear();
    return all;
}

bool ArchiveWriter::AddFile(const std::string& sourcePath, const std::string& entryName) {
    if (!QueueFile(sourcePath, entryName)) return false;
    Pipeline& p = *pipeline;
    uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        id = p.nextId - 1;
    }
    return p.WaitFor(id, true);
}

bool ArchiveWriter::AddMemory(const std::string& entryName, const void* data, int64_t length) {
    if (!isOpen || !data || length <= 0 || !UsableName(entryName)) return false;
    auto e = NewEntry(entryName, entryName, LocalTimeNow(), static_cast<uint64_t>(length));
    e->memory = static_cast<const unsigned char*>(data);
    e->memoryLeft = static_cast<uint64_t>(length);
    Pipeline& p = *pipeline;
    p.WaitBelow(kMaxQueued);
    uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        id = e->id = p.nextId++;
        p.queue.push_back(std::move(e));
    }
    p.work.notify_one();
    p.Grow();
    // The caller's bytes are read until the entry is written.
    return p.WaitFor(id, true);
}

}  // namespace package
