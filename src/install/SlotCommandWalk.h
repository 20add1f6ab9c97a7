// The command walk of installs with a slot of 1 or more: "patchfile", "deletefile" and
// "textfile" in script order.
#pragma once

#include <string_view>

#include "install/StepContext.h"

namespace install {

// A handler of one script line, the walk standing after its command word.
using LineStep = bool (*)(StepContext& context, ScriptWalk& walk);

// The walk both command walks share: "patchfile" lines through patchLine, "deletefile" and,
// withText, "textfile" lines through their handlers, each of the last two followed by one
// progress tick and a pump. False at the first line that could not be carried out.
bool WalkFileCommands(StepContext& context, std::string_view script, LineStep patchLine, bool withText);

// False at the first line that could not be carried out (context.failure says why).
bool RunSlotCommands(StepContext& context, std::string_view script);

}  // namespace install
