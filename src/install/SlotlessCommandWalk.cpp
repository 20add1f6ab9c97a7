#include "install/SlotlessCommandWalk.h"

#include <memory>

#include "install/PatchData.h"
#include "install/ScriptWalk.h"
#include "install/SlotCommandWalk.h"
#include "install/TextStep.h"
#include "package/EntryNames.h"

namespace install {

namespace {

// Cycles of at least kCycleMilliseconds, one progress tick and one pump each, until the
// worker has ended.
void WaitWithProgress(os::Os& sys, View& view, os::OwnedThread& worker) {
    for (;;) {
        uint32_t start = sys.TickCount();
        ProgressTick(view);
        view.Pump();
        bool ended = worker.Ended();
        if (ended) worker.Join();
        for (uint32_t spent = sys.TickCount() - start; spent < kCycleMilliseconds;
             spent = sys.TickCount() - start) {
            sys.Sleep(kCycleMilliseconds - spent);
        }
        if (ended) return;
    }
}

// Saves the whole file into the backup archive on a worker thread; false when it could not.
bool SaveWholeFile(StepContext& context, const std::string& source, const std::string& entry) {
    auto job = std::make_unique<BackupJob>();
    job->sourcePath = source;
    job->entryName = entry;
    job->writer = &context.writer;
    os::OwnedThread worker(context.fs, BackupWorker, job.get());
    if (worker) {
        WaitWithProgress(context.fs, context.view, worker);
    } else {
        BackupWorker(job.get());  // no thread to be had: save it here instead
        ProgressTick(context.view);
        context.view.Pump();
    }
    return job->added;
}

bool PatchLine(StepContext& context, ScriptWalk& walk) {
    FileLine line;
    if (!context.ReadFileLine(walk, line, false)) return false;
    const std::string& target = line.target;
    // Only the first state of a file is saved: a second line on the same target would
    // otherwise store a copy that already holds the first patch, and the removal would put
    // that copy back last. A file that existed but could not be saved is not patched.
    auto onWorker = [&](const std::string& source, const std::string& entry) {
        return SaveWholeFile(context, source, entry);
    };
    if (!context.SaveFirstState(line.file, onWorker)) return false;
    return WritePatchRecords(context.fs, target, line.data.data(), line.size) ||
           context.Fail(target, "could not be patched");
}

}  // namespace

void BackupWorker(void* argument) {
    auto* job = static_cast<BackupJob*>(argument);
    job->added = job->writer->AddFile(job->sourcePath, job->entryName);
}

bool WritePatchRecords(os::Os& sys, const std::string& path, const char* data, int64_t size) {
    PatchApplication patch(sys);
    return patch.Load(path, data, size) && patch.Write();
}

bool RunSlotlessCommands(StepContext& context, std::string_view script) {
    return WalkFileCommands(context, script, PatchLine, false);
}

}  // namespace install
