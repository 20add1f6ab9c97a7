// The commands of a script, read by the one rule of every pass: each Next moves to the next
// line, splits it and answers its command, the tokenizer then standing after the command word;
// false after the last line.
#pragma once

#include <string>
#include <string_view>

#include "package/Script.h"

namespace install {

// The keyword tables, the same for every pass.
const package::Keywords& ScriptKeywords();

class ScriptWalk {
public:
    explicit ScriptWalk(std::string_view script) : lines(script) {}
    bool Next(int& command) {
        if (!lines.Next(line)) return false;
        tokens.Split(line);
        command = ScriptKeywords().Command(tokens.NextToken());
        return true;
    }
    package::Tokenizer& Tokens() { return tokens; }
    std::string NextWord() { return tokens.NextToken(); }

private:
    package::ScriptLines lines;
    package::Tokenizer tokens;
    std::string line;
};

}  // namespace install
