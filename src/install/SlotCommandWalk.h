// The command walk of installs with a slot of 1 or more: "patchfile", "deletefile" and
// "textfile" in script order.
#pragma once

#include <string_view>

#include "install/StepContext.h"

namespace install {

// False at the first line that could not be carried out (context.failure says why).
bool RunSlotCommands(StepContext& context, std::string_view script);

}  // namespace install
