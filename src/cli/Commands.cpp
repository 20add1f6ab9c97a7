// The command table, the help texts and the dispatch from the command line.
#include "cli/Commands.h"

#include "cli/Diagnosis.h"
#include "common/Version.h"
#include "install/Journal.h"
#include "platform/Settings.h"

#include <algorithm>
#include <cstdio>

namespace cli {

namespace {

// The refusals of a preparation, by number, for the commands that prepare an install.
#define OSP_REFUSALS                                                                          \
    "  1-14  refused, with the window's message; nothing was changed:\n"                     \
    "          1 package not found or not a ZIP archive   8 name outside the game folder\n"  \
    "          2 no usable install.cfg                     9 backup archive not creatable\n"  \
    "          3 slot file unusable                       10 game folder not set\n"           \
    "          4 slot held by another package             11 interrupted operation pending\n" \
    "          5 base package missing                     12 script names no game\n"          \
    "          6 data entry unreadable                    13 package says \"uninstall\"\n"    \
    "          7 game file not writable                   14 name could mean two files\n"     \
    "  16    refused: the package or the backup archive is damaged or cannot be read here\n"  \
    "  17    refused: the settings folder cannot be written\n"                                \
    "  18    refused: a file to be changed is a device, a pipe or a socket\n"

// A removal over game files changed since the install, for the commands that remove.
#define OSP_CHANGED_EXIT                                                                      \
    "  22    refused: the removal would put back or delete game files changed since the\n"   \
    "        install, or cannot undo a change (a file gone, or without its lines or bytes);\n" \
    "        --force removes anyway\n"

// A removal beneath later packages that change the same files, for the commands that remove.
#define OSP_REAPPLY_EXIT                                                                       \
    "  23    refused without --reapply: packages installed later change the same files\n"   \
    "        (their list is printed); --reapply takes them out and puts them back\n"        \
    "  24    refused: one of those packages could not be put back (its package file is\n"   \
    "        gone or changed, or its install would now be refused); remove it first\n"

// An install that meets what installed packages changed, for the commands that install.
#define OSP_CONFLICTS_EXIT                                                                    \
    "  21    refused with --no-conflicts: the install would change the same bytes,\n" \
    "        lines or file as an installed package\n"

// These exit lines are shared by the commands that run an install or removal. activate, install
// and remove end their exit lists with them. The macros are joined to neighbouring string literals
// at compile time, so every help text stays one constant.
#define OSP_RUN_EXITS                                                                         \
    "  30    a step or a write failed; the whole operation was undone, nothing was changed\n" \
    "  31    committing was cut short; the next start of the window or of orva finishes it\n" \
    "  100   another install or removal (in the window or another orva) is under way\n"

// CommandHelp appends this line to every command's exit list. That is why the table entries never
// list status 2 themselves.
constexpr std::string_view kUsageExit = "  2     usage error\n";

// What activate and remove say about the removal of a base package.
#define OSP_DEPENDANTS_HELP                                                                     \
    "Removing a base package (one listed on tab 0) while other packages of its game are\n"    \
    "installed is refused (exit 20) with their list: its removal ends by dropping the\n"      \
    "game's backup archives. With --with-dependants they are removed first, the newest\n"   \
    "first, each through its own backup archive, and each is printed as it goes; if one\n"  \
    "cannot be removed, the base package stays installed.\n"                               \
    "\n"                                                                                     \
    "A removal puts back or deletes the game files its install changed. When one of them\n"  \
    "was changed after the install (a game update, another program), the removal would\n"    \
    "roll that change back: it is refused (exit 22) with the list, unless --force is given.\n" \
    "So is a removal that cannot undo a change, since the file is gone or no longer holds\n" \
    "the lines or bytes the install changed; with --force such a file is left as it is,\n"  \
    "the rest restored, and orva says which before the backup archive goes.\n"              \
    "\n"                                                                                     \
    "When packages installed later change the same files (the same bytes or lines, or a\n" \
    "file one of them changes as a whole), the removal takes them out, newest first, and\n" \
    "puts them back from their package files afterwards, all in one operation; it is\n"   \
    "refused (exit 23) with their list unless --reapply is given, and refused (exit 24)\n" \
    "when one of them could not be put back. orva check shows the whole sequence.\n"

// What activate and install say about conflicts with installed packages.
#define OSP_CONFLICTS_HELP                                                                      \
    "An install whose changes meet those of an installed package (the same bytes, the\n"  \
    "same lines, or a file one of them changes as a whole) prints each conflict on\n"   \
    "standard error and goes on; with --no-conflicts it is refused instead (exit 21)\n" \
    "and nothing is changed. orva check ENTRY shows them beforehand.\n"

// Options shared among commands: kWithDependants, kForce and kReapply serve activate and remove,
// kNoConflicts serves activate and install, kAll serves verify. None has a value name, so
// RunProgram treats each as a flag and keeps it as the bare word.
const Option kWithDependants = {"--with-dependants", "remove the game's other installed packages first"};
const Option kAll = {"--all", "every installed package (the same as no ENTRY)"};
const Option kForce = {"--force", "remove even when game files were changed or taken away since the install"};
const Option kReapply = {"--reapply", "take out and put back later packages that change the same files"};
const Option kNoConflicts = {"--no-conflicts", "refuse an install that collides with an installed one"};

// ProgramHelp always prints this row list. CommandHelp prints it only for commands whose argument
// synopsis mentions ROW or TAB.
constexpr std::string_view kRows =
    "Rows and tabs: 0 Patches (base packages), 1 TIE Fighter CD, 2 TIE Fighter 95,\n"
    "3 X-wing vs TIE Fighter, 4 Balance of Power, 5 X-wing Alliance.\n";

// Printed at the end of the general help. Each command's own help carries its detailed list
// instead.
constexpr std::string_view kProgramExits =
    "Exit status: 0 done; 1-14, 16-18, 21-24 an install or removal refused (orva\n"
    "help activate), or a file that add refused; 1 verify found a changed file; 2 usage\n"
    "error; 20 the package is not in the state the command needs; 30 failed and undone\n"
    "(add: the copy failed); 31 finished at the next start; 40 check found lines to fix;\n"
    "100 another install or removal is under way.\n"
    "The help of each command lists the statuses it gives.\n";

// Each entry holds, in order: name, argument synopsis, one-line summary, help text, options, exit
// lines, required positional count and the function to run, plus an optional count of extra
// positionals. Examples are kAnyNumber for add, 2 for log and 1 for verify. Table order is the
// order of the general help and of CommandNames. Under log's counts, "orva log -n 5" passes,
// because "-n" and "5" are two positionals.
const std::vector<Command> kCommands = {
    {"folders", "", "print the six folders in force",
     "Prints one line KEY=FOLDER for each row 0 to 5: the settings key and the folder the\n"
     "installer uses. For X-wing vs TIE Fighter, Balance of Power and X-wing Alliance that\n"
     "is the game's registry record when there is one, whatever folder was saved; for TIE\n"
     "Fighter 95 the saved folder, else the registry record; for the others the saved\n"
     "folder, else the built-in default. A value that is no folder on this system (not a\n"
     "whole path; on Linux a drive path without a Wine prefix that has that drive) counts\n"
     "as not set: it is shown as KEY=VALUE (not set: why).\n",
     {},
     "  0     done\n",
     0, RunFolders},
    {"set-folder", "ROW PATH", "save the folder of a row",
     "Saves PATH as the folder of ROW (0 to 5) in the settings file. An empty PATH clears\n"
     "the saved value, so the default applies again. A folder that does not exist is saved\n"
     "all the same, with a warning; so is one that a game's registry record overrides, and\n"
     "one that is no folder on this system (it counts as not set).\n",
     {},
     "  0     saved (a warning on standard error when the folder does not exist)\n",
     2, RunSetFolder},
    {"list", "TAB", "list the packages of a tab",
     "Prints the rows of tab TAB (0 to 5) as the window lists them, one line each:\n"
     "display name, tab, status (\"Installed\" or \"Ready to install\"), tab, list entry.\n"
     "The list entry is what activate takes: the package file, or its backup archive\n"
     "when the package is installed. Rows are sorted by list entry, without regard to case.\n",
     {},
     "  0     done (also for an empty tab)\n",
     1, RunList},
    {"add", "FILE...", "copy package files into the patch folder",
     "Copies each package FILE (\".ovx\") into the patch folder, as a drop on the window\n"
     "does, and prints where it went and the tab that lists it. Each copy is written under\n"
     "a scratch name, flushed and then renamed, so an interrupted copy never shows as a\n"
     "package. A file is refused, and nothing copied for it, when it is no package: another\n"
     "extension, a folder, no ZIP archive, a name that no tab lists, or a package that the\n"
     "install would refuse for its script or its damage. A package of the same name in\n"
     "the patch folder is replaced only with --replace, and never while it is installed\n"
     "(its removal reads its backup archive, not the package): remove it first.\n"
     "Every file is tried; the exit status is that of the first one refused.\n",
     {{"--replace", "replace a package of the same name that is not installed"}},
     "  0     every file was added\n"
     "  1     a file is no package: no such file, a folder, another extension, no ZIP\n"
     "        archive, or a name that no tab lists\n"
     "  2     its install.cfg is missing or unusable (the install's \"Can't read from patch!\")\n"
     "  11    an interrupted operation could not be ended yet\n"
     "  12    its script names no game\n"
     "  13    its script says \"uninstall\"\n"
     "  16    the package is damaged\n"
     "  17    the settings folder cannot be written\n"
     "  20    a package of its name is in the patch folder (without --replace) or is\n"
     "        installed, or the patch folder does not exist\n"
     "  30    the copy failed; the patch folder holds what it held before\n"
     "  100   an install or removal (in the window or another orva) is under way\n",
     1, RunAdd, kAnyNumber},
    {"activate", "ENTRY", "install or remove, as a double-click does",
     "Does what a double-click on the row with list entry ENTRY does: a package file is\n"
     "installed, a backup archive (NAME.backup) removes its package again. The package\n"
     "file of an installed package is refused (exit 20): installing it again would\n"
     "replace the backup archive that its removal needs.\n"
     "On a terminal the status and a progress bar are shown on standard error.\n"
     "\n" OSP_CONFLICTS_HELP "\n" OSP_DEPENDANTS_HELP,
     {kWithDependants, kForce, kReapply, kNoConflicts},
     "  0     done\n" OSP_REFUSALS
     "  20    ENTRY is the package file of an installed package, or a base package whose\n"
     "        game has other packages installed, without --with-dependants\n" OSP_CONFLICTS_EXIT OSP_CHANGED_EXIT
     OSP_REAPPLY_EXIT OSP_RUN_EXITS,
     1, RunActivate},
    {"install", "NAME", "install a package that is not installed",
     "Installs the package NAME (its file name in the patch folder, \".ovx\" may be left\n"
     "out).\n"
     "\n" OSP_CONFLICTS_HELP,
     {kNoConflicts},
     "  0     installed\n" OSP_REFUSALS "  20    the package is already installed\n" OSP_CONFLICTS_EXIT OSP_RUN_EXITS,
     1, RunInstallCommand},
    {"remove", "NAME", "remove an installed package",
     "Removes the package NAME by running its backup archive.\n"
     "\n" OSP_DEPENDANTS_HELP,
     {kWithDependants, kForce, kReapply},
     "  0     removed\n" OSP_REFUSALS
     "  20    the package is not installed, or it is a base package whose game has other\n"
     "        packages installed, without --with-dependants\n" OSP_CHANGED_EXIT OSP_REAPPLY_EXIT OSP_RUN_EXITS,
     1, RunRemove},
    {"readme", "ENTRY", "print a package's read-me",
     "Prints the read-me (\"readme.txt\") of the package behind list entry ENTRY, byte for\n"
     "byte, to standard output; for a backup archive that of its package.\n",
     {},
     "  0     printed\n"
     "  1     no read-me: the package is not there, is no ZIP archive or holds none\n",
     1, RunReadme},
    {"check", "ENTRY", "what an install or removal would change",
     "Prints the plan of what activate ENTRY would do (a package file: its install; a\n"
     "backup archive: its removal), worked out with every test of the real one but\n"
     "without claiming a slot, writing a backup archive or touching a file. The first\n"
     "line says whether it would go ahead. Then one line each: every refusal with the\n"
     "window's message, the game and its folder, the slot to be claimed or released,\n"
     "the backup archive (its size estimated), and every file that would be created,\n"
     "replaced, patched (the bytes and their ranges, counted from 0), changed by text\n"
     "(the line numbers), deleted or restored. Below a change, each installed package\n"
     "that changed the same file, and how: the same bytes, the same lines or the whole\n"
     "file (a conflict), or other bytes or lines (none).\n"
     "With --format tsv: no first line, and every line CHANGE, FILE, DETAIL and the\n"
     "packages met (\"NAME (how)\", separated by \"; \"), separated by tabs.\n"
     "\n"
     "On standard error it names every line of a package's install.cfg that the\n"
     "install would refuse or fail on, and every line it would pass over (see orva help\n"
     "script).\n"
     "Every entry is read whole, so an entry whose data is damaged is named here (exit\n"
     "16) rather than part-way through an install.\n",
     {{"--format", "text (the default) or tsv", "FORMAT"}},
     "  0     the install or removal would go ahead; install.cfg has nothing to point out\n"
     "  1-10  it would be refused, with the window's message (see orva help activate for\n"
     "  12-14 the numbers)\n"
     "  16    the package or backup archive is damaged or cannot be read here\n"
     "  18    a file it would change is a device, a pipe or a socket\n"
     "  20    ENTRY is the package file of an installed package (as activate refuses it)\n"
     OSP_CHANGED_EXIT
     "  30    a step would fail (a text range the file does not hold), and the whole\n"
     "        operation be undone\n"
     "  40    the install would go ahead, but install.cfg has lines it would pass over or\n"
     "        fail on\n",
     1, RunCheck},
    {"conflicts", "TAB", "the packages of a tab that collide, and how",
     "For every package of tab TAB (0 to 5), installed or not, prints which other\n"
     "packages of its game it meets in a game file: the installed ones, and those of\n"
     "the tab that are not installed (as if installed after the others). A conflict is\n"
     "a byte or a line that both change, or a file that one of them changes as a whole;\n"
     "other bytes or lines of one file are said to be no conflict. A package's own\n"
     "backup archive is not another package. Packages come sorted by list entry.\n",
     {},
     "  0     printed (also when nothing collides)\n",
     1, RunConflicts},
    {"pack", "FOLDER OUTPUT.ovx", "build a package from a folder",
     "Builds a package from FOLDER, which holds \"install.cfg\" and the package's files;\n"
     "files in sub-folders keep their place (entry names with \"/\"). It refuses what the\n"
     "install would refuse or fail on: names that leave the game folder, ordinary files\n"
     "whose name holds a blank, tab or apostrophe, data entries that carry none of the\n"
     "marks .zt .t95 .114 .bop .202 .txt .1 .2 .3 (the install would also copy them\n"
     "into the game folder), and script lines that the install refuses the package over.\n"
     "Lines the install would pass over or read otherwise than written are warnings:\n"
     "pack refuses them too unless given --allow-warnings. On a terminal it shows its\n"
     "progress on standard error.\n",
     {{"--allow-warnings", "write the package although install.cfg has warnings"}},
     "  0     written\n"
     "  1     refused (every reason on standard error), or OUTPUT could not be written\n",
     2, RunPack},
    {"mkpatch", "ORIGINAL MODIFIED OUTPUT", "write patch data from two versions of a file",
     "Writes patch data that turns ORIGINAL into MODIFIED, for a patchfile line. Both\n"
     "files must have the same size and differ. Nearby changes share one record; at most\n"
     "32767 records.\n",
     {},
     "  0     written\n"
     "  1     refused (no difference, sizes differ, too many changes), a file could not\n"
     "        be read, or OUTPUT could not be written\n",
     3, RunMkpatch},
    {"status", "", "list every installed package of all six tabs",
     "Prints one line per installed package, sorted by game, then by the order of the\n"
     "installs: tab, display name, list entry, slot (\"-\" for none), installed at (local\n"
     "time), files changed, separated by tabs. A package installed before the record of\n"
     "installs was kept shows its backup archive's file time, marked \"(backup file time)\".\n",
     {},
     "  0     printed\n",
     0, RunStatus},
    {"log", "[-n N]", "print the history of installs and removals",
     "Prints the history log, oldest first, or its last N lines: local time, operation\n"
     "(install, removal, dependant removal, recovery), list entry, outcome (committed,\n"
     "undone with the cause, refused with the result number and message), files changed,\n"
     "separated by tabs.\n",
     {},
     "  0     printed (nothing when no operation was recorded yet)\n",
     0, RunLog, 2},
    {"verify", "[ENTRY | --all]", "check that the game folders still hold what installs left",
     "Compares the game files that the install of ENTRY (a package or its backup archive;\n"
     "every installed package without ENTRY or with --all) left with the fingerprint taken\n"
     "when it committed: size and SHA-256 of every file it created, replaced, patched or\n"
     "rewrote. Prints \"intact\" per package, or each file that differs or is missing;\n"
     "\"no fingerprint\" for an install made before fingerprints were kept. Exit 1 when a\n"
     "file differs or is missing, 20 when ENTRY is not installed.\n",
     {kAll},
     "  0     every package checked is intact, or has no fingerprint\n"
     "  1     a file differs from what the install left, or is missing\n"
     "  20    ENTRY is not installed\n",
     0, RunVerify, 1},
};

// Topics of "orva help" that are no command.
constexpr std::string_view kScriptTopic = "script";

// Exact, case-sensitive, linear search of the table. It returns null for any name not listed, and
// its callers turn that into an unknown-command error.
const Command* Find(std::string_view name) {
    for (const Command& c : kCommands) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

// Options come first, each in brackets with its value name when it takes one, and the arguments
// after them. For check this gives "orva check [--format FORMAT] ENTRY".
std::string Synopsis(const Command& c) {
    std::string line = "orva " + std::string(c.name);
    for (const Option& o : c.options) {
        line += " [" + std::string(o.name) + (o.value.empty() ? "" : " " + std::string(o.value)) + "]";
    }
    if (!c.arguments.empty()) line += " " + std::string(c.arguments);
    return line;
}

// A plain substring test on the argument synopsis. It holds for set-folder ("ROW PATH"), list and
// conflicts ("TAB").
bool TakesRow(const Command& c) {
    return c.arguments.find("ROW") != std::string_view::npos || c.arguments.find("TAB") != std::string_view::npos;
}

// Writes the fixed heading, one aligned line per command in table order, the authors' topic, then
// the row list and the program-wide exit statuses.
void ProgramHelp(FILE* out) {
    std::fputs("usage: orva COMMAND [ARGUMENTS]\n"
               "       orva help [COMMAND | script] | orva COMMAND --help | orva --version\n\n"
               "The command-line companion of the Orvalan Ship Patcher: the same folders,\n"
               "package list and installs as the window.\n\nCommands:\n",
               out);
    // Summaries start at column 34.
    constexpr size_t kColumn = 34;
    for (const Command& c : kCommands) {
        std::string left = "  " + std::string(c.name) + " " + std::string(c.arguments);
        // A long synopsis takes a line of its own, its summary the next one.
        if (left.size() + 1 > kColumn) {
            left += "\n" + std::string(kColumn, ' ');
        } else {
            // Shorter left parts are padded with blanks up to the column. "  add FILE..." has 13
            // characters and gets 21 blanks.
            left.resize(kColumn, ' ');
        }
        std::fprintf(out, "%s%s\n", left.c_str(), std::string(c.summary).c_str());
    }
    std::fputs("\nFor package authors:\n"
               "  orva help script                the package format and the install-script\n"
               "                                  language, with an example\n",
               out);
    std::fprintf(out, "\n%s\n%s", std::string(kRows).c_str(), std::string(kProgramExits).c_str());
}

// The order is fixed: usage line, help text, options, the row list when the command takes a row or
// tab, and last its exit lines followed by the shared usage-error line.
void CommandHelp(const Command& c, FILE* out) {
    std::fprintf(out, "usage: %s\n\n%s", Synopsis(c).c_str(), std::string(c.help).c_str());
    if (!c.options.empty()) {
        std::fputs("\nOptions:\n", out);
        for (const Option& o : c.options) {
            const std::string name = std::string(o.name) + (o.value.empty() ? "" : " " + std::string(o.value));
            // Option names with their value are padded to 20 columns. A longer one pushes its text
            // to the right rather than wrapping; "--with-dependants" has 17 characters and fits.
            std::fprintf(out, "  %-20s %s\n", name.c_str(), std::string(o.help).c_str());
        }
    }
    if (TakesRow(c)) std::fprintf(out, "\n%s", std::string(kRows).c_str());
    std::fprintf(out, "\nExit status:\n%s%s", std::string(c.exits).c_str(), std::string(kUsageExit).c_str());
}

// Table order. These names are what UnknownCommand offers to NearestName for a suggestion.
std::vector<std::string> CommandNames() {
    std::vector<std::string> names;
    for (const Command& c : kCommands) names.emplace_back(c.name);
    return names;
}

// Prints the error, an optional indented hint, the command's synopsis (or the generic one when c
// is null) and a pointer to its help. It always returns kExitUsage, so callers can return its
// result directly.
int UsageError(const std::string& text, const Command* c, const std::string& hint = {}) {
    ReportError(text);
    if (!hint.empty()) std::fprintf(stderr, "  %s\n", hint.c_str());
    std::fprintf(stderr, "usage: %s\n", c ? Synopsis(*c).c_str() : "orva COMMAND [ARGUMENTS]");
    std::fprintf(stderr, "Try 'orva %s'.\n", c ? ("help " + std::string(c->name)).c_str() : "--help");
    return kExitUsage;
}

// A suggestion is printed only when NearestName finds one. Otherwise the hint is empty and
// UsageError prints none.
int UnknownCommand(const std::string& name) {
    std::vector<std::string> names = CommandNames();
    std::string near = NearestName(name, names);
    return UsageError("unknown command '" + name + "'", nullptr, near.empty() ? "" : "did you mean " + near + "?");
}

bool IsHelpWord(std::string_view word) { return word == "--help" || word == "-h"; }

}  // namespace

const std::vector<Command>& Commands() { return kCommands; }

// The match is exact on whole words. A flag matches, but a value option never does, since
// RunProgram stores value options as "--name=VALUE"; those are read with OptionValue.
bool HasOption(const Arguments& args, std::string_view option) {
    return std::find(args.begin(), args.end(), option) != args.end();
}

// Returns the text after "option=" in the first argument that starts with it. For example,
// "--format=tsv" gives "tsv". An empty value such as "--format=" gives the empty string, not the
// fallback. The fallback is returned only when no argument carries the prefix.
std::string OptionValue(const Arguments& args, std::string_view option, const std::string& fallback) {
    const std::string prefix = std::string(option) + "=";
    for (const std::string& a : args) {
        if (a.rfind(prefix, 0) == 0) return a.substr(prefix.size());
    }
    return fallback;
}

// Builds an Outcome from what the installer prepared (package name, slot, detail) and the given
// result. It then reports through ReportOutcome, so a refusal before running gets its message,
// hints and exit number in the same way as a finished operation.
int ReportRefusal(const install::Installer& installer, install::InstallResult result) {
    install::Outcome refused;
    refused.result = result;
    refused.package = installer.Prepared().packageName;
    refused.slot = installer.Prepared().slot;
    refused.detail = installer.Detail();
    return ReportOutcome(refused, installer);
}

int ReportOutcome(const install::Outcome& outcome, const install::Installer& installer) {
    using Kind = install::Outcome::Kind;
    // Recovery text is reported first, on its own line. The copy handed to OutcomeMessage has its
    // recovery cleared.
    if (!outcome.recovery.empty()) ReportError(outcome.recovery);
    install::Outcome shown = outcome;
    shown.recovery.clear();
    // An empty message reports nothing. Refusal hints are gathered only for Refused outcomes.
    if (const std::string message = install::OutcomeMessage(shown); !message.empty()) {
        std::vector<std::string> hints;
        if (outcome.kind == Kind::Refused) hints = RefusalHints(installer, outcome.result);
        Report(outcome.package, message, hints);
    }
    // Each outcome kind has its own exit status: a refusal keeps its result's number, an undone
    // run gives kExitUndone, a run left for recovery gives kExitUnfinished. A kind value outside
    // the four listed falls to kExitUndone after the switch.
    switch (outcome.kind) {
        case Kind::Committed: return kExitOk;
        case Kind::Refused: return install::RefusalNumber(outcome.result);
        case Kind::Undone: return kExitUndone;
        case Kind::LeftForRecovery: return kExitUnfinished;
    }
    return kExitUndone;
}

// Accepts exactly one character from '0' to '5'. Inputs such as "05", " 3", "6" and "" are
// refused, and row is left unchanged on refusal.
bool ParseRow(const std::string& text, int& row) {
    if (text.size() != 1 || text[0] < '0' || text[0] > '5') return false;
    row = text[0] - '0';
    return true;
}

// The checks run in this order: a help word or --version as the first argument, then "help", then
// the command lookup, then a help word anywhere after it, then option parsing, the argument count
// and interrupted-operation recovery, and last the command itself.
int RunProgram(int argc, char** argv) {
    // argv[0] is skipped when present. With argc of 0 the range is empty and the call ends as a
    // usage error.
    Arguments args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (args.empty()) return UsageError("no command given", nullptr);
    if (IsHelpWord(args[0])) {
        ProgramHelp(stdout);
        return kExitOk;
    }
    if (args[0] == "--version") {
        std::printf("orva (Orvalan Ship Patcher) %s\n", OSP_VERSION);
        return kExitOk;
    }
    if (args[0] == "help") {
        if (args.size() == 1) {
            ProgramHelp(stdout);
            return kExitOk;
        }
        // "help" takes at most one topic. "orva help add check" is a usage error, not two help
        // texts.
        if (args.size() > 2) return UsageError("help takes one command name", nullptr);
        if (args[1] == kScriptTopic) {
            ScriptHelp(stdout);
            return kExitOk;
        }
        const Command* c = Find(args[1]);
        if (!c) return UnknownCommand(args[1]);
        CommandHelp(*c, stdout);
        return kExitOk;
    }
    const Command* c = Find(args[0]);
    if (!c) return UnknownCommand(args[0]);
    // A help word anywhere after the command shows that command's help and runs nothing. "orva add
    // x.ovx -h" adds no file.
    if (std::any_of(args.begin() + 1, args.end(), IsHelpWord)) {
        CommandHelp(*c, stdout);
        return kExitOk;
    }
    Arguments positional, options;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        // A word belongs to a known option when it equals the option's name or, for an option that
        // takes a value, starts with "name=".
        const auto known = std::find_if(c->options.begin(), c->options.end(), [&word](const Option& o) {
            return o.name == word || (!o.value.empty() && word.rfind(std::string(o.name) + "=", 0) == 0);
        });
        // A value option is stored as "--name=VALUE". "--format tsv" takes the next word as its
        // value, and a trailing "--format" with nothing after it is a usage error. Only the first
        // occurrence is kept, so "--format=tsv --format=text" keeps tsv.
        if (known != c->options.end() && !known->value.empty()) {
            // "--name=VALUE", or "--name VALUE"; the first one given counts.
            std::string given = word;
            if (word == known->name) {
                if (i + 1 == args.size()) return UsageError(word + " needs a value", c);
                given += "=" + args[++i];
            }
            const std::string prefix = std::string(known->name) + "=";
            if (std::none_of(options.begin(), options.end(),
                             [&](const std::string& o) { return o.rfind(prefix, 0) == 0; })) {
                options.push_back(given);
            }
        } else if (known != c->options.end()) {
            // Flags are stored once however often they are given.
            if (!HasOption(options, word)) options.push_back(word);
        } else if (word.size() > 2 && word.rfind("--", 0) == 0) {
            return UsageError(std::string(c->name) + " has no option '" + word + "'", c);
        } else {
            positional.push_back(word);
        }
    }
    // Positionals must number from argumentCount to argumentCount plus optionalCount. For log (0
    // and 2) the error reads "log takes 0 to 2 arguments". For add (kAnyNumber) it reads "add
    // takes at least 1 argument".
    if (positional.size() < c->argumentCount || positional.size() > c->argumentCount + c->optionalCount) {
        std::string count = std::to_string(c->argumentCount);
        if (c->optionalCount == kAnyNumber) {
            count = "at least " + count;
        } else if (c->optionalCount > 0) {
            count += " to " + std::to_string(c->argumentCount + c->optionalCount);
        }
        return UsageError(std::string(c->name) + " takes " + count + " argument" +
                              (c->argumentCount + (c->optionalCount == kAnyNumber ? 0 : c->optionalCount) == 1 ? "" : "s"),
                          c);
    }
    // An install or removal that was interrupted (a crash, a power cut) is finished or undone
    // before anything else, and the user is told once.
    {
        // Recovery runs only after the command line was accepted, so help, --version and usage
        // errors never trigger it. It runs before every command, including those that only read.
        // The Settings object here is destroyed at the end of the block, before the command runs.
        platform::Settings settings;
        std::string told = install::RecoverInterrupted(settings);
        if (!told.empty()) ReportError(told);
    }
    // Options are appended after the positionals, so each command finds its positionals from
    // args[0] on, as RunPack reads args[0] and args[1]. A command that walks every argument, such
    // as RunAdd, must skip the option words itself.
    positional.insert(positional.end(), options.begin(), options.end());
    return c->run(positional);
}

}  // namespace cli
