/*
 * Reads an install script the way the install does and collects findings, each tied to a script
 * line or to the package as a whole. CheckScript builds a fresh Checker per call. Run cuts the
 * script at any zero byte and refuses CR-only line ends. It then tokenizes each line, dispatches
 * on its command word, and checks the arguments against the package's entries. Every finding takes
 * the Checker's current line, so that member is set before each Add. After the walk come
 * package-wide checks: textfile lines without a positive slot, a missing game line, and marked
 * entries that no line names.
 */
#include "cli/ScriptCheck.h"

#include <algorithm>
#include <limits>
#include <map>

#include "cli/Report.h"
#include "common/Ascii.h"
#include "install/DataEntries.h"
#include "install/PatchData.h"
#include "install/TextStep.h"
#include "package/ArchiveReader.h"
#include "package/EntryNames.h"
#include "package/Script.h"

namespace cli {

namespace {

using Severity = ScriptFinding::Severity;

constexpr std::string_view kGameList = "tiecd, tie, xvt, bop or xwa";

std::string Quoted(std::string_view word) { return "'" + std::string(word) + "'"; }

// An optional sign and at least one digit, nothing else.
bool IsPlainNumber(std::string_view word) {
    // Example: "+" alone and "" are no numbers, while "-12" is one. A leading sign is skipped
    // before the digit loop.
    size_t i = (!word.empty() && (word[0] == '+' || word[0] == '-')) ? 1 : 0;
    if (i == word.size()) return false;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') return false;
    }
    return true;
}

// Any result strictly between the two limits proves the word fit. Only a result equal to a limit
// needs the spelling test below.
bool FitsNumber(std::string_view word) {
    const int32_t value = package::ReadNumber(word);
    if (value != std::numeric_limits<int32_t>::max() && value != std::numeric_limits<int32_t>::min()) {
        return true;
    }
    // The limits themselves fit; anything beyond reads as them.
    return word == "2147483647" || word == "+2147483647" || word == "-2147483648";
}

// Returns the table's keys in map order, so in sorted order, without leaveOut. The values are not
// used.
std::vector<std::string> Keywords(const std::map<std::string, int>& table, std::string_view leaveOut) {
    std::vector<std::string> words;
    for (const auto& [word, value] : table) {
        if (word != leaveOut) words.push_back(word);
    }
    return words;
}

std::string DidYouMean(std::string_view word, const std::vector<std::string>& candidates) {
    const std::string near = NearestName(word, candidates);
    return near.empty() ? std::string() : "did you mean " + Quoted(near) + "?";
}

class Checker {
public:
    Checker(const PackageEntries& entries) : entries(entries) {}

    std::vector<ScriptFinding> Run(std::string_view script);

private:
    // Stamps each finding with the current value of line, which the caller sets first. Findings
    // keep the order they are added in.
    void Add(Severity severity, std::string text, std::string hint = {}) {
        findings.push_back({severity, line, std::move(text), std::move(hint)});
    }
    // The number argument word of what, as the install reads it.
    void CheckNumber(const std::string& what, const std::string& word);
    void CheckExtraWords(const std::vector<std::string>& words, size_t read, const std::string& after);
    // The stored name of the entry the install finds for name, or empty.
    std::string FindEntry(const std::string& name) const;
    // A data entry of a patchfile or textfile line; its data when it can be read.
    bool CheckDataEntry(const std::string& command, const std::vector<std::string>& words, std::string& data);
    void CheckTarget(const std::string& command, const std::vector<std::string>& words, size_t at);
    void CheckEntriesNamedByNoLine();

