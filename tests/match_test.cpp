#include "core/match.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/cycle.h"
#include "game_fixture.h"

namespace tavik {
namespace {

using testing::AddProgram;
using testing::NewGame;
using testing::StartWith;

// Looks only at the playing field, 1 to GridSize; cells of the larger array beyond a small grid
// are not counted.
int OccupiedCells(const TGameState& S) {
  int n = 0;
  for (int Y = 1; Y <= S.GridSize; ++Y)
    for (int X = 1; X <= S.GridSize; ++X) n += S.Arena(X, Y).Free ? 0 : 1;
  return n;
}

TEST(StepCycle, OneProgramWinsInItsFirstCycleThenPlaysOnAndKeepsItsFirstWinner) {
  auto S = NewGame();
  AddProgram(*S, {"jmp 0"});
  StartMatch(*S, 7);

  const TCycleOutcome first = StepCycle(*S);
  EXPECT_TRUE(first.Won());
  EXPECT_EQ(first.Winner, 1);
  EXPECT_EQ(S->Winner, 1);
  EXPECT_EQ(S->CycleCount, 1);  // a step counts its own cycle, the winning one too

  // The match goes on as long as its caller steps it.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(StepCycle(*S).Winner, 1);
  EXPECT_EQ(S->CycleCount, 4);
  EXPECT_EQ(S->Winner, 1);
}

TEST(StepCycle, TheFirstWinnerStaysWhenAllDieAfterwards) {
  // The hunter wins at once; later its own machine runs into the edge and
  // nothing is left, when every program passes and the last slot is named.
  auto S = NewGame();
  AddProgram(*S, {"kll", "jmp 0"}, "hunter");
  AddProgram(*S, {"jmp 0"}, "prey");
  StartWith(*S, 1, {{1, 5, 5, kDirRight}, {2, 6, 5, kDirUp}});
  EXPECT_EQ(StepCycle(*S).Winner, 1);
  S->LiveCount[1] = 0;  // as if its machine had gone
  EXPECT_EQ(StepCycle(*S).Winner, 2);
  EXPECT_EQ(S->Winner, 1);
}

// Leaves traces of an earlier match in every cell of the whole arena and in
// the counters, so that a start can be seen to reset or keep each of them.
void LeaveAnEarlierMatchBehind(TGameState& S) {
  for (int Y = 1; Y <= TArena::Side; ++Y) {
    for (int X = 1; X <= TArena::Side; ++X) {
      TCell& c = S.Arena(X, Y);
      c = TCell{0, 1, 9, 2, 50, 3, 0, 9};
      testing::EditCode(S, X, Y, [](TCode& code) {
        for (TInstruction& e : code) e = TInstruction{TOpText("mov"), 5, -6, 1, 0};
      });
      for (std::int8_t& r : S.Arena.Regs(X, Y)) r = 7;
    }
  }
  for (int k = 1; k <= kMaxPrograms; ++k) {
    S.LiveCount[k] = 5;
    S.Programs[k].MaxGeneration = 9;
  }
  S.IsDraw = 1;
  S.Winner = 3;
  S.CycleCount = 77;
}

TEST(StartMatch, PlacesOneFreshMachinePerProgramAndEmptiesOnlyTheCodeOfOtherCells) {
  std::set<int> directionsSeen;
  for (const int grid : {kSmallGrid, kLargeGrid}) {
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
      SCOPED_TRACE(::testing::Message() << "grid " << grid << ", seed " << seed);
      auto S = NewGame(grid);
      for (int k = 1; k <= kMaxPrograms; ++k) AddProgram(*S, {"set 1," + std::to_string(k)});
      LeaveAnEarlierMatchBehind(*S);
      StartMatch(*S, seed);

      std::vector<int> machines(kMaxPrograms + 1, 0);
      for (int Y = 1; Y <= grid; ++Y) {
        for (int X = 1; X <= grid; ++X) {
          const TCell& c = S->Arena(X, Y);
          const TProgram p = testing::CarriedBy(*S, X, Y);
          if (c.Free) {
            // Only the code is emptied; operands, registers and Wait stay
            // for a machine that crt makes here later.
            for (const TInstruction& e : p.Code) ASSERT_TRUE(e.Op.Empty()) << X << "," << Y;
            EXPECT_EQ(p.Code[1].A, 5);
            EXPECT_EQ(p.Regs[4], 7);
            EXPECT_EQ(c.Wait, 3);
            continue;
          }
          ASSERT_GE(c.Owner, 1);
          ASSERT_LE(c.Owner, kMaxPrograms);
          ++machines[c.Owner];
          EXPECT_EQ(c.IP, 1);
          EXPECT_EQ(c.Generation, 1);
          EXPECT_EQ(c.Wait, 0);
          EXPECT_GE(c.Dir, 1);
          EXPECT_LE(c.Dir, 4);
          directionsSeen.insert(c.Dir);
          // The machine carries its own program's copy, with fresh registers.
          EXPECT_EQ(p.Code[1].B, c.Owner);
          EXPECT_TRUE(p.Code[2].Op.Empty());
          EXPECT_EQ(p.Color, S->Programs[c.Owner].Color);
          EXPECT_EQ(p.Name.View(), S->Programs[c.Owner].Name.View());
          for (const std::int8_t r : p.Regs) EXPECT_EQ(r, 0);
        }
      }
      for (int k = 1; k <= kMaxPrograms; ++k) {
        EXPECT_EQ(machines[k], 1) << "program " << k;
        EXPECT_EQ(S->LiveCount[k], 1);
        EXPECT_EQ(S->Programs[k].MaxGeneration, 1);
      }

      // Outside the small arena nothing is touched.
      if (grid == kSmallGrid) {
        EXPECT_EQ(S->Arena(21, 1).Free, 0);
        EXPECT_EQ(S->Arena(40, 40).Free, 0);
        EXPECT_EQ(S->Arena.Code(1, 21)[100].Op.View(), "mov");
      }

      EXPECT_EQ(S->IsDraw, 0);
      EXPECT_EQ(S->Winner, 0);
      EXPECT_EQ(S->CycleCount, 0);
    }
  }
  EXPECT_EQ(directionsSeen.size(), 4u);
}

using TMachineSpot = std::tuple<int, int, int, int>;  // X, Y, owner, direction

// One entry for each occupied cell. As a set it compares two placements whole, whatever order the
// cells are visited in.
std::set<TMachineSpot> Machines(const TGameState& S) {
  std::set<TMachineSpot> spots;
  for (int Y = 1; Y <= S.GridSize; ++Y)
    for (int X = 1; X <= S.GridSize; ++X)
      if (!S.Arena(X, Y).Free) spots.emplace(X, Y, S.Arena(X, Y).Owner, S.Arena(X, Y).Dir);
  return spots;
}

TEST(StartMatch, StartsOverDuringAMatch) {
  auto S = NewGame();
  AddProgram(*S, {"mov", "trn 1", "jmp -2"});
  AddProgram(*S, {"crt 0,2", "trn 0", "jmp -2"});
  StartMatch(*S, 1);
  const auto first = Machines(*S);
  for (int i = 0; i < 5; ++i) StepCycle(*S);

  StartMatch(*S, 2);
  EXPECT_EQ(S->CycleCount, 0);
  EXPECT_EQ(S->LiveCount[1], 1);
  EXPECT_EQ(S->LiveCount[2], 1);
  EXPECT_EQ(OccupiedCells(*S), 2);
  EXPECT_NE(Machines(*S), first) << "the new match should be placed afresh";
}

TEST(VictoryCheck, DecidesFromTheOtherProgramsCounts) {
  struct Case {
    const char* Name;
    int Programs;
    std::int32_t Live[3];
    int Winner;
  };
  const Case cases[] = {
      {"two alive", 3, {1, 2, 0}, 0},
      {"only the second alive", 3, {0, 4, 0}, 2},
      {"only the third alive", 3, {0, 0, 1}, 3},
      {"none alive: every program passes, the last is named", 3, {0, 0, 0}, 3},
      {"lone program, own count not looked at", 1, {0, 0, 0}, 1},
      {"no programs", 0, {0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto S = NewGame();
    for (int k = 1; k <= 3; ++k) AddProgram(*S, {"jmp 0"});
    StartMatch(*S, 5);
    S->ProgramCount = static_cast<std::uint8_t>(c.Programs);
    for (int k = 1; k <= 3; ++k) S->LiveCount[k] = c.Live[k - 1];

    EXPECT_EQ(VictoryCheck(*S), c.Winner);
    EXPECT_EQ(OccupiedCells(*S), 3) << "the check changes nothing";
    EXPECT_EQ(S->Winner, 0);
  }
}

TEST(RunTournament, NeedsTwoPrograms) {
  for (const int programs : {0, 1}) {
    SCOPED_TRACE(::testing::Message() << programs << " programs");
    auto S = NewGame();
    for (int k = 1; k <= programs; ++k) AddProgram(*S, {"jmp 0"});
    S->IsDraw = 1;
    const TMatchOutcome outcome = RunTournament(*S, 1);
    EXPECT_EQ(outcome.End, TMatchEnd::TooFew);
    EXPECT_TRUE(outcome.Finished());
    EXPECT_EQ(S->Stats.Cycles, 0u);
    EXPECT_EQ(S->IsDraw, 1);
    EXPECT_EQ(OccupiedCells(*S), 0);
  }
}

// Left-over state of an earlier tournament, which a new one must not show.
void LeaveAnOldResultBehind(TGameState& S) {
  S.Winner = 2;
  S.CycleCount = 5;
}

TEST(RunTournament, TwoProgramsThatNeverMeetDrawAfterFiftyThousandCycles) {
  auto S = NewGame(kSmallGrid);  // the small arena keeps the 50,000 cycles quick
  AddProgram(*S, {"jmp 0"});
  AddProgram(*S, {"jmp 0"});
  LeaveAnOldResultBehind(*S);
  const TMatchOutcome outcome = RunTournament(*S, 11);

  EXPECT_EQ(outcome.End, TMatchEnd::Draw);
  EXPECT_EQ(outcome.Cycles, 50000);
  EXPECT_EQ(S->Stats.Cycles, 50000u);
  EXPECT_EQ(S->IsDraw, 1);
  EXPECT_EQ(S->Winner, 0);
  EXPECT_EQ(S->CycleCount, 50000);  // as the result shows it
  EXPECT_EQ(OccupiedCells(*S), 0);
  EXPECT_EQ(S->LiveCount[1], 1);
  EXPECT_EQ(S->LiveCount[2], 1);
}

// Two rounds that can only be drawn, stopped as soon as that is certain:
// one in which nobody can ever kill, one that repeats. They count as the
// round run out counts, and show the box once, with the limit.
TEST(RunTournament, ADrawDecidedEarlyCountsAsTheDrawAtTheLimit) {
  struct TCase {
    const char* Name;
    std::vector<std::string_view> First, Second;
    std::uint64_t LeastSkipped;
  };
  const TCase cases[] = {
      {"nobody can kill", {"crt 0,2", "trn 1", "jmp -2"}, {"mov", "trn 1", "jmp -2"}, 50000},
      {"two turrets that never meet repeat", {"scn", "cmp #1,2", "jmp 3", "trn 1", "jmp -4", "kll", "jmp -6"},
       {"scn", "cmp #1,2", "jmp 3", "trn 1", "jmp -4", "kll", "jmp -6"}, 45000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto S = NewGame(kSmallGrid);
    for (const auto* lines : {&c.First, &c.Second}) {
      TProgram p{};
      int n = 0;
      for (const std::string_view line : *lines) ParseInstruction(line, p.Code[++n]);
      tavik::AddProgram(*S, p);
    }
    LeaveAnOldResultBehind(*S);
    const TMatchOutcome outcome = RunTournament(*S, 11, kTournamentCycleLimit, TDrawRule::AsSoonAsCertain);

    EXPECT_EQ(outcome.End, TMatchEnd::Draw);
    EXPECT_EQ(outcome.Cycles, 50000);
    EXPECT_EQ(S->Stats.Cycles, 50000u);
    EXPECT_GE(S->Stats.CyclesSkipped, c.LeastSkipped);
    EXPECT_EQ(S->Stats.CyclesRun() + S->Stats.CyclesSkipped, 50000u);
    EXPECT_EQ(S->IsDraw, 1);
    EXPECT_EQ(S->Winner, 0);
    EXPECT_EQ(S->CycleCount, 50000);
    EXPECT_EQ(OccupiedCells(*S), 0);
    EXPECT_GT(S->LiveCount[1], 0);
    EXPECT_GT(S->LiveCount[2], 0);
  }
}

// A spinning breeder that kills whatever it faces and fills the small arena,
// against a program that never moves: the breeder wins after a while.
std::unique_ptr<TGameState> BreederAgainstSitter() {
  auto S = NewGame(kSmallGrid);
  AddProgram(*S, {"kll", "crt -1,3", "trn 1", "jmp -3"}, "breeder");
  AddProgram(*S, {"jmp 0"}, "sitter");
  return S;
}

// One seed for every duel: the same programs with the same seed play out alike, so a winning cycle
// measured in one run holds in the next.
constexpr std::uint64_t kDuelSeed = 2024;

TEST(RunTournament, AWinShowsTheCyclesBeforeTheWinningOne) {
  auto S = BreederAgainstSitter();
  LeaveAnOldResultBehind(*S);
  std::vector<std::int32_t> noted;
  const TMatchOutcome outcome = RunTournament(*S, kDuelSeed, kTournamentCycleLimit, TDrawRule::AtTheLimit, nullptr,
                                              [&](const TGameState& G) { noted.push_back(G.CycleCount); });

  ASSERT_EQ(outcome.End, TMatchEnd::Won);
  ASSERT_EQ(outcome.Winner, 1);
  ASSERT_EQ(S->Winner, 1);
  ASSERT_GE(S->Stats.Cycles, 2u);
  const auto before = static_cast<std::int32_t>(S->Stats.Cycles - 1);
  EXPECT_EQ(outcome.Cycles, before);
  EXPECT_EQ(S->CycleCount, before);
  // Every cycle is noted once, the winning one with the count before it.
  ASSERT_EQ(noted.size(), S->Stats.Cycles);
  EXPECT_EQ(noted.front(), 1);
  EXPECT_EQ(noted.back(), before);
  EXPECT_EQ(S->IsDraw, 0);
  EXPECT_EQ(S->LiveCount[2], 0);
  EXPECT_EQ(OccupiedCells(*S), 0);
}

TEST(RunTournament, AWinInTheLastAllowedCycleIsAWinOneCycleLessADraw) {
  std::uint64_t W = 0;
  {
    auto S = BreederAgainstSitter();
    RunTournament(*S, kDuelSeed);
    ASSERT_EQ(S->Winner, 1);
    W = S->Stats.Cycles;  // the winning cycle
    ASSERT_GE(W, 2u);
  }
  {
    auto S = BreederAgainstSitter();
    RunTournament(*S, kDuelSeed, static_cast<std::int32_t>(W));
    EXPECT_EQ(S->Stats.Cycles, W);
    EXPECT_EQ(S->Winner, 1);
    EXPECT_EQ(S->IsDraw, 0);
  }
  {
    auto S = BreederAgainstSitter();
    const TMatchOutcome outcome = RunTournament(*S, kDuelSeed, static_cast<std::int32_t>(W - 1));
    EXPECT_EQ(S->Stats.Cycles, W - 1);
    EXPECT_EQ(S->Winner, 0);
    EXPECT_EQ(S->IsDraw, 1);
    EXPECT_EQ(outcome.End, TMatchEnd::Draw);
    EXPECT_EQ(outcome.Cycles, static_cast<std::int32_t>(W - 1));
  }
}

// Two walkers that could kill (their kll only ever faces the edge) but never
// do: no draw is certain early, so only the limit or a stop ends them.
std::unique_ptr<TGameState> Walkers() {
  auto S = NewGame();
  for (int i = 0; i < 2; ++i)
    AddProgram(*S, {"scn", "cmp #1,3", "kll", "rnd 2,4", "trn #2", "scn", "cmp #1,0", "mov", "jmp -8"}, "walker");
  return S;
}

// A stop is looked at every kStopLookEvery cycles: a tournament ends there,
// cut short, with no result; a flag that is never set changes nothing, and
// a round that ends before the first look ends as it would.
TEST(RunTournament, AStopEndsItBetweenCycles) {
  const std::atomic<bool> stop{true}, never{false};
  {
    auto S = Walkers();
    const TMatchOutcome outcome = RunTournament(*S, 5, 1000000, TDrawRule::AsSoonAsCertain, &stop);
    EXPECT_EQ(outcome.End, TMatchEnd::Stopped);
    EXPECT_FALSE(outcome.Finished());
    EXPECT_EQ(S->Stats.Cycles, static_cast<std::uint64_t>(kStopLookEvery - 1));
    EXPECT_EQ(S->Winner, 0);
    EXPECT_EQ(S->IsDraw, 0);
  }
  auto free = Walkers(), watched = Walkers();
  EXPECT_TRUE(RunTournament(*free, 5, 3 * kStopLookEvery, TDrawRule::AsSoonAsCertain).Finished());
  EXPECT_TRUE(RunTournament(*watched, 5, 3 * kStopLookEvery, TDrawRule::AsSoonAsCertain, &never).Finished());
  EXPECT_EQ(free->IsDraw, 1);
  EXPECT_EQ(free->Stats.CyclesSkipped, 0u);
  EXPECT_EQ(watched->Stats.Cycles, free->Stats.Cycles);
  EXPECT_EQ(watched->Stats.MachineTurns, free->Stats.MachineTurns);

  auto S = BreederAgainstSitter();
  EXPECT_TRUE(RunTournament(*S, kDuelSeed, kTournamentCycleLimit, TDrawRule::AtTheLimit, &stop).Finished());
  EXPECT_EQ(S->Winner, 1);
}

}  // namespace
}  // namespace tavik
