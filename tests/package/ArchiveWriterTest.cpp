#include <gtest/gtest.h>
#include <unzip.h>

#include <map>
#include <string>
#include <vector>

#include "common/Ascii.h"
#include "os/ForwardingOs.h"
#include "package/ArchiveReader.h"
#include "package/ArchiveWriter.h"
#include "package/PackageTestSupport.h"
#include "package/ZipIo.h"
#include "support/FaultOs.h"
#include "support/TestSupport.h"

using package::ArchiveReader;
using package::ArchiveWriter;
using package::EntryInfo;
using package_tests::VariedData;
using package_tests::WorkingDirectory;
using testing_support::ReadFile;
using testing_support::Snapshot;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

using Files = std::map<std::string, std::string>;

// Every entry's data as minizip reads it, with its own checksum test; "<unreadable>" for an
// entry it refuses.
std::vector<std::string> ReadByMinizip(const std::string& archive) {
    std::vector<std::string> entries;
    zlib_filefunc64_def io = package::detail::OsFileFunctions(os::Current());
    unzFile zip = unzOpen2_64(archive.c_str(), &io);
    if (!zip) return {"<not an archive>"};
    for (int more = unzGoToFirstFile(zip); more == UNZ_OK; more = unzGoToNextFile(zip)) {
        std::string got;
        std::vector<char> buffer(64 * 1024);
        int n = -1;
        if (unzOpenCurrentFile(zip) == UNZ_OK) {
            while ((n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
                got.append(buffer.data(), static_cast<size_t>(n));
            }
            if (unzCloseCurrentFile(zip) != UNZ_OK) n = -1;
        }
        entries.push_back(n == 0 ? got : "<unreadable>");
    }
    unzClose(zip);
    return entries;
}

// The compression method of every entry, as minizip reads the central directory.
std::vector<int> Methods(const std::string& archive) {
    std::vector<int> methods;
    zlib_filefunc64_def io = package::detail::OsFileFunctions(os::Current());
    unzFile zip = unzOpen2_64(archive.c_str(), &io);
    if (!zip) return methods;
    for (int more = unzGoToFirstFile(zip); more == UNZ_OK; more = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK) {
            methods.push_back(static_cast<int>(info.compression_method));
        }
    }
    unzClose(zip);
    return methods;
}

class ArchiveWriterTest : public ::testing::Test {
protected:
    void TearDown() override {
        writer.Close();
        reader.Close();
    }

    // Closes the writer and opens what it wrote.
    void Reopen() {
        ASSERT_TRUE(writer.Close());
        ASSERT_TRUE(reader.Open(archive));
        ASSERT_TRUE(reader.SetExtractFolder(out));
    }

    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (int32_t i = 0; i < reader.EntryCount(); ++i) {
            EntryInfo info;
            EXPECT_TRUE(reader.GetEntryInfo(i, info));
            names.push_back(info.name);
        }
        return names;
    }

    std::string Memory(const std::string& name) {
        std::vector<char> block;
        int64_t size = 0;
        if (!reader.ExtractToMemory(name, block, size, false)) return "<false>";
        return std::string(block.begin(), block.end());
    }

    bool AddText(const std::string& name, const std::string& text) {
        return writer.AddMemory(name, text.data(), static_cast<int64_t>(text.size()));
    }

    TempDir dir;
    std::string archive = dir.Join("pkg.backup");
    std::string out = dir.Join("out");
    ArchiveWriter writer;
    ArchiveReader reader;
};

TEST_F(ArchiveWriterTest, EntriesComeBackAsWrittenWithSlashesForBackslashes) {
    WriteFile(dir.Join("ship.opt"), "ship data");
    ASSERT_TRUE(writer.Create(archive));
    EXPECT_TRUE(writer.IsOpen());
    EXPECT_TRUE(AddText("Install.cfg", "Game XWA\r\n\r\n"));
    EXPECT_TRUE(writer.AddFile(dir.Join("ship.opt"), "FlightModels\\Sub\\Ship.opt"));
    EXPECT_TRUE(AddText("readme.txt", "first"));
    EXPECT_TRUE(AddText("README.TXT", "second"));
    Reopen();
    EXPECT_FALSE(writer.IsOpen());

    EXPECT_EQ(Names(), (std::vector<std::string>{"Install.cfg", "FlightModels/Sub/Ship.opt",
                                                 "readme.txt", "README.TXT"}));
    EXPECT_EQ(Memory("install.cfg"), "Game XWA\r\n\r\n");
    EXPECT_EQ(reader.FindEntry("FlightModels\\Sub\\Ship.opt"), -1);
    EXPECT_EQ(reader.FindEntry("flightmodels/sub/SHIP.OPT"), 1);
    EXPECT_EQ(Memory("Readme.Txt"), "first") << "the earlier of two names wins";
    ASSERT_TRUE(reader.ExtractEntry(1));
    EXPECT_EQ(Snapshot(out), (Files{{"FlightModels/", ""},
                                    {"FlightModels/Sub/", ""},
                                    {"FlightModels/Sub/Ship.opt", "ship data"}}));
}

