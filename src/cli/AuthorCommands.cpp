// Tools for package authors: "orva pack" and "orva mkpatch".
#include "cli/Commands.h"
#include "cli/PackageBuilder.h"
#include "cli/PatchDiff.h"
#include "cli/ScriptCheck.h"
#include "cli/Terminal.h"
#include "cli/TerminalView.h"
#include "os/Os.h"

namespace cli {

namespace {

// The same constant is matched against the arguments and quoted in the hint below, so the option
// and the advice always name the same word.
constexpr std::string_view kAllowWarnings = "--allow-warnings";

}  // namespace

// args[0] is the folder and args[1] the output path. Both are present because the dispatcher
// requires two positionals for pack and puts them before any option words. Nothing is written
// unless listing, name checks and script checks all pass.
int RunPack(const Arguments& args) {
    const std::string& folder = args[0];
    const std::string& output = args[1];
    std::vector<PackFile> files;
    if (!ListPackageFolder(folder, files)) {
        os::Os& sys = os::Current();
        // A failed listing is explained by testing, in this order, whether the path exists and
        // whether it is a folder. Only when both hold is it reported as unreadable.
        Report(Shown(folder), !sys.Exists(folder)   ? "no such folder"
                              : !sys.IsFolder(folder) ? "a file, not a folder"
                                                      : "cannot be read");
        return kExitNone;
    }
    size_t errors = 0, warnings = 0;
    for (const NameProblem& p : NameProblems(files)) {
        // A problem whose entryName is empty concerns the folder itself, so it is reported against
        // the folder path alone.
        Report(Shown(p.entryName.empty() ? folder : folder + "\\" + p.entryName), p.text);
        ++errors;
    }
    std::string script;
    // The script is checked only when the folder's install.cfg could be read. Whether a missing
    // script counts as a name problem is left to NameProblems above.
    if (ReadFolderScript(files, script)) {
        const std::string scriptPath = Shown(folder + "\\install.cfg");
        for (const ScriptFinding& f : CheckScript(script, FolderEntries(files))) {
            const bool warning = f.severity == ScriptFinding::Severity::Warning;
            std::vector<std::string> hints;
            if (!f.hint.empty()) hints.push_back(f.hint);
            Report(f.line > 0 ? scriptPath + ":" + std::to_string(f.line) : scriptPath,
                   (warning ? "warning: " : "") + f.text, hints);
            // The conditional yields a reference to one counter, so exactly one of warnings or
            // errors is incremented per finding.
            ++(warning ? warnings : errors);
        }
    }
    // Errors always stop the write. Warnings stop it only without --allow-warnings. The hint is
    // offered only when warnings alone were the cause, since the option cannot override errors.
    if (errors > 0 || (warnings > 0 && !HasOption(args, kAllowWarnings))) {
        std::vector<std::string> hints;
        if (errors == 0) hints.push_back("orva pack " + std::string(kAllowWarnings) + " writes it all the same");
        Report(Shown(output), "not written", hints);
        return kExitNone;
    }
    // Progress goes to standard error, drawn as on a terminal only when standard error is one.
    // Finish is called before any failure is reported.
    TerminalView view(stderr, StderrIsTerminal());
    const bool written = WritePackage(files, output, view);
    view.Finish();
    if (!written) {
        Report(Shown(output), WriteTrouble(output));
        return kExitNone;
    }
    return kExitOk;
}

int RunMkpatch(const Arguments& args) {
    const std::string& originalPath = args[0];
    const std::string& modifiedPath = args[1];
    const std::string& outputPath = args[2];
    std::string original, modified;
    // Both files are read by one loop. Comparing the pointer with &originalPath picks the buffer
    // each path fills. The first file that cannot be read ends the command.
    for (const std::string* path : {&originalPath, &modifiedPath}) {
        if (!os::ReadWholeFile(*path, path == &originalPath ? original : modified)) {
            Report(Shown(*path), ReadTrouble(*path));
            return kExitNone;
        }
    }
    std::string data;
    // Ok is the only case that falls through to the write. Every other DiffResult reports why no
    // patch was written and returns kExitNone.
    switch (MakePatchData(original, modified, data)) {
        case DiffResult::Ok:
            break;
        case DiffResult::NoDifference:
            Report(Shown(modifiedPath), "no difference from " + Shown(originalPath) + ": no patch written");
            return kExitNone;
        case DiffResult::SizesDiffer:
            Report(Shown(modifiedPath),
                   std::to_string(modified.size()) + " bytes, " + Shown(originalPath) + " " +
                       std::to_string(original.size()) + ": no patch written",
                   {"patch data changes bytes in place and cannot resize a file; ship the file itself"});
            return kExitNone;
        case DiffResult::TooLarge:
            Report(Shown(modifiedPath), "larger than 4 GiB: no patch written", {"patch offsets are 32-bit"});
            return kExitNone;
        case DiffResult::TooManyRecords:
            Report(Shown(modifiedPath), "the changes need more than 32767 records: no patch written",
                   {"ship the file itself instead"});
            return kExitNone;
    }
    // The output is written only after the patch data was made in full, so a refused diff never
    // touches OUTPUT.
    if (!os::ReplaceWholeFile(outputPath, data)) {
        Report(Shown(outputPath), WriteTrouble(outputPath));
        return kExitNone;
    }
    return kExitOk;
}

}  // namespace cli
