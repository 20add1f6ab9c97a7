// The text and delete handlers of the command walks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "install/ScriptWalk.h"
#include "install/StepContext.h"

namespace install {

// "textfile" entry file line [count]: replaces count lines of file from line on by lines of
// entry, saving the replaced ones.
bool DoTextFile(StepContext& context, ScriptWalk& walk);
// "deletefile" file (both walks). A file that is not there is nothing to delete.
bool DoDeleteFile(StepContext& context, ScriptWalk& walk);

// Lines split at line feeds; a carriage return directly before the line feed is dropped, as
// text-mode reading does. A last line without line feed counts; an end after a line feed adds
// no empty line.
std::vector<std::string_view> SplitTextLines(std::string_view text);

}  // namespace install
