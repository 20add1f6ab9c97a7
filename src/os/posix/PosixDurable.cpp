// Durability on POSIX: fsync of a folder after renames in it.
#include <fcntl.h>
#include <unistd.h>

#include "os/Os.h"
#include "os/posix/PosixPath.h"

namespace os {

void SyncFolder(const std::string& folder) {
    int fd = ::open(posix::ResolvePath(folder.empty() ? "." : folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace os
