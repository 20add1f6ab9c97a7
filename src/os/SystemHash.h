// The backends' SHA-256: each system build supplies this one function (os/posix with a system
// library, os/win32 with CNG), and its Os hands out what it makes.
#pragma once

#include <memory>

#include "os/Os.h"

namespace os {

std::unique_ptr<Sha256> SystemSha256();

}  // namespace os
