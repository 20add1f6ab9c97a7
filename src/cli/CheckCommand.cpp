// "orva check": the plan of an install or removal, worked out without changing anything, as
// text for a person or as tab-separated lines for a script; then every line of the package's
// script that the install would refuse, fail on or pass over.
#include <algorithm>
#include <cstdio>

#include "cli/Commands.h"
#include "cli/Diagnosis.h"
#include "cli/ScriptCheck.h"
#include "install/InstallPlan.h"
#include "install/PlanText.h"
#include "platform/Settings.h"

namespace cli {

namespace {

// A byte range list longer than this is cut short in the text form.
constexpr size_t kRangesShown = 8;

std::string Field(std::string text) {
    for (char& c : text) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

void PrintText(const install::Plan& plan) {
    std::printf("%s\n", install::PlanHeadline(plan).c_str());
    for (const install::PlanRow& row : install::PlanRows(plan, kRangesShown)) {
        std::string line = row.change;
        line.resize(8, ' ');
        line += " " + (row.file.empty() ? row.detail : row.file + ": " + row.detail);
        std::printf("%s\n", line.c_str());
        for (const install::Conflict& c : row.meetings) {
            std::printf("         %s %s\n", c.Collides() ? "conflict:" : "no conflict:",
                        install::ConflictSentence("", c).c_str());
        }
    }
}

void PrintTsv(const install::Plan& plan) {
    for (const install::PlanRow& row : install::PlanRows(plan)) {
        std::string met;
        for (const install::Conflict& c : row.meetings) met += (met.empty() ? "" : "; ") + install::MeetingLabel(c);
        std::printf("%s\t%s\t%s\t%s\n", Field(row.change).c_str(), Field(row.file).c_str(), Field(row.detail).c_str(),
                    Field(met).c_str());
    }
}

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
    const std::string format = OptionValue(args, "--format", "text");
    if (format != "text" && format != "tsv") {
        ReportError("--format must be text or tsv, not '" + format + "'");
        return kExitUsage;
    }
    // What activate would answer first, check answers too.
    if (const int refused = RefuseInstalledPackageFile(entry); refused != kExitOk) return refused;
    const platform::Settings settings;
    const install::Plan plan = install::PlanActivation(os::Current(), settings, entry, install::PlanData::ReadAll);
    if (format == "tsv") {
        PrintTsv(plan);
    } else {
        PrintText(plan);
    }
    std::fflush(stdout);

    int status = kExitOk;
    std::vector<std::string> told;
    if (plan.result != install::InstallResult::Ready) {
        // The window's message for the first refusal, as every refused command gives it.
        install::Outcome refused;
        refused.result = plan.result;
        refused.package = entry;
        refused.removal = plan.removal;
        refused.slot = plan.slot;
        refused.detail = plan.detail;
        told = RefusalHints(settings, plan.prepared, plan.detail, plan.result);
        Report(entry, install::OutcomeMessage(refused), told);
        status = install::RefusalNumber(plan.result);
    } else if (!plan.failure.Empty()) {
        status = kExitUndone;
    }
    // A backup archive's script is the program's own. What the refusal's hints said already
    // is not said twice.
    const std::vector<ScriptFinding> findings =
        plan.removal || plan.prepared.packagePath.empty() ? std::vector<ScriptFinding>() : FindingsOf(plan.prepared.packagePath);
    for (const ScriptFinding& f : findings) {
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
