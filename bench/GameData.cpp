/*
 * Produces reproducible data that looks like game content. GameBytes cuts the requested size into
 * segments and fills each one with random 64-bit words, fixed 32-byte records or byte runs. All of
 * these draw from one Random seeded by the caller, so the same seed always gives the same bytes.
 * The record segments of one call share a running id counter, so ids keep rising from segment to
 * segment. GameTextLine builds one comma-separated craft line from its own seed, and GameFileSet
 * and ManySmallFiles describe file sets with shipped and replacement sizes for the benchmark
 * programs to write.
 */
#include "GameData.h"

#include <cstdio>
#include <cstring>

namespace bench {

namespace {

constexpr const char* kCraft[] = {
    "XWing", "YWing", "AWing", "BWing", "ZNinetyFive", "TieFighter", "TieInterceptor",
    "TieBomber", "TieAdvanced", "Corvette", "Frigate", "Cruiser", "Shuttle", "Transport",
    "Freighter", "Container", "StarDestroyer", "Platform", "Mine", "Probe",
};
// Element count of kCraft, used as the bound of Random::Below so every index drawn is in range.
constexpr size_t kCraftCount = sizeof kCraft / sizeof kCraft[0];

// 32-byte records: id, type, flags, three quantised coordinates, a padded name.
void AppendRecords(Random& random, std::string& out, size_t bytes, uint32_t& nextId) {
    // Appends exactly bytes: whole records while 32 or more remain, then zero bytes for the rest,
    // so 100 bytes gives three records and 4 zero bytes.
    while (bytes >= 32) {
        // Zeroed first, so bytes 5, 7 and 31 and the tail after a short name stay zero.
        unsigned char record[32] = {};
        uint32_t id = nextId++;
        // The id is copied in host byte order; nextId belongs to the caller, so ids continue
        // across record segments.
        std::memcpy(record, &id, 4);
        record[4] = static_cast<unsigned char>(random.Below(8));
        // Flags are set in about one record of four, and even then Below(16) may give 0.
        record[6] = random.Below(4) == 0 ? static_cast<unsigned char>(random.Below(16)) : 0;
        for (int axis = 0; axis < 3; ++axis) {
            // Below(8000) minus 4000 gives -4000 to 3999, halved to -2000.0 to 1999.5 in steps of
            // 0.5.
            float coordinate = static_cast<float>(static_cast<int>(random.Below(8000)) - 4000) * 0.5f;
            std::memcpy(record + 8 + axis * 4, &coordinate, 4);
        }
        const char* craft = kCraft[random.Below(kCraftCount)];
        // At most 11 characters fill bytes 20 to 30, so "TieInterceptor" is stored as
        // "TieIntercep" and byte 31 stays zero.
        std::strncpy(reinterpret_cast<char*>(record + 20), craft, 11);
        out.append(reinterpret_cast<const char*>(record), sizeof record);
        bytes -= 32;
    }
    out.append(bytes, '\0');
}

void AppendRuns(Random& random, std::string& out, size_t bytes) {
    while (bytes > 0) {
        // Runs are 16 to 512 bytes, clipped to what is left, so the segment ends exactly at bytes.
        size_t run = 16 + random.Below(497);
        if (run > bytes) run = bytes;
        // Two runs of three are zero; the rest repeat one random byte.
        char value = random.Below(3) == 0 ? static_cast<char>(random.Below(256)) : '\0';
        out.append(run, value);
        bytes -= run;
    }
}

void AppendNoise(Random& random, std::string& out, size_t bytes) {
    // Whole 64-bit words first, then single bytes for the last 0 to 7.
    while (bytes >= 8) {
        uint64_t word = random.Next();
        out.append(reinterpret_cast<const char*>(&word), 8);
        bytes -= 8;
    }
    while (bytes-- > 0) out.push_back(static_cast<char>(random.Below(256)));
}

}  // namespace

std::string GameBytes(uint64_t seed, size_t size) {
    Random random(seed);
    std::string out;
    out.reserve(size);
    // Ids start below 1000 and are shared by all record segments of this call.
    uint32_t nextId = random.Below(1000);
    while (out.size() < size) {
        // Segments are 256 to 16,639 bytes; the last is clipped so the result is exactly size
        // bytes, and size 0 returns an empty string.
        size_t segment = 256 + random.Below(16 * 1024);
        if (segment > size - out.size()) segment = size - out.size();
        // Out of 100 segments: 30 already compressed, 48 records, 22 runs.
        uint32_t kind = random.Below(100);
        if (kind < 30) {
            AppendNoise(random, out, segment);
        } else if (kind < 78) {
            AppendRecords(random, out, segment, nextId);
        } else {
            AppendRuns(random, out, segment);
        }
    }
    return out;
}

std::string GameTextLine(uint64_t seed, int index) {
    // Mixing index into the seed gives each line its own sequence, independent of the lines before
    // it: seed 7 and index 2 start from 7,000,023.
    Random random(seed * 1000003u + static_cast<uint64_t>(index));
    std::string line = std::string(kCraft[random.Below(kCraftCount)]) + "_" + std::to_string(index);
    // Speed is 50 to 199, shield 0 to 399, hull 10 to 999 and flags 0 to 63, giving lines such as
    // "Probe_4,speed=120,shield=3,hull=500,flags=9".
    line += ",speed=" + std::to_string(50 + random.Below(150));
    line += ",shield=" + std::to_string(random.Below(400));
    line += ",hull=" + std::to_string(10 + random.Below(990));
    line += ",flags=" + std::to_string(random.Below(64));
    return line;
}

std::vector<GameFile> GameFileSet(int count, size_t totalBytes) {
    // Folders and kinds of an installed game; none of the extensions is one that marks data
    // entries of a package.
    struct Kind {
        const char* folder;
        const char* stem;
        const char* extension;
    };
    constexpr Kind kKinds[] = {
        {"FlightModels", "Craft", ".opt"},
        {"FlightModels", "Cockpit", ".opt"},
        {"Resdata", "Textures", ".dat"},
        {"Wave", "Engine", ".wav"},
        {"FlightModels", "Exterior", ".opt"},
    };
    // Weights run 1, 8, 2, 9, 3 and so on (i * 7 mod 13, plus one), each 1 to 13, and set each
    // file's share of totalBytes.
    std::vector<size_t> weights;
    size_t weightSum = 0;
    for (int i = 0; i < count; ++i) {
        weights.push_back(1 + static_cast<size_t>((i * 7) % 13));
        weightSum += weights.back();
    }
    std::vector<GameFile> files;
    size_t given = 0;
    for (int i = 0; i < count; ++i) {
        // The five kinds repeat every five files.
        const Kind& kind = kKinds[i % (sizeof kKinds / sizeof kKinds[0])];
        GameFile file;
        char number[16];
        // At least two digits: file 3 becomes "Wave/Engine03.wav".
        std::snprintf(number, sizeof number, "%02d", i);
        file.name = std::string(kind.folder) + "/" + kind.stem + number + kind.extension;
        file.replacementSize =
            i + 1 == count ? totalBytes - given : totalBytes / weightSum * weights[i];
        given += file.replacementSize;
        // The shipped file is a little shorter or longer than its replacement, or as long.
        file.originalSize = file.replacementSize + file.replacementSize / 32 * (i % 3) -
                            file.replacementSize / 32;
        files.push_back(file);
    }
    return files;
}

std::vector<GameFile> ManySmallFiles(int count) {
    // Fixed seed, so every call with the same count yields the same names and sizes.
    Random random(77);
    std::vector<GameFile> files;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Textures/Tex%05d.dat", i);
        GameFile file;
        file.name = name;
        // Below(63 * 1024 + 1) gives 0 to 64,512, so sizes run from 1024 to 65,536 bytes
        // inclusive; the original and replacement sizes are drawn independently.
        file.replacementSize = 1024 + random.Below(63 * 1024 + 1);
        file.originalSize = 1024 + random.Below(63 * 1024 + 1);
        files.push_back(file);
    }
    return files;
}

}  // namespace bench
