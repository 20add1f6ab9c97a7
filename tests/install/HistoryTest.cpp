// The history log and the list of installed packages over what a player does: installs in
// three games, a removal, a refusal, an install undone by a failing disk, and an install whose
// process died right after its commit point and that the next start finished. Then the log's
// bound and a line cut off by a power loss.
#include <gtest/gtest.h>

#include "InstallFixture.h"
#include "install/FieldLines.h"
#include "install/History.h"
#include "install/InstallRecord.h"
#include "install/Journal.h"
#include "support/FaultOs.h"
#include "ui/InstalledPackages.h"

namespace install_testing {
namespace {

using install::HistoryLine;
using testing_support::FaultOs;

// Dies (every later change fails, as nothing of a killed process reaches the disk) the moment
// the journal that says "committing" is in place.
class DiesAtTheCommitPoint : public FaultOs {
public:
    using FaultOs::FaultOs;
    bool MoveReplace(const std::string& from, const std::string& to) override {
        const bool moved = FaultOs::MoveReplace(from, to);
        if (moved && to.ends_with("ORVA.journal") && ++journals == 2) FailFrom(testing_support::kChanges);
        return moved;
    }

private:
    int journals = 0;
};

class HistoryTest : public InstallTest {
protected:
    platform::Settings settings;
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (const HistoryLine& h : install::ReadHistory(sys, settings)) {
            EXPECT_EQ(h.time.size(), 19u) << h.time;
            lines.push_back(h.operation + " | " + h.entry + " | " + h.outcome + " | " + std::to_string(h.filesChanged));
        }
        return lines;
    }
};

TEST_F(HistoryTest, EveryOperationLeavesItsLineAndStatusListsWhatIsInstalled) {
    MakeBaseMarker(2);
    PutGameFile(5, "FlightModels\\Spacecraft0.lst", "TieFighter.opt\r\nXWing.opt\r\n");
    MakePackage("orva-xwa-base.ovx", {{"install.cfg", "game xwa\n"}, {"RADuvev/back.ov", "base"}});
    MakePackage("xwa-Tie_Hunter.ovx", {{"install.cfg", "game xwa\nslot 7\ntextfile h.txt flightmodels\\spacecraft0.lst 2\n"},
                                       {"h.txt", "TieHunter.opt\r\n"},
                                       {"FlightModels/TieHunter.opt", "model"}});
    MakePackage("tie-Red_Baron.ovx", {{"install.cfg", "game tie\nslot 3\n"}, {"IFF/redbaron.cft", "craft"}});
    MakePackage("bop-Escort_Carrier.ovx", {{"install.cfg", "game bop\n"}, {"FLIGHT/carrier.opt", "carrier"}});
    MakePackage("xwa-Taken.ovx", {{"install.cfg", "game xwa\nslot 7\n"}, {"taken.opt", "x"}});
    MakePackage("bop-Broken.ovx", {{"install.cfg", "game bop\n"}, {"FLIGHT/broken.opt", "broken"}});
    MakePackage("xvt-Corvette_Refit.ovx", {{"install.cfg", "game xvt\n"}, {"FLIGHT/corvette.opt", "refit"}});
    MakePackage("tiecd-Old.ovx", {{"install.cfg", "game tiecd\n"}, {"RESOURCE/old.lfd", "old"}});

    for (const char* package : {"orva-xwa-base.ovx", "xwa-Tie_Hunter.ovx", "tie-Red_Baron.ovx", "bop-Escort_Carrier.ovx"}) {
        ASSERT_EQ(Activate(package), install::InstallResult::Ready) << package;
    }
    ASSERT_EQ(Activate("tie-Red_Baron.backup"), install::InstallResult::Ready);
    ASSERT_EQ(Activate("xwa-Taken.ovx"), install::InstallResult::SlotInUse);
    {
        FaultOs full(sys);
        full.FailBelow(testing_support::kWrite, Game(4));
        EngineOs(full);
        EXPECT_EQ(Run("bop-Broken.ovx").kind, install::Outcome::Kind::Undone);
        EngineOs(sys);
    }
    {
        DiesAtTheCommitPoint dying(sys);
        EngineOs(dying);
        Run("xvt-Corvette_Refit.ovx");
        EngineOs(sys);
    }
    EXPECT_EQ(install::RecoverInterrupted(sys, settings), "An interrupted install of xvt-Corvette_Refit.ovx was completed.");
    // An install made before the record of installs was kept: its archive alone tells of it.
    ASSERT_EQ(Activate("tiecd-Old.ovx"), install::InstallResult::Ready);
    install::InstallRecord record;
    ASSERT_TRUE(record.Load(sys, settings));
    record.Remove("tiecd-Old.backup");
    ASSERT_TRUE(record.Store(sys, settings));

    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 9u) << ::testing::PrintToString(lines);
    const std::string undone = lines[6];
    lines[6] = undone.substr(0, undone.find(": "));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "install | orva-xwa-base.ovx | committed | 1",
                         "install | xwa-Tie_Hunter.ovx | committed | 2",
                         "install | tie-Red_Baron.ovx | committed | 1",
                         "install | bop-Escort_Carrier.ovx | committed | 1",
                         "removal | tie-Red_Baron.backup | committed | 1",
                         "install | xwa-Taken.ovx | refused (4): Slot 7 is already in use by patch xwa-Tie_Hunter.ovx "
                         "Please uninstall that patch before continuing! | 0",
                         "install | bop-Broken.ovx | undone",
                         "recovery | xvt-Corvette_Refit.ovx | committed: an interrupted install, finished at the next start | 1",
                         "install | tiecd-Old.ovx | committed | 1",
                         // the dead process wrote no line of its own
                     }));
    EXPECT_NE(undone.find("broken.opt"), std::string::npos) << undone;

    // Sorted by game, then by the order of the installs; the base package on its own tab.
    std::vector<std::string> rows;
    for (const ui::InstalledPackage& p : ui::ListInstalled(settings)) {
        rows.push_back(std::to_string(p.tab) + " " + p.displayName + " " + p.entry + " " + ui::SlotText(p) + " " +
                       std::to_string(p.filesChanged) + (p.recorded ? "" : " unrecorded"));
        const install::InstalledPackage* entry = record.Find(p.entry);
        EXPECT_EQ(p.installedAt, entry ? entry->time : p.installedAt);
        EXPECT_EQ(p.installedAt.size(), 19u);
    }
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "1 Old tiecd-Old.backup - 1 unrecorded",
                        "3 Corvette Refit xvt-Corvette_Refit.backup - 1",
                        "4 Escort Carrier bop-Escort_Carrier.backup - 1",
                        "0 orva-xwa-base orva-xwa-base.backup - 1",
                        "5 Tie Hunter xwa-Tie_Hunter.backup 7 2",
                    }));
}

