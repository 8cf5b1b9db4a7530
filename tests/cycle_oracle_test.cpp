// StepCycle against the plain reference cycle: the same game played both
// ways must agree in every field after every cycle, whichever way StepCycle
// gives the turns. Grouped, it gives most turns out of visiting order where
// the order cannot show; the hand-made boards below are the ones where it
// would show, the random matches and the examples everything else.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/cycle.h"
#include "core/match.h"
#include "files/program_loader.h"
#include "game_compare.h"
#include "game_fixture.h"
#include "program_writer.h"
#include "reference_cycle.h"

namespace tavik {
namespace {

using testing::AddProgram;
using testing::GameDifference;
using testing::LoadLines;
using testing::TProgramWriter;

// The ways StepCycle gives a cycle's turns, each pinned, and unpinned: each
// way in turn at every look, and the quickest in between.
const std::optional<ETurnWay> kWays[] = {ETurnWay::InOrder, ETurnWay::Grouped, std::nullopt};

std::string WayName(std::optional<ETurnWay> way) {
  const char* names[] = {"in order", "grouped"};
  return way ? names[static_cast<int>(*way)] : "the quickest";
}

// Plays `cycles` cycles of the started match S both ways, a dismissed
// result at once, comparing after every cycle (the code tables every
// `codeEvery` cycles and at the end), StepCycle's turns given the way
// pinned, if any. Returns the first difference.
std::string PlayBothWays(TGameState& S, std::optional<ETurnWay> way, int cycles, int codeEvery = 1) {
  if (way) S.TurnOrder = TTurnOrder::PinnedTo(*way);
  auto R = std::make_unique<TGameState>(S);
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    StepCycle(S);
    reference::StepCycle(*R);
    const std::string d = GameDifference(S, *R, cycle % codeEvery == 0 || cycle == cycles);
    if (!d.empty()) return "after cycle " + std::to_string(cycle) + ": " + d;
  }
  return {};
}

struct TBoard {
  const char* Name;
  std::vector<std::vector<std::string_view>> Programs;
  std::vector<TPlacement> Machines;
};

// Boards where giving a turn out of its place would change the game.
const TBoard kBoards[] = {
    {"a kll looks at a direction that a later trn changes",
     {{"kll", "jmp -1"}, {"trn 1", "jmp 0"}},
     {{1, 5, 5, kDirRight}, {2, 6, 5, kDirDown}}},
    {"a trn earlier in the cycle turns to face the kll",
     {{"kll", "jmp -1"}, {"trn 0", "jmp 0"}},
     {{1, 5, 5, kDirUp}, {2, 5, 4, kDirLeft}}},
    {"a machine destroyed before its turn keeps its registers and IP",
     {{"kll", "jmp -1"}, {"set 3,7", "add 3,1", "jmp -1"}, {"jmp 1", "crt 0,0", "jmp 0"}},
     {{1, 5, 5, kDirRight}, {2, 6, 5, kDirUp}, {3, 6, 6, kDirUp}}},
    {"a waiting machine destroyed before its turn keeps its wait",
     {{"kll", "jmp -1"}, {"mov", "jmp -1"}},
     {{1, 5, 5, kDirRight}, {2, 6, 5, kDirUp}}},
    {"a scn sees a machine that moves in earlier in the cycle, not one that moves in later",
     {{"scn", "jmp -1"}, {"mov", "jmp 0"}},
     {{1, 5, 5, kDirRight}, {2, 6, 4, kDirDown}, {1, 9, 9, kDirRight}, {2, 10, 10, kDirUp}}},
    {"a scn sees the cell a machine in front leaves, a kll empties or a crt fills",
     {{"scn", "jmp -1"}, {"mov", "jmp 0"}, {"kll", "crt 0,1", "jmp -2"}},
     {{1, 5, 5, kDirRight}, {2, 6, 5, kDirUp}, {1, 5, 8, kDirRight}, {3, 6, 7, kDirDown},
      {1, 5, 12, kDirRight}, {3, 7, 13, kDirLeft}}},
    {"a crt toward a machine that moves away, earlier or later in the cycle",
     {{"crt 0,1", "jmp -1"}, {"mov", "jmp 0"}},
     {{1, 5, 5, kDirRight}, {2, 6, 5, kDirUp}, {1, 5, 9, kDirDown}, {2, 5, 10, kDirDown}}},
    {"a crt toward a machine that a kll destroys first",
     {{"crt 0,1", "jmp -1"}, {"jmp 0"}, {"kll", "jmp -1"}},
     {{1, 5, 5, kDirRight}, {2, 6, 5, kDirUp}, {3, 6, 4, kDirDown}}},
    {"a mov toward a machine that moves on, and one that is destroyed",
     {{"mov", "jmp -1"}, {"kll", "jmp 0"}},
     {{1, 5, 5, kDirRight}, {1, 6, 5, kDirRight}, {1, 10, 10, kDirDown}, {1, 10, 11, kDirUp},
      {2, 11, 11, kDirLeft}}},
    {"machines that face each other spare each other; kin do not",
     {{"kll", "trn 1", "jmp -2"}},
     {{1, 5, 5, kDirRight}, {1, 6, 5, kDirLeft}, {1, 8, 8, kDirRight}, {1, 9, 8, kDirRight}}},
    {"a kll at the edge and toward an empty cell",
     {{"kll", "trn 1", "jmp -2"}, {"cmp 1,2", "jmp -1", "jmp -2"}},
     {{1, 1, 1, kDirLeft}, {1, 20, 20, kDirRight}, {2, 21, 20, kDirUp}}},
    {"rnd turns draw in visiting order, one of them faced by a kll that fails",
     {{"rnd 1,100", "jmp -1"}, {"kll", "jmp -1"}},
     {{1, 5, 5, kDirRight}, {1, 7, 5, kDirRight}, {2, 8, 5, kDirLeft}, {1, 9, 6, kDirDown}}},
    {"a machine destroyed before its rnd turn draws nothing",
     {{"rnd 1,100", "jmp -1"}, {"kll", "jmp -1"}},
     {{1, 5, 5, kDirRight}, {2, 7, 4, kDirDown}, {1, 7, 5, kDirLeft}, {1, 9, 5, kDirDown}}},
    {"a crt's maker and the cell it fills, struck or entered before or after its turn",
     {{"crt 0,1", "jmp -1"}, {"kll", "jmp -1"}, {"mov", "jmp -1"}},
     {{1, 5, 5, kDirRight}, {2, 5, 6, kDirUp},      // the maker struck after its turn
      {1, 5, 10, kDirRight}, {2, 5, 9, kDirDown},   // and before it
      {1, 10, 5, kDirRight}, {2, 11, 6, kDirUp},    // the machine made, struck after
      {1, 10, 10, kDirRight}, {2, 11, 9, kDirDown}, // the empty cell, struck before
      {1, 15, 5, kDirRight}, {3, 17, 5, kDirLeft},  // the cell entered after
      {1, 15, 10, kDirRight}, {3, 16, 9, kDirDown}}},  // and before
    {"a kll struck by a later kll has its turn first",
     {{"kll", "jmp -1"}, {"jmp 0"}},
     {{1, 5, 5, kDirRight}, {2, 6, 5, kDirUp}, {1, 5, 6, kDirUp}}},
    {"a crt before a kll meets the machine it destroys; a crt after it fills the cell",
     {{"crt 0,1", "jmp -1"}, {"jmp 0"}, {"kll", "jmp -1"}},
     {{1, 6, 4, kDirDown}, {2, 6, 5, kDirUp}, {3, 5, 5, kDirRight}, {1, 6, 6, kDirUp}}},
    {"a kll facing left strikes a crt's maker after its turn",
     {{"kll", "jmp -1"}, {"crt 0,1", "jmp -1"}},
     {{1, 7, 5, kDirLeft}, {2, 6, 5, kDirUp}}},
    {"a chain of movers in a row and in a column",
     {{"mov", "jmp -1"}},
     {{1, 5, 5, kDirRight}, {1, 6, 5, kDirRight}, {1, 7, 5, kDirRight}, {1, 5, 9, kDirUp},
      {1, 5, 10, kDirUp}, {1, 5, 11, kDirUp}}},
};

TEST(CycleOracle, BoardsWhereTheOrderOfTurnsShows) {
  for (const TBoard& board : kBoards) {
    SCOPED_TRACE(board.Name);
    auto S = testing::NewGame();
    S->OpcodeDelay[TOpcode::mov] = 1;  // a mover waits a turn between steps
    for (const auto& lines : board.Programs) {
      TProgram p{};
      int n = 0;
      for (const std::string_view line : lines) ParseInstruction(line, p.Code[++n]);
      tavik::AddProgram(*S, p);
    }
    const std::uint64_t host = 3;
    StartMatchAt(*S, host, board.Machines);
    for (const auto way : kWays) {
      auto game = std::make_unique<TGameState>(*S);
      EXPECT_EQ(PlayBothWays(*game, way, 12), "") << WayName(way);
    }
  }
}

TEST(CycleOracle, RandomMatchesOnBothArenas) {
  for (std::uint32_t seed = 1; seed <= 24; ++seed) {
    TProgramWriter writer(seed * 7919);
    const int grid = seed % 3 ? kLargeGrid : kSmallGrid;
    auto S = testing::NewGame(grid);
    for (std::uint8_t& delay : S->OpcodeDelay.Items)
      delay = static_cast<std::uint8_t>(writer.Chance(50) ? 0 : writer.Pick(1, 3));
    const int programs = writer.Pick(2, 30);
    for (int k = 1; k <= programs; ++k) LoadLines(*S, writer.Program());
    const auto way = kWays[seed / 3 % 3];  // every way on both grids
    SCOPED_TRACE(::testing::Message() << "seed " << seed << ", grid " << grid << ", " << programs << " programs, "
                                      << WayName(way));
    const std::uint64_t host = seed;
    StartMatch(*S, host);
    ASSERT_EQ(PlayBothWays(*S, way, 600, 50), "");
  }
}

// Arenas that fill up with machines that cannot destroy one another: once
// full, nothing moves, nothing is made and every turn may be given at once.
// Copies, turns, jumps by a number and by a register, compares, register
// writes, scans, draws, blocked moves, and stalls on an empty entry, at IP 0
// and past the end of the code.
TEST(CycleOracle, FullArenasWhereNothingIsDestroyed) {
  // Floods, three of them, fill whatever the others leave.
  const std::vector<std::vector<std::string_view>> programs = {
      {"crt 0,99", "trn 1", "jmp -2"},
      {"crt 0,99", "trn 1", "jmp -2"},
      {"crt 0,99", "trn 0", "jmp -2"},
      {"crt 0,99", "set 4,-8", "cmp #1,0", "trn #3", "add 3,1", "scn", "rnd 2,5", "trn #2", "mov", "jmp #4"},
      {"crt 0,99", "trn 0", "jmp 5"},
      {"crt 0,99", "cmp 0,#5", "jmp -2", "jmp -3"},
      {"crt 0,99", "jmp -2"},
      {"crt 0,99", "jmp 120"},
      // Registers outside 1..12, which read as 0.
      {"crt 0,99", "cmp #13,#0", "trn #-1", "jmp -3"},
  };
  auto S = testing::NewGame(kLargeGrid);
  for (const auto& lines : programs) {
    TProgram p{};
    int n = 0;
    for (const std::string_view line : lines) ParseInstruction(line, p.Code[++n]);
    tavik::AddProgram(*S, p);
  }
  const std::uint64_t host = 5;
  // The small arena comes second, so that the cells around it hold what
  // the large one left there, which must stay as it is.
  for (const int grid : {kLargeGrid, kSmallGrid}) {
    SCOPED_TRACE(::testing::Message() << "grid " << grid);
    // Waits left over from an earlier game with delays, which machines made
    // in these cells inherit.
    for (TCell& c : S->Arena.Cells) c.Wait = 2;
    SelectGrid(*S, grid);
    StartMatch(*S, host);
    std::unique_ptr<TGameState> game;
    for (const auto way : kWays) {
      game = std::make_unique<TGameState>(*S);
      EXPECT_EQ(PlayBothWays(*game, way, 300, 50), "") << WayName(way);
      EXPECT_EQ(game->Arena.TakenCount, grid * grid) << "the arena filled up";
    }
    S = std::move(game);
  }
}

// The example programs, one machine each and then as many as fit: they
// scan, compare, kill, move, breed and draw random numbers.
TEST(CycleOracle, TheExamplesTogether) {
  const char* files[] = {"breeder", "flood", "hunter", "phalanx", "rover", "turret"};
  for (const int grid : {kLargeGrid, kSmallGrid}) {
    SCOPED_TRACE(::testing::Message() << "grid " << grid);
    auto S = testing::NewGame(grid);
    for (int copy = 0; copy < 5; ++copy)
      for (const char* name : files) LoadProgram(*S, std::string(TAVIK_SOURCE_DIR) + "/examples/" + name + ".prg");
    const std::uint64_t host = 42;
    StartMatch(*S, host);
    for (const auto way : kWays) {
      auto game = std::make_unique<TGameState>(*S);
      EXPECT_EQ(PlayBothWays(*game, way, 1500, 100), "") << WayName(way);
    }
  }
}

}  // namespace
}  // namespace tavik
