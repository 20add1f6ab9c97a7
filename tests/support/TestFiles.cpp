// The helpers of TestSupport.h that only GoogleTest programs use: a fixture file that cannot be
// written fails the test, and the folder with links and a pipe. (The fuzz targets share the
// rest of the support without GoogleTest.)
#include <gtest/gtest.h>

#include <cstdlib>

#include "os/Os.h"
#include "support/TestSupport.h"

namespace testing_support {

void WriteFile(const std::string& path, const std::string& data) {
    // A fixture that is not on disk would make the test prove something else.
    if (!os::WriteWholeFile(path, data)) ADD_FAILURE() << "could not write the fixture file " << path;
}

std::string HostLinks(const TempDir& dir) {
#ifdef _WIN32
    (void)dir;
    const char* made = std::getenv("OSP_HOST_LINKS");
    if (!made || !*made) return {};
    // A host path; Wine shows the host's root as Z:.
    std::string path = std::string("Z:") + made;
    for (char& c : path) c = c == '/' ? '\\' : c;
    return path;
#else
    const std::string path = dir.Join("host-links");
    std::string host = path;
    for (char& c : host) c = c == '\\' ? '/' : c;
    const std::string command = std::string("sh '") + OSP_MAKE_HOST_LINKS + "' '" + host + "'";
    return std::system(command.c_str()) == 0 ? path : std::string();
#endif
}

}  // namespace testing_support
