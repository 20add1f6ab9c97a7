#include "install/PatchStep.h"

#include "install/PatchData.h"
#include "package/EntryNames.h"

namespace install {

bool DoPatchFile(StepContext& context, ScriptWalk& walk) {
    const std::string entry = walk.NextWord();
    const std::string file = walk.NextWord();
    std::vector<char> data;
    int64_t size = 0;
    if (!package::StaysInside(file)) return context.Fail(file, "lies outside the game folder");
    if (!context.ReadEntry(entry, data, size, false)) return false;
    const std::string target = context.Target(file);
    PatchApplication patch(context.fs);
    if (!patch.Load(target, data.data(), size)) return context.Fail(target, "could not be read for patching");

    if (!context.removal) {
        // The inverse is stored before a byte changes; a patch whose inverse could not be
        // stored is not applied.
        std::string name = context.script.ReserveBackupEntry(entry);
        const std::vector<char>& inverse = patch.Inverse();
        if (!context.writer.AddMemory(name, inverse.data(), static_cast<int64_t>(inverse.size()))) {
            return context.Fail(target, "its earlier bytes could not be saved in the backup archive");
        }
        context.script.AddWalkUndo("PatchFile " + name + " " + file + "\r\n", file);
    }
    if (!patch.Write()) return context.Fail(target, "could not be written");
    return true;
}

}  // namespace install
