/*
 * Gives the fuzz targets a guarded Os and helpers that prepare their inputs. GuardOs passes each
 * file-changing call on to the Os it wraps, but first normalizes every path that call would change
 * and aborts the process unless the path equals or lies below a folder in allowed; opens for
 * reading pass unchecked. ScratchFolder makes one temporary folder per process on first use and
 * registers its removal at exit, and EmptyFolder resets a folder between runs. Pack compresses
 * entry data with bzip2, liblzma or zstd so that a ZIP entry of the given method can be built,
 * trapping on any library failure or unknown method.
 */
#include "FuzzSupport.h"

#include <bzlib.h>
#include <lzma.h>
#include <zstd.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fuzzing {

// Works on the string alone, touching the disk only through getcwd. Backslashes become slashes,
// and a relative path is put under the current folder. The path is then split on '/': empty and
// "." parts are dropped, and ".." removes the part before it. With the current folder /w,
// x\.\y\..\z becomes /w/x/./y/../z and then /w/x/z. A ".." at the top is dropped, so "/.." gives
// "/".
std::string Normalized(const std::string& path) {
    std::string p = path;
    for (char& c : p) {
        if (c == '\\') c = '/';
    }
    if (p.empty() || p[0] != '/') {
        char cwd[4096];
        // A current folder longer than the buffer, like any getcwd failure, ends the run instead
        // of yielding a wrong path.
        if (!getcwd(cwd, sizeof cwd)) std::abort();
        p = std::string(cwd) + "/" + p;
    }
    std::vector<std::string> parts;
    size_t pos = 0;
    // The <= lets the text after the last slash count as a part; a trailing slash only adds an
    // empty part, which is skipped.
    while (pos <= p.size()) {
        size_t slash = p.find('/', pos);
        if (slash == std::string::npos) slash = p.size();
        std::string part = p.substr(pos, slash - pos);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = slash + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    // When every part is gone, as for "/" or "/a/..", out is empty and the root is returned.
    return out.empty() ? "/" : out;
}

// The path and each allowed root are normalized the same way, so ".", ".." and backslashes cannot
// make a path look inside a root it is not under. The prefix test includes the slash after the
// root, so with root /r/Game the path /r/Game/x passes and /r/GameX does not. With no match, the
// operation and both forms of the path are printed before the abort, which the fuzzing engine
// reports as a crash.
void GuardOs::Check(const std::string& path, const char* what) {
    std::string n = Normalized(path);
    for (const std::string& a : allowed) {
        std::string root = Normalized(a);
        if (n == root || n.compare(0, root.size() + 1, root + "/") == 0) return;
    }
    std::fprintf(stderr, "write outside the allowed folders: %s %s (%s)\n", what, path.c_str(), n.c_str());
    std::abort();
}

std::unique_ptr<os::File> GuardOs::Open(const std::string& path, os::OpenMode mode) {
    // Only opens that can write are checked; reading may reach any path.
    if (mode != os::OpenMode::Read) Check(path, "open for writing");
    return target.Open(path, mode);
}

bool GuardOs::CreateFolder(const std::string& path) {
    Check(path, "create folder");
    return target.CreateFolder(path);
}

bool GuardOs::RemoveFile(const std::string& path) {
    Check(path, "delete");
    return target.RemoveFile(path);
}

bool GuardOs::RemoveFolder(const std::string& path) {
    Check(path, "remove folder");
    return target.RemoveFolder(path);
}

bool GuardOs::SetPermissions(const std::string& path, uint32_t bits) {
    Check(path, "set permissions");
    return target.SetPermissions(path, bits);
}

bool GuardOs::MoveReplace(const std::string& from, const std::string& to) {
    // Both ends are checked, since a move changes the folder it leaves as well as the one it
    // enters.
    Check(from, "move from");
    Check(to, "move to");
    return target.MoveReplace(from, to);
}

bool GuardOs::SetModifiedTime(const std::string& path, const os::FileTime& time) {
    Check(path, "set time");
    return target.SetModifiedTime(path, time);
}

bool GuardOs::WriteProfileString(const std::string& path, const std::string& section,
                                 const std::string& key, const std::string& value) {
    Check(path, "profile");
    return target.WriteProfileString(path, section, key, value);
}

namespace {
// Empty until ScratchFolder first runs; RemoveScratch reads it at exit.
std::string scratch;
void RemoveScratch() {
    std::error_code ec;
    // The error_code form keeps a failed removal at exit from throwing.
    std::filesystem::remove_all(scratch, ec);
}
}  // namespace

// The folder is made on the first call only. mkdtemp fills in the XXXXXX of the pattern in place
// through data(), and the removal is registered once, so later calls return the same folder.
const std::string& ScratchFolder() {
    if (scratch.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "osp-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        scratch = pattern;
        std::atexit(RemoveScratch);
    }
    return scratch;
}

void EmptyFolder(const std::string& folder) {
    std::error_code ec;
    // Errors from both steps are ignored; create_directories also makes any missing parents.
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
}

std::string Pack(uint16_t method, const std::string& data, uint16_t& flags) {
    std::string out;
    switch (method) {
        case 12: {
            // Room for the output is the input plus a hundredth plus 600, so 1000 bytes give 1610.
            // The call lowers length to what it wrote, and the resize after it trims to that.
            unsigned length = static_cast<unsigned>(data.size() + data.size() / 100 + 600);
            out.resize(length);
            if (BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(data.data()),
                                         static_cast<unsigned>(data.size()), 1, 0, 0) != BZ_OK) {
                // Any failure traps, so a fixture that cannot be built shows up as a crash and not
                // as a missing entry.
                __builtin_trap();
            }
            out.resize(length);
            return out;
        }
        case 14:
        case 95: {
            lzma_options_lzma options;
            lzma_lzma_preset(&options, 0);
            // Preset 0 with a 4096-byte dictionary keeps the encoder's memory small.
            options.dict_size = 4096;
            lzma_filter filters[] = {{method == 14 ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA2, &options},
                                     {LZMA_VLI_UNKNOWN, nullptr}};
            size_t at = 0;
            if (method == 14) {
                // Version, the length of the properties, the properties; the raw stream ends
                // with its end marker.
                uint32_t propertiesSize = 0;
                // The header has room for exactly five property bytes, so any other size traps.
                if (lzma_properties_size(&propertiesSize, filters) != LZMA_OK || propertiesSize != 5) __builtin_trap();
                out.assign(4 + 5, '\0');
                out[0] = 9;
                out[1] = 20;
                out[2] = 5;
                if (lzma_properties_encode(filters, reinterpret_cast<uint8_t*>(out.data()) + 4) != LZMA_OK) {
                    __builtin_trap();
                }
                at = out.size();
                // Only method 14 adds to flags, and this bit is added to whatever the caller
                // already set.
                flags |= 2;
            }
            // Room for the header, the data, half the data again and 1024 more: 100 bytes of data
            // after the 9-byte header give 1183.
            out.resize(at + data.size() + data.size() / 2 + 1024);
            // Both encoders start writing at *written, so the LZMA output follows the 9-byte
            // header and the XZ output starts at 0.
            size_t written = at;
            const lzma_ret result =
                method == 14
                    ? lzma_raw_buffer_encode(filters, nullptr, reinterpret_cast<const uint8_t*>(data.data()),
                                             data.size(), reinterpret_cast<uint8_t*>(out.data()), &written, out.size())
                    : lzma_stream_buffer_encode(filters, LZMA_CHECK_CRC32, nullptr,
                                                reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                                                reinterpret_cast<uint8_t*>(out.data()), &written, out.size());
            if (result != LZMA_OK) __builtin_trap();
            out.resize(written);
            return out;
        }
        case 93: {
            // ZSTD_compressBound is the largest size compression can produce for this input, so
            // the buffer never runs short.
            out.resize(ZSTD_compressBound(data.size()));
            const size_t length = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 1);
            if (ZSTD_isError(length)) __builtin_trap();
            out.resize(length);
            return out;
        }
        default:
            __builtin_trap();
    }
}

}  // namespace fuzzing
