// The contract of the OS layer, run against the backend of the build: POSIX natively, the
// real Win32 API under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "os/Os.h"
#include "support/TestSupport.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Every test here calls the native backend of the build. Paths use backslashes even on POSIX.
os::Os& Sys() { return os::Native(); }

TEST(OsFiles, ExistsIsFolderCreateDelete) {
    TempDir dir;
    std::string sub = dir.Join("Sub");
    EXPECT_FALSE(Sys().Exists(sub));
    EXPECT_TRUE(Sys().CreateFolder(sub));
    EXPECT_TRUE(Sys().Exists(sub));
    EXPECT_TRUE(Sys().IsFolder(sub));
    // CreateFolder makes a single level and fails when the parent is missing, unlike
    // os::EnsureFolder tested below.
    EXPECT_FALSE(Sys().CreateFolder(dir.Join("Missing\\Child")));

    std::string file = sub + "\\a.bin";
    WriteFile(file, "abc");
    EXPECT_TRUE(Sys().Exists(file));
    EXPECT_FALSE(Sys().IsFolder(file));
    EXPECT_FALSE(Sys().RemoveFile(sub)) << "a folder is not deleted as a file";
    EXPECT_TRUE(Sys().RemoveFile(file));
    EXPECT_FALSE(Sys().Exists(file));
    // Removing a file that is already gone reports failure.
    EXPECT_FALSE(Sys().RemoveFile(file));
    EXPECT_FALSE(Sys().Exists(""));
}

TEST(OsFiles, RemoveFolderTakesOnlyAnEmptyFolder) {
    TempDir dir;
    std::string sub = dir.Join("Sub");
    // EnsureFolder creates both Sub and Inner in one call.
    ASSERT_TRUE(os::EnsureFolder(sub + "\\Inner"));
    WriteFile(sub + "\\Inner\\f.txt", "x");
    EXPECT_FALSE(Sys().RemoveFolder(sub)) << "it holds a folder";
    EXPECT_FALSE(Sys().RemoveFolder(sub + "\\Inner")) << "it holds a file";
    EXPECT_FALSE(Sys().RemoveFolder(sub + "\\Inner\\f.txt")) << "a file is no folder";
    // The three refused removals leave the file and its content untouched.
    EXPECT_EQ(ReadFile(sub + "\\Inner\\f.txt"), "x");
    ASSERT_TRUE(Sys().RemoveFile(sub + "\\Inner\\f.txt"));
    EXPECT_TRUE(Sys().RemoveFolder(sub + "\\Inner"));
    EXPECT_TRUE(Sys().RemoveFolder(sub));
    EXPECT_FALSE(Sys().Exists(sub));
    EXPECT_FALSE(Sys().RemoveFolder(sub)) << "gone already";
}

TEST(OsFiles, PermissionBitsMakeAFileReadOnlyAndWritableAgain) {
    TempDir dir;
    std::string file = dir.Join("ship.opt");
    WriteFile(file, "x");
    uint32_t bits = 0;
    ASSERT_TRUE(Sys().GetPermissions(file, bits));
    // 0222 is the write bit for owner, group and others. The test clears all three and then
    // restores the full word it read.
    EXPECT_NE(bits & 0222u, 0u) << "a new file is writable";
    ASSERT_TRUE(Sys().SetPermissions(file, bits & ~0222u));
    uint32_t readOnly = 0;
    ASSERT_TRUE(Sys().GetPermissions(file, readOnly));
    EXPECT_EQ(readOnly & 0222u, 0u);
    // Only the write bits may change; every other bit comes back as it was read.
    EXPECT_EQ(readOnly, bits & ~0222u) << "the other bits stay";
    ASSERT_TRUE(Sys().SetPermissions(file, bits));
    uint32_t again = 0;
    ASSERT_TRUE(Sys().GetPermissions(file, again));
    EXPECT_EQ(again, bits);
    // Both calls fail on a path that does not exist rather than creating it.
    EXPECT_FALSE(Sys().GetPermissions(dir.Join("none"), again));
    EXPECT_FALSE(Sys().SetPermissions(dir.Join("none"), bits));
}

