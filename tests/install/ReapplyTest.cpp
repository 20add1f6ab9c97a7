// Removals in the middle of a stack: packages of one game whose changes meet in one file,
// removed in every order, with and without slots. After each removal the game folder must
// hold what a small model gives (the remaining packages applied in install order to the first
// folder), the list must show exactly those as installed, verify must find them intact, and
// after the last removal the first folder is back byte for byte. Each removal is first tried
// as the window's No and orva without --reapply answer it: it either goes ahead (it meets no
// later package) or is refused and changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numeric>

#include "InstallFixture.h"
#include "install/Fingerprint.h"
#include "install/InstallPlan.h"
#include "install/InstallRecord.h"
#include "install/Journal.h"
#include "platform/Names.h"
#include "platform/Settings.h"
#include "support/FaultOs.h"

using install::InstallResult;
using testing_support::ContentSnapshot;

namespace install_testing {
namespace {

// One change of a package, as the model applies it.
struct Change {
    enum class Kind { Patch, Text, Copy, Delete } kind;
    std::string file;
    uint32_t at = 0;    // Patch: offset; Text: first line (from 1)
    std::string data;   // Patch: the bytes; Text: the new line texts, "\n"-separated; Copy: content
};

struct Pkg {
    std::string name;  // without ".ovx"
    std::vector<Change> changes;
};

struct Kind {
    const char* title;
    std::vector<Pkg> packages;  // in install order
    bool textNeedsSlots = false;
};

const std::map<std::string, std::string>& FirstFiles() {
    static const std::map<std::string, std::string> files = {
        {"list.dat", std::string(48, 's')},
        {"names.txt", "alpha\r\nbeta\r\ngamma\r\ndelta\r\nepsilon\r\nzeta\r\n"},
        {"shipped.dat", "shipped with the game"},
        {"Models/", ""},
        {"Models/ship.opt", "the game's model"},
        {"Data/", ""},
        {"Data/c.dat", "the game's data"},
    };
    return files;
}

Change P(const std::string& file, uint32_t at, const std::string& bytes) { return {Change::Kind::Patch, file, at, bytes}; }
Change T(uint32_t line, const std::string& lines) { return {Change::Kind::Text, "names.txt", line, lines}; }
Change C(const std::string& file, const std::string& data) { return {Change::Kind::Copy, file, 0, data}; }
Change D(const std::string& file) { return {Change::Kind::Delete, file, 0, {}}; }

std::vector<Kind> Kinds() {
    return {
        {"a file replaced by one and patched by another",
         {{"xwa-A", {C("list.dat", std::string(48, 'A'))}}, {"xwa-B", {P("list.dat", 10, "BBBB")}}}},
        {"overlapping byte ranges", {{"xwa-A", {P("list.dat", 8, "AAAAAAAA")}}, {"xwa-B", {P("list.dat", 12, "BBBBBBBB")}}}},
        {"disjoint byte ranges", {{"xwa-A", {P("list.dat", 0, "AAAA")}}, {"xwa-B", {P("list.dat", 40, "BBBB")}}}},
        {"overlapping text lines", {{"xwa-A", {T(2, "A2\nA3")}}, {"xwa-B", {T(3, "B3")}}}, true},
        {"a longer text line with a patch behind it",
         {{"xwa-A", {T(1, "a much longer first line")}}, {"xwa-B", {P("names.txt", 28, "BB")}}}, true},
        {"a file deleted by one and brought by another", {{"xwa-A", {D("shipped.dat")}}, {"xwa-B", {C("shipped.dat", "B's file")}}}},
        {"a file created by one and patched by another", {{"xwa-A", {C("new.dat", "created by A")}}, {"xwa-B", {P("new.dat", 0, "BB")}}}},
        {"three packages on one file",
         {{"xwa-A", {P("list.dat", 0, "AAAAAAAA")}},
          {"xwa-B", {P("list.dat", 4, "BBBBBBBB"), C("Models/ship.opt", "B's model")}},
          {"xwa-C", {P("list.dat", 8, "CCCCCCCC"), P("Data/c.dat", 4, "CC")}}}},
    };
}

// Which packages of a kind have slots: all, none, and the first alone (the others without).
enum class Slots { All, None, FirstOnly };

// The remaining packages applied in install order to the first folder; false when one of them
// could not be installed there (a file it patches is missing).
bool Model(const std::vector<const Pkg*>& installed, const std::vector<bool>& slotted,
           std::map<std::string, std::string>& files) {
    // Every call starts again from the first folder, so whatever the caller had in files is
    // overwritten, even when the result is false.
    files = FirstFiles();
    for (size_t i = 0; i < installed.size(); ++i) {
        // A command walk before the copy step, as the install runs them.
        for (const Change& c : installed[i]->changes) {
            // For example, B's P("list.dat", 10, "BBBB") on 48 's' bytes overwrites bytes 10 to
            // 13. A missing target makes the whole model fail, as when xwa-A, which creates
            // new.dat, is removed and xwa-B still patches it.
            if (c.kind == Change::Kind::Patch) {
                auto it = files.find(c.file);
                if (it == files.end()) return false;
                it->second.replace(c.at, c.data.size(), c.data);
            } else if (c.kind == Change::Kind::Text && slotted[i]) {
                auto it = files.find(c.file);
                if (it == files.end()) return false;
                std::vector<std::string> lines;
                // Splits on CRLF. Every line of names.txt, the last one too, ends in "\r\n", so
                // each find returns a position before the end.
                for (size_t pos = 0; pos < it->second.size();) {
                    const size_t end = it->second.find("\r\n", pos);
                    lines.push_back(it->second.substr(pos, end - pos));
                    pos = end + 2;
                }
                std::vector<std::string> replacement;
                // Splits on '\n'. "A2\nA3" gives "A2" (pos becomes 3), then "A3" (end is clamped
                // to 5, pos becomes 6, and the loop ends), so two lines.
                for (size_t pos = 0; pos <= c.data.size();) {
                    const size_t end = std::min(c.data.find('\n', pos), c.data.size());
                    replacement.push_back(c.data.substr(pos, end - pos));
                    pos = end + 1;
                }
                // Line numbers count from 1: T(2, "A2\nA3") overwrites lines[1] and lines[2],
                // which are beta and gamma.
                for (size_t k = 0; k < replacement.size(); ++k) lines[c.at - 1 + k] = replacement[k];
                it->second.clear();
                for (const std::string& l : lines) it->second += l + "\r\n";
            } else if (c.kind == Change::Kind::Delete) {
                // Erasing a name that is not there leaves the map unchanged.
                files.erase(c.file);
            }
        }
        // Copies land only after all of the package's other changes. So in the first kind, A's
        // copy of 48 'A' bytes is what B's later patch at 10 works on.
        for (const Change& c : installed[i]->changes) {
            if (c.kind == Change::Kind::Copy) files[c.file] = c.data;
        }
    }
    return true;
}

// One row of the matrix per call of Row. The counters at the bottom add up over all rows for the
// summary the test prints.
class ReapplyTest : public InstallTest {
protected:
    // All members, unflushed included, are built before this body runs, so the engine gets a
    // wrapper that is ready.
    ReapplyTest() { EngineOs(unflushed); }

