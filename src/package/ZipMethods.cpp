// Streaming decoders over the kept libraries: zlib (deflate), libbzip2 (BZip2), liblzma (LZMA
// and XZ) and libzstd (Zstandard). Every one is given memory only up to a fixed cap, whatever
// the entry declares: packages come from anywhere.
#include "package/ZipMethods.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>

namespace package::detail {

namespace {

// The most memory a decoder's dictionary may take. LZMA and XZ entries name their own; 7-Zip's
// largest preset for ZIP entries takes 64 MiB.
constexpr uint64_t kMaxDecoderMemory = 256ull * 1024 * 1024;

class DeflateDecoder : public Decoder {
public:
    DeflateDecoder() { ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK; }
    ~DeflateDecoder() override {
        if (ready) inflateEnd(&stream);
    }
    bool ready = false;
    DecodeStep Run(const unsigned char*& in, size_t& inLeft, unsigned char*& out, size_t& outLeft) override {
        stream.next_in = const_cast<unsigned char*>(in);
        stream.avail_in = static_cast<uInt>(std::min<size_t>(inLeft, UINT32_MAX));
        stream.next_out = out;
        stream.avail_out = static_cast<uInt>(std::min<size_t>(outLeft, UINT32_MAX));
        const uInt inGiven = stream.avail_in, outGiven = stream.avail_out;
        const int result = inflate(&stream, Z_NO_FLUSH);
        Advance(in, inLeft, inGiven - stream.avail_in, out, outLeft, outGiven - stream.avail_out);
        if (result == Z_STREAM_END) return DecodeStep::End;
        // Z_BUF_ERROR is no progress, which the caller judges.
        return result == Z_OK || result == Z_BUF_ERROR ? DecodeStep::Going : DecodeStep::Bad;
    }
    static void Advance(const unsigned char*& in, size_t& inLeft, size_t used, unsigned char*& out, size_t& outLeft,
                        size_t made) {
        in += used;
        inLeft -= used;
        out += made;
        outLeft -= made;
    }

private:
    z_stream stream{};
};

class Bzip2Decoder : public Decoder {
public:
    Bzip2Decoder() { ready = BZ2_bzDecompressInit(&stream, 0, 0) == BZ_OK; }
    ~Bzip2Decoder() override {
        if (ready) BZ2_bzDecompressEnd(&stream);
    }
    bool ready = false;
    DecodeStep Run(const unsigned char*& in, size_t& inLeft, unsigned char*& out, size_t& outLeft) override {
        stream.next_in = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
        stream.avail_in = static_cast<unsigned>(std::min<size_t>(inLeft, UINT32_MAX));
        stream.next_out = reinterpret_cast<char*>(out);
        stream.avail_out = static_cast<unsigned>(std::min<size_t>(outLeft, UINT32_MAX));
        const unsigned inGiven = stream.avail_in, outGiven = stream.avail_out;
        const int result = BZ2_bzDecompress(&stream);
        DeflateDecoder::Advance(in, inLeft, inGiven - stream.avail_in, out, outLeft, outGiven - stream.avail_out);
        if (result == BZ_STREAM_END) return DecodeStep::End;
        return result == BZ_OK ? DecodeStep::Going : DecodeStep::Bad;
    }

private:
    bz_stream stream{};
};

// XZ entries are whole .xz streams. LZMA entries carry a header of their own (version and
// properties) before raw LZMA data, which is handed to liblzma as the old .lzma format: the same
// properties, then the size (unknown when the stream ends with a marker).
class LzmaDecoder : public Decoder {
public:
    LzmaDecoder(bool xz, uint16_t flags, uint64_t size) : endMarker(flags & kLzmaEndMarkerFlag), size(size) {
        if (xz) started = lzma_stream_decoder(&stream, kMaxDecoderMemory, 0) == LZMA_OK;
        ready = !xz || started;
    }
    ~LzmaDecoder() override { lzma_end(&stream); }
    bool ready = false;
    DecodeStep Run(const unsigned char*& in, size_t& inLeft, unsigned char*& out, size_t& outLeft) override {
        if (!started) {
            // The ZIP header: version (2 bytes), length of the properties (2), the properties (5).
            const size_t take = std::min(inLeft, sizeof header - headerFilled);
            std::memcpy(header + headerFilled, in, take);
            headerFilled += take;
            in += take;
            inLeft -= take;
            if (headerFilled < sizeof header) return DecodeStep::Going;
            if (header[2] != 5 || header[3] != 0 || !StartAlone()) return DecodeStep::Bad;
        }
        stream.next_in = in;
        stream.avail_in = inLeft;
        stream.next_out = out;
        stream.avail_out = outLeft;
        const lzma_ret result = lzma_code(&stream, LZMA_RUN);
        DeflateDecoder::Advance(in, inLeft, inLeft - stream.avail_in, out, outLeft, outLeft - stream.avail_out);
        if (result == LZMA_STREAM_END) return DecodeStep::End;
        return result == LZMA_OK || result == LZMA_BUF_ERROR ? DecodeStep::Going : DecodeStep::Bad;
    }

private:
    // The .lzma header: the properties byte, the dictionary size, the size (all ones: unknown).
    // liblzma takes it as input like the data after it; it does so only with room for output.
    bool StartAlone() {
        if (lzma_alone_decoder(&stream, kMaxDecoderMemory) != LZMA_OK) return false;
        started = true;
        unsigned char alone[13];
        alone[0] = header[4];
        uint32_t dictionary = static_cast<uint32_t>(header[5]) | static_cast<uint32_t>(header[6]) << 8 |
                              static_cast<uint32_t>(header[7]) << 16 | static_cast<uint32_t>(header[8]) << 24;
        // No match reaches further back than the entry is long: a larger dictionary would only
        // take memory.
        dictionary = static_cast<uint32_t>(std::min<uint64_t>(dictionary, std::max<uint64_t>(size, 4096)));
        for (int i = 0; i < 4; ++i) alone[1 + i] = static_cast<unsigned char>(dictionary >> (8 * i));
        const uint64_t declared = endMarker ? UINT64_MAX : size;
        for (int i = 0; i < 8; ++i) alone[5 + i] = static_cast<unsigned char>(declared >> (8 * i));
        unsigned char scratch[1];
        stream.next_in = alone;
        stream.avail_in = sizeof alone;
        // The header makes no output; a byte of room lets liblzma read it.
        for (int tries = 0; stream.avail_in > 0 && tries < 4; ++tries) {
            stream.next_out = scratch;
            stream.avail_out = sizeof scratch;
            const lzma_ret result = lzma_code(&stream, LZMA_RUN);
            if ((result != LZMA_OK && result != LZMA_BUF_ERROR) || stream.avail_out == 0) return false;
        }
        return stream.avail_in == 0;
    }

