// Durability on Windows: moves are written through already.
#include "os/win32/WinHeader.h"

#include "os/Os.h"

namespace os {

void SyncFolder(const std::string&) {}

}  // namespace os
