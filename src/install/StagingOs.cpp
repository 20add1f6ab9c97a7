/*
 * Keeps every change to a game file off the disk until commit: writes go to scratch files,
 * deletions are only recorded, and reads answer from the staged state. Open, RemoveFile and
 * MoveReplace record changes in the `staged` map (keyed by normalized path) and the `order` list,
 * under the mutex. TrackedFile wraps each scratch file so that a failed write, flush or close sets
 * `failed`. The expected order of calls is: the steps run, then FlushAll, then ApplyPermissions,
 * then Changes is passed to ApplyChanges. Discard deletes every scratch file instead.
 */
#include "install/StagingOs.h"

#include <algorithm>

#include "common/Ascii.h"

namespace install {

namespace {

// Lower-cases and turns backslashes into slashes, one character for one, so the result keeps the
// path's length; e.g. "C:\Game\A.TXT" becomes "c:/game/a.txt".
std::string Normal(const std::string& path) {
    std::string n = common::ToLowerAscii(path);
    std::replace(n.begin(), n.end(), '\\', '/');
    return n;
}

// Everything before the last "\" or "/", e.g. "C:\Game\a.txt" gives "C:\Game"; a bare name gives
// "".
std::string FolderOf(const std::string& path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// Notes a failed write, flush or close of a scratch file. A large file is handed to the disk
// as it grows, so that the one flush at the end (FlushAll) finds most of it written already;
// small files are left to that flush alone, which costs one wait however many there are.
class TrackedFile final : public os::File {
public:
    TrackedFile(std::unique_ptr<os::File> file, StagingOs& owner) : file(std::move(file)), owner(owner) {}
    int64_t Read(void* buffer, int64_t size) override { return file->Read(buffer, size); }
    bool Write(const void* data, int64_t size) override {
        // unflushed grows even when the write failed, but a flush only starts after a good write.
        const bool ok = Note(file->Write(data, size));
        unflushed += size;
        // With 64 KiB writes, the 128th write reaches 8 MiB, starts a background flush and resets
        // the count.
        if (ok && unflushed >= kStartFlushBytes) {
            file->StartFlush();
            unflushed = 0;
        }
        return ok;
    }
    bool Seek(int64_t offset) override { return file->Seek(offset); }
    int64_t Tell() override { return file->Tell(); }
    int64_t Size() override { return file->Size(); }
    bool Flush() override { return Note(file->Flush()); }
    void StartFlush() override { file->StartFlush(); }
    bool Close() override { return Note(file->Close()); }

private:
    static constexpr int64_t kStartFlushBytes = 8 * 1024 * 1024;
    int64_t unflushed = 0;
    // Reports through owner.NoteFailure, which takes the owner's mutex, so a file must not be
    // written while that mutex is held.
    bool Note(bool ok) {
        if (!ok) owner.NoteFailure();
        return ok;
    }
    std::unique_ptr<os::File> file;
    StagingOs& owner;
};

}  // namespace

bool MakeWritable(os::Os& sys, const std::string& path) {
    uint32_t bits = 0;
    // Permissions that cannot be read count as success only when the file is missing.
    if (!sys.GetPermissions(path, bits)) return !sys.Exists(path);
    // Any write bit already set is enough; otherwise only the owner's write bit is added, e.g.
    // 0444 becomes 0644.
    return (bits & 0222u) != 0 || sys.SetPermissions(path, bits | 0200u);
}

bool RemoveFileAnyMode(os::Os& sys, const std::string& path) {
    // The result is ignored: the removal itself decides.
    MakeWritable(sys, path);
    return sys.RemoveFile(path);
}

bool ApplyChanges(os::Os& sys, const std::vector<StagedChange>& changes) {
    std::set<std::string> folders;
    bool all = true;
    // Each `all = X && all` evaluates X first, so every change is attempted even after one fails.
    for (const StagedChange& c : changes) {
        if (c.scratch.empty()) {
            // A deletion skips a target that is already gone or is a folder.
            if (sys.Exists(c.target) && !sys.IsFolder(c.target)) all = RemoveFileAnyMode(sys, c.target) && all;
        } else if (sys.Exists(c.scratch)) {
            // The scratch file carries the bits the file is to have (ApplyPermissions); a
            // read-only target would refuse to be replaced.
            all = MakeWritable(sys, c.target) && sys.MoveReplace(c.scratch, c.target) && all;
        }
        // The set collects each folder once, so each is synced once after all renames however many
        // files it holds.
        folders.insert(FolderOf(c.target));
    }
    for (const std::string& folder : folders) os::SyncFolder(folder);
    return all;
}

StagingOs::StagingOs(os::Os& target, const std::string& gameFolder)
    : ForwardingOs(target), gamePrefix(Normal(gameFolder)) {
    // Ensures the trailing "/", so that "c:/game" does not match "c:/gamex/...".
    if (gamePrefix.empty() || gamePrefix.back() != '/') gamePrefix += '/';
}

bool StagingOs::Virtual(const std::string& path) const {
    // Scratch names are never virtual, even inside the game folder: they are real files that only
    // this layer creates.
    return !os::IsScratchName(path) && Normal(path).rfind(gamePrefix, 0) == 0;
}

bool StagingOs::Plain(const std::string& path) {
    // Paths outside the game folder are not checked.
    if (Normal(path).rfind(gamePrefix, 0) != 0) return true;
    std::string where;
    const os::PathKind kind =
        os::KindBelow(target, path.substr(0, gamePrefix.size() - 1), path.substr(gamePrefix.size()), where);
    if (kind != os::PathKind::Link && kind != os::PathKind::Special) return true;
    NoteFailure();
    return false;
}

std::string StagingOs::Key(const std::string& path) const { return Normal(path); }

std::string StagingOs::PathKey(const std::string& path) { return Normal(path); }

StagingOs::Staged* StagingOs::Find(const std::string& path) {
    auto it = staged.find(Key(path));
    return it == staged.end() ? nullptr : &it->second;
}

void StagingOs::Stage(const std::string& path, const std::string& scratch) {
    const std::string key = Key(path);
    // Records, for the first touch of a key in a phase, whether the file was there just before:
    // the staged state if it has been staged, else the disk.
    if (noting && phaseKeys.insert(key).second) {
        const auto known = staged.find(key);
        phase.emplace_back(key, known != staged.end() ? !known->second.scratch.empty() : target.Exists(path));
    }
    auto [it, added] = staged.try_emplace(key, Staged{path, scratch});
    // A new key is appended to order, which fixes the order of Changes, FlushAll and DeletedFiles.
    if (added) {
        order.push_back(key);
        return;
    }
    // Restaging with another scratch, or as a deletion (""), deletes the scratch file it replaces
    // at once.
    if (!it->second.scratch.empty() && it->second.scratch != scratch) {
        target.RemoveFile(it->second.scratch);
        scratchFiles.erase(it->second.scratch);
    }
    it->second.scratch = scratch;
}

std::string StagingOs::NewScratch(const std::string& path) {
    std::string scratch = os::NewScratchName(target, FolderOf(path), 'S', ".tmp");
    // Registered so Discard can remove it even if it is never staged.
    scratchFiles.insert(scratch);
    return scratch;
}

std::unique_ptr<os::File> StagingOs::Track(std::unique_ptr<os::File> file) {
    // A scratch file that cannot even be opened leaves a change unmade: the operation as a
    // whole cannot be trusted any more. (Callers hold the mutex.)
    if (!file) {
        // Writes `failed` directly because the caller already holds the mutex; calling NoteFailure
        // here would lock it again.
        failed = true;
        return nullptr;
    }
    return std::make_unique<TrackedFile>(std::move(file), *this);
}

void StagingOs::NoteFailure() {
    std::lock_guard<std::mutex> lock(mutex);
    failed = true;
}

bool StagingOs::Failed() const {
    std::lock_guard<std::mutex> lock(mutex);
    return failed;
}

std::vector<StagedChange> StagingOs::Changes() const {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<StagedChange> changes;
    for (const std::string& key : order) {
        const Staged& s = staged.at(key);
        changes.push_back({s.target, s.scratch});
    }
    return changes;
}

bool StagingOs::FlushAll() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> scratches;
    for (const std::string& key : order) {
        const Staged& s = staged.at(key);
        if (!s.scratch.empty()) scratches.push_back(s.scratch);
    }
    // Once something has failed, nothing is flushed and the answer stays false.
    const bool all = !failed && target.FlushFiles(scratches);
    if (!all) failed = true;
    return all;
}

bool StagingOs::ApplyPermissions(const std::map<std::string, uint32_t>& restoredBits) {
    std::lock_guard<std::mutex> lock(mutex);
    bool all = true;
    for (const std::string& key : order) {
        const Staged& s = staged.at(key);
        if (s.scratch.empty()) continue;
        uint32_t bits = 0;
        // The game file's own bits win; restoredBits, looked up by normalized key, applies only
        // when the target is not on disk. A scratch file matching neither keeps its bits.
        if (target.GetPermissions(s.target, bits)) {
            all = target.SetPermissions(s.scratch, bits) && all;
        } else if (auto it = restoredBits.find(key); it != restoredBits.end()) {
            all = target.SetPermissions(s.scratch, it->second) && all;
        }
    }
    return all;
}

std::vector<std::pair<std::string, uint32_t>> StagingOs::DeletedFiles() const {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::pair<std::string, uint32_t>> files;
    for (const std::string& key : order) {
        const Staged& s = staged.at(key);
        auto bits = diskBits.find(key);
        // Only deletions whose file was on disk at its first deletion have bits recorded, so
        // deleting a file that only the steps created is not listed.
        if (s.scratch.empty() && bits != diskBits.end()) files.emplace_back(s.target, bits->second);
    }
    return files;
}

void StagingOs::BeginPhase() {
    std::lock_guard<std::mutex> lock(mutex);
    noting = true;
    phase.clear();
    phaseKeys.clear();
}

std::vector<PhaseTouch> StagingOs::EndPhase() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<PhaseTouch> touched;
    for (const auto& [key, existed] : phase) {
        const Staged& s = staged.at(key);
        PhaseTouch t;
        t.target = s.target;
        t.existed = existed;
        // The file's final staged state, not its state during the phase; bits come only for a
        // deletion of a file that was on disk.
        t.deleted = s.scratch.empty();
        if (auto bits = diskBits.find(key); t.deleted && bits != diskBits.end()) {
            t.bitsKnown = true;
            t.bits = bits->second;
        }
        touched.push_back(t);
    }
    noting = false;
    phase.clear();
    phaseKeys.clear();
    return touched;
}

