// Where two packages meet in one game file, told by bytes and lines rather than by names. What
// an installed package changed is in its backup archive: the inverse patches give the bytes it
// wrote, the saved text lines the lines it replaced, and a file saved whole (or one it created
// or replaced, which its removal deletes) means the whole file. What a package not yet
// installed would change comes from the plan of its install.
//
// Two changes of one file collide when they write a byte in common, replace a line in common,
// or when either takes the file as a whole: then removing one of them, in the wrong order,
// writes over what the other one put there. Changes of different bytes (or different lines) of
// one file do not collide; the removals put back what each of them wrote, in any order.
//
// A text change whose lines keep their lengths writes the bytes of those lines; one that makes
// them longer or shorter moves every byte after them as well, so it counts as writing from its
// first line to the end of the file when set against byte patches.
//
// The base package of a game is the ground the game's other packages stand on: removing it
// removes every later package of its game first (BaseRemoval.h), so a file that it saved whole
// loses nothing to them, and that alone is no collision with a package installed after it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "install/Spans.h"

namespace install {

struct Conflict {
    enum class Kind {
        SameBytes,   // both write at least one byte in common
        SameLines,   // both replace at least one line in common
        WholeFile,   // one of them replaces, creates, deletes or saves the whole file
        OtherBytes,  // both write bytes of the file, none in common: no collision
        OtherLines,  // both replace lines of the file, none in common: no collision
    };
    Kind kind = Kind::SameBytes;
    std::string file;         // as this package names it
    std::string package;      // the other package: the stem of its file ("xwa-TIE_Hunter")
    bool installed = true;    // the other package is installed
    bool byPatch = false;     // this package's change is a byte patch (else text or whole)
    bool wholeHere = false;   // WholeFile: this package's change is the whole one

    bool Collides() const { return kind == Kind::SameBytes || kind == Kind::SameLines || kind == Kind::WholeFile; }
};

// What one package changes (or changed) in one game file.
struct FileTouch {
    std::string file;         // relative to the game folder, as the package names it
    std::vector<Span> bytes;  // the bytes it writes, in the file as it is now (merged)
    std::vector<Span> lines;  // the lines it replaces, numbered from 1 (merged)
    bool patches = false;     // some of its bytes come from patch data
    bool whole = false;       // it creates, replaces, deletes or saves the whole file

    // Adds other's changes of the same file.
    void Join(const FileTouch& other);
};

// Everything one package changes in its game folder.
struct Footprint {
    std::string package;      // the stem of its file name
    std::string listEntry;    // the package or backup archive it was read from
    std::string gameFolder;
    bool installed = false;
    bool base = false;        // a base package (its removal takes its game's other packages first)
    int64_t age = 0;          // install order: the lower, the older; packages not installed
                              // come after every installed one, base packages first
    std::map<std::string, FileTouch> files;  // by FileKey

    void Add(const FileTouch& touch);
};

// How the change touch of package mine meets the changes of other in the same file; false when
// other does not change that file or lives in another game folder.
bool Meet(const Footprint& mine, const FileTouch& touch, const Footprint& other, Conflict& conflict);

// Every meeting of mine's changes with other's, file by file in name order.
std::vector<Conflict> Meetings(const Footprint& mine, const Footprint& other);

// The sentence for a meeting of package's change: "xwa-Blue_Wing changes the same bytes of
// Spacecraft0.lst as the installed xwa-TIE_Hunter", "patches other bytes of Spacecraft0.lst
// than xwa-TIE_Hunter" (without package's name when it is empty).
std::string ConflictSentence(const std::string& package, const Conflict& conflict);

// The sentences of the collisions of package, each once, with a full stop, one a line.
std::string ConflictLines(const std::string& package, const std::vector<Conflict>& collisions);
// The question before an install that collides: ConflictLines, then "Install anyway?".
std::string ConflictQuestion(const std::string& package, const std::vector<Conflict>& collisions);

}  // namespace install