    platform::Settings settings;

    // Brings the game folder, the patch folder and the settings folder back to the first state
    // without a new fixture. Folders stay, and .ovx files stay, so packages built once can be
    // installed again.
    void Pristine() {
        for (const auto& [name, data] : testing_support::Snapshot(Game(5))) {
            if (name.back() != '/') os::Native().RemoveFile(GamePath(5, name));
        }
        for (const auto& [name, data] : testing_support::Snapshot(patches)) {
            if (!name.ends_with(".ovx")) os::Native().RemoveFile(patches + "\\" + name);
        }
        for (const auto& [name, data] : testing_support::Snapshot(settings.SettingsFolder())) {
            if (name.find(".fingerprint") != std::string::npos || name == "ORVA.installs" || name == "xwa.slot" ||
                name == "ORVA.history") {
                os::Native().RemoveFile(settings.SettingsFolder() + "\\" + name);
            }
        }
        // Recreates the base marker, which the removal above cleared along with every other game
        // file. Expected counts on its two entries.
        MakeBaseMarker(5);
        for (const auto& [name, data] : FirstFiles()) {
            std::string rel = name;
            std::replace(rel.begin(), rel.end(), '/', '\\');
            // Names ending in '/' are folders, which already exist, so only files are written.
            if (!name.ends_with('/')) PutGameFile(5, rel, data);
        }
    }

