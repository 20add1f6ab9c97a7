// The uninstall script an install writes into its backup archive as "Install.cfg", and the
// bookkeeping that keeps its removal exact: which game files this install has already saved
// or created (the first state of a file is the one its removal brings back), and which entry
// names the backup archive already holds.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace install {

// The key by which a game file is known whatever the case and separators of its name.
std::string FileKey(const std::string& relName);

class UninstallScript {
public:
    // Empties the script and the bookkeeping for a new install.
    void Reset();
    // The head: "Game ", "Uninstall 1" and, for a package with a slot, "Slot ".
    void WriteHead(const std::string& gameName, int32_t slot);

    // A backup entry name not yet used by this install: name itself, else name + "~2", "~3"...
    // (still carrying name's data-entry marker, so the copy step of a removal leaves it alone).
    std::string ReserveBackupEntry(const std::string& name);
    // Notes an entry name (any case) that the backup archive now holds.
    void NoteBackupEntry(const std::string& name);
    // True the first time this install meets the game file relName (any case, "\" or "/").
    bool FirstTouch(const std::string& relName);

    // An undo line of the command walk and the game file it acts on.
    void AddWalkUndo(const std::string& line, const std::string& target);
    // Adds the walk's undo lines to the script: in action order, or last-first when two of them
    // act on one file, so that a removal undoes overlapping changes in reverse.
    void StoreWalkUndo();
    // A line of the copy step, appended as it comes.
    void AddLine(const std::string& line) { text += line; }

    const std::string& Text() const { return text; }

private:
    std::string text;
    std::set<std::string> touchedTargets;  // lower case, "/" separators
    std::set<std::string> backupEntries;   // lower case
    std::vector<std::string> walkUndo;
    std::vector<std::string> walkUndoTargets;
};

}  // namespace install