TEST(OsFiles, EnsureFolderMakesTheChainAndRefusesFiles) {
    TempDir dir;
    EXPECT_TRUE(os::EnsureFolder(dir.Join("a\\b\\c")));
    EXPECT_TRUE(Sys().IsFolder(dir.Join("a\\b\\c")));
    WriteFile(dir.Join("f"), "x");
    // A file where a folder is wanted fails, whether it is the target itself or a parent of it.
    EXPECT_FALSE(os::EnsureFolder(dir.Join("f")));
    EXPECT_FALSE(os::EnsureFolder(dir.Join("f\\g")));
    EXPECT_FALSE(os::EnsureFolder(""));
}

TEST(OsFiles, UpdateWritesInPlaceAtAnOffset) {
    TempDir dir;
    std::string file = dir.Join("game.dat");
    WriteFile(file, "0123456789");
    auto f = Sys().Open(file, os::OpenMode::Update);
    ASSERT_TRUE(f);
    char got[3] = {};
    // ReadAt returns the count of bytes read, here all 3 from offset 4.
    EXPECT_EQ(f->ReadAt(4, got, 3), 3);
    EXPECT_EQ(std::string(got, 3), "456");
    EXPECT_TRUE(f->WriteAt(2, "xy", 2));
    // Writing inside the file keeps its size at 10.
    EXPECT_EQ(f->Size(), 10);
    EXPECT_TRUE(f->Close());
    EXPECT_EQ(ReadFile(file), "01xy456789");

    EXPECT_FALSE(Sys().Open(dir.Join("none.dat"), os::OpenMode::Update)) << "update never creates";
    EXPECT_FALSE(Sys().Open(dir.Path(), os::OpenMode::Read)) << "a folder is not a file";
}

TEST(OsFiles, CreateTruncatesAndAppendAdds) {
    TempDir dir;
    std::string file = dir.Join("log.txt");
    WriteFile(file, "long old content");
    // The second write leaves only "new", so the longer old content is cut off rather than partly
    // overwritten.
    WriteFile(file, "new");
    EXPECT_EQ(ReadFile(file), "new");
    for (const char* part : {"+1", "+2"}) {
        // Each Append open starts at the end, so two opens add "+1" and then "+2".
        auto f = Sys().Open(file, os::OpenMode::Append);
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->Write(part, 2));
        EXPECT_TRUE(f->Close());
    }
    EXPECT_EQ(ReadFile(file), "new+1+2");
}

TEST(OsFiles, ReplaceMovesOverAnExistingFile) {
    TempDir dir;
    WriteFile(dir.Join("a.tmp"), "fresh");
    WriteFile(dir.Join("a.dat"), "stale");
    // The target exists already, and MoveReplace must overwrite it and leave no source behind.
    EXPECT_TRUE(Sys().MoveReplace(dir.Join("a.tmp"), dir.Join("a.dat")));
    EXPECT_EQ(ReadFile(dir.Join("a.dat")), "fresh");
    EXPECT_FALSE(Sys().Exists(dir.Join("a.tmp")));
}

