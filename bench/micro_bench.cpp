// Google Benchmark programs for the engine's hot spots: the package list's decisions over a
// large patch folder, a "textfile" range in a long text file, a patch with the most records
// the format allows, and slot claims and releases in a full slot file. The data is made at
// start-up below --scratch.
//
//   bench_micro --scratch=DIR [--summary=FILE] [Google Benchmark flags]
//
// --summary receives one line per benchmark: its name and its real time in seconds (the
// median when --benchmark_repetitions is above 1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchOs.h"
#include "GameData.h"
#include "install/Installer.h"
#include "install/PatchData.h"
#include "install/TextStep.h"
#include "os/Os.h"
#include "platform/PlatformTable.h"
#include "platform/Settings.h"
#include "slots/SlotTable.h"
#include "ui/Catalogue.h"

namespace {

// The benchmark names below spell out 5000, 100000, 32767 and 1000 by hand, so changing one of
// these counts means changing the matching name as well.
constexpr int kPackageCount = 5000;
constexpr int kTextLines = 100000;
constexpr int kTextEntryLines = 1000;
constexpr int kTextFirstLine = 50000;
// The record count is stored as an int16_t, and this is that type's largest value.
constexpr int kPatchRecords = 32767;
constexpr int kPatchRecordBytes = 8;
// Each record lies in its own 256-byte window: record i starts between i * 256 and i * 256 + 247,
// so its 8 bytes never reach into the next window.
constexpr int kPatchSpacing = 256;
constexpr int kSlotRecords = 1000;
// It lies above kSlotRecords, so MakeSlots never claims it and each slot benchmark finds it free.
constexpr int32_t kFreeSlot = 5000;

const platform::PlatformId kGame = platform::kXwingAlliance;

// Filled once by the Make functions in main before any benchmark runs; the benchmarks only read
// it.
struct Fixture {
    std::string catalogueFolder;
    std::string textGame;
    std::string textPackage;
    std::string textBackup;
    std::string patchTarget;
    std::vector<char> patchData;
} fixture;

// Always returns false, so a maker can end with return Fail(...).
bool Fail(const std::string& what) {
    std::fprintf(stderr, "bench_micro: could not make %s\n", what.c_str());
    return false;
}

// A patch folder of kPackageCount packages of the X-wing Alliance tab, in mixed case, every
// fourth one installed (its backup archive beside it).
bool MakeCatalogue(const std::string& scratch) {
    fixture.catalogueFolder = scratch + "\\catalogue";
    if (!os::EnsureFolder(fixture.catalogueFolder)) return Fail(fixture.catalogueFolder);
    const char* prefixes[] = {"xwa-", "XWA-", "Xwa-"};
    for (int i = 0; i < kPackageCount; ++i) {
        char stem[64];
        // The prefix cycles through three casings, so package 5 is "Xwa-Ship_Pack_0005"; every
        // fourth package, 1250 in all, also gets an empty backup archive beside it.
        std::snprintf(stem, sizeof stem, "%sShip_Pack_%04d", prefixes[i % 3], i);
        std::string base = fixture.catalogueFolder + "\\" + stem;
        if (!os::WriteWholeFile(base + ".ovx", "")) return Fail(base + ".ovx");
        if (i % 4 == 0 && !os::WriteWholeFile(base + ".backup", "")) return Fail(base + ".backup");
    }
    // Points the patch folder setting at this folder, so BuildCatalogue reads it here and in
    // BM_FillPatchList.
    bench::SaveFolder(platform::kPatchFolder, fixture.catalogueFolder);
    // Setup stops unless all packages are listed, whatever the case of their prefix, so the
    // benchmark never times a shorter list.
    if (ui::BuildCatalogue(platform::Settings(), kGame).size() != kPackageCount) {
        return Fail("a catalogue that lists every package");
    }
    return true;
}

// A game text file of kTextLines lines and a package whose text entry holds kTextEntryLines.
bool MakeText(const std::string& scratch) {
    fixture.textGame = scratch + "\\text-game";
    std::string lines;
    // Seed 7 is used for the game file and seed 8 for the entry, so lines with the same index
    // differ between the two.
    for (int i = 0; i < kTextLines; ++i) lines += bench::GameTextLine(7, i) + "\r\n";
    if (!os::EnsureFolder(fixture.textGame + "\\Resdata") ||
        !os::WriteWholeFile(fixture.textGame + "\\Resdata\\Ships.lst", lines)) {
        return Fail("the text file");
    }
    std::string entry;
    for (int i = 0; i < kTextEntryLines; ++i) entry += bench::GameTextLine(8, i) + "\r\n";
    fixture.textPackage = scratch + "\\xwa-text.ovx";
    fixture.textBackup = scratch + "\\xwa-text.backup";
    package::ArchiveWriter writer;
    const std::string script = "game xwa\r\n";
    bool ok = writer.Create(fixture.textPackage) &&
              writer.AddMemory("install.cfg", script.data(), static_cast<int64_t>(script.size())) &&
              writer.AddMemory("ships.txt", entry.data(), static_cast<int64_t>(entry.size()));
    // Close runs before ok is tested, so the archive is closed even when an entry could not be
    // added.
    return writer.Close() && ok ? true : Fail(fixture.textPackage);
}

// A game file with room for kPatchRecords records kPatchSpacing bytes apart, and the patch.
bool MakePatch(const std::string& scratch) {
    const std::string folder = scratch + "\\patch-game\\FlightModels";
    // The target is named in lower case while the file is written as FlightModels\Craft.opt; on
    // the case-insensitive Windows file system both names refer to the same file.
    fixture.patchTarget = scratch + "\\patch-game\\flightmodels\\craft.opt";
    // 32767 * 256 + 4096 = 8,392,448 bytes, while the last record ends by byte 8,388,351, well
    // inside the file.
    const size_t fileSize = static_cast<size_t>(kPatchRecords) * kPatchSpacing + 4096;
    if (!os::EnsureFolder(folder) ||
        !os::WriteWholeFile(folder + "\\Craft.opt", bench::GameBytes(11, fileSize))) {
        return Fail("the patch target");
    }
    std::vector<char>& data = fixture.patchData;
    // A 15-byte header, all zero except for the record count in bytes 13 and 14.
    data.assign(15, '\0');
    const int16_t count = kPatchRecords;
    std::memcpy(data.data() + 13, &count, 2);
    bench::Random random(12);
    for (uint32_t i = 0; i < kPatchRecords; ++i) {
        const uint32_t offset = i * kPatchSpacing + random.Below(kPatchSpacing - kPatchRecordBytes);
        const char* raw = reinterpret_cast<const char*>(&offset);
        // Each record is a 4-byte offset, a length byte and 8 data bytes, 13 bytes in all, so the
        // patch totals 15 + 32767 * 13 = 425,986 bytes.
        data.insert(data.end(), raw, raw + 4);
        data.push_back(static_cast<char>(kPatchRecordBytes));
        for (int b = 0; b < kPatchRecordBytes; ++b) data.push_back(static_cast<char>(random.Below(256)));
    }
    return true;
}

bool MakeSlots() {
    const platform::Settings settings;
    const slots::SlotTable table(settings);
    // Starts from no slot file, so the table holds exactly these 1000 claims; the result is
    // ignored because the file may not exist yet.
    os::Current().RemoveFile(table.PathOf(kGame));
    for (int32_t slot = 1; slot <= kSlotRecords; ++slot) {
        char name[64];
        std::snprintf(name, sizeof name, "xwa-Ship_Pack_%04d.ovx", slot);
        // Slots 1 to 1000 each get a different package name.
        if (!table.Claim(kGame, slot, name)) return Fail("the slot file");
    }
    return true;
}

void BM_FillPatchList(benchmark::State& state) {
    const platform::Settings settings;
    for (auto _ : state) {
        std::vector<ui::CatalogueRow> rows = ui::BuildCatalogue(settings, kGame);
        // Keeps the built rows from being optimised away.
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_FillPatchList)->Name("FillPatchList/packages:5000")->Unit(benchmark::kMillisecond);

// A view that shows nothing.
struct SilentView : install::View {
    // Remembers the last value, so GetProgress returns what SetProgress stored.
    int position = 0;
    void SetStatus(const std::string&) override {}
    int GetProgress() override { return position; }
    void SetProgress(int p) override { position = p; }
    void Pump() override {}
    bool ShowBanner(const std::string&) override { return false; }
};

// DoTextFile as the slot-mode walk calls it, with the package and the backup archive open; the
// uninstall bookkeeping starts empty every time, as for a new install.
void BM_TextFile(benchmark::State& state) {
    package::ArchiveReader reader;
    package::ArchiveWriter writer;
    // Both archives are opened once, outside the timed loop; if either fails, the benchmark is
    // skipped rather than timed.
    if (!reader.Open(fixture.textPackage) || !writer.Create(fixture.textBackup)) {
        state.SkipWithError("package or backup archive not open");
        return;
    }
    SilentView view;
    // For Arg(1000) the line reads "textfile ships.txt resdata\ships.lst 50000 1000", which starts
    // in the middle of the 100,000-line file.
    const std::string line = "textfile ships.txt resdata\\ships.lst " +
                             std::to_string(kTextFirstLine) + " " + std::to_string(state.range(0));
    for (auto _ : state) {
        // A new UninstallScript is made each iteration, so bookkeeping from earlier runs doesn't
        // add to the work.
        install::UninstallScript script;
        install::StepContext context{reader, writer, view, os::Current(), script, fixture.textGame, false, {}};
        install::ScriptWalk walk(line);
        int command = 0;
        // Moves the walk onto the line's command before DoTextFile reads the rest; the command
        // number isn't used here.
        walk.Next(command);
        if (!install::DoTextFile(context, walk)) {
            state.SkipWithError("textfile line not carried out");
            // The loop is left explicitly, because SkipWithError doesn't stop it.
            break;
        }
    }
    writer.Close();
    reader.Close();
}
BENCHMARK(BM_TextFile)->Name("TextFile/lines:100000")->ArgName("range")->Arg(1)->Arg(kTextEntryLines)
    ->Unit(benchmark::kMillisecond);

void BM_ApplyPatch(benchmark::State& state) {
    // One inverse buffer is reused by every iteration.
    std::vector<char> inverse;
    for (auto _ : state) {
        if (!install::ApplyPatch(fixture.patchTarget, fixture.patchData.data(),
                                 static_cast<int64_t>(fixture.patchData.size()), inverse)) {
            state.SkipWithError("patch not applied");
            break;
        }
    }
}
BENCHMARK(BM_ApplyPatch)->Name("ApplyPatch/records:32767")->Unit(benchmark::kMillisecond);

// Elapsed seconds since from, in the form SetIterationTime takes.
double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// A claim as preparation makes it: the query that finds the slot free, then the record.
void BM_SlotClaim(benchmark::State& state) {
    const platform::Settings settings;
    const slots::SlotTable table(settings);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::string owner;
        const bool taken = table.FindOwner(kGame, kFreeSlot, owner);
        const bool claimed = table.Claim(kGame, kFreeSlot, "xwa-Claimed_Pack.ovx");
        state.SetIterationTime(Seconds(start));
        // taken must be false, because kFreeSlot is free at the start of every iteration.
        if (taken || !claimed || !table.Release(kGame, kFreeSlot)) {
            state.SkipWithError("slot not claimed and released");
            break;
        }
    }
}
BENCHMARK(BM_SlotClaim)->Name("SlotClaim/records:1000")->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SlotRelease(benchmark::State& state) {
    const platform::Settings settings;
    const slots::SlotTable table(settings);
    for (auto _ : state) {
        // The claim is untimed setup, so only Release is measured.
        if (!table.Claim(kGame, kFreeSlot, "xwa-Claimed_Pack.ovx")) {
            state.SkipWithError("slot not claimed");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        const bool released = table.Release(kGame, kFreeSlot);
        state.SetIterationTime(Seconds(start));
        if (!released) {
            state.SkipWithError("slot not released");
            break;
        }
    }
}
BENCHMARK(BM_SlotRelease)->Name("SlotRelease/records:1000")->UseManualTime()->Unit(benchmark::kMillisecond);

// The console table, and beside it the summary lines that the driver script reads.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // summary may be null, in which case only the console table is written.
    explicit SummaryReporter(std::ofstream* summary) : summary(summary) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        if (!summary) return;
        // GetAdjustedRealTime is in the run's unit, so dividing by that unit's multiplier gives
        // seconds: 12.5 ms / 1000 = 0.0125 s.
        for (const Run& run : runs) {
            // With repetitions, only the median aggregate is written; without them, the single
            // iteration run is written.
            const bool wanted = run.repetitions > 1
                                    ? run.run_type == Run::RT_Aggregate && run.aggregate_name == "median"
                                    : run.run_type == Run::RT_Iteration;
            // A run that failed or was skipped leaves no line.
            if (!wanted || run.error_occurred) continue;
            *summary << run.run_name.str() << '\t'
                     << run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit)
                     << '\n';
        }
        // Flushed after each report, so the lines already written reach the file before the next
        // benchmark runs.
        summary->flush();
    }

