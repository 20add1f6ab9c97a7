// Conflicts through the program: the warning before an install that changes what an installed
// package changed, the refusal asked for with --no-conflicts, and the report of a whole tab.
#include <map>

#include "CliFixture.h"

namespace cli_testing {
namespace {

// alpha 0-4, bravo 7-11.
const std::string kShips = "alpha\r\nbravo\r\n";

std::vector<Entry> PatchPackage(int slot, uint32_t offset, const std::string& bytes) {
    return {{"install.cfg", "game xwa\nslot " + std::to_string(slot) + "\npatchfile p.t95 ships.lst\n"},
            {"p.t95", MakePatch({{offset, bytes}})}};
}

class ConflictsCliTest : public CliTest {
protected:
    ConflictsCliTest() {
        MakeBaseMarker(5);
        PutGameFile(5, "ships.lst", kShips);
        MakePackage("xwa-old.ovx", PatchPackage(3, 7, "BRA"));
        MakePackage("xwa-new.ovx", PatchPackage(4, 9, "AV"));
        MakePackage("xwa-apart.ovx", PatchPackage(5, 0, "AL"));
    }
};

TEST_F(ConflictsCliTest, AnInstallOverAnotherWarnsOrIsRefusedOnRequest) {
    ASSERT_EQ(Orva({"install", "xwa-old"}).exitCode, 0);
    const std::string sentence = "xwa-new changes the same bytes of ships.lst as the installed xwa-old.";

    const auto before = World();
    for (const std::vector<std::string>& args : {std::vector<std::string>{"activate", "xwa-new.ovx", "--no-conflicts"},
                                                 std::vector<std::string>{"install", "--no-conflicts", "xwa-new"}}) {
        SCOPED_TRACE(args[0]);
        Outcome refused = Orva(args);
        EXPECT_EQ(refused.exitCode, 21);
        EXPECT_EQ(refused.err, Said("xwa-new.ovx", sentence + "\nNothing was changed.\n"
                                                              "without --no-conflicts it is installed all the same"));
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(World(), before) << "a refusal changes nothing";
    }

    // Other bytes of the same file are no conflict: installed without a word.
    Outcome apart = Orva({"activate", "xwa-apart.ovx", "--no-conflicts"});
    EXPECT_EQ(apart.exitCode, 0) << apart.err;
    EXPECT_EQ(apart.err, "");

    // Without the option the warning comes first, and the install goes on.
    Outcome warned = Orva({"activate", "xwa-new.ovx"});
    EXPECT_EQ(warned.exitCode, 0);
    EXPECT_EQ(warned.err, Said("xwa-new.ovx", "warning: " + sentence));
    EXPECT_EQ(GameFile(5, "ships.lst"), "AL\x70ha\r\nBRAVo\r\n");
}

TEST_F(ConflictsCliTest, ConflictsReportsEveryPackageOfTheTab) {
    ASSERT_EQ(Orva({"install", "xwa-old"}).exitCode, 0);
    const auto before = World();
    Outcome o = Orva({"conflicts", "5"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(World(), before);
    // One block a package, in the order of the patch folder: its line, then its meetings.
    std::map<std::string, std::string> blocks;
    std::string current;
    for (size_t at = 0, end; (end = o.out.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = o.out.substr(at, end - at);
        if (line.rfind("  ", 0) != 0) current = line;
        blocks[current.substr(0, current.find(' '))] += line + "\n";
    }
    EXPECT_EQ(blocks, (std::map<std::string, std::string>{
                          {"xwa-old", "xwa-old (installed): 1 conflict\n"
                                      "  conflict: changes the same bytes of ships.lst as xwa-new (not installed)\n"
                                      "  no conflict: patches other bytes of ships.lst than xwa-apart (not installed)\n"},
                          {"xwa-new", "xwa-new (not installed): 1 conflict\n"
                                      "  conflict: changes the same bytes of ships.lst as the installed xwa-old\n"
                                      "  no conflict: patches other bytes of ships.lst than xwa-apart (not installed)\n"},
                          {"xwa-apart", "xwa-apart (not installed): no conflict\n"
                                        "  no conflict: patches other bytes of ships.lst than xwa-new (not installed)\n"
                                        "  no conflict: patches other bytes of ships.lst than xwa-old\n"},
                      }));
    EXPECT_EQ(Orva({"conflicts", "6"}).exitCode, 2);
}

}  // namespace
}  // namespace cli_testing
