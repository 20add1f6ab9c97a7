#include "ui/PatchFolderWatcher.h"

#include <array>

namespace ui {

bool PatchFolderWatcher::Watch(HWND window, UINT message, const std::string& watched) {
    Stop();
    // Names only: a package or backup archive that appears, goes or is renamed (a copy that
    // takes its name by a rename too). The writes of a copy under way change no name.
    change = FindFirstChangeNotificationA(watched.c_str(), FALSE,
                                          FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME);
    if (change == INVALID_HANDLE_VALUE) return false;
    stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!stop) {
        FindCloseChangeNotification(change);
        change = INVALID_HANDLE_VALUE;
        return false;
    }
    folder = watched;
    posted = false;
    thread = std::thread([this, window, message, handles = std::array<HANDLE, 2>{stop, change}] {
        for (;;) {
            const DWORD woken = WaitForMultipleObjects(2, handles.data(), FALSE, INFINITE);
            if (woken != WAIT_OBJECT_0 + 1) return;
            if (!posted.exchange(true)) PostMessageA(window, message, 0, 0);
            if (!FindNextChangeNotification(handles[1])) return;
        }
    });
    return true;
}

void PatchFolderWatcher::Stop() {
    if (thread.joinable()) {
        SetEvent(stop);
        thread.join();
    }
    if (change != INVALID_HANDLE_VALUE) FindCloseChangeNotification(change);
    if (stop) CloseHandle(stop);
    change = INVALID_HANDLE_VALUE;
    stop = nullptr;
    folder.clear();
}

}  // namespace ui
