/*
 * Carries out the file commands of a script in order and stops at the first line whose handler
 * fails.
 */
#include "install/SlotCommandWalk.h"

#include "install/PatchStep.h"
#include "install/ScriptWalk.h"
#include "install/TextStep.h"

namespace install {

bool WalkFileCommands(StepContext& context, std::string_view script, LineStep patchLine, bool withText) {
    ScriptWalk walk(script);
    for (int command; walk.Next(command);) {
        // Lines with other commands, and textfile lines when withText is false, leave done true
        // and are passed over without a tick.
        bool done = true;
        bool tick = false;
        switch (command) {
            case package::kPatchFile:
                done = patchLine(context, walk);
                break;
            case package::kDeleteFile:
                done = DoDeleteFile(context, walk);
                tick = true;
                break;
            case package::kTextFile:
                if (!withText) break;
                done = DoTextFile(context, walk);
                tick = true;
                break;
            default:
                break;
        }
        if (!done) return false;
        // Only deletefile and textfile lines tick and pump here; a patchfile line gets none from
        // this walk.
        if (tick) {
            ProgressTick(context.view);
            context.view.Pump();
        }
    }
    return true;
}

bool RunSlotCommands(StepContext& context, std::string_view script) {
    if (!WalkFileCommands(context, script, DoPatchFile, true)) return false;
    // Reached only after every line succeeded, since a failed walk returns before it.
    context.script.StoreWalkUndo();
    return true;
}

}  // namespace install
