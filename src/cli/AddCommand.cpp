// "orva add": package files taken into the patch folder by the same engine function as a drop
// on the window, "--replace" standing for its Yes to "Replace …?".
#include <cstdio>

#include "cli/Commands.h"
#include "install/AddPackage.h"
#include "os/Os.h"
#include "platform/PlatformTable.h"
#include "platform/Settings.h"

namespace cli {

namespace {

using Verdict = install::Addition::Verdict;

// The exit status of a file that was not added.
int ExitOf(const install::Addition& added) {
    // Turns a file that was not added into an exit status. Failed gives kExitUndone. Busy passes
    // on the number of added.result. Refused passes on the number of its result, unless that
    // result is Ready. A Refused with a Ready result, and every other verdict (Exists, Installed
    // and any not listed), gives kExitWrongState.
    switch (added.verdict) {
        case Verdict::Failed: return kExitUndone;
        case Verdict::Busy: return static_cast<int>(added.result);
        case Verdict::Refused:
            if (added.result != install::InstallResult::Ready) return static_cast<int>(added.result);
            return kExitWrongState;
        default: return kExitWrongState;
    }
}

// Only Exists and Installed get a hint. The Installed hint names the package by added.name rather
// than by the source path given on the command line.
std::vector<std::string> HintsOf(const install::Addition& added) {
    if (added.verdict == Verdict::Exists) return {"--replace replaces it"};
    if (added.verdict == Verdict::Installed) {
        return {"orva remove " + added.name + " takes it out; then add it again"};
    }
    return {};
}

}  // namespace

int RunAdd(const Arguments& args) {
    // The option may stand anywhere among the arguments. The loop below skips the word itself, so
    // it is never taken for a file to add.
    const bool replace = HasOption(args, "--replace");
    const platform::Settings settings;
    int status = kExitOk;
    for (const std::string& source : args) {
        if (source == "--replace") continue;
        // Each source is tried on its own. A refusal or failure does not stop the loop, so every
        // file given is attempted.
        const install::Addition added = install::AddPackage(os::Current(), settings, source, replace);
        if (!added.recovery.empty()) ReportError(added.recovery);
        if (added.verdict == Verdict::Added || added.verdict == Verdict::Replaced) {
            // inPlace is tested first, so a source that already sits in the patch folder reads
            // "already in the patch folder:" even when the verdict is Replaced.
            const char* what = added.inPlace ? "already in the patch folder:"
                               : added.verdict == Verdict::Replaced ? "replaced" : "added";
            std::printf("%s %s (tab %d, %s)\n", what, Shown(added.target).c_str(), added.tab,
                        std::string(platform::PlatformTable::Row(added.tab).tabLabel).c_str());
            std::fflush(stdout);
            continue;
        }
        Report(source, added.verdict == Verdict::Exists ? "a package of this name is already in the patch folder"
                                                        : added.cause,
               HintsOf(added));
        // Only the first file that was not added sets the status. Later refusals are still
        // reported but leave the status as it is.
        if (status == kExitOk) status = ExitOf(added);
    }
    return status;
}

}  // namespace cli