void StagingOs::Discard() {
    std::lock_guard<std::mutex> lock(mutex);
    // Removes read-only scratch files as well, since ApplyPermissions may have copied read-only
    // bits onto them.
    for (const std::string& scratch : scratchFiles) RemoveFileAnyMode(target, scratch);
    scratchFiles.clear();
    staged.clear();
    order.clear();
}

std::unique_ptr<os::File> StagingOs::Open(const std::string& path, os::OpenMode mode) {
    if (!Plain(path)) return nullptr;
    if (!Virtual(path)) {
        // Outside the game folder, only a write to a scratch-named file is tracked and remembered
        // for Discard.
        if (mode == os::OpenMode::Read || !os::IsScratchName(path)) return target.Open(path, mode);
        std::lock_guard<std::mutex> lock(mutex);
        scratchFiles.insert(path);
        return Track(target.Open(path, mode));
    }
    std::lock_guard<std::mutex> lock(mutex);
    Staged* s = Find(path);
    if (mode == os::OpenMode::Read) {
        if (!s) return target.Open(path, mode);
        // A staged deletion reads as a missing file.
        return s->scratch.empty() ? nullptr : target.Open(s->scratch, mode);
    }
    if (mode == os::OpenMode::Create) {
        // Create reuses the file's existing scratch and truncates it, so a file staged twice still
        // has only one scratch.
        std::string scratch = s && !s->scratch.empty() ? s->scratch : NewScratch(path);
        auto file = Track(target.Open(scratch, mode));
        // A staged entry is added only when the scratch file opened, so a failed open leaves the
        // staged view unchanged.
        if (file) Stage(path, scratch);
        return file;
    }
    // Update and Append change what is there: the first change copies the game file.
    if (!s) {
        auto source = target.Open(path, os::OpenMode::Read);
        if (!source) {
            // Update on a missing file answers null without marking a failure; Append starts an
            // empty scratch.
            if (mode != os::OpenMode::Append) return nullptr;
            std::string scratch = NewScratch(path);
            auto file = Track(target.Open(scratch, mode));
            if (file) Stage(path, scratch);
            return file;
        }
        std::string scratch = NewScratch(path);
        auto copy = target.Open(scratch, os::OpenMode::Create);
        bool ok = copy != nullptr;
        char buffer[64 * 1024];
        // A read of 0 ends the copy; a negative read counts as a failure, like a failed write.
        for (int64_t got; ok && (got = source->Read(buffer, sizeof buffer)) != 0;) {
            ok = got > 0 && copy->Write(buffer, got);
        }
        // Close is evaluated even after a failed copy, so the file is closed before the scratch is
        // removed.
        ok = copy && copy->Close() && ok;
        if (!ok) {
            target.RemoveFile(scratch);
            scratchFiles.erase(scratch);
            failed = true;
            return nullptr;
        }
        Stage(path, scratch);
        s = Find(path);
    }
    // Update or Append on a staged deletion answers null rather than bringing the file back.
    if (s->scratch.empty()) return nullptr;
    return Track(target.Open(s->scratch, mode));
}

