// A package's script and entries read the way an install reads them, line by line, for
// "orva check" and "orva pack": every line that the install would refuse the package over or
// fail on, and every line it would pass over or read otherwise than it is written, said
// before a player meets it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct ScriptFinding {
    enum class Severity {
        Error,    // the install refuses the package, fails on the line, or does harm
        Warning,  // the install passes over the line, or reads it otherwise than written
    };
    Severity severity = Severity::Error;
    size_t line = 0;   // in install.cfg, from 1; 0 for the package as a whole
    std::string text;  // what the install makes of it
    std::string hint;  // what to write instead, where that is clear; may be empty
};

// The package's entries: their names as stored ("/" between folders; folders end in "/"),
// and a way to read one by such a name.
struct PackageEntries {
    std::vector<std::string> names;
    std::function<bool(const std::string& name, std::string& data)> read;
};

// Lines beginning with one of these count as remarks and are passed over without a word:
// the install passes over every line whose first word is no command.
inline constexpr std::string_view kRemarkMarks = "#;";

std::vector<ScriptFinding> CheckScript(std::string_view script, const PackageEntries& entries);

// Whether the copy step leaves an entry of that name out of the game folder (install.cfg,
// header.bmp, and every name with a data mark).
bool IsDataEntryName(const std::string& name);

// "install.cfg:3: " (or nothing for line 0), "warning: " for a warning, the text.
std::string FindingText(const ScriptFinding& finding);

}  // namespace cli