TEST_F(ArchiveWriterTest, TheOneNameFormUsesThePathAsEntryName) {
    WriteFile(dir.Join("header.bmp"), "BM picture");
    WorkingDirectory cwd(dir.Path());
    ASSERT_TRUE(writer.Create(archive));
    EXPECT_TRUE(writer.AddFile("header.bmp"));
    Reopen();
    EXPECT_EQ(Names(), std::vector<std::string>{"header.bmp"});
    EXPECT_EQ(Memory("header.bmp"), "BM picture");
}

TEST_F(ArchiveWriterTest, NothingToStoreAnswersFalseAndAddsNoEntry) {
    WriteFile(dir.Join("empty.txt"), "");
    ASSERT_TRUE(os::Current().CreateFolder(dir.Join("folder")));
    ASSERT_TRUE(writer.Create(archive));
    char byte = 'x';
    EXPECT_FALSE(writer.AddMemory("zero.txt", &byte, 0));
    EXPECT_FALSE(writer.AddMemory("negative.txt", &byte, -1));
    EXPECT_FALSE(writer.AddMemory("null.txt", nullptr, 1));
    EXPECT_FALSE(writer.AddFile(dir.Join("missing.txt"), "missing.txt"));
    EXPECT_FALSE(writer.AddFile(dir.Join("folder"), "folder"));
    // A name ending in a separator is a folder to every reader and would lose its data.
    EXPECT_FALSE(writer.AddMemory("dir/", &byte, 1));
    EXPECT_FALSE(writer.AddMemory("dir\\", &byte, 1));
    EXPECT_FALSE(writer.AddMemory("", &byte, 1));
    EXPECT_TRUE(writer.AddFile(dir.Join("empty.txt"), "empty.txt")) << "an empty file is data";
    EXPECT_TRUE(writer.AddMemory("one.txt", &byte, 1));
    Reopen();
    EXPECT_EQ(Names(), (std::vector<std::string>{"empty.txt", "one.txt"}));
    EXPECT_EQ(Memory("empty.txt"), "");
    EXPECT_EQ(Memory("one.txt"), "x");
}

TEST_F(ArchiveWriterTest, AClosedWriterAnswersFalse) {
    char byte = 'x';
    WriteFile(dir.Join("a.txt"), "a");
    EXPECT_FALSE(writer.AddMemory("a.txt", &byte, 1));
    EXPECT_FALSE(writer.AddFile(dir.Join("a.txt"), "a.txt"));
    EXPECT_FALSE(writer.Close());
    EXPECT_FALSE(writer.Create(dir.Join("no\\such\\folder\\x.backup")));
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_FALSE(writer.AddMemory("a.txt", &byte, 1));

    ASSERT_TRUE(writer.Create(archive));
    ASSERT_TRUE(writer.Close());
    EXPECT_FALSE(writer.Close());
    EXPECT_FALSE(writer.AddMemory("a.txt", &byte, 1));
}

TEST_F(ArchiveWriterTest, CreateReplacesAnExistingFile) {
    WriteFile(archive, std::string(5000, 'j'));
    ASSERT_TRUE(writer.Create(archive));
    ASSERT_TRUE(AddText("a.txt", "a"));
    Reopen();
    EXPECT_EQ(Names(), std::vector<std::string>{"a.txt"});
}

// More than one piece of the writer, and more than the reader inflates in one go; and the
// archive must be one that an ordinary ZIP reader (minizip with its own checksum test) accepts
// too.
TEST_F(ArchiveWriterTest, LargeEntriesRoundTripAndReadAnywhere) {
    const std::string data = VariedData(9 * 1024 * 1024 + 7);
    WriteFile(dir.Join("big.bin"), data);
    ASSERT_TRUE(writer.Create(archive));
    ASSERT_TRUE(writer.AddFile(dir.Join("big.bin"), "data\\big.bin"));
    ASSERT_TRUE(writer.AddMemory("copy.bin", data.data(), static_cast<int64_t>(data.size())));
    Reopen();
    ASSERT_TRUE(reader.ExtractToFile("data/big.bin"));
    EXPECT_EQ(ReadFile(out + "\\data\\big.bin"), data);
    EXPECT_EQ(Memory("copy.bin"), data);
    reader.Close();

    EXPECT_EQ(ReadByMinizip(archive), (std::vector<std::string>{data, data}));
}

// Bytes that no compressor shrinks.
std::string RandomBytes(size_t size, uint32_t seed) {
    std::string data(size, '\0');
    uint64_t state = seed;
    for (char& c : data) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        c = static_cast<char>(state >> 56);
    }
    return data;
}

