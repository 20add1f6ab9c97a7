// Carrying out a prepared install or removal: the command walk, then the copy step. The order
// is fixed and removals rely on it: the walk of a removal deletes every file the install added,
// and the copy step afterwards puts the saved copies of replaced files back.
#pragma once

#include "install/Preparation.h"
#include "install/StepContext.h"

namespace install {

// False at the first step that could not do its work (context.failure says why).
bool RunSteps(StepContext& context, const PreparedOperation& prepared);

}  // namespace install
