// The text form of the engine's own records in the settings folder (the journal, the record of
// installs): one item per line, its fields separated by tabs; a tab, line feed, carriage return
// or "%" inside a field is written as %09, %0A, %0D or %25.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace install {

// The fields joined into one line, its line feed included; the first field (the key) is
// written as it is.
std::string FieldLine(std::initializer_list<std::string> fields);
// The fields of a line without its line feed.
std::vector<std::string> SplitFields(const std::string& line);
// The lines of text that end in a line feed; a last line without one was cut off and is left out.
std::vector<std::string> CompleteLines(const std::string& text);
// A decimal number; 0 for anything else.
int64_t FieldNumber(const std::string& field);

}  // namespace install