// Entries are compressed in pieces that must join into one deflate stream, and data that does
// not shrink is stored: every mix of the two, at and around the sizes where pieces meet, reads
// back whole through this reader and through minizip.
TEST_F(ArchiveWriterTest, DataOfEveryKindAndSizeReadsBackWhole) {
    const size_t mib = 1024 * 1024;
    struct Case {
        const char* name;
        std::string data;
    } cases[] = {
        {"one byte", "x"},
        {"empty", ""},
        {"text of 4 MiB", VariedData(4 * mib)},
        {"text of 4 MiB and 1", VariedData(4 * mib + 1)},
        {"text of 6 MiB less 1", VariedData(6 * mib - 1)},
        {"noise of 5 MiB", RandomBytes(5 * mib, 1)},
        {"noise then text", RandomBytes(3 * mib, 2) + VariedData(3 * mib)},
        {"text then noise", VariedData(3 * mib) + RandomBytes(3 * mib, 3)},
        {"runs", std::string(3 * mib, 'a') + std::string(2 * mib, '\0')},
    };
    ASSERT_TRUE(writer.Create(archive));
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        WriteFile(dir.Join(c.name), c.data);
        ASSERT_TRUE(writer.QueueFile(dir.Join(c.name), c.name)) << c.name;
        expected.push_back(c.data);
    }
    EXPECT_TRUE(writer.Drain());
    Reopen();
    for (const Case& c : cases) EXPECT_TRUE(Memory(c.name) == c.data) << c.name;
    reader.Close();
    EXPECT_TRUE(ReadByMinizip(archive) == expected);
    // What does not shrink is stored as it is (method 0), the rest deflated (method 8).
    EXPECT_EQ(Methods(archive), (std::vector<int>{0, 0, 8, 8, 8, 0, 0, 8, 8}));
}

// Files handed over without waiting: each entry holds the file as it was when it was queued
// (the install replaces it right after), the entries keep their order, and a file that fails
// half-way is told by Drain, by name, while the others are stored whole.
TEST_F(ArchiveWriterTest, QueuedFilesKeepTheirOrderAndTheirFirstState) {
    WriteFile(dir.Join("first.txt"), "as queued");
    WriteFile(dir.Join("source.bin"), VariedData(700 * 1024));
    WriteFile(dir.Join("last.txt"), "last");
    WriteFile(dir.Join("new.txt"), "replaced afterwards");
    ASSERT_TRUE(writer.Create(archive));
    {
        // The first read of the source succeeds, every later one fails.
        testing_support::FaultOs faulty(os::Native());
        faulty.FailEnding(testing_support::kRead, "source.bin", 2);
        os::OsOverride in(faulty);
        ASSERT_TRUE(writer.QueueFile(dir.Join("first.txt"), "first.txt"));
        // POSIX replaces a file that is being read; Windows refuses to while the writer holds
        // it open. Either way the entry holds what was queued.
        os::Current().MoveReplace(dir.Join("new.txt"), dir.Join("first.txt"));
        ASSERT_TRUE(writer.QueueFile(dir.Join("source.bin"), "source.bin"));
        ASSERT_TRUE(writer.QueueFile(dir.Join("last.txt"), "last.txt"));
        EXPECT_FALSE(writer.QueueFile(dir.Join("missing.txt"), "missing.txt"));
        EXPECT_FALSE(writer.Drain());
        EXPECT_EQ(writer.FailedSource(), dir.Join("source.bin"));
        EXPECT_TRUE(writer.Drain()) << "told once";
    }
    Reopen();
    EXPECT_EQ(Names(), (std::vector<std::string>{"first.txt", "source.bin", "last.txt"}));
    EXPECT_EQ(Memory("first.txt"), "as queued");
    EXPECT_EQ(Memory("source.bin"), "<false>");
    EXPECT_EQ(Memory("last.txt"), "last");
}

// The real backend, except that files whose path ends with ".huge" claim to be declared bytes
// long (their data is what the disk holds): the writer's choice of headers, without 4 GiB of
// data.
class ClaimedSizeOs : public os::ForwardingOs {
public:
    explicit ClaimedSizeOs(int64_t declared) : os::ForwardingOs(os::Native()), declared(declared) {}
    std::unique_ptr<os::File> Open(const std::string& path, os::OpenMode mode) override {
        auto file = target.Open(path, mode);
        if (!file || !common::EndsWithNoCase(path, ".huge")) return file;
        return std::make_unique<Claiming>(std::move(file), declared);
    }

private:
    class Claiming final : public os::File {
    public:
        Claiming(std::unique_ptr<os::File> inner, int64_t size) : inner(std::move(inner)), size(size) {}
        int64_t Read(void* buffer, int64_t n) override { return inner->Read(buffer, n); }
        bool Write(const void* data, int64_t n) override { return inner->Write(data, n); }
        bool Seek(int64_t offset) override { return inner->Seek(offset); }
        int64_t Tell() override { return inner->Tell(); }
        int64_t Size() override { return size; }
        bool Flush() override { return inner->Flush(); }
        bool Close() override { return inner->Close(); }

