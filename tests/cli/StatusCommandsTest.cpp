// "orva status", "orva log" and "orva verify" as a player runs them, and a removal over a file
// changed since its install: refused with exit 22 and the list, done with --force.
#include "CliFixture.h"

namespace cli_testing {
namespace {

// The path written the way the native backend displays it, so the expected verify output holds on
// either platform.
std::string Shown(const std::string& path) { return os::Native().DisplayPath(path); }

// Every line of text, each cut into its tab-separated fields, the time field (index) replaced
// by its length.
std::vector<std::string> Fields(const std::string& text, size_t timeField) {
    std::vector<std::string> lines;
    size_t begin = 0;
    // Takes each line that ends in '\n'. Text after the last '\n' is dropped, and an empty text
    // gives no lines.
    for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
        std::string line = text.substr(begin, end - begin);
        std::vector<std::string> f;
        // Splits on tabs: a line without a tab is one field, and two tabs in a row give an empty
        // field.
        for (size_t at = 0, tab;; at = tab + 1) {
            tab = line.find('\t', at);
            f.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
            if (tab == std::string::npos) break;
        }
        // A time field of at least 19 characters becomes "<time>" followed by whatever comes after
        // its 19th character; a shorter one becomes "<no time>". If timeField is past the last
        // field, the line stays as it was.
        if (timeField < f.size()) f[timeField] = f[timeField].substr(0, 10).size() == 10 && f[timeField].size() >= 19 ? "<time>" + f[timeField].substr(19) : "<no time>";
        std::string joined;
        for (const std::string& field : f) joined += (joined.empty() ? "" : " | ") + field;
        lines.push_back(joined);
    }
    return lines;
}

class StatusCommandsTest : public CliTest {
protected:
    StatusCommandsTest() {
        MakeBaseMarker(5);
        PutGameFile(5, "FlightModels\\Spacecraft0.lst", "TieFighter.opt\r\nXWing.opt\r\n");
        MakePackage("xwa-TIE_Hunter.ovx", {{"install.cfg", "game xwa\nslot 7\ntextfile h.txt flightmodels\\spacecraft0.lst 2\n"},
                                           {"h.txt", "TieHunter.opt\r\n"},
                                           {"FlightModels/TieHunter.opt", "model"}});
        MakePackage("bop-Escort_Carrier.ovx", {{"install.cfg", "game bop\n"}, {"FLIGHT/carrier.opt", "carrier"}});
    }
};

TEST_F(StatusCommandsTest, StatusLogAndVerifyTellWhatIsInstalledWhatHappenedAndWhatChanged) {
    EXPECT_EQ(Orva({"status"}).out, "");
    ASSERT_EQ(Orva({"install", "xwa-TIE_Hunter"}).exitCode, 0);
    ASSERT_EQ(Orva({"install", "bop-Escort_Carrier"}).exitCode, 0);
    // The failed install exits 1 but is still logged, as "refused (1)" in the log below.
    EXPECT_EQ(Orva({"install", "xwa-missing"}).exitCode, 1);

    Outcome status = Orva({"status"});
    EXPECT_EQ(status.exitCode, 0);
    // Field 4 is the time. The slot shows "-" when a package has none.
    EXPECT_EQ(Fields(status.out, 4), (std::vector<std::string>{
                                         "Balance of Power | Escort Carrier | bop-Escort_Carrier.backup | - | <time> | 1",
                                         "X-wing Alliance | TIE Hunter | xwa-TIE_Hunter.backup | 7 | <time> | 2",
                                     }));
    EXPECT_EQ(Orva({"verify"}).out, "bop-Escort_Carrier: intact\nxwa-TIE_Hunter: intact\n");

    // A game update rewrites the craft list.
    PutGameFile(5, "FlightModels\\Spacecraft0.lst", "TieFighter.opt\r\nTieHunter.opt\r\nUpdate.opt\r\n");
    // Exit 1 as soon as any installed package differs.
    Outcome verify = Orva({"verify", "--all"});
    EXPECT_EQ(verify.exitCode, 1);
    EXPECT_EQ(verify.out, "bop-Escort_Carrier: intact\nxwa-TIE_Hunter: differs " +
                              Shown(GamePath(5, "FlightModels\\Spacecraft0.lst")) + "\n");
    // The model removed by hand is reported as missing, after the "differs" line for the list.
    os::Native().RemoveFile(GamePath(5, "FlightModels\\TieHunter.opt"));
    verify = Orva({"verify", "xwa-TIE_Hunter.ovx"});
    EXPECT_EQ(verify.exitCode, 1);
    EXPECT_EQ(verify.out, "xwa-TIE_Hunter: differs " + Shown(GamePath(5, "FlightModels\\Spacecraft0.lst")) +
                              "\nxwa-TIE_Hunter: missing " + Shown(GamePath(5, "FlightModels\\TieHunter.opt")) + "\n");
    EXPECT_EQ(Orva({"verify", "bop-Escort_Carrier.backup"}).exitCode, 0);
    // A name that matches no install exits 20.
    EXPECT_EQ(Orva({"verify", "xwa-elsewhere"}).exitCode, 20);

    // The removal would roll the update back: refused with the list, done with --force.
    const auto before = World();
    // The refusal exits 22 and must leave the world exactly as it was snapshotted.
    Outcome refused = Orva({"remove", "xwa-TIE_Hunter"});
    EXPECT_EQ(refused.exitCode, 22);
    EXPECT_EQ(refused.err,
              Said("xwa-TIE_Hunter.backup",
                   "FlightModels\\Spacecraft0.lst was changed after xwa-TIE_Hunter was installed (by a game "
                   "update or another program): removing the patch writes back the lines xwa-TIE_Hunter replaced in it.\n"
                   "Nothing was changed.\n--force removes it anyway"));
    EXPECT_EQ(World(), before);
    // Activating the backup meets the same refusal; the log records it as a removal.
    EXPECT_EQ(Orva({"activate", "xwa-TIE_Hunter.backup"}).exitCode, 22);
    EXPECT_EQ(Orva({"remove", "--force", "xwa-TIE_Hunter"}).exitCode, 0);
    EXPECT_EQ(GameFile(5, "FlightModels\\Spacecraft0.lst"), "TieFighter.opt\r\nXWing.opt\r\nUpdate.opt\r\n");
    EXPECT_EQ(Orva({"verify"}).out, "bop-Escort_Carrier: intact\n");

    // An install made before fingerprints were kept.
    os::Native().RemoveFile(settingsFolder + "\\bop-Escort_Carrier.fingerprint");
    verify = Orva({"verify"});
    EXPECT_EQ(verify.exitCode, 0);
    // A missing fingerprint is reported but is no failure, so the exit is 0.
    EXPECT_EQ(verify.out, "bop-Escort_Carrier: no fingerprint\n");

    Outcome log = Orva({"log"});
    EXPECT_EQ(log.exitCode, 0);
    const std::vector<std::string> history = Fields(log.out, 0);
    // The log runs oldest first, with the time in field 0.
    EXPECT_EQ(history, (std::vector<std::string>{
                           "<time> | install | xwa-TIE_Hunter.ovx | committed | 2",
                           "<time> | install | bop-Escort_Carrier.ovx | committed | 1",
                           "<time> | install | xwa-missing.ovx | refused (1): Can't find patch to open! | 0",
                           "<time> | removal | xwa-TIE_Hunter.backup | refused (22): FlightModels\\Spacecraft0.lst was "
                           "changed after xwa-TIE_Hunter was installed (by a game update or another program): removing "
                           "the patch writes back the lines xwa-TIE_Hunter replaced in it. Nothing was changed. | 0",
                           history[4],  // the same refusal, through activate
                           // its created file was gone already: only the list was changed back
                           "<time> | removal | xwa-TIE_Hunter.backup | committed | 1",
                       }));
    // "-n 2" gives the last two lines of the full log.
    EXPECT_EQ(Fields(Orva({"log", "-n", "2"}).out, 0),
              (std::vector<std::string>(history.end() - 2, history.end())));
    EXPECT_EQ(Orva({"log", "-n", "0"}).out, "");
    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {"log", "-n"}, {"log", "-n", "two"}, {"log", "2"}, {"verify", "a", "b"}, {"status", "x"}}) {
        // Missing or non-numeric counts and extra arguments are usage errors, exit 2.
        EXPECT_EQ(Orva(wrong).exitCode, 2) << wrong.back();
    }
}

}  // namespace
}  // namespace cli_testing