    // Writes the package as an install.cfg script plus one entry per change: e1, e2, and so on for
    // patches and texts. A copy is stored under its target name, and a delete has no entry. The
    // slot number is the caller's (3 plus the index).
    void Build(const Pkg& p, bool slot, int number) {
        std::string script = "game xwa\n";
        if (slot) script += "slot " + std::to_string(number) + "\n";
        std::vector<Entry> entries;
        int n = 0;
        for (const Change& c : p.changes) {
            const std::string entry = "e" + std::to_string(++n);
            if (c.kind == Change::Kind::Patch) {
                script += "patchfile " + entry + ".t95 " + c.file + "\n";
                entries.push_back({entry + ".t95", MakePatch({{c.at, c.data}})});
            } else if (c.kind == Change::Kind::Text) {
                // The line count is the number of newlines plus one. For example, "A2\nA3" gives
                // "textfile e1.txt names.txt 2 2".
                const size_t count = static_cast<size_t>(std::count(c.data.begin(), c.data.end(), '\n')) + 1;
                script += "textfile " + entry + ".txt " + c.file + " " + std::to_string(c.at) + " " + std::to_string(count) + "\n";
                std::string text = c.data;
                // Each step of 2 moves past the "\r\n" just inserted, so no '\n' is found twice.
                // With the trailing CRLF added below, "A2\nA3" becomes "A2\r\nA3\r\n".
                for (size_t pos = 0; (pos = text.find('\n', pos)) != std::string::npos; pos += 2) text.replace(pos, 1, "\r\n");
                entries.push_back({entry + ".txt", text + "\r\n"});
            } else if (c.kind == Change::Kind::Delete) {
                script += "deletefile " + c.file + "\n";
            } else {
                entries.push_back({c.file, c.data});
            }
        }
        // install.cfg goes first in the archive, ahead of the change entries.
        entries.insert(entries.begin(), {"install.cfg", script});
        MakePackage(p.name + ".ovx", entries);
    }

    // The game folder as the model has it: files and the base marker's folder.
    std::map<std::string, std::string> Expected(const std::map<std::string, std::string>& files) {
        std::map<std::string, std::string> folder = {{"RADuvev/", ""}, {"RADuvev/back.ov", "base"}};
        folder.insert(files.begin(), files.end());
        return folder;
    }

