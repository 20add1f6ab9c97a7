// "orva check": the install's preparation as a dry run, then the plan of what it would do.
#include <cstdio>

#include "cli/Commands.h"
#include "cli/InstallPlan.h"
#include "install/Installer.h"
#include "package/ArchiveWriter.h"

namespace cli {

int RunCheck(const Arguments& args) {
    package::ArchiveWriter writer;
    install::Installer installer(writer);
    const install::InstallResult result = installer.PrepareDryRun(args[0]);
    if (result != install::InstallResult::Ready) return ReportRefusal(installer, result);
    for (const std::string& line : DescribeInstall(installer)) std::printf("%s\n", line.c_str());
    installer.FinishInstall();
    return kExitOk;
}

}  // namespace cli
