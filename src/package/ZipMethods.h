// The compression methods of ZIP entries that the reader unpacks, one streaming decoder each,
// and the names of the others for the message that refuses them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace package::detail {

constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr uint16_t kMethodBzip2 = 12;
constexpr uint16_t kMethodLzma = 14;
constexpr uint16_t kMethodZstandard = 93;
constexpr uint16_t kMethodXz = 95;
// Not a compression method: WinZip's AES encryption puts the real method in an extra field.
constexpr uint16_t kMethodAes = 99;

// Entry flag: an LZMA stream that ends with an end marker (otherwise it ends at the size).
constexpr uint16_t kLzmaEndMarkerFlag = 2;

enum class DecodeStep {
    Going,  // more to come (also when nothing could be done: the caller tells a stall)
    End,    // the compressed stream ended
    Bad,    // the data cannot be unpacked
};

class Decoder {
public:
    virtual ~Decoder() = default;
    // Unpacks what it can of inLeft bytes at in into outLeft bytes at out; both are advanced
    // past what was used.
    virtual DecodeStep Run(const unsigned char*& in, size_t& inLeft, unsigned char*& out, size_t& outLeft) = 0;
};

// Whether entries of method can be read (stored entries need no decoder).
bool MethodIsRead(uint16_t method);
// A decoder for a compressed method that MethodIsRead accepts (null for any other, and when
// the decoder could not be set up). size is the entry's declared size, flags its general
// purpose flags.
std::unique_ptr<Decoder> NewDecoder(uint16_t method, uint16_t flags, uint64_t size);
// The method's common name ("PPMd", "Deflate64"), or "method N" for one without.
std::string MethodName(uint16_t method);

}  // namespace package::detail
