/*
 * Works out which game files a removal cannot give back as the install found them, and words them
 * for the question and the outcome. The two blocked tests judge one file against what the removal
 * would apply. RemovalLosses merges the files the preparation already found blocked with those the
 * package fingerprint reports changed, keeping each file once. RemovalLossesText and NotUndoneText
 * then turn such a list into sentences.
 */
#include "install/RemovalLosses.h"

#include <algorithm>
#include <utility>

#include "install/Fingerprint.h"
#include "install/PatchData.h"
#include "install/Preparation.h"
#include "install/TextStep.h"
#include "install/UninstallScript.h"
#include "platform/Names.h"

namespace install {

bool PatchUndoBlocked(os::Os& fs, const std::string& target, const char* data, int64_t size, RemovalLoss::Kind& kind) {
    // A missing file is caught before anything is opened, so it reports Missing and never
    // BytesGone.
    if (fs.KindOf(target) == os::PathKind::Missing) {
        kind = RemovalLoss::Kind::Missing;
        return true;
    }
    auto file = fs.Open(target, os::OpenMode::Read);
    // A file that cannot be opened, or data that fails PatchFits with -1 as the size, is not
    // counted as blocked; only data that passes that test yet does not fit the file's present size
    // is BytesGone.
    if (!file || !PatchFits(data, size, -1) || PatchFits(data, size, file->Size())) return false;
    kind = RemovalLoss::Kind::BytesGone;
    return true;
}

bool TextUndoBlocked(os::Os& fs, const std::string& target, int32_t line, int32_t count, RemovalLoss::Kind& kind) {
    if (fs.KindOf(target) == os::PathKind::Missing) {
        kind = RemovalLoss::Kind::Missing;
        return true;
    }
    std::string text;
    // A range of no lines, or a file that cannot be read whole, is not reported as blocked.
    if (count < 1 || !os::ReadWholeFile(fs, target, text)) return false;
    // The saved lines are as many as the range; only the file can fall short of it.
    if (TextRangeFits(SplitTextLines(text).size(), static_cast<size_t>(count), line, count)) return false;
    kind = RemovalLoss::Kind::LinesGone;
    return true;
}

std::vector<RemovalLoss> RemovalLosses(os::Os& sys, const platform::Settings& settings,
                                       const PreparedOperation& prepared) {
    std::vector<RemovalLoss> losses;
    // Files are matched by FileKey, so two spellings with the same key count as one file; each
    // call scans the whole list built so far.
    auto known = [&](const std::string& file) {
        return std::any_of(losses.begin(), losses.end(), [&](const RemovalLoss& l) { return FileKey(l.file) == FileKey(file); });
    };
    // The preparation's blocked files go in first, so a file that also shows up in the
    // fingerprint's differences keeps its blocked kind, for example LinesGone rather than Changed.
    for (const RemovalLoss& loss : prepared.cannotUndo) {
        if (!known(loss.file)) losses.push_back(loss);
    }
    const PackageCheck check = CheckPackage(sys, settings, prepared.packageName);
    for (const FileDifference& d : check.differences) {
        if (d.missing || known(d.file)) continue;  // a file that is gone loses nothing more
        RemovalLoss loss{RemovalLoss::Kind::Changed, d.file};
        const auto line = prepared.undoneBy.find(FileKey(d.file));
        // A file the install created is deleted; otherwise the entry under the file's key in
        // undoneBy decides Lines or Bytes, and a file with no such entry is restored whole.
        loss.undo = d.created ? RemovalLoss::Undo::Delete
                              : line != prepared.undoneBy.end() ? line->second : RemovalLoss::Undo::Restore;
        losses.push_back(loss);
    }
    return losses;
}

namespace {

// "a", "a and b", "a, b and c".
std::string Names(const std::vector<std::string>& files) {
    std::string names;
    for (size_t i = 0; i < files.size(); ++i) {
        // The last name is preceded by " and " and every other name after the first by ", "; an
        // empty list yields an empty string.
        if (i > 0) names += i + 1 == files.size() ? " and " : ", ";
        names += files[i];
    }
    return names;
}

std::string Sentence(RemovalLoss::Kind kind, RemovalLoss::Undo undo, const std::vector<std::string>& files,
                     const std::string& package) {
    const bool one = files.size() == 1;
    const std::string names = Names(files);
    // changedBy and leaves are used only by the LinesGone and BytesGone sentences, and one picks
    // singular or plural wording throughout.
    const std::string changedBy = std::string(" (a game update or another program changed ") + (one ? "it" : "them") + ")";
    const std::string leaves = std::string(": removing the patch leaves ") + (one ? "it as it is." : "them as they are.");
    const std::string it = one ? "it" : "them";
    const std::string changed = names + (one ? " was" : " were") + " changed after " + package +
                                " was installed (by a game update or another program): removing the patch ";
    switch (kind) {
        case RemovalLoss::Kind::Changed:
            switch (undo) {
                case RemovalLoss::Undo::Restore:
                    return changed + "puts back the " + (one ? "file" : "files") + " saved at install time.";
                case RemovalLoss::Undo::Lines: return changed + "writes back the lines " + package + " replaced in " + it + ".";
                case RemovalLoss::Undo::Bytes: return changed + "writes back the bytes " + package + " patched in " + it + ".";
                case RemovalLoss::Undo::Delete:
                    return names + ", which " + package + " created, " + (one ? "was" : "were") +
                           " changed after the install (by the player, a game update or another program): removing "
                           "the patch deletes " + it + ", changes and all.";
            }
            // Reached only by an Undo value outside the four named ones.
            return {};
        case RemovalLoss::Kind::LinesGone:
            return names + (one ? " no longer holds" : " no longer hold") + " the lines " + package + " changed" +
                   changedBy + leaves;
        case RemovalLoss::Kind::BytesGone:
            return names + (one ? " is" : " are") + " shorter than the bytes " + package + " patched" + changedBy + leaves;
        case RemovalLoss::Kind::Missing:
            return names + ", which " + package + " changed, " + (one ? "is" : "are") +
                   " missing (deleted by hand or by another program): removing the patch leaves " +
                   (one ? "it" : "them") + " missing.";
    }
    return {};
}

}  // namespace

std::string RemovalLossesText(const std::string& backup, const std::vector<RemovalLoss>& losses) {
    std::string text;
    using Undo = RemovalLoss::Undo;
    // This fixed order is the order of the sentences; the kinds other than Changed are listed
    // once, with Restore, because their undo is not compared.
    const std::pair<RemovalLoss::Kind, Undo> groups[] = {
        {RemovalLoss::Kind::Changed, Undo::Restore}, {RemovalLoss::Kind::Changed, Undo::Lines},
        {RemovalLoss::Kind::Changed, Undo::Bytes},   {RemovalLoss::Kind::Changed, Undo::Delete},
        {RemovalLoss::Kind::LinesGone, Undo::Restore}, {RemovalLoss::Kind::BytesGone, Undo::Restore},
        {RemovalLoss::Kind::Missing, Undo::Restore}};
    for (const auto& [kind, undo] : groups) {
        std::vector<std::string> files;
        for (const RemovalLoss& loss : losses) {
            if (loss.kind == kind && (kind != RemovalLoss::Kind::Changed || loss.undo == undo)) files.push_back(loss.file);
        }
        if (files.empty()) continue;
        // The package is named by the stem of the backup archive's name, and the sentences are
        // joined by one space.
        text += (text.empty() ? "" : " ") + Sentence(kind, undo, files, platform::StemOf(backup));
    }
    return text;
}

std::string LeftAsItIsText(RemovalLoss::Kind kind) {
    switch (kind) {
        case RemovalLoss::Kind::Changed: break;
        case RemovalLoss::Kind::LinesGone: return "no longer holds the lines it changed";
        case RemovalLoss::Kind::BytesGone: return "is shorter than the bytes it patched";
        case RemovalLoss::Kind::Missing: return "is missing";
    }
    // Changed falls through to the empty string, as does any value outside the named kinds.
    return {};
}

std::string NotUndoneText(const std::vector<RemovalLoss>& left) {
    std::string text;
    for (const RemovalLoss& loss : left) {
        // Only files left as they are (every kind but Changed) are listed, each as its file and
        // phrase, joined by "; ".
        if (loss.LeftAsItIs()) text += (text.empty() ? "" : "; ") + loss.file + " " + LeftAsItIsText(loss.kind);
    }
    return text;
}

}  // namespace install
