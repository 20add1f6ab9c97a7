#include "install/SlotCommandWalk.h"

#include "install/PatchStep.h"
#include "install/ScriptWalk.h"
#include "install/TextStep.h"

namespace install {

bool RunSlotCommands(StepContext& context, std::string_view script) {
    ScriptWalk walk(script);
    for (int command; walk.Next(command);) {
        bool done = true;
        bool tick = false;
        switch (command) {
            case package::kPatchFile:
                done = DoPatchFile(context, walk);
                break;
            case package::kDeleteFile:
                done = DoDeleteFile(context, walk);
                tick = true;
                break;
            case package::kTextFile:
                done = DoTextFile(context, walk);
                tick = true;
                break;
            default:
                break;
        }
        if (!done) return false;
        if (tick) {
            ProgressTick(context.view);
            context.view.Pump();
        }
    }
    context.script.StoreWalkUndo();
    return true;
}

}  // namespace install
