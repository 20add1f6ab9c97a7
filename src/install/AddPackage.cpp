// A package file taken into the patch folder: the one decision whether it can be, and the
// crash-safe copy. See AddPackage.h.
#include "install/AddPackage.h"

#include <vector>

#include "common/Ascii.h"
#include "install/Operation.h"
#include "install/Preparation.h"
#include "install/StagingOs.h"
#include "package/ArchiveReader.h"
#include "platform/Names.h"
#include "platform/PlatformTable.h"

namespace install {

namespace {

constexpr int64_t kCopyBlock = 1 << 20;
// The scratch copies of this file: their tag, and an extension that no list shows.
constexpr char kCopyTag = 'A';
constexpr const char* kCopyExtension = ".part";

// The last component of path; a folder given with a separator at its end is named too.
std::string NameOf(const std::string& path) {
    const size_t end = path.find_last_not_of("\\/");
    if (end == std::string::npos) return {};
    const size_t cut = path.find_last_of("\\/", end);
    const size_t start = cut == std::string::npos ? 0 : cut + 1;
    return path.substr(start, end + 1 - start);
}

std::string TabList() {
    std::string list;
    for (int tab = 1; tab < platform::kRowCount; ++tab) {
        list += std::string(tab == 1 ? "" : tab + 1 == platform::kRowCount ? " or " : ", ") +
                std::string(platform::PlatformTable::Row(tab).packagePrefix);
    }
    return list;
}

Addition Refuse(Addition addition, Addition::Verdict verdict, std::string cause,
                InstallResult result = InstallResult::Ready) {
    addition.verdict = verdict;
    addition.cause = std::move(cause);
    addition.result = result;
    return addition;
}

// The tests of the file itself: its name, its kind, and the install's tests of a package file.
// path is where its bytes are read (the source, or the copy about to take its name).
Addition CheckFile(os::Os& sys, const platform::Settings& settings, const std::string& source,
                   const std::string& path) {
    using Verdict = Addition::Verdict;
    Addition a;
    a.source = source;
    a.name = NameOf(source);
    const std::string patchFolder = settings.GetFolder(platform::kPatchFolder);
    a.target = patchFolder + "\\" + a.name;
    a.tab = platform::TabOf(a.name);
    switch (sys.KindOf(path)) {
        case os::PathKind::Missing:
            return Refuse(a, Verdict::Refused, "no such file", InstallResult::PatchNotFound);
        case os::PathKind::Folder:
            return Refuse(a, Verdict::Refused, "a folder, not a package", InstallResult::PatchNotFound);
        case os::PathKind::Special:
            return Refuse(a, Verdict::Refused, "a device, a pipe or a socket, not a package",
                          InstallResult::PatchNotFound);
        case os::PathKind::File:
        case os::PathKind::Link:  // read as the file it leads to
            break;
    }
    if (!common::EndsWithNoCase(a.name, platform::kPackageExtension)) {
        return Refuse(a, Verdict::Refused, "not a package: packages are .ovx files", InstallResult::PatchNotFound);
    }
    // A file that no tab lists could never be installed from the window.
    if (a.tab < 0) {
        return Refuse(a, Verdict::Refused,
                      "no tab lists this name: a package's name begins with " + TabList() + ", or holds " +
                          std::string(platform::PlatformTable::Row(platform::kPatchFolder).packagePrefix) +
                          " for a base package",
                      InstallResult::PatchNotFound);
    }
    if (!sys.Open(path, os::OpenMode::Read)) {
        return Refuse(a, Verdict::Refused, "cannot be read", InstallResult::PatchNotFound);
    }
    package::ArchiveReader reader;
    Preparation preparation(sys, settings, reader);
    int game = 0;
    std::string detail;
    const InstallResult result = preparation.CheckPackageFile(path, a.name, game, detail);
    if (result == InstallResult::PatchNotFound) {
        return Refuse(a, Verdict::Refused, "not a ZIP archive", result);
    }
    if (result != InstallResult::Ready) {
        std::string message = ResultMessage(result, -1, detail, a.name);
        for (char& c : message) {
            if (c == '\n') c = ' ';
        }
        return Refuse(a, Verdict::Refused, "the install would refuse it: " + message, result);
    }
    if (patchFolder.empty() || !sys.IsFolder(patchFolder)) {
        return Refuse(a, Verdict::Refused,
                      "the patch folder " + sys.DisplayPath(patchFolder) + " does not exist");
    }
    a.verdict = Verdict::Ready;
    return a;
}

// The state of the patch folder at the package's name: Ready, Exists or Installed; Refused when
// something that is no package holds the name.
Addition CheckPlace(os::Os& sys, Addition a) {
    using Verdict = Addition::Verdict;
    const std::string backup = platform::BackupNameOf(a.target);
    a.verdict = Verdict::Ready;
    switch (sys.KindOf(a.target)) {
        case os::PathKind::Missing:
            break;
        case os::PathKind::File:
        case os::PathKind::Link:
            a.verdict = Verdict::Exists;
            break;
        case os::PathKind::Folder:
        case os::PathKind::Special:
            return Refuse(a, Verdict::Refused, "the patch folder holds something of this name that is no file");
    }
    // Installed means what the package list shows: its backup archive lies beside it. Its removal
    // reads that archive, not the package, so a new package would be installed over the old one
    // only after its removal.
    if (sys.Exists(backup)) {
        return Refuse(a, Verdict::Installed,
                      "a package of this name is installed; remove it before replacing it");
    }
    return a;
}

bool SamePath(const std::string& a, const std::string& b) {
    return StagingOs::PathKey(a) == StagingOs::PathKey(b);
}

// Copies source to scratch and flushes it. False with cause when it could not.
bool CopyFile(os::Os& sys, const std::string& source, const std::string& scratch, std::string& cause) {
    auto in = sys.Open(source, os::OpenMode::Read);
    if (!in) {
        cause = "cannot be read";
        return false;
    }
    auto out = sys.Open(scratch, os::OpenMode::Create);
    if (!out) {
        cause = "could not be written to the patch folder (" + sys.DisplayPath(scratch) + ")";
        return false;
    }
    std::vector<char> block(kCopyBlock);
    for (;;) {
        const int64_t got = in->Read(block.data(), kCopyBlock);
        if (got < 0) {
            cause = "could not be read to its end";
            return false;
        }
        if (got == 0) break;
        if (!out->Write(block.data(), got)) {
            cause = "could not be written to the patch folder: is the disk full?";
            return false;
        }
        if (got < kCopyBlock) break;
    }
    if (!out->Flush() || !out->Close()) {
        cause = "could not be written to the patch folder: is the disk full?";
        return false;
    }
    return true;
}

// Removes the scratch copies that adds cut off by a crash or a power loss left in folder. Every
// add copies under the lock, so while it is held none of them is being written.
void RemoveLeftCopies(os::Os& sys, const std::string& folder) {
    const std::string prefix = os::kScratchPrefix + std::string(1, kCopyTag);
    std::vector<std::string> left;
    if (auto search = sys.FindFiles(folder, kCopyExtension)) {
        for (std::string name; search->Next(name);) {
            if (name.starts_with(prefix)) left.push_back(name);
        }
    }
    for (const std::string& name : left) sys.RemoveFile(folder + "\\" + name);
}

}  // namespace

Addition CheckAddition(os::Os& sys, const platform::Settings& settings, const std::string& source) {
    Addition a = CheckFile(sys, settings, source, source);
    if (a.verdict != Addition::Verdict::Ready) return a;
    a = CheckPlace(sys, a);
    if (a.verdict == Addition::Verdict::Exists && SamePath(source, a.target)) {
        a.verdict = Addition::Verdict::Ready;
        a.inPlace = true;
    }
    return a;
}

Addition AddPackage(os::Os& sys, const platform::Settings& settings, const std::string& source, bool replace) {
    using Verdict = Addition::Verdict;
    Addition a = CheckAddition(sys, settings, source);
    if (a.verdict != Verdict::Ready && a.verdict != Verdict::Exists) return a;

    // An install or removal reads the package it works on; one runs at a time, and this copy
    // waits its turn like one. The state of the patch folder is read again under the lock.
    Operation lock(sys, settings);
    std::string recovery, detail;
    if (const InstallResult taken = lock.Lock(recovery, detail); taken != InstallResult::Ready) {
        a = Refuse(a, Verdict::Busy, ResultMessage(taken, -1, detail, a.name), taken);
        a.recovery = recovery;
        return a;
    }
    a.recovery = recovery;
    if (a.inPlace) {
        a.verdict = Verdict::Added;
        return a;
    }
    a = CheckPlace(sys, a);
    if (a.verdict == Verdict::Ready) a.verdict = Verdict::Added;
    if (a.verdict == Verdict::Exists && replace) a.verdict = Verdict::Replaced;
    if (a.verdict != Verdict::Added && a.verdict != Verdict::Replaced) return a;

    const std::string folder = settings.GetFolder(platform::kPatchFolder);
    RemoveLeftCopies(sys, folder);
    const std::string scratch = os::NewScratchName(sys, folder, kCopyTag, kCopyExtension);
    std::string cause;
    bool copied = CopyFile(sys, source, scratch, cause);
    // What takes the package's name is checked, not only the file it was copied from: the
    // source may have changed since.
    if (copied) {
        Addition copy = CheckFile(sys, settings, source, scratch);
        if (copy.verdict != Verdict::Ready) {
            sys.RemoveFile(scratch);
            copy.recovery = a.recovery;
            return copy;
        }
        copied = sys.MoveReplace(scratch, a.target);
        if (!copied) cause = "could not take its name in the patch folder";
    }
    if (!copied) {
        sys.RemoveFile(scratch);
        return Refuse(a, Verdict::Failed, cause);
    }
    os::SyncFolder(folder);
    return a;
}

}  // namespace install
