// The patch handler of the slot-mode command walk: bytes of a game file changed in place, the
// inverse patch saved so that the removal writes the earlier bytes back.
#pragma once

#include "install/ScriptWalk.h"
#include "install/StepContext.h"

namespace install {

// "patchfile" entry file, with the walk standing after the command word.
bool DoPatchFile(StepContext& context, ScriptWalk& walk);

}  // namespace install