// Past its limit the log keeps its newer half, whole lines in their order; a line cut off by a
// power loss is not read and does not swallow the next one.
TEST_F(HistoryTest, TheLogIsBoundedAndACutLineIsSkipped) {
    const std::string path = install::HistoryPath(settings);
    auto line = [](int n) {
        return install::FieldLine({"2025-01-02 03:04:05", "install", "xwa-" + std::to_string(n) + ".ovx",
                                   "committed", std::to_string(n % 7)});
    };
    std::string text;
    int n = 0;
    while (static_cast<int64_t>(text.size()) < install::kHistoryLimit - 100) text += line(n++);
    testing_support::WriteFile(path, text);
    ASSERT_TRUE(install::AppendHistory(sys, settings, {"", "removal", "below.backup", "committed", 1}));
    EXPECT_EQ(install::ReadHistory(sys, settings).size(), static_cast<size_t>(n + 1)) << "not past the limit yet";
    const std::string longCause = "undone: " + std::string(200, 'c');
    ASSERT_TRUE(install::AppendHistory(sys, settings, {"", "removal", "past.backup", longCause, 2}));

    const std::vector<HistoryLine> kept = install::ReadHistory(sys, settings);
    const std::string stored = testing_support::ReadFile(path);
    EXPECT_LT(static_cast<int64_t>(stored.size()), install::kHistoryLimit / 2 + 200);
    EXPECT_GT(static_cast<int64_t>(stored.size()), install::kHistoryLimit / 2 - 200);
    EXPECT_EQ(static_cast<size_t>(std::count(stored.begin(), stored.end(), '\n')), kept.size()) << "whole lines only";
    ASSERT_GE(kept.size(), 3u);
    EXPECT_EQ(kept[kept.size() - 1].entry, "past.backup");
    EXPECT_EQ(kept[kept.size() - 2].entry, "below.backup");
    const int first = std::stoi(kept[0].entry.substr(4));
    for (size_t i = 0; i + 2 < kept.size(); ++i) EXPECT_EQ(kept[i].entry, "xwa-" + std::to_string(first + static_cast<int>(i)) + ".ovx");
    EXPECT_EQ(first + static_cast<int>(kept.size()) - 2, n) << "the newest kept, in order";

    // A power loss cut the last line short.
    testing_support::WriteFile(path, line(1) + line(2) + "2025-01-02 03:04:05\tinstall\txwa-cu");
    EXPECT_EQ(install::ReadHistory(sys, settings).size(), 2u);
    ASSERT_TRUE(install::AppendHistory(sys, settings, {"", "install", "xwa-next.ovx", "committed", 3}));
    EXPECT_EQ(testing_support::ReadFile(path).substr(0, (line(1) + line(2)).size()), line(1) + line(2));
    const std::vector<HistoryLine> after = install::ReadHistory(sys, settings);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[2].entry, "xwa-next.ovx");
    EXPECT_EQ(after[2].filesChanged, 3);
}

// A log that cannot be written does not turn a done install into a failure, nor stop it.
TEST_F(HistoryTest, ALogThatCannotBeWrittenLeavesTheOperationAlone) {
    MakePackage("xwa-ship.ovx", {{"install.cfg", "game xwa\n"}, {"ship.opt", "ship"}});
    FaultOs faults(sys);
    faults.FailEnding(testing_support::kOpenWrite, "ORVA.history");
    EngineOs(faults);
    EXPECT_TRUE(Run("xwa-ship.ovx").Succeeded());
    EngineOs(sys);
    EXPECT_EQ(GameFile(5, "ship.opt"), "ship");
    EXPECT_FALSE(faults.Failed().empty());
    EXPECT_TRUE(install::ReadHistory(sys, settings).empty());
}

}  // namespace
}  // namespace install_testing