    // Installs every package of the kind in install order, then removes them in the given order.
    // Before each removal it checks the engine's answer against the model of the packages that
    // would remain.
    void Row(const Kind& kind, Slots slots, const std::vector<size_t>& order) {
        std::string path = std::string(kind.title) + (slots == Slots::All ? ", slots" : slots == Slots::None ? ", no slots" : ", mixed");
        path += ", removal order";
        for (size_t i : order) path += " " + kind.packages[i].name;
        SCOPED_TRACE(path);
        Pristine();
        const auto first = ContentSnapshot(Game(5));
        std::vector<bool> slotted;
        for (size_t i = 0; i < kind.packages.size(); ++i) {
            // With FirstOnly, only index 0 is slotted; slot numbers run 3, 4 and 5.
            slotted.push_back(slots == Slots::All || (slots == Slots::FirstOnly && i == 0));
            Build(kind.packages[i], slotted[i], static_cast<int>(3 + i));
            ASSERT_EQ(Activate(kind.packages[i].name + ".ovx"), InstallResult::Ready) << kind.packages[i].name;
        }
        std::vector<size_t> installed(kind.packages.size());
        std::iota(installed.begin(), installed.end(), 0);
        for (size_t gone : order) {
            const std::string backup = kind.packages[gone].name + ".backup";
            std::vector<size_t> rest;
            // The remaining packages keep their install order, which the model depends on.
            std::copy_if(installed.begin(), installed.end(), std::back_inserter(rest), [&](size_t i) { return i != gone; });
            std::vector<const Pkg*> remaining;
            std::vector<bool> remainingSlots;
            for (size_t i : rest) {
                remaining.push_back(&kind.packages[i]);
                remainingSlots.push_back(slotted[i]);
            }
            std::map<std::string, std::string> files;
            // Whether the model could install the rest at all decides which answer the reapply
            // attempt must give.
            const bool possible = Model(remaining, remainingSlots, files);

            // The No of the question: refused and nothing changed, unless nothing later is met.
            const auto before = ContentSnapshot(Game(5));
            const auto patchesBefore = ContentSnapshot(patches);
            // This is a plain removal, without reapply. When it is refused, it must give one of
            // two results and leave the game and patch folders untouched.
            const install::Outcome plain = Run(backup);
            if (plain.kind == install::Outcome::Kind::Refused) {
                EXPECT_TRUE(plain.result == InstallResult::LaterPackagesMeet || plain.result == InstallResult::LaterPackageStays)
                    << "removing " << backup << ": " << install::OutcomeMessage(plain);
                EXPECT_EQ(ContentSnapshot(Game(5)), before);
                EXPECT_EQ(ContentSnapshot(patches), patchesBefore);
                install::ActivateOptions options;
                options.reapply = true;
                const install::Outcome outcome = install::Activate(*installer, view, backup, options);
                // Nothing can be put back here, so the row ends and the rest of this removal order
                // is not tried.
                if (!possible) {
                    // A package that cannot be put back: refused, naming it, nothing changed.
                    EXPECT_EQ(outcome.result, InstallResult::LaterPackageStays) << install::OutcomeMessage(outcome);
                    EXPECT_NE(outcome.detail.find("Remove"), std::string::npos) << outcome.detail;
                    EXPECT_EQ(ContentSnapshot(Game(5)), before);
                    EXPECT_EQ(ContentSnapshot(patches), patchesBefore);
                    ++refused;
                    return;
                }
                ASSERT_TRUE(outcome.Succeeded()) << "removing " << backup << ": " << install::OutcomeMessage(outcome);
                ++reapplied;
            } else {
                // A plain removal that went ahead must also be one the model can install the rest
                // of.
                ASSERT_TRUE(plain.Succeeded()) << "removing " << backup << ": " << install::OutcomeMessage(plain);
                ASSERT_TRUE(possible) << "the model cannot install the rest, yet the removal went ahead";
            }
            installed = rest;
            ++removals;
            // The game folder must equal the model's files plus the base marker.
            EXPECT_EQ(ContentSnapshot(Game(5)), Expected(files)) << "after removing " << backup;
            for (size_t i = 0; i < kind.packages.size(); ++i) {
                const bool on = std::find(installed.begin(), installed.end(), i) != installed.end();
                const std::string name = kind.packages[i].name + ".ovx";
                // A list entry that differs from the bare file name counts as shown installed. It
                // must differ exactly for the packages still in.
                EXPECT_EQ(ListEntry(name) != name, on) << name;
                if (on) {
                    const install::PackageCheck check = install::CheckPackage(sys, settings, platform::BackupNameOf(name));
                    EXPECT_TRUE(check.Intact()) << name << " not intact after removing " << backup;
                }
            }
            // Later removals in this row would only build on a wrong state.
            if (HasFailure()) return;
        }
        // This point is reached only when every removal in the order went ahead, so nothing should
        // be left.
        EXPECT_EQ(ContentSnapshot(Game(5)), first) << "the first folder came back";
        // A missing slot file and an empty one both count as no claims.
        EXPECT_EQ(SlotFile(5) == "<missing>" ? "" : SlotFile(5), "");
    }

