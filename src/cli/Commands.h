// The companion's commands: each with its arguments, its help text and the function that
// carries it out. Every command drives the same engine as the window.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Report.h"
#include "install/Installer.h"
#include "ui/Catalogue.h"

namespace cli {

// Exit statuses besides the install's result numbers (1 to 14, 16 to 18).
inline constexpr int kExitOk = 0;
inline constexpr int kExitNone = 1;       // readme: no read-me; pack, mkpatch: refused or failed
inline constexpr int kExitUsage = 2;
inline constexpr int kExitWrongState = 20;  // install, remove: the package is not in that state;
                                            // a base package's removal that would take others
inline constexpr int kExitUndone = 30;      // a step or write failed; the operation was undone
inline constexpr int kExitUnfinished = 31;  // committing was cut short; the next start finishes it
inline constexpr int kExitDiffers = 1;      // verify: a file differs or is missing
inline constexpr int kExitFindings = 40;    // check: install.cfg has lines to fix

// An optionalCount without limit.
inline constexpr size_t kAnyNumber = static_cast<size_t>(-1) / 2;

// The words of the command line after the command's name: its arguments in order, then the
// options given (each once, as written; one that takes a value as "--name=VALUE").
using Arguments = std::vector<std::string>;

struct Option {
    std::string_view name;  // "--allow-warnings"
    std::string_view help;  // one line
    // For an option that takes a value, what the synopsis calls it ("FORMAT"): given as
    // "--name VALUE" or "--name=VALUE".
    std::string_view value = {};
};

struct Command {
    std::string_view name;
    std::string_view arguments;  // as the synopsis shows them
    std::string_view summary;    // one line for the command list
    std::string_view help;       // what it does, for "orva help NAME"
    std::vector<Option> options;
    std::string_view exits;      // the exit statuses this command gives
    size_t argumentCount;
    int (*run)(const Arguments& args);
    // Arguments that may follow the argumentCount required ones (kAnyNumber: no limit).
    size_t optionalCount = 0;
};

// Whether args (as handed to run) holds option.
bool HasOption(const Arguments& args, std::string_view option);

const std::vector<Command>& Commands();

// The value given to the option, or fallback when it was not given.
std::string OptionValue(const Arguments& args, std::string_view option, const std::string& fallback);

// The whole program: argv[0] is the program, the rest its arguments.
int RunProgram(int argc, char** argv);

// A failed preparation: "orva: ENTRY: " and the window's message on standard error, the hints
// below it, and its number as the exit status.
int ReportRefusal(const install::Installer& installer, install::InstallResult result);
// How an install or removal of installer ended: the window's message on standard error (with
// hints for a refusal), and the exit status (0, the refusal's number, kExitUndone or
// kExitUnfinished).
int ReportOutcome(const install::Outcome& outcome, const install::Installer& installer);
// activate's refusal of the package file of an installed package (reported, kExitWrongState),
// which check answers the same way; kExitOk for any other entry.
int RefuseInstalledPackageFile(const std::string& entry);

// The rows of a tab as list and conflicts print them: sorted by list entry, without regard to
// case, whatever order the folder keeps its files in.
std::vector<ui::CatalogueRow> ListedRows(const platform::Settings& settings, int tab);

// A row or tab number 0 to 5 written in plain digits; false for anything else.
bool ParseRow(const std::string& text, int& row);

// "orva help script": the package format and the install-script language.
void ScriptHelp(FILE* out);

// The commands, one function each (FolderCommands.cpp, AddCommand.cpp, InstallCommands.cpp,
// CheckCommand.cpp, ConflictsCommand.cpp, AuthorCommands.cpp, StatusCommands.cpp).
int RunFolders(const Arguments& args);
int RunSetFolder(const Arguments& args);
int RunList(const Arguments& args);
int RunReadme(const Arguments& args);
int RunAdd(const Arguments& args);
int RunActivate(const Arguments& args);
int RunInstallCommand(const Arguments& args);
int RunRemove(const Arguments& args);
int RunCheck(const Arguments& args);
int RunStatus(const Arguments& args);
int RunLog(const Arguments& args);
int RunVerify(const Arguments& args);
int RunConflicts(const Arguments& args);
int RunPack(const Arguments& args);
int RunMkpatch(const Arguments& args);

}  // namespace cli