    lzma_stream stream = LZMA_STREAM_INIT;
    bool endMarker;
    uint64_t size;
    bool started = false;
    unsigned char header[9] = {};
    size_t headerFilled = 0;
};

class ZstandardDecoder : public Decoder {
public:
    ZstandardDecoder() : context(ZSTD_createDCtx()) { ready = context != nullptr; }
    ~ZstandardDecoder() override { ZSTD_freeDCtx(context); }
    bool ready = false;
    DecodeStep Run(const unsigned char*& in, size_t& inLeft, unsigned char*& out, size_t& outLeft) override {
        ZSTD_inBuffer input{in, inLeft, 0};
        ZSTD_outBuffer output{out, outLeft, 0};
        const size_t result = ZSTD_decompressStream(context, &output, &input);
        DeflateDecoder::Advance(in, inLeft, input.pos, out, outLeft, output.pos);
        if (ZSTD_isError(result)) return DecodeStep::Bad;
        return result == 0 ? DecodeStep::End : DecodeStep::Going;
    }

private:
    ZSTD_DCtx* context;
};

template <typename T, typename... Args>
std::unique_ptr<Decoder> Ready(Args... args) {
    auto decoder = std::make_unique<T>(args...);
    if (!decoder->ready) return nullptr;
    return decoder;
}

}  // namespace

bool MethodIsRead(uint16_t method) {
    switch (method) {
        case kMethodStored:
        case kMethodDeflated:
        case kMethodBzip2:
        case kMethodLzma:
        case kMethodZstandard:
        case kMethodXz:
            return true;
        default:
            return false;
    }
}

std::unique_ptr<Decoder> NewDecoder(uint16_t method, uint16_t flags, uint64_t size) {
    switch (method) {
        case kMethodDeflated: return Ready<DeflateDecoder>();
        case kMethodBzip2: return Ready<Bzip2Decoder>();
        case kMethodLzma: return Ready<LzmaDecoder>(false, flags, size);
        case kMethodXz: return Ready<LzmaDecoder>(true, flags, size);
        case kMethodZstandard: return Ready<ZstandardDecoder>();
        default: return nullptr;
    }
}

std::string MethodName(uint16_t method) {
    // The names of the ZIP format's own list.
    switch (method) {
        case 1: return "Shrink";
        case 2:
        case 3:
        case 4:
        case 5: return "Reduce";
        case 6: return "Implode";
        case 9: return "Deflate64";
        case 10: return "PKWARE DCL Implode";
        case kMethodBzip2: return "BZip2";
        case kMethodLzma: return "LZMA";
        case 16: return "IBM z/OS CMPSC";
        case 18: return "IBM TERSE";
        case 19: return "IBM LZ77";
        case 20:
        case kMethodZstandard: return "Zstandard";
        case 94: return "MP3";
        case kMethodXz: return "XZ";
        case 96: return "JPEG";
        case 97: return "WavPack";
        case 98: return "PPMd";
        default: return "method " + std::to_string(method);
    }
}

}  // namespace package::detail
