// "orva check": the install's preparation as a dry run, then the plan of what it would do, and
// every line of the script that the install would refuse, fail on or pass over.
#include <algorithm>
#include <cstdio>

#include "cli/Commands.h"
#include "cli/Diagnosis.h"
#include "cli/InstallPlan.h"
#include "cli/ScriptCheck.h"
#include "install/Installer.h"
#include "package/ArchiveWriter.h"

namespace cli {

namespace {

// The findings on the package at path, read with a reader of their own.
std::vector<ScriptFinding> FindingsOf(const std::string& path) {
    package::ArchiveReader reader;
    if (!reader.Open(path)) return {};
    const PackageEntries entries = ArchiveEntries(reader);
    std::string script;
    if (!entries.read("install.cfg", script)) return {};
    return CheckScript(script, entries);
}

}  // namespace

int RunCheck(const Arguments& args) {
    const std::string& entry = args[0];
    package::ArchiveWriter writer;
    install::Installer installer(writer);
    const install::InstallResult result = installer.PrepareDryRun(entry);
    std::vector<std::string> told;
    int status = kExitOk;
    if (result != install::InstallResult::Ready) {
        status = ReportRefusal(installer, result);
        told = RefusalHints(installer, result);
    } else {
        for (const std::string& line : DescribeInstall(installer)) std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    installer.FinishInstall();
    // A backup archive's script is the program's own. What the refusal's hints said already
    // is not said twice.
    const install::PreparedOperation& prepared = installer.Prepared();
    for (const ScriptFinding& f : prepared.removal ? std::vector<ScriptFinding>() : FindingsOf(prepared.packagePath)) {
        const std::string text = FindingText(f);
        if (std::find(told.begin(), told.end(), text) != told.end()) continue;
        std::vector<std::string> hints;
        if (!f.hint.empty()) hints.push_back(f.hint);
        Report(entry, text, hints);
        if (status == kExitOk) status = kExitFindings;
    }
    return status;
}

}  // namespace cli
