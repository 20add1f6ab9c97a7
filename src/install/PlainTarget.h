// Nothing below the game folder is written, patched, deleted or created through a link (a
// symbolic link; on Windows also a junction or any other reparse point), nor is a device, a
// pipe or a socket touched: a link can lead out of the game folder (and a game file that is a
// link would come back from its removal as a plain file), and a special file is no file at all
// (a pipe would hold a read for good). The game folder itself may be a link: the user chose it.
#pragma once

#include <string>

#include "install/InstallResult.h"
#include "os/Os.h"

namespace install {

// Ready when every component of name below gameFolder is a folder or (the last) a regular file,
// or not there yet. Otherwise UnsafeName, detail naming the name and the link (and link, when
// given, the part of name that is the link); or NotAFile, detail the path of the device, pipe
// or socket.
InstallResult CheckPlainTarget(os::Os& sys, const std::string& gameFolder, const std::string& name,
                               std::string& detail, std::string* link = nullptr);

}  // namespace install