bool StagingOs::RemoveFile(const std::string& path) {
    if (!Plain(path)) return false;
    if (!Virtual(path)) {
        std::lock_guard<std::mutex> lock(mutex);
        if (os::IsScratchName(path)) scratchFiles.erase(path);
        return target.RemoveFile(path);
    }
    std::lock_guard<std::mutex> lock(mutex);
    Staged* s = Find(path);
    // False for a file already deleted in the staged view, and for an unstaged path that is
    // missing or a folder.
    if (s ? s->scratch.empty() : !target.Exists(path) || target.IsFolder(path)) return false;
    // What the file on disk was like, for a removal that brings it back.
    if (uint32_t bits = 0; !target.IsFolder(path) && target.GetPermissions(path, bits)) {
        // try_emplace keeps the bits from the first deletion, even when the file is recreated and
        // deleted again later.
        diskBits.try_emplace(Key(path), bits);
    }
    Stage(path, "");
    return true;
}

bool StagingOs::MoveReplace(const std::string& from, const std::string& to) {
    if (!Plain(from) || !Plain(to)) return false;
    if (!Virtual(to)) return target.MoveReplace(from, to);
    std::lock_guard<std::mutex> lock(mutex);
    std::string scratch;
    // A scratch-named source is adopted as it stands; its file must already exist.
    if (os::IsScratchName(from)) {
        if (!target.Exists(from)) return false;
        scratch = from;
        scratchFiles.insert(from);
    } else if (Staged* s = Find(from); s && !s->scratch.empty()) {
        // The source had a scratch, so it counts as existing when this is its first change in the
        // phase.
        if (noting && phaseKeys.insert(Key(from)).second) phase.emplace_back(Key(from), true);
        scratch = s->scratch;
        // The source becomes a staged deletion, and clearing the name first keeps Stage(to) from
        // deleting the file that now belongs to `to`.
        s->scratch.clear();  // the name it stood under is gone
    } else {
        // A game file with no staged content cannot be moved: the disk must not change before
        // commit.
        return false;
    }
    Stage(to, scratch);
    return true;
}

