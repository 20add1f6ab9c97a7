// Bringing a package file from anywhere into the patch folder: what a drop on the window and
// "orva add" both run. One function decides whether a file is a package the program can take
// and where it goes (CheckAddition); the other carries that out (AddPackage), checking again
// what it copies, under the lock that keeps installs and removals apart.
//
// The copy is written under a scratch name beside its place, flushed, and only then renamed to
// the package's name: an interruption at any moment leaves the patch folder with the package
// that was there before (or none) and at most a scratch file, never a part of a package under
// a package's name. The next add, under the lock, deletes such scratch copies.
#pragma once

#include <string>

#include "install/InstallResult.h"
#include "os/Os.h"
#include "platform/Settings.h"

namespace install {

struct Addition {
    enum class Verdict {
        Ready,      // CheckAddition: may be copied; no package of its name is in the patch folder
        Exists,     // a package of its name is there, not installed: replaced only when asked
        Installed,  // a package of its name is there and installed: refused (cause)
        Refused,    // not a package the program takes, or it cannot be placed (cause)
        Added,      // AddPackage: copied into the patch folder (also: it was there already)
        Replaced,   // AddPackage: copied over the package of its name
        Failed,     // AddPackage: the copy failed (cause); the patch folder is as it was
        Busy,       // AddPackage: the lock could not be had (result, cause); nothing was copied
    };
    Verdict verdict = Verdict::Refused;
    std::string source;  // as given
    std::string name;    // its file name, the name it has in the patch folder
    std::string target;  // its path in the patch folder
    int tab = -1;        // the tab that lists it
    // For Refused by the install's tests of the package, and for Busy: the preparation's result
    // (PatchNotFound also for a file that is no package at all); Ready otherwise.
    InstallResult result = InstallResult::Ready;
    std::string cause;  // Installed, Refused, Failed, Busy: why, in words
    // Added: the source is the package in the patch folder itself; nothing was copied.
    bool inPlace = false;
    // AddPackage: an interrupted install or removal that taking the lock ended first, if any.
    std::string recovery;

    bool Refusal() const {
        return verdict == Verdict::Installed || verdict == Verdict::Refused || verdict == Verdict::Failed ||
               verdict == Verdict::Busy;
    }
};

// What adding the file at source would do: Ready, Exists, Installed or Refused. Reads source
// (the install's own tests of a package file, Preparation::CheckPackageFile) and looks at the
// patch folder; writes nothing.
Addition CheckAddition(os::Os& sys, const platform::Settings& settings, const std::string& source);

// Adds the file at source to the patch folder: Added, Replaced, or (nothing copied) Exists
// when a package of its name is there and replace is false, Installed, Refused, Failed or Busy.
// Under the lock it checks again what CheckAddition checks, on the copy it is about to rename.
Addition AddPackage(os::Os& sys, const platform::Settings& settings, const std::string& source, bool replace);

}  // namespace install