// What the engine needs to tell before it touches a path below a game folder: links are not
// followed, and a pipe is neither a file nor opened. Under Wine the links and the pipe are the
// host's (tests/support/make-host-links): Wine 8.0 shows a link to a folder as a reparse point,
// a link to a file as the file it leads to, and a pipe as a file without attributes that opens
// as a pipe; it makes no symbolic links or junctions of its own.
TEST(OsFiles, KindsOfPathsDoNotFollowLinks) {
    TempDir dir;
    // Builds the folder tree with links and a pipe, and returns its path, or an empty string if
    // they could not be made.
    const std::string world = testing_support::HostLinks(dir);
    ASSERT_FALSE(world.empty()) << "the links and the pipe could not be made";
    const std::string game = world + "\\game";
#ifdef _WIN32
    // The file link is the one case where the backends differ.
    const bool fileLinksSeen = false;
#else
    const bool fileLinksSeen = true;
#endif
    const struct {
        const char* name;
        os::PathKind kind;
    } cases[] = {
        {"ships.lst", os::PathKind::File},
        {"folder", os::PathKind::Folder},
        {"dlink", os::PathKind::Link},
        {"folder\\deeplink", os::PathKind::Link},
        {"flink.dat", fileLinksSeen ? os::PathKind::Link : os::PathKind::File},
        {"pipe", os::PathKind::Special},
        {"missing", os::PathKind::Missing},
        {"ships.lst\\below", os::PathKind::Missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Sys().KindOf(game + "\\" + c.name), c.kind);
    }

    // KindBelow walks the relative name down from game and accepts either slash. For a link or
    // special component, `where` gets the full path of the first such one; otherwise it is set to
    // "". The "untouched" start value shows it is written in every case.
    const struct {
        const char* name;
        os::PathKind kind;
        const char* where;
    } below[] = {
        {"folder/inside.txt", os::PathKind::File, ""},
        {"folder\\", os::PathKind::Folder, ""},
        {"dlink\\victim.dat", os::PathKind::Link, "dlink"},
        {"dlink/new/new.opt", os::PathKind::Link, "dlink"},
        {"folder/deeplink/victim.dat", os::PathKind::Link, "folder\\deeplink"},
        {"pipe", os::PathKind::Special, "pipe"},
        {"folder/missing/x.opt", os::PathKind::Missing, ""},
        {"ships.lst/x", os::PathKind::Missing, ""},
    };
    for (const auto& c : below) {
        SCOPED_TRACE(c.name);
        std::string where = "untouched";
        EXPECT_EQ(os::KindBelow(Sys(), game, c.name, where), c.kind);
        EXPECT_EQ(where, *c.where ? game + "\\" + c.where : "");
    }
    // None of the checks followed a link into the outside folder and changed its file.
    EXPECT_EQ(testing_support::ReadFile(world + "\\outside\\victim.dat"), "outside");
}

TEST(OsFiles, OnlyRegularFilesAreOpened) {
    TempDir dir;
    const std::string world = testing_support::HostLinks(dir);
    ASSERT_FALSE(world.empty()) << "the links and the pipe could not be made";
    // A pipe without a writer: a reading open or a read that waited for one would never end.
    for (os::OpenMode mode : {os::OpenMode::Read, os::OpenMode::Update, os::OpenMode::Create, os::OpenMode::Append}) {
        // No mode may open the pipe, including Create and Append, which could otherwise reach it
        // through its existing name.
        EXPECT_FALSE(Sys().Open(world + "\\game\\pipe", mode)) << static_cast<int>(mode);
    }
    EXPECT_TRUE(Sys().Open(world + "\\game\\ships.lst", os::OpenMode::Read));
}

TEST(OsFiles, ExclusiveOpenTellsAHeldLockFromOneThatCannotBeMade) {
    TempDir dir;
    // Starting from NotCreatable shows the successful call really wrote Taken.
    os::LockOutcome outcome = os::LockOutcome::NotCreatable;
    auto first = Sys().OpenExclusive(dir.Join("test.lock"), outcome);
    ASSERT_TRUE(first);
    EXPECT_EQ(outcome, os::LockOutcome::Taken);
    EXPECT_FALSE(Sys().OpenExclusive(dir.Join("test.lock"), outcome)) << "another handle holds it";
    EXPECT_EQ(outcome, os::LockOutcome::HeldElsewhere);
    // A missing folder is NotCreatable, not HeldElsewhere, so callers can tell a lock held by
    // another handle from one that cannot be made.
    EXPECT_FALSE(Sys().OpenExclusive(dir.Join("missing\\test.lock"), outcome));
    EXPECT_EQ(outcome, os::LockOutcome::NotCreatable);
    // Closing the first handle releases the lock for a new open.
    first->Close();
    EXPECT_TRUE(Sys().OpenExclusive(dir.Join("test.lock"), outcome)) << "given up by closing";
    EXPECT_EQ(outcome, os::LockOutcome::Taken);
}