    UnflushedOs unflushed{sys};
    int rows = 0, removals = 0, reapplied = 0, refused = 0;
};

// Every kind, slot mode and removal order is tried. order starts sorted, so next_permutation
// visits all of them: 2 for two packages, 6 for three.
TEST_F(ReapplyTest, EveryRemovalOrderOfEveryStack) {
    for (const Kind& kind : Kinds()) {
        for (Slots slots : {Slots::All, Slots::None, Slots::FirstOnly}) {
            // Text kinds need slots for their text changes to be applied, so the mode without
            // slots is skipped for them.
            if (kind.textNeedsSlots && slots == Slots::None) continue;
            std::vector<size_t> order(kind.packages.size());
            std::iota(order.begin(), order.end(), 0);
            do {
                Row(kind, slots, order);
                ++rows;
                if (HasFailure()) return;  // one broken row is enough to see
            } while (std::next_permutation(order.begin(), order.end()));
        }
    }
    std::printf("%d rows, %d removals, of which %d took later packages out and put them back; %d refused\n", rows,
                removals, reapplied, refused);
    // The matrix must reach both paths at least once: a removal that took later packages out and
    // put them back, and one that was refused.
    EXPECT_GT(reapplied, 0);
    EXPECT_GT(refused, 0);
}

// A removal that takes two packages out and puts them back, interrupted at every call that
// changes the disk (failing once, or the process stopping there): after the next start's
// recovery everything is as before the removal or as after it, game files, backup archives,
// slot file, fingerprints and the record of installs alike.
class ReapplyFaultTest : public ReapplyTest {
protected:
    // Folds every record entry into one string, so that two records compare equal as map values in
    // Now.
    std::string Record() {
        install::InstallRecord record;
        EXPECT_TRUE(record.Load(sys, settings));
        std::string text;
        for (const install::InstalledPackage& p : record.Entries()) {
            text += p.backup + " " + std::to_string(p.sequence) + " " + p.packageFile + " " + p.packageSha256 + ";";
            for (const std::string& f : p.createdFolders) text += " folder " + f;
        }
        return text;
    }
    // Everything the removal may change, under one key per file, including fingerprints and
    // journal files. A missing slot file is stored as empty, matching how it is compared in Row.
    std::map<std::string, std::string> Now() {
        std::map<std::string, std::string> state;
        for (auto& [name, data] : ContentSnapshot(Game(5))) state["game/" + name] = data;
        for (auto& [name, data] : ContentSnapshot(patches)) state["patches/" + name] = data;
        for (auto& [name, data] : testing_support::Snapshot(settings.SettingsFolder())) {
            if (name.find(".fingerprint") != std::string::npos || name.find("journal") != std::string::npos) {
                state["settings/" + name] = data;
            }
        }
        const std::string slots = SlotFile(5);
        state["slots"] = slots == "<missing>" ? "" : slots;
        state["record"] = Record();
        return state;
    }
    // Text describing the first failed call of the last Run, used only in the failure message.
    std::string failedCall;
    // Removes xwa-A with reapply through a FaultOs that fails call failAt, or stops there when
    // stop is set. Any failAt of zero or below is passed as 0, as in the counting run. Returns how
    // many changing calls were counted.
    long Run(long failAt, bool stop) {
        long calls = 0;
        {
            // The wrapper, writer and installer live in this scope only. Recovery below then runs
            // on sys alone, as a next start would.
            testing_support::FaultOs faulty(unflushed);
            faulty.Fail({testing_support::kChanges, failAt > 0 ? failAt : 0, stop, {}, {}});
            package::ArchiveWriter w;
            install::Installer inst(w, faulty);
            install::ActivateOptions options;
            options.reapply = true;
            // In the three-package stack, B and C both patch list.dat over A's bytes, so removing
            // A takes them out and puts them back.
            install::Activate(inst, view, "xwa-A.backup", options);
            w.Close();
            calls = faulty.Counted();
            failedCall = faulty.FirstFailed();
        }
        install::RecoverInterrupted(sys, settings);
        return calls;
    }
};

TEST_F(ReapplyFaultTest, EveryInterruptionEndsBeforeOrComplete) {
    // The last kind is the three-package stack; the assert guards against Kinds being reordered.
    const Kind three = Kinds().back();
    ASSERT_EQ(three.packages.size(), 3u);
    // Built once: Pristine keeps .ovx files, so installAll can reuse these packages.
    for (size_t i = 0; i < three.packages.size(); ++i) Build(three.packages[i], true, static_cast<int>(3 + i));
    auto installAll = [&] {
        Pristine();
        for (size_t i = 0; i < three.packages.size(); ++i) {
            ASSERT_EQ(Activate(three.packages[i].name + ".ovx"), InstallResult::Ready);
        }
    };
    installAll();
    const auto installed = Now();
    // The three folders as installed, put back before each interruption (quicker than three
    // installs).
    namespace fs = std::filesystem;
    // std::filesystem needs '/' in place of the backslashes of the engine's paths.
    auto host = [](std::string path) {
        std::replace(path.begin(), path.end(), '\\', '/');
        return fs::path(path);
    };
    const std::vector<fs::path> folders = {host(Game(5)), host(patches), host(settings.SettingsFolder())};
    const fs::path stash = host(sys.root.Join("stash"));
    fs::create_directories(stash);
    // Copies the three installed folders under stash/0, stash/1 and stash/2, in the order of
    // folders.
    for (size_t i = 0; i < folders.size(); ++i) fs::copy(folders[i], stash / std::to_string(i), fs::copy_options::recursive);
    auto putBackInstalled = [&] {
        for (size_t i = 0; i < folders.size(); ++i) {
            fs::remove_all(folders[i]);
            fs::copy(stash / std::to_string(i), folders[i], fs::copy_options::recursive);
        }
    };
    // An uninterrupted run, which gives the number of calls to interrupt and the state of a
    // completed removal.
    const long calls = Run(-1, false);
    const auto removed = Now();
    ASSERT_NE(removed, installed);
    ASSERT_EQ(removed.count("patches/xwa-A.backup"), 0u) << "the removal ran";
    int before = 0, complete = 0;
    // Each call from 1 to calls is tried twice: failing once, then stopping the process there.
    for (bool stop : {false, true}) {
        for (long n = 1; n <= calls; ++n) {
            putBackInstalled();
            // Confirms that restoring from the stash gives exactly the installed state before each
            // interruption.
            ASSERT_EQ(Now(), installed);
            Run(n, stop);
            const auto after = Now();
            if (after == installed) {
                ++before;
            } else if (after == removed) {
                ++complete;
            } else {
                // Lists the keys of the completed state that differ, then ends the test at the
                // first state that is neither of the two.
                for (const auto& [name, data] : removed) {
                    if (after.count(name) == 0 || after.at(name) != data) ADD_FAILURE() << "differs from the removal: " << name;
                }
                ADD_FAILURE() << (stop ? "stopped" : "failed") << " at call " << n << " of " << calls << " ("
                              << failedCall << "): a third state";
                return;
            }
        }
    }
    std::printf("%ld calls each way: %d ended as before, %d complete\n", calls, before, complete);
}

}  // namespace
}  // namespace install_testing
