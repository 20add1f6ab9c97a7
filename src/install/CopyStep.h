// The copy step: every ordinary entry of the archive into the game folder, each game file it
// replaces saved into the backup archive first, and a "DeleteFile" line per copied file.
#pragma once

#include "install/StepContext.h"

namespace install {

// False at the first entry that could not be saved or copied (context.failure says why).
bool CopyPackageFiles(StepContext& context);

}  // namespace install
