/*
 * Compares what two packages change in a game folder and puts the meetings into words. A Footprint
 * keeps one FileTouch per file key; each touch carries byte spans, line spans, whether it patches
 * bytes and whether it replaces the whole file. Add joins repeated touches of a file into one.
 * Meetings runs Meet for each file of one footprint against the other. Meet sorts each meeting
 * into whole-file, same or other bytes, and same or other lines. ConflictLines and
 * ConflictQuestion turn the list into deduplicated sentences.
 */
#include "install/Conflicts.h"

#include <algorithm>

#include "common/Ascii.h"
#include "install/StagingOs.h"
#include "install/UninstallScript.h"

namespace install {

namespace {

// The spans of both sides are put together and then merged by MergeSpans.
std::vector<Span> Joined(std::vector<Span> a, const std::vector<Span>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return MergeSpans(std::move(a));
}

// An empty folder matches nothing, so a footprint without a game folder never meets another.
bool SameFolder(const std::string& a, const std::string& b) {
    return !a.empty() && !b.empty() && StagingOs::PathKey(a) == StagingOs::PathKey(b);
}

// Whole-file meetings with the base package installed before are no collision: removing the
// base removes the later package first.
bool BaseUnderneath(const Footprint& a, const Footprint& b) {
    // When the ages are equal, b counts as the older and a as the newer.
    const Footprint& older = a.age < b.age ? a : b;
    const Footprint& newer = a.age < b.age ? b : a;
    return older.base && !newer.base;
}

std::string Other(const Conflict& c) {
    return c.installed ? "the installed " + c.package : c.package + " (not installed)";
}

std::string OtherShort(const Conflict& c) {
    return c.installed ? c.package : c.package + " (not installed)";
}

}  // namespace

void FileTouch::Join(const FileTouch& other) {
    bytes = Joined(bytes, other.bytes);
    lines = Joined(lines, other.lines);
    // The flags are ORed, so one whole-file touch makes the joined touch whole.
    patches = patches || other.patches;
    whole = whole || other.whole;
}

void Footprint::Add(const FileTouch& touch) {
    // The first touch of a file is kept, together with its spelling of the name; later touches are
    // joined into it.
    auto [at, added] = files.try_emplace(FileKey(touch.file), touch);
    if (!added) at->second.Join(touch);
}

bool Meet(const Footprint& mine, const FileTouch& touch, const Footprint& other, Conflict& conflict) {
    if (!SameFolder(mine.gameFolder, other.gameFolder)) return false;
    // A package never meets itself: an installed package's own backup archive, or the
    // package file of the backup archive being looked at.
    if (common::EqualsNoCase(mine.package, other.package)) return false;
    const auto found = other.files.find(FileKey(touch.file));
    if (found == other.files.end()) return false;
    const FileTouch& theirs = found->second;

    conflict = Conflict();
    conflict.file = touch.file;
    conflict.package = other.package;
    conflict.installed = other.installed;
    // Set only when this side patches bytes and does not replace the whole file; ConflictSentence
    // then says "patches" rather than "changes".
    conflict.byPatch = touch.patches && !touch.whole;
    // A whole-file change on either side decides the kind before any spans are compared.
    if (touch.whole || theirs.whole) {
        if (BaseUnderneath(mine, other)) return false;
        conflict.kind = Conflict::Kind::WholeFile;
        conflict.wholeHere = touch.whole;
        return true;
    }
    // Line spans are compared only when neither side patches bytes. A byte patch on either side
    // makes both sides compare byte spans.
    if (!touch.patches && !theirs.patches) {
        conflict.kind = SpansOverlap(touch.lines, theirs.lines) ? Conflict::Kind::SameLines : Conflict::Kind::OtherLines;
    } else {
        conflict.kind = SpansOverlap(touch.bytes, theirs.bytes) ? Conflict::Kind::SameBytes : Conflict::Kind::OtherBytes;
    }
    return true;
}

std::vector<Conflict> Meetings(const Footprint& mine, const Footprint& other) {
    std::vector<Conflict> meetings;
    for (const auto& [key, touch] : mine.files) {
        Conflict conflict;
        if (Meet(mine, touch, other, conflict)) meetings.push_back(conflict);
    }
    return meetings;
}

std::string ConflictSentence(const std::string& package, const Conflict& c) {
    // With an empty package name the sentence starts with the verb.
    std::string text = package.empty() ? std::string() : package + " ";
    switch (c.kind) {
        case Conflict::Kind::SameBytes:
            return text + "changes the same bytes of " + c.file + " as " + Other(c);
        case Conflict::Kind::SameLines:
            return text + "changes the same lines of " + c.file + " as " + Other(c);
        case Conflict::Kind::WholeFile:
            if (c.wholeHere) return text + "changes all of " + c.file + ", which " + Other(c) + " changes too";
            return text + "changes " + c.file + ", which " + Other(c) + " changes as a whole";
        case Conflict::Kind::OtherBytes:
            // The milder kinds name the other package without "the installed".
            return text + (c.byPatch ? "patches" : "changes") + " other bytes of " + c.file + " than " + OtherShort(c);
        case Conflict::Kind::OtherLines:
            return text + "changes other lines of " + c.file + " than " + OtherShort(c);
    }
    return text;
}

std::string ConflictLines(const std::string& package, const std::vector<Conflict>& collisions) {
    std::vector<std::string> sentences;
    for (const Conflict& c : collisions) {
        std::string sentence = ConflictSentence(package, c) + ".";
        // Two meetings that read the same are printed once, and the first one's position is kept.
        if (std::find(sentences.begin(), sentences.end(), sentence) == sentences.end()) sentences.push_back(sentence);
    }
    std::string text;
    for (const std::string& s : sentences) text += (text.empty() ? "" : "\n") + s;
    return text;
}

std::string ConflictQuestion(const std::string& package, const std::vector<Conflict>& collisions) {
    const std::string lines = ConflictLines(package, collisions);
    // One sentence gets the question on the same line, as in "X changes all of f, which Y changes
    // too. Install anyway?". Several sentences get it on a line of its own.
    return lines + (lines.find('\n') == std::string::npos ? " " : "\n") + "Install anyway?";
}

}  // namespace install
