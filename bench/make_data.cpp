// Writes the data of the install benchmarks: the game folder as shipped, and the staging
// folders of two packages (all 40 replacement files, and the first 4 of them) that the driver
// turns into archives with zip; and, below DIR/many and DIR/huge, the two shapes at the sizes
// players meet: 20,000 files of 1 to 64 KiB in one folder, and one file of 1 GiB, each with
// the game folder it replaces files of ("pristine") and its package's staging folder
// ("package-src"). "--version" prints the version of the generated data.
//
//   bench_make_data DIR
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "GameData.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFileCount = 40;
constexpr size_t kPackageBytes = 200'000'000;
constexpr int kSmallFileCount = 4;
constexpr const char* kScript = "game xwa\r\n";
constexpr int kManyFiles = 20'000;
constexpr size_t kHugeBytes = size_t{1} << 30;

bool WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%d\n", bench::kGameDataVersion);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_make_data DIR | --version\n");
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path pristine = root / "pristine";
    const fs::path full = root / "package-src";
    const fs::path small = root / "package-small-src";
    std::error_code ignored;
    for (const fs::path& folder : {pristine, full, small}) fs::remove_all(folder, ignored);

    bool ok = WriteBytes(full / "install.cfg", kScript) && WriteBytes(small / "install.cfg", kScript);
    std::ofstream list(root / "files.txt", std::ios::trunc);
    const auto files = bench::GameFileSet(kFileCount, kPackageBytes);
    for (size_t i = 0; i < files.size() && ok; ++i) {
        const bench::GameFile& file = files[i];
        ok = WriteBytes(pristine / file.name, bench::GameBytes(1000 + i, file.originalSize));
        const std::string replacement = bench::GameBytes(5000 + i, file.replacementSize);
        ok = ok && WriteBytes(full / file.name, replacement);
        if (ok && i < kSmallFileCount) ok = WriteBytes(small / file.name, replacement);
        list << file.name << '\n';
    }
    list.flush();

    // The shapes at the sizes players meet: shipped files and their replacements.
    const fs::path many = root / "many";
    const fs::path huge = root / "huge";
    for (const fs::path& folder : {many, huge}) {
        fs::remove_all(folder, ignored);
        ok = ok && WriteBytes(folder / "package-src" / "install.cfg", kScript);
    }
    const auto textures = bench::ManySmallFiles(kManyFiles);
    for (size_t i = 0; i < textures.size() && ok; ++i) {
        ok = WriteBytes(many / "pristine" / textures[i].name, bench::GameBytes(20000 + i, textures[i].originalSize)) &&
             WriteBytes(many / "package-src" / textures[i].name,
                        bench::GameBytes(60000 + i, textures[i].replacementSize));
    }
    ok = ok && WriteBytes(huge / "pristine" / "Resdata" / "Galaxy.dat", bench::GameBytes(90000, kHugeBytes - 4096)) &&
         WriteBytes(huge / "package-src" / "Resdata" / "Galaxy.dat", bench::GameBytes(90001, kHugeBytes));

    if (!ok || !list) {
        std::fprintf(stderr, "bench_make_data: could not write below %s\n", root.c_str());
        return 1;
    }
    return 0;
}
