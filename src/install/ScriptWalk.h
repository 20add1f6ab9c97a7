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
        if (!lines.Next(line, &written)) return false;
        tokens.Split(line);
        command = ScriptKeywords().Command(tokens.NextToken());
        return true;
    }
    package::Tokenizer& Tokens() { return tokens; }
    std::string NextWord() { return tokens.NextToken(); }
    // The current line, lowered as every pass reads it.
    const std::string& Line() const { return line; }
    // Word number index of the current line (0: the command word) in the case the script
    // wrote it, "empty" when the line has no such word: lowering changes no delimiter, so the
    // words of both forms stand at the same places. A removal deletes the files its backup
    // archive names as written, since on a case-sensitive file system another file's name
    // may differ from them only in case.
    std::string WordAsWritten(int index) const {
        package::Tokenizer words;
        words.Split(written);
        std::string word;
        for (int i = 0; i <= index; ++i) word = words.NextToken();
        return word;
    }

private:
    package::ScriptLines lines;
    package::Tokenizer tokens;
    std::string line;
    std::string written;
};

}  // namespace install
