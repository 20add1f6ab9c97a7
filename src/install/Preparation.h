// The preparation of an install or removal: the package (or backup archive) opened, its script
// read, and every test made that can be made before a game file changes. It changes nothing on
// disk; what it found is handed to the operation as a PreparedOperation.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "install/DiskNames.h"
#include "install/ScriptWalk.h"
#include "install/InstallResult.h"
#include "install/RemovalLosses.h"
#include "os/Os.h"
#include "package/ArchiveReader.h"
#include "platform/Settings.h"

namespace install {

// What a preparation found: everything the operation and the steps need to know.
struct PreparedOperation {
    std::string packageName;  // the list entry handed over
    std::string patchFolder;
    std::string packagePath;
    std::string backupPath;  // written by an install, applied by a removal
    bool removal = false;    // the script's "uninstall" line
    bool baseRemoval = false;  // the removal of a base package: it ends with the platform reset
    int32_t platform = -1;   // -1: no "game" line
    int32_t slot = -1;       // -1: no "slot" line
    std::string gameFolder;  // of platform 0 to 5, else empty
    bool scriptRead = false;
    std::vector<char> script;  // "install.cfg" and one zero byte; empty when none was read
    std::vector<std::pair<int, int>> claims;    // (game, slot) to claim once every test passed
    std::vector<std::pair<int, int>> releases;  // released when a removal is committed
    std::set<std::string> scratchFolders;       // where the steps may leave scratch files
    std::set<std::string> newFolders;           // missing now; the steps may make them
    std::set<std::string> savedWhole;  // deleted or replaced files (FileKey); see StepContext
    // What made the first name refused as UnsafeName unsafe, as the test met it: for the
    // words under the refusal, which must not guess it from the name.
    enum class Unsafe { Unknown, Outside, Link, OwnFolder, NotOneWord };
    Unsafe unsafe = Unsafe::Unknown;
    std::string unsafeLink;  // Link: the part of the name that is the link
    // Removal: the files whose changes cannot be undone (RemovalLosses.h), in script order,
    // and how its lines undo the others they name (FileKey: Lines or Bytes).
    std::vector<RemovalLoss> cannotUndo;
    std::map<std::string, RemovalLoss::Undo> undoneBy;

    std::string_view ScriptText() const { return {script.data(), script.size()}; }
    bool SlotMode() const { return slot > 0; }
};

// A refusal that a preparation met: its result, the detail its message quotes, the message.
struct Refusal {
    InstallResult result = InstallResult::Ready;
    std::string detail;
    std::string message;
};

class Preparation {
public:
    Preparation(os::Os& sys, const platform::Settings& settings, package::ArchiveReader& reader)
        : sys(sys), settings(settings), reader(reader), names(sys) {}

    // Opens packageName in the patch folder with the reader and tests it. On Ready the reader
    // stays open; otherwise it is closed and detail names what was refused, where it matters.
    InstallResult Run(const std::string& packageName, PreparedOperation& prepared, std::string& detail);
    // The tests of Run that hold for a package file wherever it lies and whatever is installed:
    // the file at path opens as an archive, its script has a shape the install accepts, and the
    // headers of its entries are intact. name is the file name it has (or will have) in the
    // patch folder; game receives the game its script names (0 when the script was not read).
    // Reads path only, and leaves the reader closed.
    InstallResult CheckPackageFile(const std::string& path, const std::string& name, int& game,
                                   std::string& detail);
    // Also reads the data of every entry that the operation would extract, so that damage found
    // otherwise only while extracting (and then undone) is refused here: for a plan, which
    // extracts nothing.
    void ReadAllData() { readAllData = true; }
    // From now on Run notes every refusal it meets in refusals, and goes on testing past each
    // one after which the rest can still be tested; it still answers the first.
    void NoteEveryRefusal(std::vector<Refusal>& refusals) { every = &refusals; }
    // For a package put back after a removal beneath it: the slot that it holds is its own and
    // stays claimed as it is.
    void KeepOwnSlot() { keepOwnSlot = true; }

private:
    // Takes the answer of one test: true to go on testing. The first refusal is kept for Run's
    // answer; only while every refusal is noted does the preparation go past one.
    bool GoOn(InstallResult result, const PreparedOperation& prepared, const std::string& detail);
    void Start(const std::string& packageName, const std::string& packagePath, PreparedOperation& prepared);
    bool OpenArchive(PreparedOperation& prepared, std::string& detail);
    // Reads install.cfg and checks its shape (CheckScriptShape); the rest of ReadScript walks its lines.
    bool ReadScriptEntry(PreparedOperation& prepared, int& game, std::string& detail);
    bool ReadScript(PreparedOperation& prepared, std::string& detail);
    InstallResult CheckScriptShape(const PreparedOperation& prepared, int& game, std::string& detail) const;
    InstallResult CheckBaseRemoval(PreparedOperation& prepared, std::string& detail) const;
    InstallResult CheckSlotLine(int32_t slot, PreparedOperation& prepared, std::string& detail);
    InstallResult CheckDataLine(ScriptWalk& walk, bool text, PreparedOperation& prepared, std::string& detail);
    InstallResult CheckTarget(const std::string& name, bool deleted, PreparedOperation& prepared, std::string& detail);
    InstallResult NoteTarget(const std::string& name, bool folder, bool deleted, PreparedOperation& prepared,
                             std::string& detail);
    bool CheckOrdinaryEntries(PreparedOperation& prepared, std::string& detail);
    InstallResult CheckGameFolder(const PreparedOperation& prepared) const;
    InstallResult CheckEntriesIntact(const PreparedOperation& prepared, std::string& detail);
    // The refusal of an unsafe name, noting cause as the first one's unless one was noted.
    static InstallResult Unsafe(PreparedOperation& prepared, PreparedOperation::Unsafe cause);
    // The refusal of an archive whose entry (as stored) the reader found damaged.
    InstallResult Damaged(const std::string& entry, const PreparedOperation& prepared, std::string& detail);
    // The stored name of the entry that a look-up by name finds.
    std::string StoredName(const std::string& name, const PreparedOperation& prepared) const;

    os::Os& sys;
    const platform::Settings& settings;
    package::ArchiveReader& reader;
    DiskNames names;
    std::map<std::string, std::string> spellings;  // the files the names found, by path key
    bool readAllData = false;
    bool keepOwnSlot = false;
    InstallResult first = InstallResult::Ready;
    std::string firstDetail;
    std::vector<Refusal>* every = nullptr;
};

}  // namespace install
