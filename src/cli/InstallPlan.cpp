/*
 * DescribeInstall turns an installer that already holds a prepared operation and an open package
 * reader into plain plan lines, without changing anything on disk. The lines come in a fixed
 * order: the game and its folder, the slot, the backup or removal, the script's commands, the
 * archive's copies, and a closing reset line for a slotless removal. The walk helpers read the
 * script text kept by the prepared operation. PatchLine and DescribeCopies also read entries
 * through the installer's reader. Each script-walk helper consumes exactly the words of its
 * command, so the walk stays aligned on the next command.
 */
#include "cli/InstallPlan.h"

#include "cli/PatchDiff.h"
#include "install/DataEntries.h"
#include "install/ScriptWalk.h"
#include "os/Os.h"
#include "package/Script.h"
#include "platform/PlatformTable.h"

namespace cli {

namespace {

// Reads the entry and target words and unpacks the entry into memory to total its records. If the
// entry cannot be extracted, the line still appears with 0 bytes in 0 records. For example,
// records of 3 and 1 bytes give "4 bytes in 2 records", and a single byte gives "1 byte".
std::string PatchLine(install::Installer& installer, install::ScriptWalk& walk) {
    const std::string entry = walk.NextWord();
    const std::string file = walk.NextWord();
    std::vector<char> data;
    int64_t size = 0;
    size_t bytes = 0, records = 0;
    // The false argument is passed unchanged to ExtractToMemory, and its meaning is not shown
    // here.
    if (installer.Reader().ExtractToMemory(entry, data, size, false)) {
        for (const PatchRecord& r : ReadPatchRecords(std::string_view(data.data(), data.size()))) {
            bytes += r.bytes.size();
            ++records;
        }
    }
    return "patch    " + file + ": " + std::to_string(bytes) + " byte" + (bytes == 1 ? "" : "s") +
           " in " + std::to_string(records) + " record" + (records == 1 ? "" : "s") +
           " (from " + entry + ")";
}

// Reads straight from the tokenizer rather than through NextWord, and the count is optional with a
// default of 1.
std::string TextLine(install::ScriptWalk& walk) {
    package::Tokenizer& tokens = walk.Tokens();
    const std::string entry = tokens.NextToken();
    const std::string file = tokens.NextToken();
    const int32_t first = package::ReadNumber(tokens.NextToken());
    const int32_t count = tokens.HasMoreTokens() ? package::ReadNumber(tokens.NextToken()) : 1;
    std::string range;
    // A zero or negative count is named as it stands rather than turned into a range.
    if (count <= 0) {
        range = "no lines (count " + std::to_string(count) + ")";
    } else if (count == 1) {
        range = "line " + std::to_string(first);
    } else {
        range = "lines " + std::to_string(first) + " to " + std::to_string(int64_t{first} + count - 1);
    }
    return "rewrite  " + file + ": " + range + " (from " + entry + ")";
}

// The command walk: the slot-mode walk for a slot above 0 runs patch, text and delete lines;
// the slotless walk runs patch and delete lines only.
void DescribeWalk(install::Installer& installer, std::vector<std::string>& plan) {
    const install::PreparedOperation& prepared = installer.Prepared();
    install::ScriptWalk walk(prepared.ScriptText());
    for (int command; walk.Next(command);) {
        switch (command) {
            case package::kPatchFile:
                plan.push_back(PatchLine(installer, walk));
                break;
            // On an install, the line says that a later removal will not restore the deleted file.
            case package::kDeleteFile:
                plan.push_back("delete   " + walk.NextWord() +
                               (prepared.removal ? "" : " (its removal does not bring it back)"));
                break;
            case package::kTextFile:
                if (prepared.SlotMode()) {
                    plan.push_back(TextLine(walk));
                } else {
                    // Both words are still consumed, so the walk does not read this line's
                    // arguments as the next command.
                    const std::string entry = walk.NextWord();
                    plan.push_back("skip     rewrite " + walk.NextWord() + " (from " +
                                   entry + "): without a slot above 0 no textfile line runs");
                }
                break;
            // Other commands add no line to the plan.
            default:
                break;
        }
    }
}

void DescribeCopies(install::Installer& installer, const std::string& gameFolder,
                    std::vector<std::string>& plan) {
    os::Os& sys = installer.Files();
    package::ArchiveReader& reader = installer.Reader();
    for (int32_t i = 0; i < reader.EntryCount(); ++i) {
        package::EntryInfo info;
        // Entries that cannot be read, are not usable, or count as data entries for this direction
        // (install or removal) are not copies and get no line.
        if (!reader.GetEntryInfo(i, info) || !info.usable ||
            install::IsDataEntry(info, installer.Prepared().removal)) {
            continue;
        }
        const std::string target = gameFolder + "\\" + info.name;
        if ((info.attributes & package::kFolderAttribute) != 0) {
            plan.push_back("folder   " + info.name);
        } else if (sys.Exists(target) && !sys.IsFolder(target)) {
            plan.push_back("copy     " + info.name + " (replacing)");
        } else {
            plan.push_back("copy     " + info.name + " (new)");
        }
    }
}

}  // namespace

std::vector<std::string> DescribeInstall(install::Installer& installer) {
    std::vector<std::string> plan;
    const install::PreparedOperation& prepared = installer.Prepared();
    const std::string& gameFolder = prepared.gameFolder;
    std::string game = "game     ";
    if (platform::PlatformTable::IsGame(prepared.platform)) {
        game += std::string(platform::PlatformTable::Row(prepared.platform).tabLabel);
    } else {
        game += "none";
    }
    plan.push_back(game + ", folder " + os::Current().DisplayPath(gameFolder));
    // A negative slot means the operation uses none, so no slot line appears.
    if (prepared.slot >= 0) {
        plan.push_back("slot     " + std::to_string(prepared.slot) +
                       (prepared.removal ? " (released)" : " (claimed)"));
    }
    if (prepared.removal) {
        plan.push_back("removal  of " + os::Current().DisplayPath(prepared.backupPath));
    } else {
        plan.push_back("backup   " + os::Current().DisplayPath(prepared.backupPath));
    }
    if (prepared.scriptRead) DescribeWalk(installer, plan);
    DescribeCopies(installer, gameFolder, plan);
    // This line is added only for a removal that holds no slot on a real game platform.
    if (prepared.removal && prepared.slot < 0 && platform::PlatformTable::IsGame(prepared.platform)) {
        plan.push_back("reset    every backup archive and the slot file of " +
                       std::string(platform::PlatformTable::Row(prepared.platform).tabLabel));
    }
    return plan;
}

}  // namespace cli
