// The companion's commands: each with its arguments, its help text and the function that
// carries it out. Every command drives the same engine as the window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "install/Installer.h"

namespace cli {

// Exit statuses besides the install's result numbers (1 to 14).
inline constexpr int kExitOk = 0;
inline constexpr int kExitNone = 1;       // readme: no read-me; pack, mkpatch: refused or failed
inline constexpr int kExitUsage = 2;
inline constexpr int kExitWrongState = 20;  // install, remove: the package is not in that state;
                                            // a base package's removal that would take others
inline constexpr int kExitUndone = 30;      // a step or write failed; the operation was undone
inline constexpr int kExitUnfinished = 31;  // committing was cut short; the next start finishes it
inline constexpr int kExitDiffers = 1;      // verify: a file differs or is missing

using Arguments = std::vector<std::string>;

struct Command {
    std::string_view name;
    std::string_view arguments;  // as the synopsis shows them
    std::string_view summary;    // one line for the command list
    std::string_view help;       // the rest of "orva help NAME"
    size_t argumentCount;
    int (*run)(const Arguments& args);
    // The options the command takes, if any; those given (anywhere) are handed to run after
    // the arguments, in this order.
    std::vector<std::string_view> options = {};
    // Arguments that may follow the argumentCount required ones.
    size_t optionalCount = 0;
};

// Whether args (as handed to run) holds option.
bool HasOption(const Arguments& args, std::string_view option);

const std::vector<Command>& Commands();

// The whole program: argv[0] is the program, the rest its arguments.
int RunProgram(int argc, char** argv);

// Error lines of the companion's own, "orva: " and the text.
void ReportError(const std::string& text);
// A failed preparation: the window's message on standard error, and its number as the exit
// status.
int ReportRefusal(const install::Installer& installer, install::InstallResult result);
// How an install or removal ended: the window's message on standard error, and the exit status
// (0, the refusal's number, kExitUndone or kExitUnfinished).
int ReportOutcome(const install::Outcome& outcome);
// A row or tab number 0 to 5 written in plain digits; false for anything else.
bool ParseRow(const std::string& text, int& row);

// The commands, one function each (FolderCommands.cpp, InstallCommands.cpp,
// CheckCommand.cpp, AuthorCommands.cpp, StatusCommands.cpp).
int RunFolders(const Arguments& args);
int RunSetFolder(const Arguments& args);
int RunList(const Arguments& args);
int RunReadme(const Arguments& args);
int RunActivate(const Arguments& args);
int RunInstallCommand(const Arguments& args);
int RunRemove(const Arguments& args);
int RunCheck(const Arguments& args);
int RunStatus(const Arguments& args);
int RunLog(const Arguments& args);
int RunVerify(const Arguments& args);
int RunPack(const Arguments& args);
int RunMkpatch(const Arguments& args);

}  // namespace cli
