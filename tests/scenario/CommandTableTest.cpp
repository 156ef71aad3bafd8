// The command table: the ids and names of the file format, and the dispatch it
// generates reaching the handlers a derived screen overrides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario/SnrCommands.h"
#include "tests/support/InterpRig.h"

using keva_test::InterpRig;

namespace {

// A screen that replaces every handler of the table (as the game's scenario
// screen replaces some) and records the ids it was called for; -1 for
// MoveCmdUnknow.
class RecordingScreen : public CDIBSnrBaseScreen {
public:
    using CDIBSnrBaseScreen::CDIBSnrBaseScreen;

#define KEVA_SNR_RECORD(id, name) \
    void MoveCmd##name() override { Seen(id); }
    KEVA_SNR_COMMANDS(KEVA_SNR_RECORD)
#undef KEVA_SNR_RECORD
    void MoveCmdUnknow() override { Seen(-1); }

    std::vector<int> mSeen;

private:
    void Seen(int id)
    {
        mSeen.push_back(id);
        if (id == snr::kCmdEND)
            Halt();
        else
            StepOver(true);
    }
};

}  // namespace

TEST(CommandTableTest, IdsAndNamesOfTheFileFormat)
{
    struct Row {
        uint16_t id;
        const char* name;
    };
    const Row rows[] = {{1, "LPT"},          {10, "CMPSTR"},  {100, "IMREAD"},  {110, "OVERLAP"},
                        {113, "MOVIE"},      {200, "BGMLIST"}, {212, "SEFREE"}, {1000, "MSG"},
                        {1003, "SELECT"},    {1009, "SELITEM"}, {2000, "MESFTSIZE"}, {2010, "MESRUN"},
                        {2014, "SELRUN"},    {2021, "FACE"},   {2040, "MOVIEPAUSE"}, {2042, "MOVIELOOP"},
                        {10000, "END"}};
    for (const Row& r : rows) EXPECT_STREQ(snr::CommandNameOf(r.id), r.name) << r.id;
    EXPECT_EQ(std::size(snr::kCommands), 73u);
    EXPECT_EQ(snr::kCmdOVERLAP, 110);
    EXPECT_EQ(snr::CommandNameOf(11), nullptr);
    EXPECT_EQ(snr::CommandNameOf(114), nullptr);
}

// Every command of the table by name, in table order, then an id without a row
// between two of them: each reaches the override of its own id.
TEST(CommandTableTest, EveryRowDispatchesToTheOverrideOfItsId)
{
    std::string source;
    std::vector<int> expected;
    for (const auto& c : snr::kCommands) {
        if (c.id == snr::kCmdEND) continue;
        source += std::string(c.name) + "\n";
        expected.push_back(c.id);
        if (c.id == snr::kCmdMOV) {
            source += "1234 5\n";
            expected.push_back(-1);
        }
    }
    source += "END\n";
    expected.push_back(snr::kCmdEND);

    InterpRig rig("command_table_dispatch");
    RecordingScreen* screen = rig.Start<RecordingScreen>(source);
    ASSERT_NE(screen, nullptr);
    rig.Frame();
    EXPECT_EQ(screen->mSeen, expected);
    EXPECT_TRUE(screen->IsHalted());
    EXPECT_EQ(screen->GetCommandCount(), expected.size());
    EXPECT_TRUE(rig.Boxes().empty());
}
