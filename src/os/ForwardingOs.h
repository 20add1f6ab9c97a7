// An Os that hands every call to another one. Tests derive from it and replace the calls they
// want to fake or to fail, leaving the rest to the real backend.
#pragma once

#include "os/Os.h"

namespace os {

// Every call goes to target with its arguments and result passed straight through; target is not
// owned and must outlive this object.
class ForwardingOs : public Os {
public:
    explicit ForwardingOs(Os& target) : target(target) {}

    std::string ReadProfileString(const std::string& path, const std::string& section,
                                  const std::string& key, const std::string& fallback,
                                  int bufferSize) override {
        // bufferSize goes on as given, so the cut at bufferSize - 1 bytes is the target's.
        return target.ReadProfileString(path, section, key, fallback, bufferSize);
    }
    bool WriteProfileString(const std::string& path, const std::string& section,
                            const std::string& key, const std::string& value) override {
        return target.WriteProfileString(path, section, key, value);
    }
    bool ReadMachineRegistryString(const std::string& key, const std::string& valueName,
                                   int bufferSize, std::string& value) override {
        return target.ReadMachineRegistryString(key, valueName, bufferSize, value);
    }
    std::string AppDataFolder() override { return target.AppDataFolder(); }
    std::string DocumentsFolder() override { return target.DocumentsFolder(); }
    // Exists, IsFolder and KindOf are separate calls: a fake that replaces one leaves the others
    // answering from the target.
    bool Exists(const std::string& path) override { return target.Exists(path); }
    bool IsFolder(const std::string& path) override { return target.IsFolder(path); }
    PathKind KindOf(const std::string& path) override { return target.KindOf(path); }
    bool CreateFolder(const std::string& path) override { return target.CreateFolder(path); }
    bool RemoveFile(const std::string& path) override { return target.RemoveFile(path); }
    bool RemoveFolder(const std::string& path) override { return target.RemoveFolder(path); }
    bool GetPermissions(const std::string& path, uint32_t& bits) override {
        return target.GetPermissions(path, bits);
    }
    bool SetPermissions(const std::string& path, uint32_t bits) override {
        return target.SetPermissions(path, bits);
    }
    bool MoveReplace(const std::string& from, const std::string& to) override {
        return target.MoveReplace(from, to);
    }
    bool SetModifiedTime(const std::string& path, const FileTime& time) override {
        return target.SetModifiedTime(path, time);
    }
    bool GetModifiedTime(const std::string& path, FileTime& time) override {
        return target.GetModifiedTime(path, time);
    }
    std::unique_ptr<DirSearch> FindFiles(const std::string& folder,
                                         const std::string& extension) override {
        return target.FindFiles(folder, extension);
    }
    // Helpers such as ReadWholeFile or HashFile, given this object, reach files only through Open,
    // so replacing Open fakes or fails their reads.
    std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
        return target.Open(path, mode);
    }
    std::unique_ptr<File> OpenExclusive(const std::string& path, LockOutcome& outcome) override {
        return target.OpenExclusive(path, outcome);
    }
    // The handle comes from the target, and ThreadEnded and CloseThread pass it back there, so a
    // fake StartThread has to replace those two as well.
    Thread* StartThread(ThreadProc proc, void* argument) override {
        return target.StartThread(proc, argument);
    }
    bool ThreadEnded(Thread* thread) override { return target.ThreadEnded(thread); }
    void CloseThread(Thread* thread) override { target.CloseThread(thread); }
    // A null from the target passes through, so HashFile fails as it would on the target.
    std::unique_ptr<Sha256> NewSha256() override { return target.NewSha256(); }
    FileTime LocalTime() override { return target.LocalTime(); }
    uint32_t TickCount() override { return target.TickCount(); }
    void Sleep(uint32_t milliseconds) override { target.Sleep(milliseconds); }
    // The target's own FlushFiles runs, so a backend that flushes a volume at once keeps doing so;
    // the base form would instead open each path through this object.
    bool FlushFiles(const std::vector<std::string>& paths) override { return target.FlushFiles(paths); }
    std::string DisplayPath(const std::string& path) override { return target.DisplayPath(path); }
    // The target's answer is used, not the drive-and-separator check of the base class.
    std::string FolderPathTrouble(const std::string& path) override { return target.FolderPathTrouble(path); }

protected:
    // Protected so a derived fake can hand the cases it does not fake to the real backend.
    Os& target;
};

}  // namespace os
