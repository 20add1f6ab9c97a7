#include "install/PatchStep.h"

#include "install/PatchData.h"

namespace install {

bool DoPatchFile(StepContext& context, ScriptWalk& walk) {
    FileLine line;
    if (!context.ReadFileLine(walk, line, false)) return false;
    const std::string& target = line.target;
    RemovalLoss::Kind kind = RemovalLoss::Kind::Missing;
    if (context.removal && PatchUndoBlocked(context.fs, target, line.data.data(), line.size, kind) &&
        context.LeavesUndone(kind, walk)) {
        return true;
    }
    PatchApplication patch(context.fs);
    if (!patch.Load(target, line.data.data(), line.size)) return context.Fail(target, "could not be opened for patching");

    if (context.SavesWhole(line.file)) {
        // Deleted or replaced later on: the whole file's first state is what its removal
        // brings back.
        if (!context.SaveFirstState(line.file)) return false;
    } else if (!context.removal) {
        // The inverse is stored before a byte changes; a patch whose inverse could not be
        // stored is not applied.
        std::string name = context.script.ReserveBackupEntry(line.entry);
        const std::vector<char>& inverse = patch.Inverse();
        if (!context.writer.AddMemory(name, inverse.data(), static_cast<int64_t>(inverse.size()))) {
            return context.Fail(target, "its earlier bytes could not be saved in the backup archive");
        }
        context.script.AddWalkUndo("PatchFile " + name + " " + line.file + "\r\n", line.file);
    }
    if (!patch.Write()) return context.Fail(target, "could not be written");
    return true;
}

}  // namespace install
