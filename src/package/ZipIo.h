// minizip's file callbacks over the OS layer, so that archives are found the way every other
// core path is (case-insensitive components, "\" joins on any host) and tests can make the
// file calls fail.
#pragma once

#include <ioapi.h>

#include "os/Os.h"

namespace package::detail {

// Callbacks for zipOpen2_64 (and unzOpen2_64, which tests use to read what the writer wrote);
// the path handed to those is a core path (const char*). Files are opened through sys, which
// must outlive the archive handle.
zlib_filefunc64_def OsFileFunctions(os::Os& sys);

}  // namespace package::detail
