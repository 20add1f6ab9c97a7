// The command walk of installs without a slot of 1 or more (base packages above all): before
// a game file is patched, the whole file is saved into the backup archive by a worker thread
// while the window keeps its progress bar moving.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "install/StepContext.h"
#include "os/Os.h"
#include "package/ArchiveWriter.h"

namespace install {

// One request from the window thread to the worker. The worker reads the two names and sets
// `added`; the window thread reads it only after the worker has ended.
struct BackupJob {
    std::string sourcePath;  // game folder + "\" + target
    std::string entryName;   // "\" + target
    bool added = false;
    package::ArchiveWriter* writer = nullptr;
};

void BackupWorker(void* job);

// Writes the records of patch data into the file without keeping what they overwrite.
bool WritePatchRecords(os::Os& sys, const std::string& path, const char* data, int64_t size);

// False at the first line that could not be carried out (context.failure says why).
bool RunSlotlessCommands(StepContext& context, std::string_view script);

// A progress cycle lasts at least this long.
constexpr uint32_t kCycleMilliseconds = 100;

}  // namespace install