    const PackageEntries& entries;
    package::Keywords keywords;
    std::vector<ScriptFinding> findings;
    // The script line being read, counted from 1. A value of 0 marks package-wide findings.
    size_t line = 0;
    std::vector<std::string> dataEntries;  // stored names that lines name
    // Lines of textfile commands, kept so they can be warned about once the final slot is known.
    std::vector<size_t> textLines;
    // Counts of game and slot lines seen so far. A slot line is judged against games at the moment
    // it appears, so line order matters.
    int games = 0, slots = 0;
    int32_t slot = -1;  // the last slot line's, as the install reads it
};

std::string Checker::FindEntry(const std::string& name) const {
    // Linear search that returns the first stored name whose cleaned form matches name regardless
    // of case. The stored form is returned so the read and the unused-entry check use the exact
    // archive name.
    for (const std::string& stored : entries.names) {
        if (common::EqualsNoCase(package::CleanEntryName(stored), name)) return stored;
    }
    return {};
}

void Checker::CheckNumber(const std::string& what, const std::string& word) {
    const int32_t value = package::ReadNumber(word);
    // The value is read first so both warnings can say what the install will use. The plain-number
    // test comes first, so "1x" is called no number rather than out of range.
    if (!IsPlainNumber(word)) {
        Add(Severity::Warning, Quoted(word) + " is no number: the install reads the " + what + " as " +
                                   std::to_string(value));
    } else if (!FitsNumber(word)) {
        Add(Severity::Warning, Quoted(word) + " is out of range: the install reads the " + what + " as " +
                                   std::to_string(value));
    }
}

void Checker::CheckExtraWords(const std::vector<std::string>& words, size_t read, const std::string& after) {
    if (words.size() <= read) return;
    std::string rest;
    // Joins the unread words with single blanks. Example: words game, xwa, tie with read 2 give
    // "'tie' after the game is not read".
    for (size_t i = read; i < words.size(); ++i) rest += (rest.empty() ? "" : " ") + words[i];
    Add(Severity::Warning, Quoted(rest) + " after " + after + " is not read",
        "names cannot hold blanks, tabs or apostrophes");
}

bool Checker::CheckDataEntry(const std::string& command, const std::vector<std::string>& words,
                             std::string& data) {
    if (words.size() < 2) {
        Add(Severity::Error, "the " + command + " line names no data entry: the install refuses the package");
        return false;
    }
    const std::string& name = words[1];
    const std::string stored = FindEntry(name);
    if (stored.empty()) {
        Add(Severity::Error, Quoted(name) + " is not in the package: the install refuses it",
            DidYouMean(name, entries.names));
        return false;
    }
    // The name is recorded before the mark and read checks, so an entry that is named but unmarked
    // or unreadable is not also reported as named by no line.
    dataEntries.push_back(stored);
    // An unmarked entry is still read. This error does not stop the line's other checks.
    if (!IsDataEntryName(package::CleanEntryName(stored))) {
        std::string marks;
        for (std::string_view m : install::DataEntryMarkers) marks += " " + std::string(m);
        Add(Severity::Error, "data entry " + Quoted(stored) + " carries none of the marks" + marks +
                                 ": the install would also copy it into the game folder");
    }
    // An empty read function counts as a failed read.
    if (!entries.read || !entries.read(stored, data)) {
        Add(Severity::Error, Quoted(stored) + " cannot be read: the install refuses the package");
        return false;
    }
    return true;
}

void Checker::CheckTarget(const std::string& command, const std::vector<std::string>& words, size_t at) {
    if (words.size() <= at) {
        // A missing game file name is only a warning for deletefile, but an error for patchfile
        // and textfile.
        Add(command == "deletefile" ? Severity::Warning : Severity::Error,
            "the " + command + " line names no game file");
        return;
    }
    if (!package::StaysInside(words[at])) {
        Add(Severity::Error, Quoted(words[at]) + " is no name inside the game folder: the install refuses the package");
    }
}

std::vector<ScriptFinding> Checker::Run(std::string_view script) {
    const std::string_view text = script.substr(0, script.find('\0'));
    if (text.size() < script.size() && script.find_first_not_of(std::string_view("\0 \t\r\n", 5), text.size()) !=
                                           std::string_view::npos) {
        line = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        Add(Severity::Warning, "a zero byte ends the script here: the install reads nothing after it");
    }
    // Any CR with no LF at all means CR-only line ends. This returns at once, so such a script
    // gets no line, game or entry findings. A one-line script "game xwa\r" also lands here.
    if (text.find('\r') != std::string_view::npos && text.find('\n') == std::string_view::npos) {
        line = 0;
        Add(Severity::Error, "install.cfg ends its lines with a carriage return alone: the install refuses it",
            "save it with LF or CR LF line ends");
        return findings;
    }

    package::ScriptLines lines(text);
    package::Tokenizer tokens;
    // Leaving out "none" keeps it from being offered as a near command word.
    const std::vector<std::string> commands = Keywords(keywords.commands, "none");
    const std::vector<std::string> gameWords = Keywords(keywords.platformKeywords, "");
    for (std::string raw; lines.Next(raw);) {
        line = lines.LineNumber();
        tokens.Split(raw);
        std::vector<std::string> words;
        while (tokens.HasMoreTokens()) words.push_back(tokens.NextToken());
        if (words.empty()) continue;
        if (raw.find('\r') != std::string::npos) {
            Add(Severity::Warning, "a carriage return inside the line becomes part of a word");
        }
        const std::string& first = words[0];
        const int command = keywords.Command(first);
        switch (command) {
            case package::kNone:
                // Stays silent for none and for words starting with a remark mark. Any other
                // unknown word gets a near command as its hint.
                if (first == "none" || kRemarkMarks.find(first[0]) != std::string_view::npos) break;
                Add(Severity::Warning, Quoted(first) + " is no command word: the install passes over this line",
                    DidYouMean(first, commands));
                break;
            case package::kGame:
                // The line is counted even when its game word is wrong, so a later slot line is
                // not also reported as coming before any game line.
                if (++games > 1) {
                    Add(Severity::Warning, "a second game line: the files go to the game of the last one");
                }
                if (words.size() < 2) {
                    Add(Severity::Error, "the game line names no game: the install refuses the package",
                        "write game " + std::string(kGameList));
                } else if (keywords.Platform(words[1]) == 0) {
                    std::string hint = DidYouMean(words[1], gameWords);
                    Add(Severity::Error, Quoted(words[1]) + " is no game: the install refuses the package",
                        hint.empty() ? "the games are " + std::string(kGameList) : hint);
                }
                CheckExtraWords(words, 2, "the game");
                break;
            case package::kSlot: {
                if (games == 0) {
                    Add(Severity::Error, "the slot line comes before any game line: the install refuses the package",
                        "put the game line first");
                }
                if (++slots > 1) {
                    Add(Severity::Error, "a second slot line: a package claims one slot, the install refuses it");
                }
                const std::string word = words.size() > 1 ? words[1] : std::string();
                if (word.empty()) {
                    Add(Severity::Warning, "the slot line names no number: the install reads slot 0");
                } else {
                    CheckNumber("slot", word);
                }
                // slot keeps the value of the last slot line, and a missing number counts as 0.
                // Example: "slot -3" warns and sets slot to -3, so every textfile line is warned
                // about at the end.
                slot = word.empty() ? 0 : package::ReadNumber(word);
                if (slot < 0) {
                    Add(Severity::Warning, "a negative slot claims nothing: the package counts as one without "
                                           "slot, whose removal resets the game");
                }
                CheckExtraWords(words, 2, "the slot number");
                break;
            }
            case package::kUninstall:
                Add(Severity::Error, "only a backup archive may hold an uninstall line: the install refuses the package");
                break;
            case package::kCopyFile:
                Add(Severity::Warning, "copyfile lines do nothing: every ordinary file of the package is copied anyway");
                break;
            case package::kPatchFile: {
                std::string data;
                if (CheckDataEntry("patchfile", words, data) &&
                    !install::PatchFits(data.data(), static_cast<int64_t>(data.size()), -1)) {
                    Add(Severity::Error, Quoted(words[1]) + " is no patch data (too short for its records): "
                                                            "the install refuses the package",
                        "make it with orva mkpatch");
                }
                CheckTarget("patchfile", words, 2);
                CheckExtraWords(words, 3, "the game file");
                break;
            }
            case package::kTextFile: {
                // Recorded before any check, so every textfile line, even a broken one, gets the
                // end-of-script slot warning when it applies.
                textLines.push_back(line);
                std::string data;
                const bool readable = CheckDataEntry("textfile", words, data);
                CheckTarget("textfile", words, 2);
                if (words.size() < 4) {
                    Add(Severity::Warning, "the textfile line names no first line: the install starts at line 1");
                } else {
                    CheckNumber("first line", words[3]);
                    if (package::ReadNumber(words[3]) < 1) {
                        Add(Severity::Warning, "line " + std::to_string(package::ReadNumber(words[3])) +
                                                   " does not exist: the install starts at line 1");
                    }
                }
                int32_t count = 1;
                if (words.size() > 4) {
                    CheckNumber("line count", words[4]);
                    count = package::ReadNumber(words[4]);
                }
                if (count < 1) {
                    Add(Severity::Error, "a line count of " + std::to_string(count) +
                                             " replaces nothing: the install fails on this line and is undone");
                } else if (readable) {
                    // This compares the count against the entry's own line count only. Example:
                    // "textfile names.txt strings.txt 3 2" with a one-line names.txt gives "holds
                    // 1 line for 2".
                    const size_t held = install::SplitTextLines(data).size();
                    if (held < static_cast<size_t>(count)) {
                        Add(Severity::Error, Quoted(words[1]) + " holds " + std::to_string(held) + " line" +
                                                 (held == 1 ? "" : "s") + " for " + std::to_string(count) +
                                                 ": the install fails on this line and is undone");
                    }
                }
                CheckExtraWords(words, 5, "the line count");
                break;
            }
            case package::kDeleteFile:
                CheckTarget("deletefile", words, 1);
                CheckExtraWords(words, 2, "the file name");
                break;
            default:
                break;
        }
    }
    // Text lines run only in the slot-mode walk.
    if (slot < 1) {
        // slot starts at -1, so a script with no slot line also gets this warning for each
        // textfile line, at that line's own number.
        for (size_t at : textLines) {
            line = at;
            Add(Severity::Warning, "textfile lines run only in packages with a slot of 1 or more: "
                                   "the install passes over this line");
        }
    }
    // Reset so the remaining findings are package-wide and carry no line number.
    line = 0;
    // A script with only a slot line already got the slot-before-game error, so this fires only
    // when neither line exists.
    if (games == 0 && slots == 0) {
        Add(Severity::Error, "install.cfg has no game line: the install refuses the package",
            "write game " + std::string(kGameList));
    }
    CheckEntriesNamedByNoLine();
    return findings;
}

// An ordinary file whose name carries a data mark is never copied; only a script line can
// make use of it.
void Checker::CheckEntriesNamedByNoLine() {
    for (const std::string& stored : entries.names) {
        // Folders end in a separator and carry no data.
        if (stored.empty() || stored.back() == '/' || stored.back() == '\\') continue;
        const std::string name = package::CleanEntryName(stored);
        if (common::EqualsNoCase(name, "readme.txt")) continue;
        // install.cfg and header.bmp count as data names but are used by their names, so no script
        // line is expected to name them.
        if (!IsDataEntryName(name) || common::EqualsNoCase(name, "install.cfg") ||
            common::EqualsNoCase(name, "header.bmp")) {
            continue;
        }
        bool named = false;
        // Compares stored names exactly, in the form FindEntry recorded them.
        for (const std::string& used : dataEntries) named = named || used == stored;
        if (named) continue;
        std::string mark;
        for (std::string_view m : install::DataEntryMarkers) {
            // The first marker, in DataEntryMarkers order, that the cleaned name holds is the one
            // quoted.
            if (mark.empty() && name.find(m) != std::string::npos) mark = std::string(m);
        }
        Add(Severity::Warning, Quoted(stored) + " is never copied into the game: its name holds the data mark " +
                                   Quoted(mark) + " and no line names it");
    }
}

}  // namespace

bool IsDataEntryName(const std::string& name) {
    package::EntryInfo info;
    // The name serves as both the plain and the stored name, and the entry is marked usable, so
    // only the name decides the install's own test.
    info.name = name;
    info.storedName = name;
    info.usable = true;
    return install::IsDataEntry(info, false);
}

std::vector<ScriptFinding> CheckScript(std::string_view script, const PackageEntries& entries) {
    // A new Checker per call, so counts, the slot and findings never carry over between scripts.
    return Checker(entries).Run(script);
}

std::string FindingText(const ScriptFinding& finding) {
    std::string text = finding.line > 0 ? "install.cfg:" + std::to_string(finding.line) + ": " : std::string();
    if (finding.severity == ScriptFinding::Severity::Warning) text += "warning: ";
    return text + finding.text;
}

}  // namespace cli
