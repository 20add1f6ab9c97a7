#include "install/CopyStep.h"

#include <vector>

#include "install/DataEntries.h"
#include "os/Os.h"
#include "package/EntryNames.h"

namespace install {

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
    for (int32_t i = 0; i < count; ++i) {
        Plan& p = plans[static_cast<size_t>(i)];
        if (!reader.GetEntryInfo(i, p.info) || !p.info.usable || IsDataEntry(p.info, context.removal)) continue;
        p.copy = true;
        p.folder = (p.info.attributes & package::kFolderAttribute) != 0;
        const std::string target = context.Target(p.info.name);
        p.save = !context.removal && !p.folder && context.script.FirstTouch(p.info.name) &&
                 sys.Exists(target) && !sys.IsFolder(target);
    }

    // Each game file is handed to the backup archive before its entry is extracted: the writer
    // opens it at once, so it saves the file as it was, and compresses it while the entries
    // are extracted. A file whose saved copy could not be stored is not replaced: the step
    // fails, and the operation with it, before anything is committed.
    package::ArchiveWriter& writer = context.writer;
    auto savesFailed = [&] {
        if (writer.Drain()) return false;
        context.Fail(writer.FailedSource(), "could not be saved in the backup archive");
        return true;
    };
    for (size_t i = 0; i < plans.size(); ++i) {
        Plan& p = plans[i];
        if (p.save) {
            const std::string target = context.Target(p.info.name);
            if (!writer.QueueFile(target, p.info.name)) {
                savesFailed();
                return context.Fail(target, "could not be saved in the backup archive");
            }
            context.script.NoteBackupEntry(p.info.name);
        }
        if (p.copy) {
            if (!reader.ExtractEntry(static_cast<int32_t>(i))) {
                // A save that failed before counts first: it came first.
                if (savesFailed()) return false;
                return context.FailEntry(p.info.storedName, context.Target(p.info.name),
                                         "could not be written from the archive");
            }
            if (!p.folder) context.script.AddLine("DeleteFile " + p.info.name + "\r\n");
        }
        view.SetProgress(static_cast<int>(static_cast<double>(i) * 100.0 / count));
        view.Pump();
    }
    return !savesFailed();
}

}  // namespace install