// Scratch names must not run out however many scratch files stand in one folder (a package
// of thousands of files in one folder stages one per file), must never name a file that is
// there, and must carry the prefix and extension by which recovery finds them.
TEST(OsScratchNames, NeverRunOutNeverReuseAndAreFoundByRecovery) {
    TempDir dir;
    constexpr int kCount = 1200;  // more than a search of 1,000 names could ever give
    std::set<std::string> names;
    for (int i = 0; i < kCount; ++i) {
        // A file is written at each name right away, so every later call must step past all
        // earlier names.
        const std::string name = os::NewScratchName(Sys(), dir.Path(), 'X', ".part");
        ASSERT_EQ(name.rfind(dir.Path() + "\\", 0), 0u) << name;
        ASSERT_TRUE(os::IsScratchName(name)) << name;
        ASSERT_FALSE(Sys().Exists(name)) << name;
        ASSERT_TRUE(names.insert(name).second) << name;
        WriteFile(name, "");
    }
    std::set<std::string> found;
    if (auto search = Sys().FindFiles(dir.Path(), ".part")) {
        for (std::string name; search->Next(name);) found.insert(dir.Join(name));
    }
    // The search finds exactly the files made here, so each name carries the ".part" extension it
    // was given.
    EXPECT_EQ(found, names);

    // A file left at the name that comes next (by an ended process of the same number) is
    // passed over, not overwritten.
    const std::string last = os::NewScratchName(Sys(), dir.Path(), 'X', ".part");
    // The counter is the text between the last '-' and the last '.', read in base 36. For example
    // "…-1a.part" gives 46, and the next counter 47 is written "1b".
    const size_t dash = last.rfind('-');
    const size_t dot = last.rfind('.');
    uint64_t count = std::stoull(last.substr(dash + 1, dot - dash - 1), nullptr, 36);
    std::string digits;
    // Converts count + 1 back to lowercase base 36, most significant digit first.
    for (uint64_t v = count + 1; v != 0; v /= 36) digits.insert(digits.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36]);
    const std::string leftover = last.substr(0, dash + 1) + digits + ".part";
    WriteFile(leftover, "left");
    // The folder is passed with a trailing backslash this time, to check it is not doubled.
    const std::string next = os::NewScratchName(Sys(), dir.Path() + "\\", 'X', ".part");
    EXPECT_NE(next, leftover);
    EXPECT_FALSE(Sys().Exists(next));
    EXPECT_EQ(next.rfind(dir.Path() + "\\~osp", 0), 0u) << "a trailing separator is not doubled";
    EXPECT_EQ(ReadFile(leftover), "left");

    // Without a folder, a bare name in the working directory.
    const std::string bare = os::NewScratchName(Sys(), "", 'S', ".tmp");
    // No separator at all, and the requested extension is kept.
    EXPECT_EQ(bare.find_first_of("\\/"), std::string::npos) << bare;
    EXPECT_EQ(bare.substr(bare.size() - 4), ".tmp");
}

TEST(OsScratchNames, ThreadsNeverShareAName) {
    TempDir dir;
    // 4 threads × 500 give 2000 names. No files are written, so uniqueness must come from the
    // generator itself and not from existence checks.
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::vector<std::string>> made(kThreads);
    struct Work {
        std::string folder;
        std::vector<std::string>* out;
    };
    std::vector<Work> work;
    // work is filled completely before any thread starts, so the pointers handed to the threads
    // stay valid.
    for (int t = 0; t < kThreads; ++t) work.push_back({dir.Path(), &made[t]});
    {
        std::vector<os::OwnedThread> threads;  // each waits for its thread when it goes
        for (Work& w : work) {
            // A capture-less lambda converts to a plain thread procedure. Each thread writes only
            // its own made[t] vector.
            threads.emplace_back(Sys(), [](void* p) {
                Work& w = *static_cast<Work*>(p);
                for (int i = 0; i < kEach; ++i) w.out->push_back(os::NewScratchName(os::Native(), w.folder, 'S', ".tmp"));
            }, &w);
        }
    }
    std::set<std::string> all;
    for (const auto& list : made) all.insert(list.begin(), list.end());
    // All names are distinct only if no two threads were ever given the same one.
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
}

TEST(OsFiles, ReplaceWholeFileLeavesNoScratchFile) {
    TempDir dir;
    WriteFile(dir.Join("ORVA.ini"), "old");
    ASSERT_TRUE(os::ReplaceWholeFile(Sys(), dir.Join("ORVA.ini"), "new"));
    EXPECT_EQ(ReadFile(dir.Join("ORVA.ini")), "new");
    std::string left;
    // The test expects no file with the ".new" extension in the folder after the replace.
    auto search = Sys().FindFiles(dir.Path(), ".new");
    EXPECT_FALSE(search && search->Next(left)) << left;
}

