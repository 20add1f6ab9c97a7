// How orva tells its user what went wrong, on standard error: "orva: SUBJECT: WHAT", where
// SUBJECT is the list entry or path concerned, and below it, indented by two spaces, the
// further lines of the message and a hint where one helps (a near name, the command that
// sets a folder). Also the few questions about paths and names that such hints ask.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// "orva: " + text.
void ReportError(const std::string& text);
// "orva: SUBJECT: " + the first line of message, then every further line of message and
// every hint on a line of its own, indented by two spaces.
void Report(const std::string& subject, const std::string& message,
            const std::vector<std::string>& hints = {});

// A core path in the form the user knows on this system (os::Current().DisplayPath).
std::string Shown(const std::string& path);

// The candidate most like wanted, compared without regard to case: one a few typing
// mistakes away (letters left out, added, changed or swapped), or the only one that holds
// wanted whole. Empty when none is that near, or when wanted is one of them.
std::string NearestName(std::string_view wanted, const std::vector<std::string>& candidates);

// Why the file path cannot be read: "no such file" (saying so when its folder does not exist
// either), "a folder, not a file", or "cannot be read".
std::string ReadTrouble(const std::string& path);
// Why the file path could not be written: "a folder", "its folder ... does not exist", or
// "cannot be written".
std::string WriteTrouble(const std::string& path);

// The names in folder (not below it) that end in one of the extensions, in no set order.
std::vector<std::string> NamesIn(const std::string& folder, const std::vector<std::string>& extensions);

}  // namespace cli
