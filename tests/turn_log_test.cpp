// StepCycleLogged: the same game as StepCycle, turn for turn, with a note of
// what each machine did, by the cell it stands in after the cycle.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/cycle.h"
#include "core/match.h"
#include "game_compare.h"
#include "game_fixture.h"
#include "program_writer.h"

namespace tavik {
namespace {

using EDid = TTurnLog::EDid;

TEST(TurnLog, NotesWhatEachMachineDidWhereItStandsAfterwards) {
  auto S = testing::NewGame();
  S->OpcodeDelay[TOpcode::scn] = 2;
  testing::AddProgram(*S, {"jmp 0"});          // 1: B, jumps on the spot
  testing::AddProgram(*S, {"kll", "jmp -1"});  // 2: A, destroys what it faces
  testing::AddProgram(*S, {"crt 0,1", "jmp -1"});  // 3: C, makes machines
  testing::AddProgram(*S, {"mov", "jmp -1"});  // 4: a walker
  testing::AddProgram(*S, {"MOV"});            // 5: no instruction
  testing::AddProgram(*S, {"scn"});            // 6: waits out its delay
  const std::uint64_t host = 1;
  // B at (4,3) takes its turn, then A at (5,3), facing it, destroys it; C at
  // (4,4) then makes a machine where B stood, which has had no turn.
  testing::StartWith(*S, host,
                     {{1, 4, 3, kDirUp}, {2, 5, 3, kDirLeft}, {3, 4, 4, kDirUp}, {4, 10, 10, kDirRight},
                      {5, 20, 20, kDirUp}, {6, 30, 30, kDirUp}});
  auto log = std::make_unique<TTurnLog>();
  StepCycleLogged(*S, *log);

  struct Case {
    int x, y;
    EDid did;
    TOpcode op;
  };
  const Case cases[] = {
      {4, 3, EDid::None, TOpcode::None},    {5, 3, EDid::Executed, TOpcode::kll},
      {4, 4, EDid::Executed, TOpcode::crt}, {11, 10, EDid::Executed, TOpcode::mov},
      {20, 20, EDid::Stalled, TOpcode::None}, {30, 30, EDid::Waited, TOpcode::None},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(S->Arena(c.x, c.y).Free) << c.x << "," << c.y;
    EXPECT_EQ(log->At(c.x, c.y).Did, c.did) << c.x << "," << c.y;
    EXPECT_EQ(log->At(c.x, c.y).Op, c.op) << c.x << "," << c.y;
  }
  EXPECT_EQ(S->Arena(4, 3).Owner, 3);
}

// Random programs, delays and seeds: the logged cycle changes nothing.
TEST(TurnLog, TheLoggedCycleIsTheSameGame) {
  for (std::uint32_t seed = 1; seed <= 24; ++seed) {
    testing::TProgramWriter writer(seed);
    auto plain = testing::NewGame(seed % 2 ? kLargeGrid : kSmallGrid);
    for (int k = 0; k < 6; ++k) testing::LoadLines(*plain, writer.Program());
    if (seed % 3 == 0)
      for (const TOpcode op : kAllOpcodes) plain->OpcodeDelay[op] = static_cast<std::uint8_t>(writer.Pick(0, 3));
    auto logged = std::make_unique<TGameState>(*plain);
    const std::uint64_t plainHost = seed, loggedHost = seed;
    StartMatch(*plain, plainHost);
    StartMatch(*logged, loggedHost);
    auto log = std::make_unique<TTurnLog>();
    for (int cycle = 1; cycle <= 300; ++cycle) {
      StepCycle(*plain);
      StepCycleLogged(*logged, *log);
      const std::string difference = testing::GameDifference(*plain, *logged);
      ASSERT_EQ(difference, "") << "seed " << seed << ", cycle " << cycle;
    }
  }
}

}  // namespace
}  // namespace tavik
