/*
 * Builds the text of the uninstall script and keeps per-install sets of game files already met and
 * backup entry names already taken, both compared without case. Undo lines of the command walk are
 * held back and stored in one go, their order chosen by whether their targets overlap.
 */
#include "install/UninstallScript.h"

#include "common/Ascii.h"

namespace install {

// Lower case with "/" separators, so "Data\Foo.TXT" and "data/foo.txt" give one key.
std::string FileKey(const std::string& relName) {
    std::string key = common::ToLowerAscii(relName);
    for (char& c : key) {
        if (c == '\\') c = '/';
    }
    return key;
}

void UninstallScript::Reset() {
    text.clear();
    touchedTargets.clear();
    // The script and the banner have names of their own in every backup archive.
    backupEntries = {"install.cfg", "header.bmp"};
    walkUndo.clear();
    walkUndoTargets.clear();
}

void UninstallScript::WriteHead(const std::string& gameName, int32_t slot) {
    text += "Game " + gameName + "\r\n\r\n";
    text += "Uninstall 1\r\n\r\n";
    // Every slot from 0 up gets its line: without it the removal could not release the slot.
    if (slot >= 0) text += "Slot " + std::to_string(slot) + "\r\n\r\n";
}

std::string UninstallScript::ReserveBackupEntry(const std::string& name) {
    std::string candidate = name;
    // insert answers false for a name already held in any case, so after "a.dat" a second "A.dat"
    // becomes "A.dat~2", then "A.dat~3".
    for (int n = 2; !backupEntries.insert(common::ToLowerAscii(candidate)).second; ++n) {
        candidate = name + "~" + std::to_string(n);
    }
    return candidate;
}

void UninstallScript::NoteBackupEntry(const std::string& name) {
    backupEntries.insert(common::ToLowerAscii(name));
}

bool UninstallScript::FirstTouch(const std::string& relName) {
    return touchedTargets.insert(FileKey(relName)).second;
}

void UninstallScript::AddWalkUndo(const std::string& line, const std::string& target) {
    walkUndo.push_back(line);
    walkUndoTargets.push_back(target);
}

void UninstallScript::StoreWalkUndo() {
    std::set<std::string> seen;
    bool shared = false;
    for (const std::string& target : walkUndoTargets) {
        // One duplicate key among the targets is enough to reverse the whole list.
        if (!seen.insert(FileKey(target)).second) shared = true;
    }
    if (shared) {
        for (auto it = walkUndo.rbegin(); it != walkUndo.rend(); ++it) text += *it;
    } else {
        for (const std::string& line : walkUndo) text += line;
    }
    walkUndo.clear();
    walkUndoTargets.clear();
}

}  // namespace install