    private:
        std::unique_ptr<os::File> inner;
        int64_t size;
    };
    int64_t declared;
};

// A file of 4 GiB or more (or so close to it that its deflated data may pass 4 GiB) is stored
// with the 64-bit extension of the format; smaller ones without, so that every reader reads
// them. Either way the entry reads back, through this reader and through minizip.
TEST_F(ArchiveWriterTest, EntriesThatMayPass4GiBAreWrittenWithTheZip64Extension) {
    const std::string data = VariedData(3000);
    WriteFile(dir.Join("game.huge"), data);
    struct Case {
        const char* what;
        int64_t declared;
        bool zip64;
    } cases[] = {
        {"small", static_cast<int64_t>(data.size()), false},
        {"3 GiB", 3ll << 30, false},
        {"4 MiB short of 4 GiB", 0xFFFFFFFFll - (4 << 20), true},
        {"4 GiB", 4ll << 30, true},
        {"6 GiB", 6ll << 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writer.Create(archive));
        {
            ClaimedSizeOs claiming(c.declared);
            os::OsOverride in(claiming);
            ASSERT_TRUE(writer.AddFile(dir.Join("game.huge"), "Game.dat"));
        }
        ASSERT_TRUE(writer.Close());
        const std::string zip = ReadFile(archive);
        ASSERT_EQ(zip.compare(0, 4, "PK\x03\x04"), 0);
        const uint32_t versionNeeded = static_cast<unsigned char>(zip[4]);
        const size_t nameLength = static_cast<unsigned char>(zip[26]);
        const size_t extraLength = static_cast<unsigned char>(zip[28]);
        const bool zip64Extra = extraLength >= 4 && zip[30 + nameLength] == 1 && zip[31 + nameLength] == 0;
        EXPECT_EQ(versionNeeded, c.zip64 ? 45u : 20u);
        EXPECT_EQ(zip64Extra, c.zip64);

        ASSERT_TRUE(reader.Open(archive));
        EXPECT_EQ(reader.CheckEntry(0), package::Damage::None);
        EXPECT_EQ(Memory("game.dat"), data);
        reader.Close();

        EXPECT_EQ(ReadByMinizip(archive), std::vector<std::string>{data});
    }
}

TEST_F(ArchiveWriterTest, AddFileKeepsTheSourceTime) {
    WriteFile(dir.Join("ship.opt"), "ship");
    ASSERT_TRUE(os::Current().SetModifiedTime(dir.Join("ship.opt"), {2003, 4, 5, 6, 7, 8}));
    ASSERT_TRUE(writer.Create(archive));
    ASSERT_TRUE(writer.AddFile(dir.Join("ship.opt"), "ship.opt"));
    Reopen();
    ASSERT_TRUE(reader.ExtractToFile("ship.opt"));
    EXPECT_EQ(package_tests::ModifiedTimeText(out + "\\ship.opt"), "2003-04-05 06:07:08");
}

// A game file that cannot be read to its end must never come back from the backup archive
// as a truncated copy: its entry stays (earlier and later entries are fine) but is unusable.
TEST_F(ArchiveWriterTest, ASourceThatFailsHalfwayIsNeverRestored) {
    WriteFile(dir.Join("source.bin"), VariedData(700 * 1024));
    ASSERT_TRUE(writer.Create(archive));
    ASSERT_TRUE(AddText("before.txt", "before"));
    {
        // The first read of the source succeeds, every later one fails.
        testing_support::FaultOs faulty(os::Native());
        faulty.FailEnding(testing_support::kRead, "source.bin", 2);
        os::OsOverride in(faulty);
        EXPECT_FALSE(writer.AddFile(dir.Join("source.bin"), "source.bin"));
        EXPECT_FALSE(writer.AddFile(dir.Join("source.bin"), "unread.bin"));
    }
    ASSERT_TRUE(AddText("after.txt", "after"));
    Reopen();
    EXPECT_EQ(Names(), (std::vector<std::string>{"before.txt", "source.bin", "after.txt"}));
    EXPECT_EQ(Memory("source.bin"), "<false>");
    EXPECT_FALSE(reader.ExtractToFile("source.bin"));
    EXPECT_EQ(Snapshot(out), Files{});
    EXPECT_EQ(Memory("before.txt"), "before");
    EXPECT_EQ(Memory("after.txt"), "after");
}

}  // namespace
