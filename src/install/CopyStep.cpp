#include "install/CopyStep.h"

#include <vector>

#include "install/DataEntries.h"
#include "os/Os.h"
#include "package/EntryNames.h"

namespace install {

namespace {

// One game file to be saved into the backup archive before its entry replaces it.
struct SaveJob {
    package::ArchiveWriter* writer = nullptr;
    std::string source;
    std::string entryName;
    bool saved = false;
};

void RunSaveJob(void* argument) {
    auto* job = static_cast<SaveJob*>(argument);
    job->saved = job->writer->AddFile(job->source, job->entryName);
}

// Saves run one at a time on a thread of their own, so that the next file is compressed while
// the entries before it are extracted; an entry is extracted only after its own file is saved.
class SaveQueue {
public:
    explicit SaveQueue(os::Os& sys) : sys(sys) {}
    ~SaveQueue() { Wait(); }
    SaveQueue(const SaveQueue&) = delete;
    SaveQueue& operator=(const SaveQueue&) = delete;
    void Start(SaveJob& job) {
        Wait();
        running = &job;
        thread = os::OwnedThread(sys, RunSaveJob, &job);
        if (!thread) RunSaveJob(&job);  // no thread to be had: save it here
    }
    void Wait() {
        thread.Join();
        running = nullptr;
    }
    bool Holds(const SaveJob& job) const { return running == &job; }

private:
    os::Os& sys;
    os::OwnedThread thread;
    SaveJob* running = nullptr;
};

}  // namespace

bool CopyPackageFiles(StepContext& context) {
    View& view = context.view;
    view.SetProgress(0);
    view.SetStatus(kStatusCopying);
    package::ArchiveReader& reader = context.reader;
    const int32_t count = reader.EntryCount();
    const std::string& gameFolder = context.gameFolder;
    if (!reader.SetExtractFolder(gameFolder)) return context.Fail(gameFolder, "could not be made");
    os::Os& sys = context.fs;

    // What each entry does, decided in archive order: the first state of a game file is the
    // one its removal brings back, so a file that an earlier entry (in another case) or a
    // whole-file save already covers is not saved again.
    struct Plan {
        bool copy = false;
        bool folder = false;
        bool save = false;
        package::EntryInfo info;
    };
    std::vector<Plan> plans(static_cast<size_t>(count > 0 ? count : 0));
    std::vector<SaveJob> jobs(plans.size());
    for (int32_t i = 0; i < count; ++i) {
        Plan& p = plans[static_cast<size_t>(i)];
        if (!reader.GetEntryInfo(i, p.info) || !p.info.usable || IsDataEntry(p.info, context.removal)) continue;
        p.copy = true;
        p.folder = (p.info.attributes & package::kFolderAttribute) != 0;
        const std::string target = context.Target(p.info.name);
        p.save = !context.removal && !p.folder && context.script.FirstTouch(p.info.name) &&
                 sys.Exists(target) && !sys.IsFolder(target);
        jobs[static_cast<size_t>(i)] = {&context.writer, target, p.info.name, false};
    }
    auto nextSave = [&](size_t from) {
        while (from < plans.size() && !plans[from].save) ++from;
        return from;
    };

    SaveQueue queue(sys);
    size_t pending = nextSave(0);
    if (pending < plans.size()) queue.Start(jobs[pending]);
    for (size_t i = 0; i < plans.size(); ++i) {
        Plan& p = plans[i];
        if (p.save) {
            if (queue.Holds(jobs[i])) queue.Wait();
            // A file whose saved copy could not be stored is not replaced.
            if (!jobs[i].saved) return context.Fail(jobs[i].source, "could not be saved in the backup archive");
            context.script.NoteBackupEntry(p.info.name);
            pending = nextSave(i + 1);
            if (pending < plans.size()) queue.Start(jobs[pending]);
        }
        if (p.copy) {
            if (!reader.ExtractEntry(static_cast<int32_t>(i))) {
                return context.FailEntry(p.info.storedName, context.Target(p.info.name),
                                         "could not be written from the archive");
            }
            if (!p.folder) context.script.AddLine("DeleteFile " + p.info.name + "\r\n");
        }
        view.SetProgress(static_cast<int>(static_cast<double>(i) * 100.0 / count));
        view.Pump();
    }
    return true;
}

}  // namespace install
