// Watches the patch folder for names that come, go or change, through the system's change
// notification, and tells the main window by a posted message: the list follows what Explorer,
// a browser's download or "orva" does to the folder while the window is open. The waiting
// thread only posts; the window fills its list on its own thread.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "ui/WinUi.h"

namespace ui {

class PatchFolderWatcher {
public:
    PatchFolderWatcher() = default;
    ~PatchFolderWatcher() { Stop(); }
    PatchFolderWatcher(const PatchFolderWatcher&) = delete;
    PatchFolderWatcher& operator=(const PatchFolderWatcher&) = delete;

    // Watches folder (and nothing else), posting message to window after changes; false when
    // the folder cannot be watched (it does not exist). A running watch of another folder ends.
    bool Watch(HWND window, UINT message, const std::string& folder);
    // Ends the watch and waits for its thread.
    void Stop();
    // The folder watched; empty when none is.
    const std::string& Folder() const { return folder; }
    // Called by the window when it handles the message: changes after this post it again.
    // Until then a burst of changes posts it only once.
    void Handled() { posted = false; }

private:
    std::string folder;
    HANDLE change = INVALID_HANDLE_VALUE;
    HANDLE stop = nullptr;
    std::atomic<bool> posted{false};
    std::thread thread;
};

}  // namespace ui