private:
    std::ofstream* summary;
};

}  // namespace

int main(int argc, char** argv) {
    // Initialize removes the flags it knows from argv, so the loop below sees only the program's
    // own arguments.
    benchmark::Initialize(&argc, argv);
    std::string scratch, summaryPath;
    for (int i = 1; i < argc; ++i) {
        // 10 is the length of both "--scratch=" and "--summary=".
        if (std::strncmp(argv[i], "--scratch=", 10) == 0) {
            scratch = argv[i] + 10;
        } else if (std::strncmp(argv[i], "--summary=", 10) == 0) {
            summaryPath = argv[i] + 10;
        } else {
            std::fprintf(stderr, "bench_micro: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (scratch.empty()) {
        std::fprintf(stderr, "usage: bench_micro --scratch=DIR [--summary=FILE] [benchmark flags]\n");
        return 2;
    }
    // The override lasts until main returns, so the setup and all benchmarks use the bench OS,
    // with its settings below scratch\appdata.
    bench::BenchOs benchOs(scratch + "\\appdata");
    os::OsOverride inForce(benchOs);
    // The makers run in order and stop at the first failure, whose message is already on stderr.
    if (!MakeCatalogue(scratch) || !MakeText(scratch) || !MakePatch(scratch) || !MakeSlots()) return 1;

    std::ofstream summary;
    if (!summaryPath.empty()) summary.open(summaryPath, std::ios::trunc);
    // No summary path means a null stream, so SummaryReporter writes only the console table.
    SummaryReporter reporter(summaryPath.empty() ? nullptr : &summary);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
