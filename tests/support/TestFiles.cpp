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

namespace {

// A folder that a host script makes (script, given the folder). Under Wine the host made it
// before the test and names it in the variable hostVariable (a CTest fixture); natively it is
// made afresh as name below dir.
std::string HostFolder(const TempDir& dir, const char* hostVariable, const char* name, const char* script) {
#ifdef _WIN32
    (void)dir;
    (void)name;
    (void)script;
    const char* made = std::getenv(hostVariable);
    if (!made || !*made) return {};
    // A host path; Wine shows the host's root as Z:.
    std::string path = std::string("Z:") + made;
    for (char& c : path) c = c == '/' ? '\\' : c;
    return path;
#else
    (void)hostVariable;
    const std::string path = dir.Join(name);
    std::string host = path;
    for (char& c : host) c = c == '\\' ? '/' : c;
    const std::string command = std::string("sh '") + script + "' '" + host + "'";
    return std::system(command.c_str()) == 0 ? path : std::string();
#endif
}

}  // namespace

std::string HostLinks(const TempDir& dir) {
    return HostFolder(dir, "OSP_HOST_LINKS", "host-links", OSP_MAKE_HOST_LINKS);
}

std::string ToolPackages(const TempDir& dir) {
    return HostFolder(dir, "OSP_TOOL_PACKAGES", "tool-packages", OSP_MAKE_TOOL_PACKAGES);
}

}  // namespace testing_support
