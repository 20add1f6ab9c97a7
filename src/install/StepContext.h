// What a file step of an install or removal gets to work with, and nothing more: the archive
// being applied, the backup archive being written, the view, the file system of the operation
// (the staging layer, so that no game file changes before the commit), the uninstall script,
// and where to report the first thing that could not be done. A step answers false when it
// could not do its work; the operation is then undone as a whole.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "install/DataEntries.h"
#include "install/DiskNames.h"
#include "install/InstallResult.h"
#include "install/RemovalLosses.h"
#include "install/ScriptWalk.h"
#include "install/UninstallScript.h"
#include "install/View.h"
#include "os/Os.h"
#include "package/ArchiveReader.h"
#include "package/ArchiveWriter.h"
#include "package/EntryNames.h"

namespace install {

// The two words of a "patchfile" or "textfile" line: the data entry, read into memory, and the
// file it changes.
struct FileLine {
    std::string entry;
    std::string file;    // relative to the game folder, as the line names it
    std::string target;  // in the game folder
    std::vector<char> data;
    int64_t size = 0;
};

// Why an operation could not be carried out: the file and what went wrong with it.
struct StepFailure {
    std::string file;
    std::string what;
    bool Empty() const { return what.empty(); }
};

struct StepContext {
    package::ArchiveReader& reader;
    package::ArchiveWriter& writer;  // open on the backup archive in an install only
    View& view;
    os::Os& fs;
    UninstallScript& script;
    std::string gameFolder;
    bool removal = false;
    StepFailure failure;
    // Install: the game files (FileKey) that a "deletefile" line or an ordinary entry changes.
    // Each is saved whole at the first line that touches it, so that its removal brings it
    // back whatever the lines did to it in between; its own lines record no undo.
    std::set<std::string> savedWhole;
    DiskNames* names = nullptr;  // how the game folder spells the names it holds
    // Removal with the player's consent: a change that its file no longer allows to undo
    // (RemovalLosses.h) is left as it is and noted in notUndone, instead of failing the step.
    bool leaveWhatCannotBeUndone = false;
    std::vector<RemovalLoss> notUndone;

    bool SavesWhole(const std::string& relName) const { return savedWhole.count(FileKey(relName)) != 0; }

    // Install: the first time the install meets the game file relName, a file that is there
    // is saved whole into the backup archive, under "/" and its name as the disk spells it
    // (the removal's copy step puts such entries back). False when it could not be saved:
    // the file must then not be changed.
    // save writes the file into the backup archive as the entry given (here, unless a step
    // has it done elsewhere) and answers whether it did.
    using SaveFile = std::function<bool(const std::string& source, const std::string& entry)>;
    bool SaveFirstState(const std::string& relName, const SaveFile& save = {}) {
        const std::string target = Target(relName);
        if (removal || !script.FirstTouch(relName) || !fs.Exists(target) || fs.IsFolder(target)) return true;
        DiskNames::Resolved found;
        const std::string spelled = names && names->Resolve(gameFolder, relName, found) ? found.onDisk : relName;
        const std::string entry = "\\" + spelled;
        if (!(save ? save(target, entry) : writer.AddFile(target, entry))) return Fail(target, "could not be saved in the backup archive");
        script.NoteBackupEntry("/" + spelled);
        return true;
    }

    // Records the first failure and answers false, for "return context.Fail(...)".
    bool Fail(const std::string& file, const std::string& what) {
        if (failure.Empty()) failure = {file, what};
        return false;
    }
    // Records why an entry could not be read from the archive: the damage the reader found in
    // it, else file and what.
    bool FailEntry(const std::string& entry, const std::string& file, const std::string& what) {
        if (reader.LastDamage() != package::Damage::None) {
            return Fail(reader.Path(), DamageCause(entry, reader.LastDamage(), reader.LastMethod()));
        }
        return Fail(file, what);
    }
    // Removal, when the file of walk's line no longer allows its change to be undone (as kind
    // says): with the player's consent the file is noted as left undone and true answered, and
    // the step leaves it as it is. False without consent: the step goes on, and fails where the
    // file does not allow it.
    bool LeavesUndone(RemovalLoss::Kind kind, ScriptWalk& walk) {
        if (!removal || !leaveWhatCannotBeUndone) return false;
        const std::string written = walk.WordAsWritten(2);
        notUndone.push_back({kind, names ? names->Spelled(gameFolder, written) : written});
        return true;
    }
    std::string Target(const std::string& relName) const { return gameFolder + "\\" + relName; }
    // Reads the entry and file words of walk's line; a failure when the file lies outside the
    // game folder or the entry cannot be read (terminate: a zero byte after the data).
    bool ReadFileLine(ScriptWalk& walk, FileLine& line, bool terminate) {
        line.entry = walk.NextWord();
        line.file = walk.NextWord();
        if (!package::StaysInside(line.file)) return Fail(line.file, "lies outside the game folder");
        if (!ReadNamedEntry(reader, line.entry, removal, line.data, line.size, terminate)) {
            return FailEntry(line.entry, line.entry, "could not be read from the archive");
        }
        line.target = Target(line.file);
        return true;
    }
};

}  // namespace install
