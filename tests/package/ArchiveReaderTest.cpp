/*
 * Tests package::ArchiveReader against ZIP archives that the fixture helpers build in a temporary
 * folder. Most tests write an archive, open it, set an extraction folder, extract, and then
 * compare a Snapshot of the resulting file tree with the expected one. The areas covered are name
 * lookup, cleaning of stored names, UTF-8 names, folder entries, the extraction folder, hostile
 * and cut-off names, truncated and damaged archives, ZIP64 and streamed layouts, the in-memory
 * cap, and file system faults. Most tests call Open, then SetExtractFolder, then extract, and
 * TearDown closes the shared reader. Snapshot keys use '/' and end folder keys with '/'. Paths
 * handed to the reader and to os are joined with '\\'.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "os/Os.h"
#include "package/ArchiveReader.h"
#include "package/PackageTestSupport.h"
#include "support/FaultOs.h"
#include "support/TestSupport.h"
#include "support/ZipFixture.h"

using package::ArchiveReader;
using package::EntryInfo;
using package_tests::VariedData;
using package_tests::WorkingDirectory;
using testing_support::FixtureEntry;
using testing_support::ReadFile;
using testing_support::Snapshot;
using testing_support::TempDir;
using testing_support::WriteFile;
using testing_support::WriteZip;

namespace {

using Files = std::map<std::string, std::string>;

// Drops the folder keys (those ending in '/') from a Snapshot, so a comparison looks only at files
// and ignores folders made along the way.
Files FilesOnly(Files snapshot) {
    std::erase_if(snapshot, [](const auto& item) { return item.first.back() == '/'; });
    return snapshot;
}

class ArchiveReaderTest : public ::testing::Test {
protected:
    // Closing here means that a test which fails partway still releases the archive before the
    // temporary folder is removed.
    void TearDown() override { reader.Close(); }

    // Opens an archive of entries, with "out" below the temporary folder to extract into.
    void OpenWith(const std::vector<FixtureEntry>& entries) {
        ASSERT_TRUE(WriteZip(archive, entries));
        ASSERT_TRUE(reader.Open(archive));
        ASSERT_TRUE(reader.SetExtractFolder(out));
    }

    // The entry's bytes, or "<false>" when ExtractToMemory answers false.
    std::string Memory(const std::string& name) {
        // size starts at -1 rather than 0, so the check below proves that a failing
        // ExtractToMemory resets it to 0 rather than leaving it alone.
        std::vector<char> block;
        int64_t size = -1;
        if (!reader.ExtractToMemory(name, block, size, false)) {
            EXPECT_TRUE(block.empty());
            EXPECT_EQ(size, 0);
            return "<false>";
        }
        // On success the reported size must equal the block length, because the terminate flag is
        // false here and no extra byte is added.
        EXPECT_EQ(static_cast<int64_t>(block.size()), size);
        return std::string(block.begin(), block.end());
    }

    // dir must be declared before archive and out, since their initializers call dir.Join and
    // members are built in declaration order.
    TempDir dir;
    std::string archive = dir.Join("pkg.ovx");
    std::string out = dir.Join("out");
    // Declared last, so it is destroyed before dir. TearDown has already closed it by then.
    ArchiveReader reader;
};

// All three names differ only in case. Lookup ignores case and takes the lowest index, so the
// third entry can never be reached by name.
TEST_F(ArchiveReaderTest, LooksNamesUpWithoutCaseAndFindsTheFirstMatch) {
    OpenWith({{"readme.txt", "first"}, {"INSTALL.CFG", "script"}, {"ReadMe.TXT", "second"}});
    EXPECT_EQ(reader.EntryCount(), 3);
    EXPECT_EQ(Memory("README.TXT"), "first");
    EXPECT_EQ(Memory("readme.txt"), "first");
    EXPECT_EQ(Memory("install.cfg"), "script");
    // The exact spelling of the third entry still gives index 0, which shows that an exact-case
    // match is not preferred over the first match.
    EXPECT_EQ(reader.FindEntry("ReadMe.TXT"), 0);
    // "readme" is a prefix of the stored name, not a match, so lookup does not accept partial
    // names.
    EXPECT_EQ(Memory("readme"), "<false>");
    EXPECT_FALSE(reader.ExtractToFile("missing.txt"));
    // A failed lookup creates nothing, not even the extraction folder's contents.
    EXPECT_EQ(Snapshot(out), Files{});

    ASSERT_TRUE(reader.ExtractToFile("README.TXT"));
    // Written under the entry's own name, not the caller's spelling.
    EXPECT_EQ(Snapshot(out), (Files{{"readme.txt", "first"}}));
}

// "game xwa" is 8 bytes. With terminate set the block holds 9 bytes, but size still reports 8.
TEST_F(ArchiveReaderTest, TerminateAddsAZeroByteThatIsNotCounted) {
    OpenWith({{"install.cfg", "game xwa"}, {"empty.txt", ""}});
    std::vector<char> block;
    int64_t size = 0;
    ASSERT_TRUE(reader.ExtractToMemory("install.cfg", block, size, true));
    EXPECT_EQ(size, 8);
    ASSERT_EQ(block.size(), 9u);
    // Building a std::string from data() alone depends on the added '\0' to stop at byte 8.
    EXPECT_EQ(std::string(block.data()), "game xwa");
    EXPECT_EQ(block[8], '\0');

    ASSERT_TRUE(reader.ExtractToMemory("install.cfg", block, size, false));
    EXPECT_EQ(size, 8);
    EXPECT_EQ(block.size(), 8u);

    // Even an empty entry gets its terminator: size 0 and a one-byte block.
    ASSERT_TRUE(reader.ExtractToMemory("empty.txt", block, size, true));
    EXPECT_EQ(size, 0);
    EXPECT_EQ(block, std::vector<char>{'\0'});
}

TEST_F(ArchiveReaderTest, StoredNamesAreCleanedForLookUpAndExtraction) {
    // Cleaning drops the drive prefix "c:", resolves "a/.." away, and drops the leading slash.
    // Backslashes stay in the cleaned name but act as folder separators on extraction.
    OpenWith({{"c:\\dir\\file.txt", "one"}, {"a/../b.txt", "two"}, {"/lead.txt", "three"}});
    EntryInfo info;
    ASSERT_TRUE(reader.GetEntryInfo(0, info));
    EXPECT_EQ(info.name, "dir\\file.txt");
    EXPECT_EQ(info.storedName, "c:\\dir\\file.txt");
    EXPECT_TRUE(info.usable);
    EXPECT_EQ(info.size, 3u);
    EXPECT_EQ(info.attributes & package::kFolderAttribute, 0u);
    // Lookup compares against the cleaned name only, so the raw stored name is not found.
    EXPECT_EQ(reader.FindEntry("c:\\dir\\file.txt"), -1);
    EXPECT_EQ(reader.FindEntry("DIR\\File.txt"), 0);

    EXPECT_TRUE(reader.ExtractToFile("dir\\file.txt"));
    // Entry 1 is extracted by index because its cleaned name, "b.txt", is only known after
    // cleaning.
    EXPECT_TRUE(reader.ExtractEntry(1));
    EXPECT_TRUE(reader.ExtractToFile("lead.txt"));
    // The backslash in "dir\\file.txt" produced a real "dir" folder, which shows up as "dir/" in
    // the Snapshot.
    EXPECT_EQ(Snapshot(out), (Files{{"dir/", ""}, {"dir/file.txt", "one"}, {"b.txt", "two"},
                                    {"lead.txt", "three"}}));
}

// A Unicode path extra field: version 1, the CRC-32 of the stored name, the name in UTF-8.
std::string UnicodePathField(const std::string& stored, const std::string& utf8) {
    // The field carries the CRC-32 of the stored name bytes, so a reader can tell whether the
    // UTF-8 name still belongs to that stored name.
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(stored.data()), static_cast<uInt>(stored.size())));
    // Payload length is 1 version byte plus 4 CRC bytes plus the name. For the 17-byte UTF-8 name
    // below that gives 22, and the whole field is 26 bytes with its 4-byte header.
    const size_t length = 5 + utf8.size();
    // Two header-ID bytes, then the payload length in little-endian order (only its low 16 bits
    // are kept), then the version byte 1.
    std::string field = {'\x75', '\x70', static_cast<char>(length), static_cast<char>(length >> 8), '\x01'};
    // Appends the CRC low byte first, as ZIP stores integers.
    for (int i = 0; i < 4; ++i) field += static_cast<char>(crc >> (8 * i));
    return field + utf8;
}

TEST_F(ArchiveReaderTest, NamesGivenInUtf8AreTheNamesOnDiskOrRefusedWhenTheSystemCannotWriteThem) {
    struct Case {
        const char* title;
        FixtureEntry entry;
        std::string meant;  // in UTF-8; empty: the stored bytes as they are
    };
    const std::string cp437 = "Skins/Z\x81rich.opt";  // "ü" in the DOS code page
    FixtureEntry flagged{"Skins/Z\xC3\xBCrich_\xC3\x9F.opt", "flagged"};
    // 0x800 is general-purpose bit 11, the ZIP flag that marks the stored name as UTF-8.
    flagged.flags = 0x800;
    FixtureEntry field{cp437, "field"};
    field.extra = UnicodePathField(cp437, "Skins/Z\xC3\xBCrich.opt");
    FixtureEntry stale{cp437 + "x", "stale"};  // renamed after the field was written
    // The field's CRC is computed over cp437, but the entry is stored as cp437 plus "x". The CRCs
    // differ, so the field should be ignored and the stored bytes kept.
    stale.extra = UnicodePathField(cp437, "Skins/Z\xC3\xBCrich.opt");
    FixtureEntry greek{"\xCE\xA9mega.opt", "greek"};  // no letter of the Western code page
    greek.flags = 0x800;
    FixtureEntry broken{"bad\xFF.opt", "broken"};  // flagged, but no UTF-8
    broken.flags = 0x800;
    // A case whose meant name cannot be represented by os::NameFromUtf8 on this system takes the
    // refusal branch below. The same cases therefore check either outcome.
    const Case cases[] = {
        {"flagged UTF-8", flagged, flagged.name},
        {"Unicode path field", field, "Skins/Z\xC3\xBCrich.opt"},
        {"a field for another name is passed over", stale, ""},
        {"bytes without flag or field", FixtureEntry{"Skins/B\xE4r.opt", "plain"}, ""},
        {"a letter the code page may lack", greek, greek.name},
        {"flagged bytes that are no UTF-8", broken, broken.name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir scratch;
        std::string name = c.entry.name;
        // With an empty meant name the stored bytes are the name on disk and count as writable.
        // Otherwise name receives the converted form, and the conversion result decides.
        const bool writable = c.meant.empty() || os::NameFromUtf8(c.meant, name);
        ASSERT_TRUE(WriteZip(scratch.Join("pkg.ovx"), {c.entry}));
        ASSERT_TRUE(reader.Open(scratch.Join("pkg.ovx")));
        ASSERT_TRUE(reader.SetExtractFolder(scratch.Join("out")));
        EntryInfo info;
        ASSERT_TRUE(reader.GetEntryInfo(0, info));
        // nameWritable and usable must agree here; an entry whose name cannot be written is never
        // usable.
        EXPECT_EQ(info.nameWritable, writable);
        EXPECT_EQ(info.usable, writable);
        if (!writable) {
            // Kept under its bytes, never found, never written, and said why.
            EXPECT_EQ(info.storedName, c.entry.name);
            // CheckEntry reports why the entry is refused even though its headers are otherwise
            // sound.
            EXPECT_EQ(reader.CheckEntry(0), package::Damage::NameNotWritable);
            EXPECT_FALSE(reader.ExtractEntry(0));
            EXPECT_EQ(Snapshot(scratch.Join("out")), Files{});
            continue;
        }
        EXPECT_EQ(info.name, name);
        EXPECT_EQ(reader.FindEntry(name), 0);
        // The local header stores the original bytes, not the UTF-8 name, so CheckEntry must
        // compare bytes to bytes and still find no difference.
        EXPECT_EQ(reader.CheckEntry(0), package::Damage::None) << "the local header holds the bytes";
        ASSERT_TRUE(reader.ExtractEntry(0));
        std::string data;
        // The file is read back under the converted name, which proves the name on disk is the one
        // the UTF-8 form described.
        EXPECT_TRUE(os::ReadWholeFile(scratch.Join("out") + "\\" + name, data));
        EXPECT_EQ(data, c.entry.data);
    }
}

TEST_F(ArchiveReaderTest, DotSlashNamesTheExtractionFolder) {
    // The "./" entry is marked as a folder and names the extraction folder itself.
    FixtureEntry root{"./", ""};
    root.folder = true;
    OpenWith({root, {"./Sub/", ""}, {"./install.cfg", "game xwa"}, {"./Sub/ship.opt", "ship"}});
    // Lookup strips the leading "./", so "./install.cfg" is found as "install.cfg".
    EXPECT_EQ(reader.FindEntry("install.cfg"), 2);
    for (int i = 0; i < reader.EntryCount(); ++i) EXPECT_TRUE(reader.ExtractEntry(i)) << i;
    // Extracting "./" succeeds but adds no entry of its own; only Sub and the two files appear.
    EXPECT_EQ(Snapshot(out), (Files{{"Sub/", ""}, {"Sub/ship.opt", "ship"}, {"install.cfg", "game xwa"}}));
}

TEST_F(ArchiveReaderTest, OnePartOfASplitArchiveIsToldAsSuch) {
    // The last part: an end record on another disk than the first. The first part: the
    // spanning signature, and no end record at all.
    std::string last = testing_support::BuildZip({{"a.txt", "a"}});
    // The end record is the last 22 bytes when there is no comment. Byte 4 of it is the number of
    // this disk, and setting it to 1 marks this part as the last of a split set.
    last[last.size() - 22 + 4] = 1;
    // Only 40 bytes of a real archive follow the spanning signature, so no end record can be found
    // in it.
    std::string first = "PK\x07\x08" + testing_support::BuildZip({{"a.txt", "a"}}).substr(0, 40);
    for (const std::string& bytes : {last, first}) {
        WriteFile(archive, bytes);
        // The same reader is reused for both inputs, and each failed Open must set LastDamage on
        // its own.
        EXPECT_FALSE(reader.Open(archive));
        EXPECT_EQ(reader.LastDamage(), package::Damage::SplitPart);
    }
}

TEST_F(ArchiveReaderTest, ExtractionMakesMissingFoldersReplacesFilesAndKeepsTheTime) {
    FixtureEntry ship{"FlightModels/Sub/ship.opt", "new ship"};
    // An even number of seconds, since the DOS timestamps stored in ZIP headers keep only
    // two-second steps.
    ship.time = {2004, 5, 6, 7, 8, 10};
    OpenWith({ship});
    // ExtractFolder() ends in a separator, so appending "old.txt" places a file inside out. This
    // file must survive the extractions.
    WriteFile(reader.ExtractFolder() + "old.txt", "untouched");
    ASSERT_TRUE(reader.ExtractEntry(0));
    ASSERT_TRUE(reader.ExtractEntry(0)) << "a second extraction replaces the first";
    EXPECT_EQ(Snapshot(out), (Files{{"FlightModels/", ""},
                                    {"FlightModels/Sub/", ""},
                                    {"FlightModels/Sub/ship.opt", "new ship"},
                                    {"old.txt", "untouched"}}));
    // The modified time on disk must be the entry's stored time, not the time of extraction.
    EXPECT_EQ(package_tests::ModifiedTimeText(out + "\\FlightModels\\Sub\\ship.opt"),
              "2004-05-06 07:08:10");
}

TEST_F(ArchiveReaderTest, FolderEntriesCreateOnlyTheFolder) {
    // No trailing slash: only the folder flag makes this entry a folder.
    FixtureEntry flagged{"textures"};
    flagged.folder = true;
    // "deep/er/" needs both levels to be made by a single extraction.
    OpenWith({{"maps/", ""}, flagged, {"deep/er/", ""}});
    for (int i = 0; i < 3; ++i) {
        EntryInfo info;
        ASSERT_TRUE(reader.GetEntryInfo(i, info));
        // Both forms, trailing slash and flag, report the folder attribute.
        EXPECT_NE(info.attributes & package::kFolderAttribute, 0u) << info.name;
        EXPECT_TRUE(reader.ExtractEntry(i)) << info.name;
    }
    EXPECT_EQ(Snapshot(out),
              (Files{{"maps/", ""}, {"textures/", ""}, {"deep/", ""}, {"deep/er/", ""}}));
}

TEST_F(ArchiveReaderTest, IndexesOutsideTheArchiveAnswerFalse) {
    OpenWith({{"a.txt", "a"}});
    EntryInfo info;
    // EntryCount() is one past the last valid index, and -1 is below the first; both must be
    // refused without writing.
    EXPECT_FALSE(reader.ExtractEntry(reader.EntryCount()));
    EXPECT_FALSE(reader.ExtractEntry(-1));
    EXPECT_FALSE(reader.GetEntryInfo(reader.EntryCount(), info));
    EXPECT_FALSE(reader.GetEntryInfo(-1, info));
    EXPECT_EQ(Snapshot(out), Files{});
}

TEST_F(ArchiveReaderTest, AClosedReaderAnswersFalse) {
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.EntryCount(), 0);
    EXPECT_EQ(Memory("a.txt"), "<false>");
    EXPECT_FALSE(reader.ExtractToFile("a.txt"));
    EXPECT_FALSE(reader.ExtractEntry(0));
    // With no archive open, lookup answers -1 rather than failing some other way.
    EXPECT_EQ(reader.FindEntry("a.txt"), -1);

    OpenWith({{"a.txt", "a"}});
    reader.Close();
    // A second Close on an already closed reader must be harmless.
    reader.Close();
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.EntryCount(), 0);
    EXPECT_EQ(Memory("a.txt"), "<false>");
    EXPECT_FALSE(reader.ExtractEntry(0));
    EXPECT_EQ(Snapshot(out), Files{});
}

TEST_F(ArchiveReaderTest, OpenFailsOnWhatIsNoArchiveAndForgetsTheLastOne) {
    // Starts with "PK" but has no ZIP structure, so it tests that a leading signature alone is not
    // enough.
    WriteFile(dir.Join("text.ovx"), "PK but not really an archive");
    WriteFile(dir.Join("empty.ovx"), "");
    for (const std::string& path : {dir.Join("missing.ovx"), dir.Join("text.ovx"),
                                    dir.Join("empty.ovx"), dir.Path()}) {
        // Reopening a good archive first is what makes the checks below meaningful: a failed Open
        // must drop the previous archive and its extraction folder.
        OpenWith({{"a.txt", "a"}});
        EXPECT_FALSE(reader.Open(path)) << path;
        EXPECT_FALSE(reader.IsOpen());
        EXPECT_EQ(reader.EntryCount(), 0);
        EXPECT_EQ(reader.ExtractFolder(), "");
        EXPECT_EQ(Memory("a.txt"), "<false>");
    }
}

TEST_F(ArchiveReaderTest, SetExtractFolderRefusesFilesAndMakesMissingFolders) {
    WriteFile(dir.Join("file"), "x");
    ASSERT_TRUE(reader.SetExtractFolder(out));
    // Taken after the one successful call, so that refused calls can be shown to create nothing.
    Files before = Snapshot(dir.Path());
    EXPECT_FALSE(reader.SetExtractFolder(dir.Join("file")));
    // ExtractFolder() reports the folder with a trailing backslash appended.
    EXPECT_EQ(reader.ExtractFolder(), out + "\\") << "a file keeps the last folder";
    // An empty folder would put every entry at the root of the drive.
    EXPECT_FALSE(reader.SetExtractFolder(""));
    EXPECT_EQ(reader.ExtractFolder(), out + "\\");
    // A path below a file can never become a folder, and the refusal must not touch the file.
    EXPECT_FALSE(reader.SetExtractFolder(dir.Join("file\\below")));
    EXPECT_EQ(Snapshot(dir.Path()), before);

    std::string deep = dir.Join("a\\b\\c");
    // Three missing levels are created in a single call.
    EXPECT_TRUE(reader.SetExtractFolder(deep));
    EXPECT_EQ(reader.ExtractFolder(), deep + "\\");
    EXPECT_TRUE(os::Current().IsFolder(deep));
}

TEST_F(ArchiveReaderTest, EnsureFolderMakesTheChainAndRefusesFiles) {
    WriteFile(dir.Join("file"), "x");
    Files before = Snapshot(dir.Path());
    // An existing folder is accepted as it is.
    EXPECT_TRUE(package::EnsureFolder(dir.Path()));
    EXPECT_FALSE(package::EnsureFolder(dir.Join("file")));
    // A path below a file is refused before anything is created.
    EXPECT_FALSE(package::EnsureFolder(dir.Join("file\\sub")));
    EXPECT_FALSE(package::EnsureFolder(""));
    EXPECT_EQ(Snapshot(dir.Path()), before);

    EXPECT_TRUE(package::EnsureFolder(dir.Join("x\\y\\z")));
    // The chain is made level by level, so each of x, x/y and x/y/z appears as a folder.
    before.insert({{"x/", ""}, {"x/y/", ""}, {"x/y/z/", ""}});
    EXPECT_EQ(Snapshot(dir.Path()), before);
}

TEST_F(ArchiveReaderTest, WithoutAnExtractFolderEntriesLandInTheWorkingDirectory) {
    ASSERT_TRUE(WriteZip(archive, {{"x.txt", "x"}, {"sub/y.txt", "y"}, {"made/", ""}}));
    TempDir work;
    // Changes the working directory to work for the rest of this test. The reader is opened only
    // after this change.
    WorkingDirectory cwd(work.Path());
    ASSERT_TRUE(reader.Open(archive));
    // Open alone sets no extraction folder, so entries resolve against the working directory.
    EXPECT_EQ(reader.ExtractFolder(), "");
    EXPECT_TRUE(reader.ExtractToFile("x.txt"));
    // Found case-insensitively but written under the entry's own spelling, "sub/y.txt".
    EXPECT_TRUE(reader.ExtractToFile("SUB/Y.TXT"));
    EXPECT_TRUE(reader.ExtractEntry(2));
    EXPECT_EQ(Snapshot(work.Path()),
              (Files{{"x.txt", "x"}, {"sub/", ""}, {"sub/y.txt", "y"}, {"made/", ""}}));
}

// Every one of these names, once cleaned, would reach outside the extraction folder, name a
// device or alias another name on Windows. Nothing at all may be written for them.
TEST_F(ArchiveReaderTest, HostileNamesWriteNothingAnywhere) {
    struct Case {
        std::string name;
        bool folder;
    } cases[] = {
        {"../evil.txt", false},
        {"..\\evil.txt", false},
        {"..", false},
        {"a/..", false},
        {"a\\..", true},
        {"x/../../evil.txt", false},
        {"a/b/../../../../evil.txt", false},
        {"../", true},
        {"x/../../", true},
        {"c:../evil.txt", false},
        {"c:\\..\\evil.txt", false},
        {"\\\\?\\c:\\evil.txt", false},
        {"\\\\.\\nul", false},
        {"evil.txt:stream", false},
        {"dir/x:y", false},
        {"CON", false},
        {"con.txt", false},
        {"dir/NUL", false},
        {"Aux.dat", false},
        {"com1", false},
        {"LPT9.log", false},
        {"prn.tar.gz", false},
        {"nul .txt", false},
        {"conin$", false},
        {"dir./x.txt", false},
        {"dir /x.txt", false},
        {"evil.", false},
        {"evil ", false},
        {"a//b.txt", false},
        {"a\\\\b.txt", false},
        {"maps//", true},
        {"a\x01" "b.txt", false},
        {std::string("a\0b.txt", 7), false},
        {"a\nb.txt", false},
        {"c:", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        std::string where = root.Join("game\\out");
        FixtureEntry hostile{c.name, "evil"};
        hostile.folder = c.folder;
        // A folder entry carries no data.
        if (c.folder) hostile.data.clear();
        // Each case pairs the hostile entry with an ordinary one, so a refusal can be told apart
        // from an unreadable archive.
        ASSERT_TRUE(WriteZip(root.Join("pkg.ovx"), {hostile, {"ok.txt", "fine"}}));
        // A fresh reader per case, so no state from one hostile name carries into the next.
        ArchiveReader hostileReader;
        ASSERT_TRUE(hostileReader.Open(root.Join("pkg.ovx")));
        ASSERT_TRUE(hostileReader.SetExtractFolder(where));
        EntryInfo info;
        ASSERT_TRUE(hostileReader.GetEntryInfo(0, info));

        // The Snapshot covers root, which holds both the extraction folder and its parent "game".
        // An escape one level up would also be seen.
        Files before = Snapshot(root.Path());
        EXPECT_FALSE(hostileReader.ExtractEntry(0));
        // Extraction is tried a second time by the cleaned name, so the lookup path is covered as
        // well as the index path.
        EXPECT_FALSE(hostileReader.ExtractToFile(info.name));
        EXPECT_EQ(Snapshot(root.Path()), before);
        // The archive itself is fine: its ordinary entry still comes out.
        EXPECT_TRUE(hostileReader.ExtractEntry(1));
        hostileReader.Close();
    }
}

TEST_F(ArchiveReaderTest, NamesCutOffByTheBufferAreNeverUsed) {
    // Cut at 259 bytes this name cleans to "install"; whole, it is something else entirely.
    std::string tricky = std::string(248, 'p') + "/../install.cfg";
    std::string plain(300, 'a');
    OpenWith({{tricky, "hostile script"}, {plain, "long"}, {"install", "real"}});
    EntryInfo info;
    ASSERT_TRUE(reader.GetEntryInfo(0, info));
    // The too-long name is unusable as a whole, rather than used in its cut form.
    EXPECT_FALSE(info.usable);
    ASSERT_TRUE(reader.GetEntryInfo(1, info));
    EXPECT_FALSE(info.usable);
    ASSERT_TRUE(reader.GetEntryInfo(2, info));
    EXPECT_TRUE(info.usable);

    EXPECT_EQ(reader.FindEntry("install"), 2);
    EXPECT_EQ(Memory("install"), "real");
    // The first 259 bytes of the 300-byte name do not match it either, so a cut name is never
    // stored for lookup.
    EXPECT_EQ(reader.FindEntry(std::string(259, 'a')), -1);
    EXPECT_EQ(reader.FindEntry(plain), -1);
    EXPECT_FALSE(reader.ExtractEntry(0));
    EXPECT_FALSE(reader.ExtractEntry(1));
    EXPECT_EQ(Snapshot(out), Files{});

    // 259 bytes still fit.
    std::string longest(259, 'b');
    ArchiveReader fits;
    ASSERT_TRUE(WriteZip(dir.Join("fits.ovx"), {{longest, "ok"}}));
    ASSERT_TRUE(fits.Open(dir.Join("fits.ovx")));
    EXPECT_EQ(fits.FindEntry(longest), 0);
    fits.Close();
}

// However an archive is cut short, what comes out of it is whole: either an entry is
// extracted with all its data, or nothing of it is written.
TEST_F(ArchiveReaderTest, TruncatedArchivesNeverGiveAPieceOfAFile) {
    // VariedData gives long contents, so most cuts land inside compressed data rather than at an
    // entry boundary.
    const Files whole = {{"a.txt", VariedData(300)}, {"dir/b.txt", VariedData(200)}, {"c.txt", "c"}};
    std::string zip = testing_support::BuildZip(
        {{"a.txt", whole.at("a.txt")}, {"dir/b.txt", whole.at("dir/b.txt")}, {"c.txt", "c", false, true}});
    // Every prefix length from 0 up to one byte short of the whole archive is tried. The cut
    // archive replaces the previous one at the same path.
    for (size_t cut = 0; cut < zip.size(); ++cut) {
        TempDir target;
        WriteFile(archive, zip.substr(0, cut));
        // Most cuts leave no end record and Open fails. The checks below must hold whether or not
        // Open succeeded.
        if (reader.Open(archive)) {
            ASSERT_TRUE(reader.SetExtractFolder(target.Path()));
            // The results are ignored; only what ends up on disk is judged.
            for (int32_t i = 0; i < reader.EntryCount(); ++i) reader.ExtractEntry(i);
            reader.Close();
        }
        // Folders on the way may have been made before the data turned out bad; files not.
        for (const auto& [name, data] : FilesOnly(Snapshot(target.Path()))) {
            // Any file that appears must be one of the entries, whole and byte for byte.
            ASSERT_TRUE(whole.count(name)) << "cut at " << cut << ": " << name;
            ASSERT_EQ(data, whole.at(name)) << "cut at " << cut << ": " << name;
        }
    }
    // Only the archive's last bytes (its comment length) can go missing without harm.
    WriteFile(archive, zip.substr(0, zip.size() / 2));
    EXPECT_FALSE(reader.Open(archive));
}

// Damaged data must never replace a good file, nor leave a piece of itself beside it.
TEST_F(ArchiveReaderTest, DamagedEntriesKeepTheOldFileAndLeaveNoTemporaryFile) {
    // Longer than one extraction chunk, so that some of it would be written before the fault.
    const std::string data = VariedData(700 * 1024);
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    // 1000 bytes less than the real data. Declaring this size with shorterCrc makes the declared
    // part check out, so only the surplus data reveals the damage.
    const uint32_t shorterSize = static_cast<uint32_t>(data.size()) - 1000;
    const uint32_t shorterCrc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(data.data()), shorterSize));
    enum Damage { Flipped, WrongCrc, DataShort, DataLong, StoredShort, StoredLong };
    struct Case {
        const char* what;
        Damage damage;
        package::Damage found;
    } cases[] = {
        // What flipped bits turn into depends on where they land: any damage of the data.
        {"bytes flipped in the compressed data", Flipped, package::Damage::None},
        {"checksum does not match", WrongCrc, package::Damage::ChecksumMismatch},
        {"data inflates to less than declared", DataShort, package::Damage::DataShort},
        {"data inflates to more than declared, the declared part checksummed", DataLong,
         package::Damage::DataLong},
        {"stored data shorter than declared", StoredShort, package::Damage::DataShort},
        {"stored data longer than declared, the declared part checksummed", StoredLong,
         package::Damage::DataLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureEntry entry{"Ship.opt", data};
        entry.stored = c.damage == StoredShort || c.damage == StoredLong;
        // Flipping one bit of the real CRC gives a checksum that cannot match.
        if (c.damage == WrongCrc) entry.declaredCrc = crc ^ 0x10;
        if (c.damage == DataShort || c.damage == StoredShort) {
            // One byte more than the data holds, so decompression ends early.
            entry.declaredSize = static_cast<uint32_t>(data.size()) + 1;
        }
        if (c.damage == DataLong || c.damage == StoredLong) {
            entry.declaredSize = shorterSize;
            entry.declaredCrc = shorterCrc;
        }
        std::string zip = testing_support::BuildZip({entry});
        if (c.damage == Flipped) {
            size_t offset = 0, length = 0;
            ASSERT_TRUE(testing_support::FindEntryData(zip, "Ship.opt", offset, length));
            // XORs 16 bytes in the middle of the entry's compressed data, away from both headers.
            for (size_t i = offset + length / 2; i < offset + length / 2 + 16; ++i) zip[i] ^= 0x5A;
        }
        WriteFile(archive, zip);
        ASSERT_TRUE(reader.Open(archive));
        ASSERT_TRUE(reader.SetExtractFolder(out));
        // The target already exists with "old", so a failed extraction must leave it exactly as it
        // is.
        WriteFile(out + "\\ship.opt", "old");

        // All these faults lie in the data, so a header check alone finds nothing.
        EXPECT_EQ(reader.CheckEntry(0), package::Damage::None) << "the headers agree";
        EXPECT_FALSE(reader.ExtractToFile("ship.opt"));
        const package::Damage found = reader.LastDamage();
        EXPECT_EQ(Snapshot(out), (Files{{"ship.opt", "old"}}));
        EXPECT_EQ(Memory("ship.opt"), "<false>");
        // Reading the same entry into memory must find the same damage as the extraction to file.
        EXPECT_EQ(reader.LastDamage(), found);
        if (c.found != package::Damage::None) {
            EXPECT_EQ(found, c.found);
        } else {
            // Flipped bytes may break the stream, cut it short, lengthen it or only change the
            // checksum, so any of these four counts.
            EXPECT_TRUE(found == package::Damage::BadData || found == package::Damage::DataShort ||
                        found == package::Damage::DataLong || found == package::Damage::ChecksumMismatch);
        }
        reader.Close();
    }
}

// Damage to the headers is found without reading any data, and named by its kind; damage to
// the data when the data is read. The old file stays, nothing else is written.
TEST_F(ArchiveReaderTest, EachKindOfDamageIsFoundAndTold) {
    using package::Damage;
    using testing_support::ZipDamage;
    struct Case {
        const char* what;
        ZipDamage damage;
        Damage inHeaders;  // what CheckEntry finds
        Damage onReading;  // what an extraction finds
    } cases[] = {
        {"encrypted", ZipDamage::Encrypted, Damage::Encrypted, Damage::Encrypted},
        {"unknown method", ZipDamage::UnknownMethod, Damage::UnknownMethod, Damage::UnknownMethod},
        {"local name differs", ZipDamage::LocalNameDiffers, Damage::LocalHeaderDiffers, Damage::LocalHeaderDiffers},
        {"local size differs", ZipDamage::LocalSizeDiffers, Damage::LocalHeaderDiffers, Damage::LocalHeaderDiffers},
        {"local header past the end", ZipDamage::LocalHeaderPastEnd, Damage::LocalHeaderMissing,
         Damage::LocalHeaderMissing},
        {"data reaching into the directory", ZipDamage::DataIntoDirectory, Damage::DataOutside, Damage::DataOutside},
        {"checksum does not match", ZipDamage::ChecksumMismatch, Damage::None, Damage::ChecksumMismatch},
        {"shorter than declared", ZipDamage::DataShort, Damage::None, Damage::DataShort},
        {"longer than declared", ZipDamage::DataLong, Damage::None, Damage::DataLong},
    };
    const std::string data = VariedData(5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string zip = testing_support::BuildZip({{"first.txt", "first"}, {"Ship.opt", data}});
        ASSERT_TRUE(testing_support::DamageZip(zip, "Ship.opt", c.damage));
        WriteFile(archive, zip);
        ASSERT_TRUE(reader.Open(archive));
        ASSERT_TRUE(reader.SetExtractFolder(out));
        WriteFile(out + "\\ship.opt", "old");
        // The undamaged first entry reports nothing, so damage is tied to the entry it belongs to.
        EXPECT_EQ(reader.CheckEntry(0), Damage::None);
        // Header faults are found here; faults that lie only in the data show None until the data
        // is read.
        EXPECT_EQ(reader.CheckEntry(1), c.inHeaders);
        EXPECT_FALSE(reader.ExtractEntry(1));
        EXPECT_EQ(reader.LastDamage(), c.onReading);
        EXPECT_EQ(Memory("ship.opt"), "<false>");
        EXPECT_EQ(reader.LastDamage(), c.onReading);
        EXPECT_EQ(Memory("first.txt"), "first") << "the other entry is whole";
        // A successful read resets LastDamage, so the value always describes the most recent
        // operation.
        EXPECT_EQ(reader.LastDamage(), Damage::None);
        EXPECT_EQ(Snapshot(out), (Files{{"ship.opt", "old"}}));
        reader.Close();
    }
}

// An end record that does not describe the directory in front of it: entries hidden from
// some readers, or a directory that is not where it says.
TEST_F(ArchiveReaderTest, AnEndRecordThatDisagreesWithTheDirectoryIsRefused) {
    const std::string zip = testing_support::BuildZip({{"a.txt", "a"}, {"b.txt", "b"}, {"hidden.opt", "h"}});
    // The end record is the last 22 bytes because BuildZip adds no comment here. Offsets below are
    // counted from its start.
    const size_t end = zip.size() - 22;
    auto edited = [&](size_t at, char value) {
        std::string copy = zip;
        copy[at] = value;
        return copy;
    };
    std::string lowCount = zip;
    ASSERT_TRUE(testing_support::DamageZip(lowCount, "a.txt", testing_support::ZipDamage::CountTooLow));
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"count too low", lowCount},
        {"count too high", edited(end + 10, 4)},
        {"counts of disk and archive differ", edited(end + 8, 2)},
        {"directory larger than the space before the end record", edited(end + 13, 0x7F)},
        {"directory said to reach into the end record", edited(end + 16, static_cast<char>(zip[end + 16] + 1))},
        {"directory said to be shorter than it is", edited(end + 12, static_cast<char>(zip[end + 12] - 1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(archive, c.bytes);
        EXPECT_FALSE(reader.Open(archive));
        EXPECT_EQ(reader.LastDamage(), package::Damage::DirectoryMismatch);
        // A refused archive leaves no entries behind.
        EXPECT_EQ(reader.EntryCount(), 0);
    }
    WriteFile(archive, zip);
    // The unedited bytes open, so each refusal above comes from its single edit.
    ASSERT_TRUE(reader.Open(archive));
    EXPECT_EQ(reader.EntryCount(), 3);
}

// Writers of large archives and writers that stream store sizes and offsets in 64-bit fields
// or after the data; Info-ZIP's "zip -fz" does so for every entry. Each form opens and reads
// like the plain one.
TEST_F(ArchiveReaderTest, Zip64AndStreamedArchivesReadLikePlainOnes) {
    const std::string big = VariedData(300 * 1024);
    struct Case {
        const char* what;
        bool zip64;
        bool streamed;
        // Judging by the cases below, the layout holds bytes to put before the archive, whether to
        // write a ZIP64 end record, and the archive comment.
        testing_support::FixtureLayout layout;
    } cases[] = {
        {"plain", false, false, {}},
        {"zip64 extra fields in both headers", true, false, {}},
        {"zip64 end record", false, false, {"", true}},
        {"zip64 throughout", true, false, {"", true}},
        {"streamed (data descriptors)", false, true, {}},
        {"streamed with zip64", true, true, {"", true}},
        {"bytes in front of the archive", false, false, {"#!self-extracting stub\n", false}},
        {"a comment that holds an end signature", false, false,
         {"", false, std::string("see PK\x05\x06 records") + std::string(40, '.')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A 300 KiB entry, an empty one and a stored one, so each layout is tried with several
        // kinds of entry.
        std::vector<FixtureEntry> entries = {{"install.cfg", "game xwa\n"}, {"Sub/Big.opt", big}, {"empty.txt", ""},
                                             {"kept.dat", "stored bytes", false, true}};
        for (FixtureEntry& e : entries) {
            e.zip64 = c.zip64;
            e.streamed = c.streamed;
        }
        WriteFile(archive, testing_support::BuildZip(entries, c.layout));
        TempDir target;
        // On failure the damage kind is printed to show which layout was refused.
        ASSERT_TRUE(reader.Open(archive)) << static_cast<int>(reader.LastDamage());
        ASSERT_TRUE(reader.SetExtractFolder(target.Path()));
        ASSERT_EQ(reader.EntryCount(), 4);
        for (int32_t i = 0; i < reader.EntryCount(); ++i) {
            EXPECT_EQ(reader.CheckEntry(i), package::Damage::None) << i;
            EXPECT_TRUE(reader.ExtractEntry(i)) << i;
        }
        EntryInfo info;
        ASSERT_TRUE(reader.GetEntryInfo(1, info));
        // The size must come out the same even when it was stored only in a ZIP64 field or after
        // the data.
        EXPECT_EQ(info.size, big.size());
        EXPECT_EQ(Memory("install.cfg"), "game xwa\n");
        // FilesOnly leaves out the "Sub/" folder created for Sub/Big.opt.
        EXPECT_EQ(FilesOnly(Snapshot(target.Path())),
                  (Files{{"install.cfg", "game xwa\n"}, {"Sub/Big.opt", big}, {"empty.txt", ""},
                         {"kept.dat", "stored bytes"}}));
        reader.Close();
    }
}

TEST_F(ArchiveReaderTest, OnlyMemoryExtractionIsCapped) {
    FixtureEntry liar{"claims-a-lot.dat", "small"};
    // Holds 5 bytes but declares one more than the cap. The memory read is refused on the declared
    // size alone.
    liar.declaredSize = static_cast<uint32_t>(package::kMaxMemoryEntry + 1);
    // Really one byte over the cap, so memory extraction refuses it while file extraction must
    // not.
    FixtureEntry big{"big.dat", std::string(package::kMaxMemoryEntry + 1, '\0')};
    OpenWith({liar, big});
    EXPECT_EQ(Memory("claims-a-lot.dat"), "<false>");
    EXPECT_EQ(Memory("big.dat"), "<false>");
    ASSERT_TRUE(reader.ExtractToFile("big.dat")) << "files are written piece by piece";
    // The size is checked through os rather than by reading the file, which avoids loading it
    // whole.
    auto file = os::Current().Open(out + "\\big.dat", os::OpenMode::Read);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Size(), static_cast<int64_t>(package::kMaxMemoryEntry + 1));
}

// Disk full, a target that cannot be replaced: the old file stays, no temporary one remains.
TEST_F(ArchiveReaderTest, FileSystemFailuresKeepTheOldFile) {
    struct Case {
        const char* what;
        int writesAllowed;
        bool failMove;
    } cases[] = {
        {"the first write fails", 0, false},
        {"a later write fails", 1, false},
        {"the finished file cannot be moved over the target", INT_MAX, true},
    };
    // 600 KiB needs more than one write, so the "a later write fails" case can fail midway
    // through.
    OpenWith({{"ship.opt", VariedData(600 * 1024)}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(out + "\\ship.opt", "old");
        testing_support::FaultOs faulty(os::Native());
        // Going by the case titles, writes to a path ending in ".part" start failing after
        // writesAllowed of them succeed: at the first write for 0, at the second for 1.
        if (c.writesAllowed != INT_MAX) faulty.FailEnding(testing_support::kWrite, ".part", c.writesAllowed + 1);
        if (c.failMove) faulty.FailFrom(testing_support::kMove);
        // The override lasts for one iteration. The extraction after the loop therefore runs on
        // the native system.
        os::OsOverride in(faulty);
        EXPECT_FALSE(reader.ExtractToFile("ship.opt"));
        // A file system failure is not damage to the archive, so LastDamage stays None.
        EXPECT_EQ(reader.LastDamage(), package::Damage::None) << "the archive is not at fault";
        // Neither the target nor a leftover ".part" file may differ from the state before the
        // attempt.
        EXPECT_EQ(Snapshot(out), (Files{{"ship.opt", "old"}}));
    }
    // With the faults gone, the same reader extracts normally and replaces "old" with the full
    // data.
    ASSERT_TRUE(reader.ExtractToFile("ship.opt"));
    EXPECT_EQ(ReadFile(out + "\\ship.opt"), VariedData(600 * 1024));
}

}  // namespace
