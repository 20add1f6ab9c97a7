/*
 * Runs a prepared operation: first the command walk, in slot or slotless form and only when the
 * script was read, then the copy step.
 */
#include "install/InstallDriver.h"

#include "install/CopyStep.h"
#include "install/SlotCommandWalk.h"
#include "install/SlotlessCommandWalk.h"

namespace install {

bool RunSteps(StepContext& context, const PreparedOperation& prepared) {
    if (prepared.scriptRead) {
        context.view.SetStatus(kStatusPatching);
        const bool walked = prepared.SlotMode() ? RunSlotCommands(context, prepared.ScriptText())
                                                : RunSlotlessCommands(context, prepared.ScriptText());
        // A failed walk ends the run, and the copy step is skipped.
        if (!walked) return false;
    }
    return CopyPackageFiles(context);
}

}  // namespace install