bool StagingOs::Exists(const std::string& path) {
    if (!Virtual(path)) return target.Exists(path);
    std::lock_guard<std::mutex> lock(mutex);
    if (Staged* s = Find(path)) return !s->scratch.empty();
    return target.Exists(path);
}

bool StagingOs::IsFolder(const std::string& path) {
    if (!Virtual(path)) return target.IsFolder(path);
    std::lock_guard<std::mutex> lock(mutex);
    // Every staged entry is a file or a deletion, never a folder.
    if (Find(path)) return false;
    return target.IsFolder(path);
}

bool StagingOs::SetModifiedTime(const std::string& path, const os::FileTime& time) {
    if (!Plain(path)) return false;
    if (!Virtual(path)) return target.SetModifiedTime(path, time);
    std::lock_guard<std::mutex> lock(mutex);
    Staged* s = Find(path);
    // Only staged content can take a time: for an unstaged or deleted file the answer is false.
    if (!s || s->scratch.empty()) return false;
    return target.SetModifiedTime(s->scratch, time);
}

bool StagingOs::GetModifiedTime(const std::string& path, os::FileTime& time) {
    if (!Virtual(path)) return target.GetModifiedTime(path, time);
    std::lock_guard<std::mutex> lock(mutex);
    Staged* s = Find(path);
    if (!s) return target.GetModifiedTime(path, time);
    // A staged deletion has no time to report.
    return !s->scratch.empty() && target.GetModifiedTime(s->scratch, time);
}

bool StagingOs::CreateFolder(const std::string& path) {
    // Folders are created on the real disk at once; they are not staged and Discard does not
    // remove them.
    return Plain(path) && target.CreateFolder(path);
}

}  // namespace install
