#include "install/TextStep.h"

#include "os/Os.h"
#include "package/EntryNames.h"
#include "package/Script.h"

namespace install {

std::vector<TextLine> SplitTextLines(std::string_view text) {
    std::vector<TextLine> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t lf = text.find('\n', pos);
        size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        size_t cut = lf == std::string_view::npos ? text.size() : lf;
        if (lf != std::string_view::npos && cut > pos && text[cut - 1] == '\r') --cut;
        lines.push_back({text.substr(pos, cut - pos), text.substr(cut, end - cut)});
        pos = end;
    }
    return lines;
}

std::string_view TextBefore(std::string_view text, std::string_view end) {
    if (end == "\n") {
        while (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    }
    return text;
}

void ReadTextRange(package::Tokenizer& tokens, int32_t& line, int32_t& count) {
    line = package::ReadNumber(tokens.NextToken());
    count = tokens.HasMoreTokens() ? package::ReadNumber(tokens.NextToken()) : 1;
}

size_t LinesBefore(int32_t line) { return line > 1 ? static_cast<size_t>(line) - 1 : 0; }

bool TextRangeFits(size_t targetLines, size_t entryLines, int32_t line, int32_t count) {
    return count > 0 && targetLines >= LinesBefore(line) + static_cast<size_t>(count) &&
           entryLines >= static_cast<size_t>(count);
}

bool DoDeleteFile(StepContext& context, ScriptWalk& walk) {
    context.view.SetStatus(kStatusDeleting);
    // A removal deletes what its install created, named as the package spelled it; on a
    // case-sensitive file system another file may differ from it only in case.
    const std::string name = context.removal ? walk.WordAsWritten(1) : walk.NextWord();
    if (!package::StaysInside(name)) return context.Fail(name, "lies outside the game folder");
    const std::string target = context.Target(name);
    if (!context.fs.Exists(target) || context.fs.IsFolder(target)) return true;
    // An install keeps the file whole in the backup archive first; one it could not keep is
    // not deleted.
    if (!context.SaveFirstState(name)) return false;
    return context.fs.RemoveFile(target) || context.Fail(target, "could not be deleted");
}

bool DoTextFile(StepContext& context, ScriptWalk& walk) {
    FileLine words;
    if (!context.ReadFileLine(walk, words, true)) return false;
    const std::vector<char>& block = words.data;
    const std::string& target = words.target;
    const std::string& file = words.file;
    int32_t line = 0, count = 0;
    ReadTextRange(walk.Tokens(), line, count);
    RemovalLoss::Kind kind = RemovalLoss::Kind::Missing;
    if (context.removal && TextUndoBlocked(context.fs, target, line, count, kind) && context.LeavesUndone(kind, walk)) {
        return true;
    }
    std::string text;
    if (!os::ReadWholeFile(context.fs, target, text)) return context.Fail(target, "could not be read");

    const std::vector<TextLine> targetLines = SplitTextLines(text);
    const std::vector<TextLine> entryLines =
        SplitTextLines(block.empty() ? std::string_view() : std::string_view(block.data()));
    const size_t before = LinesBefore(line);

    // A range that the file or the entry cannot fill, or an empty one, could not be put back
    // exactly by the removal: the install is undone rather than the line passed over.
    if (!TextRangeFits(targetLines.size(), entryLines.size(), line, count)) {
        return context.Fail(target, kLinesMissing);
    }

    // Only the text of the range changes: the lines around it, and every line end, stay as
    // they are in the file.
    std::string content;
    std::string replaced;
    for (size_t i = 0; i < targetLines.size(); ++i) {
        const bool inRange = i >= before && i < before + static_cast<size_t>(count);
        (content += inRange ? TextBefore(entryLines[i - before].text, targetLines[i].end) : targetLines[i].text) +=
            targetLines[i].end;
        if (inRange) (replaced += targetLines[i].text) += "\r\n";
    }

    if (context.SavesWhole(file)) {
        if (!context.SaveFirstState(file)) return false;
    } else if (!context.removal) {
        std::string name = context.script.ReserveBackupEntry(words.entry);
        // The replaced lines go into the backup archive before the file changes; without
        // them the change is not made.
        if (!context.writer.AddMemory(name, replaced.data(), static_cast<int64_t>(replaced.size()))) {
            return context.Fail(target, "its earlier lines could not be saved in the backup archive");
        }
        std::string undo = "TextFile ";
        undo.append(name).append(" ").append(file).append(" ").append(std::to_string(line));
        if (count > 1) undo.append(" ").append(std::to_string(count));
        context.script.AddWalkUndo(undo.append("\r\n"), file);
    }
    return os::ReplaceWholeFile(context.fs, target, content) || context.Fail(target, "could not be written");
}

}  // namespace install