TEST(OsFiles, ModifiedTimeRoundTrips) {
    TempDir dir;
    std::string file = dir.Join("t.dat");
    WriteFile(file, "x");
    os::FileTime when{2001, 7, 15, 13, 45, 30};
    // All six fields, down to the second, must come back as set.
    ASSERT_TRUE(Sys().SetModifiedTime(file, when));
    os::FileTime back;
    ASSERT_TRUE(Sys().GetModifiedTime(file, back));
    EXPECT_EQ(back.year, 2001);
    EXPECT_EQ(back.month, 7);
    EXPECT_EQ(back.day, 15);
    EXPECT_EQ(back.hour, 13);
    EXPECT_EQ(back.minute, 45);
    EXPECT_EQ(back.second, 30);
}

TEST(OsSearch, WildcardMatchesTheExtensionInAnyCase) {
    TempDir dir;
    // Three names end in ".ovx" in differing case. "c.ovx.txt" and "d.backup" end otherwise and
    // must not match.
    for (const char* name : {"tie-a.ovx", "XWA-B.OVX", "c.ovx.txt", "d.backup", "e.Ovx"}) {
        WriteFile(dir.Join(name), "x");
    }
    std::set<std::string> found;
    auto search = Sys().FindFiles(dir.Path(), ".ovx");
    ASSERT_TRUE(search);
    std::string name;
    while (search->Next(name)) found.insert(name);
    EXPECT_EQ(found, (std::set<std::string>{"tie-a.ovx", "XWA-B.OVX", "e.Ovx"}));

    // A missing folder gives no search object rather than an empty one.
    EXPECT_FALSE(Sys().FindFiles(dir.Join("missing"), ".ovx"));
}

#ifndef _WIN32
// Windows file systems ignore case on their own; this is the POSIX backend's emulation.
TEST(OsPosixPaths, ComponentsAreFoundInAnyCaseAndNewNamesKeepTheirs) {
    TempDir dir;
    ASSERT_TRUE(Sys().CreateFolder(dir.Join("FlightModels")));
    WriteFile(dir.Join("FlightModels\\SHIPS.LST"), "list");
    EXPECT_TRUE(Sys().Exists(dir.Join("flightmodels\\ships.lst")));
    EXPECT_EQ(ReadFile(dir.Join("flightmodels/Ships.Lst")), "list");

    // The lookup goes through "flightmodels" in another case, yet the file must land in the
    // existing "FlightModels" folder under its given name.
    WriteFile(dir.Join("flightmodels\\New.Opt"), "new");
    EXPECT_EQ(ReadFile(dir.Path() + "/FlightModels/New.Opt"), "new")
        << "a new file goes into the existing folder under the name it was given";
}
#endif

// Shared by the whole process. The test expects exactly 1, so CountRun must run only in that test.
std::atomic<int> threadRuns{0};

// Spins until the gate opens, so the thread cannot end before the test's first ThreadEnded check.
void CountRun(void* arg) {
    auto* gate = static_cast<std::atomic<bool>*>(arg);
    while (!gate->load()) {
    }
    threadRuns.fetch_add(1);
}

TEST(OsThreads, ZeroTimeoutTestSeesTheThreadEnd) {
    std::atomic<bool> gate{false};
    os::Thread* t = Sys().StartThread(CountRun, &gate);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(Sys().ThreadEnded(t)) << "still held at the gate";
    gate.store(true);
    // Unsigned subtraction of tick counts stays correct across a wrap of the 32-bit counter. The
    // loop gives up after 10000 ms.
    uint32_t start = Sys().TickCount();
    while (!Sys().ThreadEnded(t)) {
        Sys().Sleep(1);
        ASSERT_LT(Sys().TickCount() - start, 10000u);
    }
    Sys().CloseThread(t);
    EXPECT_EQ(threadRuns.load(), 1);
}

TEST(OsClock, SleepMovesTheTickCount) {
    uint32_t start = Sys().TickCount();
    Sys().Sleep(50);
    // Only some advance is required, not the full 50 ms.
    EXPECT_GT(Sys().TickCount() - start, 0u) << "the clock moves on while the thread sleeps";
}

