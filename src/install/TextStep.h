// The text and delete handlers of the command walks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "install/ScriptWalk.h"
#include "install/StepContext.h"
#include "package/Script.h"

namespace install {

// "textfile" entry file line [count]: replaces the text of count lines of file from line on by
// lines of entry, saving the replaced ones. Every line keeps its own line end, so that the
// removal, which puts the saved text back the same way, gives back the file byte for byte.
bool DoTextFile(StepContext& context, ScriptWalk& walk);
// "deletefile" file (both walks). A file that is not there is nothing to delete.
bool DoDeleteFile(StepContext& context, ScriptWalk& walk);

// A line of a text file: its text, and the line end that follows it ("\r\n", "\n", or nothing
// for a last line without line feed).
struct TextLine {
    std::string_view text;
    std::string_view end;
};

// The line numbers of a "textfile" line, read after its entry and file words: the first line
// (from 1; 0 or less means 1) and the count (1 when the line has no count word).
void ReadTextRange(package::Tokenizer& tokens, int32_t& line, int32_t& count);
// How many lines of the file stand before the range.
size_t LinesBefore(int32_t line);
// Whether a file of targetLines lines and an entry of entryLines lines can fill the range; an
// empty range cannot be put back exactly by the removal either.
bool TextRangeFits(size_t targetLines, size_t entryLines, int32_t line, int32_t count);
// What is said of a file that cannot fill the range.
inline constexpr const char* kLinesMissing = "does not hold the lines to be replaced";

// Lines split at line feeds; a carriage return directly before the line feed belongs to the
// line end, as text-mode reading drops it. A last line without line feed counts; an end after
// a line feed adds no empty line.
std::vector<TextLine> SplitTextLines(std::string_view text);

// The text a line of a "textfile" entry takes in the file, before the line end end of the line
// it replaces. Carriage returns at the end of the text are dropped before a line feed alone:
// there they would join it into a CR LF, the line would read back with another line end, and
// its removal could not give the file back byte for byte.
std::string_view TextBefore(std::string_view text, std::string_view end);

}  // namespace install