TEST(OsProfile, ReadWriteWithTheProfileRules) {
    TempDir dir;
    std::string ini = dir.Join("test.ini");
    EXPECT_EQ(Sys().ReadProfileString(ini, "Paths", "Patches", "dflt", 260), "dflt");
    EXPECT_TRUE(Sys().WriteProfileString(ini, "Paths", "Patches", "C:\\Patches"));
    // The empty value must be stored as a value and not dropped, as the read below shows.
    EXPECT_TRUE(Sys().WriteProfileString(ini, "Paths", "TIE Fighter CD", ""));
    EXPECT_TRUE(Sys().WriteProfileString(ini, "Paths", "Patches", "D:\\Other"));
    EXPECT_EQ(Sys().ReadProfileString(ini, "paths", "PATCHES", "", 260), "D:\\Other")
        << "section and key names ignore case";
    EXPECT_EQ(Sys().ReadProfileString(ini, "Paths", "TIE Fighter CD", "dflt", 260), "")
        << "an empty value is a value";
    EXPECT_EQ(Sys().ReadProfileString(ini, "Other", "Patches", "dflt", 260), "dflt");

    std::string text = ReadFile(ini);
    EXPECT_NE(text.find("[Paths]"), std::string::npos);
    EXPECT_NE(text.find("Patches=D:\\Other"), std::string::npos);
    // The overwritten value must be gone from the file, not kept next to the new one.
    EXPECT_EQ(text.find("C:\\Patches"), std::string::npos);

    std::string longValue(300, 'v');
    EXPECT_TRUE(Sys().WriteProfileString(ini, "Paths", "Long", longValue));
    // With a buffer of 260, at most 259 characters come back, one place being kept for the
    // terminator.
    EXPECT_EQ(Sys().ReadProfileString(ini, "Paths", "Long", "", 260), std::string(259, 'v'));
}

}  // namespace

namespace {

// The system's SHA-256 against published values, fed whole and in pieces that straddle its
// 64-byte blocks, and HashFile over a file longer than its read buffer.
TEST(OsHash, Sha256GivesThePublishedDigests) {
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // Lowercase hex, high nibble first: byte 0xAB gives "ab".
    auto hex = [](const std::string& bytes) {
        std::string out;
        for (unsigned char c : bytes) out += "0123456789abcdef"[c >> 4], out += "0123456789abcdef"[c & 15];
        return out;
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digest);
        // input.size() + 1 feeds the whole input in one Update, or none for the empty input.
        // Pieces of 1, 63 and 65537 cross the 64-byte block edges in different places.
        for (size_t piece : {c.input.size() + 1, size_t{1}, size_t{63}, size_t{65537}}) {
            auto hash = Sys().NewSha256();
            ASSERT_TRUE(hash);
            for (size_t at = 0; at < c.input.size(); at += piece) {
                ASSERT_TRUE(hash->Update(c.input.data() + at, std::min(piece, c.input.size() - at)));
            }
            EXPECT_EQ(hex(hash->Finish()), c.digest) << "in pieces of " << piece;
        }
        WriteFile(dir.Join("data.bin"), c.input);
        int64_t size = -1;
        std::string digest;
        // HashFile reports the size as well. The million-byte case checks reads across more than
        // one buffer.
        ASSERT_TRUE(os::HashFile(Sys(), dir.Join("data.bin"), size, digest));
        EXPECT_EQ(size, static_cast<int64_t>(c.input.size()));
        EXPECT_EQ(digest, c.digest);
    }
    int64_t size = 0;
    std::string digest;
    EXPECT_FALSE(os::HashFile(Sys(), dir.Join("missing.bin"), size, digest));
    // A folder, like a missing file, gives false.
    EXPECT_FALSE(os::HashFile(Sys(), dir.Path(), size, digest)) << "a folder has no digest";
}

TEST(OsClock, LocalTimeIsADateOfThisCentury) {
    const os::FileTime now = Sys().LocalTime();
    // The year must fall between 2024 and 2099.
    EXPECT_GE(now.year, 2024);
    EXPECT_LT(now.year, 2100);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12 && now.day >= 1 && now.day <= 31);
    // Second 60 is allowed for a leap second, hence the bound of 61.
    EXPECT_TRUE(now.hour >= 0 && now.hour < 24 && now.minute >= 0 && now.minute < 60 && now.second >= 0 && now.second < 61);
}

}  // namespace
