/*
 * Plays matches and tournaments without a window and checks the game state, the statistics and the
 * calls made to the host. A test fills a fresh game with programs, gives it a host with a seed,
 * and then either starts a match and steps it cycle by cycle or lets RunTournament play a whole
 * round. Both ways lead through the same victory rules, but a tournament leaves the timers alone
 * and clears the arena when it ends. What was on show at that moment is therefore read from the
 * recording host, since the game has already been reset. Programs, cells and code lines count from
 * 1.
 */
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

// A window stand-in that also remembers the cycle count shown by every redraw
// and whether a timer was ever switched on.
class TRecordingHost : public THeadlessHost {
 public:
  // The game is held by reference and read at every redraw, so it must outlive the host.
  TRecordingHost(const TGameState& game, std::uint64_t seed) : THeadlessHost(seed), Game(game) {}

  // Calls that switch a timer off count too, and TimerEverOn stays set once any call has switched
  // one on. Passing the call on keeps the base host's own flags right for tests that read them.
  void SetCycleTimer(bool enabled) override {
    ++TimerCalls;
    TimerEverOn |= enabled;
    THeadlessHost::SetCycleTimer(enabled);
  }
  void SetSecondsTimer(bool enabled) override {
    ++TimerCalls;
    TimerEverOn |= enabled;
    THeadlessHost::SetSecondsTimer(enabled);
  }
  void DrawScene() override {
    // Taken at the moment of the redraw, because a tournament sets CycleCount back to 0 before it
    // returns.
    DrawnCycleCounts.push_back(Game.CycleCount);
    THeadlessHost::DrawScene();
  }

  const TGameState& Game;
  int TimerCalls = 0;
  bool TimerEverOn = false;
  std::vector<std::int32_t> DrawnCycleCounts;
};

// Looks only at the playing field, 1 to GridSize; cells of the larger array beyond a small grid
// are not counted.
int OccupiedCells(const TGameState& S) {
  int n = 0;
  for (int Y = 1; Y <= S.GridSize; ++Y)
    for (int X = 1; X <= S.GridSize; ++X) n += S.Arena(X, Y).Free ? 0 : 1;
  return n;
}

// With no other program to outlive, the lone one meets the victory rule as soon as it is checked,
// at the end of cycle 1.
TEST(VisibleMatch, OneProgramWinsInItsFirstCycleThenPlaysOnWithoutChecks) {
  auto S = NewGame();
  AddProgram(*S, {"jmp 0"});
  THeadlessHost host(7);
  StartMatch(*S, host);

  StepCycle(*S, host);
  EXPECT_EQ(S->Winner, 1);
  EXPECT_EQ(S->CycleCount, 1);  // a visible win counts its own cycle
  EXPECT_EQ(S->ResultShown, 1);
  EXPECT_EQ(S->Running, 1);
  EXPECT_FALSE(host.CycleTimer);
  EXPECT_TRUE(host.SecondsTimer);  // the seconds go on under the result box
  EXPECT_EQ(host.Draws, 1);

  // Free play: the match goes on and nobody looks for a winner again.
  DismissResult(*S, host);
  // The dismissal has marked the result as acknowledged, which keeps the victory check from
  // stopping the match again: 1 cycle before it and 3 after make 4.
  for (int i = 0; i < 3; ++i) StepCycle(*S, host);
  EXPECT_EQ(S->CycleCount, 4);
  EXPECT_EQ(S->ResultShown, 0);
  EXPECT_TRUE(host.CycleTimer);
  EXPECT_EQ(host.Draws, 1 + 1 + 3) << "the dismissal redraws, then every cycle";
}

// Leaves traces of an earlier match in every cell of the whole arena and in
// the counters, so that a start can be seen to reset or keep each of them.
void LeaveAnEarlierMatchBehind(TGameState& S) {
  // Runs to TArena::Side rather than GridSize, so that a start on the small grid can be seen to
  // leave the cells outside it alone.
  for (int Y = 1; Y <= TArena::Side; ++Y) {
    for (int X = 1; X <= TArena::Side; ++X) {
      TCell& c = S.Arena(X, Y);
      c = TCell{0, 1, 9, 2, 50, 3, 0, 9};
      testing::EditCode(S, X, Y, [](TCode& code) {
        // The values are chosen to be told apart later: A = 5 shows that an emptied cell kept its
        // operands, and B = -6 can't be mistaken for a program number.
        for (TInstruction& e : code) e = TInstruction{TOpText("mov"), 5, -6, 1, 0};
      });
      for (std::int8_t& r : S.Arena.Regs(X, Y)) r = 7;
    }
  }
  for (int k = 1; k <= kMaxPrograms; ++k) {
    S.LiveCount[k] = 5;
    S.Programs[k].MaxGeneration = 9;
  }
  S.IsDraw = S.ResultAcknowledged = S.ResultShown = 1;
  S.Winner = 3;
  S.CycleCount = 77;
  S.ElapsedSeconds = 12;
}

TEST(StartMatch, PlacesOneFreshMachinePerProgramAndEmptiesOnlyTheCodeOfOtherCells) {
  // Gathers the directions over all 20 starts, two grids with ten seeds each; a single start need
  // not show all four.
  std::set<int> directionsSeen;
  for (const int grid : {kSmallGrid, kLargeGrid}) {
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
      SCOPED_TRACE(::testing::Message() << "grid " << grid << ", seed " << seed);
      auto S = NewGame(grid);
      // Program k carries its own number as the second operand, so program 3 is "set 1,3" and a
      // machine's code can be matched with its owner.
      for (int k = 1; k <= kMaxPrograms; ++k) AddProgram(*S, {"set 1," + std::to_string(k)});
      LeaveAnEarlierMatchBehind(*S);
      THeadlessHost host(seed);
      StartMatch(*S, host);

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
          // These two are ASSERTs because Owner is used as an index into machines just below; slot
          // 0 of that vector stays unused.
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
        // Column 21, cell 40,40 and row 21 all lie outside the small grid, so they still hold what
        // LeaveAnEarlierMatchBehind wrote.
        EXPECT_EQ(S->Arena(21, 1).Free, 0);
        EXPECT_EQ(S->Arena(40, 40).Free, 0);
        EXPECT_EQ(S->Arena.Code(1, 21)[100].Op.View(), "mov");
      }

      EXPECT_EQ(S->IsDraw, 0);
      EXPECT_EQ(S->ResultAcknowledged, 0);
      EXPECT_EQ(S->ResultShown, 0);
      EXPECT_EQ(S->Winner, 0);
      EXPECT_EQ(S->CycleCount, 0);
      EXPECT_EQ(S->ElapsedSeconds, 0);
      EXPECT_EQ(S->Running, 1);
      EXPECT_TRUE(host.CycleTimer);
      EXPECT_TRUE(host.SecondsTimer);
      EXPECT_FALSE(host.ArenaSizeListVisible);
    }
  }
  EXPECT_EQ(directionsSeen.size(), 4u);
}

TEST(StartMatch, InsideATournamentTouchesNeitherTimersNorRunning) {
  auto S = NewGame();
  AddProgram(*S, {"jmp 0"});
  AddProgram(*S, {"jmp 0"});
  // Set before the start, since StartMatch chooses by this flag whether to switch on the timers
  // and Running. TournamentOver is set as well, to show that a start clears it.
  S->TournamentMode = 1;
  S->TournamentOver = 1;
  TRecordingHost host(*S, 3);
  StartMatch(*S, host);

  EXPECT_EQ(S->TournamentOver, 0);
  EXPECT_EQ(S->TournamentMode, 1);
  EXPECT_EQ(S->Running, 0);
  // Counts calls in both directions, so even switching off a timer that is already off would fail
  // here.
  EXPECT_EQ(host.TimerCalls, 0);
  EXPECT_TRUE(host.ArenaSizeListVisible);
  EXPECT_EQ(OccupiedCells(*S), 2);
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

TEST(StartMatch, StartsOverDuringARunningOrPausedMatch) {
  for (const bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "running");
    auto S = NewGame();
    AddProgram(*S, {"mov", "trn 1", "jmp -2"});
    AddProgram(*S, {"crt 0,2", "trn 0", "jmp -2"});
    THeadlessHost host;  // a fresh clock seed for every match, as in the window
    StartMatch(*S, host);
    const auto first = Machines(*S);
    // Gives the machines time to turn and the second program time to breed, so that the counts of
    // 1 below come from the new start and not from the old match.
    for (int i = 0; i < 5; ++i) StepCycle(*S, host);
    S->ElapsedSeconds = 4;
    // Pausing switches both timers off; finding them on after StartMatch shows that a start
    // doesn't depend on the timers' earlier state.
    if (paused) TogglePause(*S, host);

    StartMatch(*S, host);
    EXPECT_EQ(S->CycleCount, 0);
    EXPECT_EQ(S->ElapsedSeconds, 0);
    EXPECT_EQ(S->Running, 1);
    EXPECT_TRUE(host.CycleTimer);
    EXPECT_TRUE(host.SecondsTimer);
    EXPECT_EQ(S->LiveCount[1], 1);
    EXPECT_EQ(S->LiveCount[2], 1);
    EXPECT_EQ(OccupiedCells(*S), 2);
    EXPECT_NE(Machines(*S), first) << "the new match should be placed afresh";
  }
}

TEST(ResetGame, FirstClearStopsTheMatchSecondEmptiesTheProgramList) {
  auto S = NewGame();
  AddProgram(*S, {"kll"}, "hunter");
  AddProgram(*S, {"jmp 0"}, "prey");
  S->PathCount = 2;
  THeadlessHost host(1);
  // Placed by hand: the hunter at 5,5 faces right, straight at the prey at 6,5, so its kll wins in
  // the very first cycle whatever the seed.
  StartWith(*S, host, {{1, 5, 5, kDirRight}, {2, 6, 5, kDirUp}});
  StepCycle(*S, host);
  ASSERT_EQ(S->Winner, 1);
  DismissResult(*S, host);
  StepCycle(*S, host);
  S->ElapsedSeconds = 6;

  // Checked after both clears: neither one wipes the winner, the acknowledgement or the live
  // counts, and the second has nothing left to stop. Only the program list tells the two apart.
  const auto expectStoppedKeepingTheResult = [&] {
    EXPECT_EQ(S->Running, 0);
    EXPECT_EQ(S->CycleCount, 0);
    EXPECT_EQ(S->ElapsedSeconds, 0);
    EXPECT_EQ(OccupiedCells(*S), 0);
    EXPECT_FALSE(host.CycleTimer);
    EXPECT_FALSE(host.SecondsTimer);
    EXPECT_TRUE(host.ArenaSizeListVisible);
    EXPECT_EQ(S->Winner, 1);
    EXPECT_EQ(S->ResultAcknowledged, 1);
    EXPECT_EQ(S->LiveCount[1], 1);
    EXPECT_EQ(S->LiveCount[2], 0);
  };

  const int drawsBefore = host.Draws;
  ResetGame(*S, host);
  expectStoppedKeepingTheResult();
  EXPECT_EQ(S->ProgramCount, 2);
  EXPECT_EQ(S->PathCount, 2);
  EXPECT_EQ(host.ChosenListClears, 0);
  EXPECT_EQ(host.Draws, drawsBefore + 1);

  // The match is already stopped, so this same call now empties the programs, the paths and the
  // chosen list.
  ResetGame(*S, host);
  expectStoppedKeepingTheResult();
  EXPECT_EQ(S->ProgramCount, 0);
  EXPECT_EQ(S->PathCount, 0);
  EXPECT_EQ(host.ChosenListClears, 1);
  EXPECT_EQ(host.Draws, drawsBefore + 2);
}

TEST(TogglePause, TheCycleTimerAloneDecides) {
  struct Case {
    bool CycleOn, SecondsOn, BothOnAfter;
  };
  // The seconds timer's own state never matters: with the cycle timer on both end up off, with it
  // off both end up on.
  const Case cases[] = {
      {true, true, false},   // running: pause
      {false, false, true},  // paused: resume
      {false, true, true},   // result shown: both run again
      {true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cycle " << c.CycleOn << ", seconds " << c.SecondsOn);
    auto S = NewGame();
    S->Running = 1;
    THeadlessHost host;
    host.CycleTimer = c.CycleOn;
    host.SecondsTimer = c.SecondsOn;
    TogglePause(*S, host);
    EXPECT_EQ(host.CycleTimer, c.BothOnAfter);
    EXPECT_EQ(host.SecondsTimer, c.BothOnAfter);
  }
}

// A program passes when every other program's count is 0; its own count is not looked at.
TEST(CheckVictory, DecidesFromTheOtherProgramsCounts) {
  struct Case {
    const char* Name;
    int Programs;
    std::int32_t Live[3];
    bool Tournament, Acknowledged;
    int Winner;
    bool Ends;  // a tournament is over
  };
  // With counts 1, 2, 0 each program sees a living rival, so nobody wins. With 0, 0, 0 all three
  // pass: a visible match lets the last one stand, so 3, while a tournament ends at the first, so
  // 1.
  const Case cases[] = {
      {"two alive", 3, {1, 2, 0}, false, false, 0, false},
      {"only the second alive", 3, {0, 4, 0}, false, false, 2, false},
      {"only the third alive, tournament", 3, {0, 0, 1}, true, false, 3, true},
      {"none alive: every program passes", 3, {0, 0, 0}, false, false, 3, false},
      {"none alive, tournament: the first passes", 3, {0, 0, 0}, true, false, 1, true},
      {"result already acknowledged", 3, {0, 4, 0}, false, true, 0, false},
      {"lone program, own count not looked at", 1, {0, 0, 0}, false, false, 1, false},
      {"no programs", 0, {0, 0, 0}, false, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto S = NewGame();
    for (int k = 1; k <= 3; ++k) AddProgram(*S, {"jmp 0"});
    THeadlessHost host(5);
    StartMatch(*S, host);
    // The counts are overwritten only after a normal start, so three machines stand in the arena
    // whatever the case says. Cells are emptied only when a tournament ends.
    S->ProgramCount = static_cast<std::uint8_t>(c.Programs);
    for (int k = 1; k <= 3; ++k) S->LiveCount[k] = c.Live[k - 1];
    // Switched on after StartMatch, which has therefore started both timers; that lets the test
    // see that a tournament's end leaves them running.
    S->TournamentMode = c.Tournament;
    S->ResultAcknowledged = c.Acknowledged;

    // The return value reports only the end of a tournament. A visible win gives false although
    // Winner is set, and its redraw is left to StepCycle.
    EXPECT_EQ(CheckVictory(*S, host), c.Ends);
    EXPECT_EQ(S->Winner, c.Winner);
    EXPECT_EQ(S->ResultShown, c.Winner != 0 ? 1 : 0);
    EXPECT_TRUE(host.SecondsTimer);
    // A visible win stops the cycles; a tournament touches no timer.
    EXPECT_EQ(host.CycleTimer, c.Tournament || c.Winner == 0);
    EXPECT_EQ(S->TournamentMode, c.Tournament && !c.Ends ? 1 : 0);
    EXPECT_EQ(S->TournamentOver, c.Ends ? 1 : 0);
    EXPECT_EQ(OccupiedCells(*S), c.Ends ? 0 : 3);
    EXPECT_EQ(host.Draws, c.Ends ? 1 : 0);
  }
}

TEST(RunTournament, NeedsTwoPrograms) {
  for (const int programs : {0, 1}) {
    SCOPED_TRACE(::testing::Message() << programs << " programs");
    auto S = NewGame();
    for (int k = 1; k <= programs; ++k) AddProgram(*S, {"jmp 0"});
    // A mark that a start would reset to 0; finding it still 1 shows that RunTournament turned
    // back before starting anything.
    S->IsDraw = 1;
    TRecordingHost host(*S, 1);
    RunTournament(*S, host);
    EXPECT_EQ(S->Stats.Cycles, 0u);
    EXPECT_EQ(S->TournamentMode, 0);
    EXPECT_EQ(S->IsDraw, 1);
    EXPECT_EQ(S->ResultShown, 0);
    EXPECT_EQ(OccupiedCells(*S), 0);
    EXPECT_EQ(host.Draws, 0);
    EXPECT_EQ(host.TimerCalls, 0);
  }
}

// Left-over state of an earlier, dismissed tournament and clock, which a
// new tournament must not show.
void LeaveAnOldResultBehind(TGameState& S) {
  // An acknowledgement carried over would switch off the victory check for the whole round, and
  // the old winner would appear beside a draw.
  S.ResultAcknowledged = 1;
  S.Winner = 2;
  S.CycleCount = 5;
  S.ElapsedSeconds = 9;
}

TEST(RunTournament, TwoProgramsThatNeverMeetDrawAfterFiftyThousandCycles) {
  auto S = NewGame(kSmallGrid);  // the small arena keeps the 50,000 cycles quick
  AddProgram(*S, {"jmp 0"});
  AddProgram(*S, {"jmp 0"});
  LeaveAnOldResultBehind(*S);
  TRecordingHost host(*S, 11);
  RunTournament(*S, host);

  EXPECT_EQ(S->Stats.Cycles, 50000u);
  EXPECT_EQ(S->IsDraw, 1);
  EXPECT_EQ(S->ResultShown, 1);
  EXPECT_EQ(S->ResultAcknowledged, 0);
  EXPECT_EQ(S->Winner, 0);
  // A single entry proves two things, that there was one redraw and that it showed 50,000;
  // CycleCount itself is back at 0 by now.
  EXPECT_EQ(host.DrawnCycleCounts, std::vector<std::int32_t>{50000});  // the box, once
  EXPECT_EQ(OccupiedCells(*S), 0);
  EXPECT_EQ(S->LiveCount[1], 1);
  EXPECT_EQ(S->LiveCount[2], 1);
  EXPECT_EQ(S->CycleCount, 0);
  EXPECT_EQ(S->ElapsedSeconds, 0);
  EXPECT_EQ(S->TournamentMode, 0);
  EXPECT_EQ(S->Running, 0);
  EXPECT_FALSE(host.TimerEverOn);
  EXPECT_TRUE(host.ArenaSizeListVisible);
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
  // Without a kll in either program the draw is certain before the first cycle, so all 50,000 are
  // skipped. The turrets do have one, so they must be played until the state repeats; at least
  // 45,000 skipped means at most 5,000 played.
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
      // Raised before use, because code lines start at 1.
      for (const std::string_view line : *lines) ParseInstruction(line, p.Code[++n]);
      // Qualified to reach the game's own function, which takes a finished TProgram, and not the
      // fixture's helper of the same name that takes lines.
      tavik::AddProgram(*S, p);
    }
    LeaveAnOldResultBehind(*S);
    TRecordingHost host(*S, 11);
    RunTournament(*S, host, kTournamentCycleLimit, TDrawRule::AsSoonAsCertain);

    EXPECT_EQ(S->Stats.Cycles, 50000u);
    EXPECT_GE(S->Stats.CyclesSkipped, c.LeastSkipped);
    // Cycles includes the skipped ones, so the figure matches a round played to the limit.
    EXPECT_EQ(S->Stats.CyclesRun() + S->Stats.CyclesSkipped, 50000u);
    EXPECT_EQ(S->IsDraw, 1);
    EXPECT_EQ(S->ResultShown, 1);
    EXPECT_EQ(S->ResultAcknowledged, 0);
    EXPECT_EQ(S->Winner, 0);
    EXPECT_EQ(host.DrawnCycleCounts, std::vector<std::int32_t>{50000});
    EXPECT_EQ(OccupiedCells(*S), 0);
    // Not an exact count, as the program with crt can own more than one machine when the round is
    // stopped.
    EXPECT_GT(S->LiveCount[1], 0);
    EXPECT_GT(S->LiveCount[2], 0);
    EXPECT_EQ(S->CycleCount, 0);
    EXPECT_EQ(S->TournamentMode, 0);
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
  TRecordingHost host(*S, kDuelSeed);
  RunTournament(*S, host);

  ASSERT_EQ(S->Winner, 1);
  ASSERT_GE(S->Stats.Cycles, 2u);
  // Unlike a visible win, a tournament win doesn't count its own cycle: won in cycle 300, the box
  // would show 299.
  EXPECT_EQ(host.DrawnCycleCounts,
            std::vector<std::int32_t>{static_cast<std::int32_t>(S->Stats.Cycles - 1)});
  EXPECT_EQ(S->IsDraw, 0);
  EXPECT_EQ(S->ResultShown, 1);
  EXPECT_EQ(S->ResultAcknowledged, 0);
  EXPECT_EQ(S->LiveCount[2], 0);
  EXPECT_EQ(OccupiedCells(*S), 0);
  EXPECT_EQ(S->CycleCount, 0);
  EXPECT_EQ(S->ElapsedSeconds, 0);
  EXPECT_EQ(S->TournamentMode, 0);
  EXPECT_EQ(S->Running, 0);
  EXPECT_FALSE(host.TimerEverOn);
}

TEST(RunTournament, AWinInTheLastAllowedCycleIsAWinOneCycleLessADraw) {
  // The first run finds the winning cycle W and the other two replay the duel with limits on
  // either side of it. If W were 300, a limit of 300 would still be a win and 299 a draw.
  std::uint64_t W = 0;
  {
    auto S = BreederAgainstSitter();
    THeadlessHost host(kDuelSeed);
    RunTournament(*S, host);
    ASSERT_EQ(S->Winner, 1);
    W = S->Stats.Cycles;  // the winning cycle
    // Keeps the shorter limit, W - 1, at one cycle or more.
    ASSERT_GE(W, 2u);
  }
  {
    auto S = BreederAgainstSitter();
    THeadlessHost host(kDuelSeed);
    RunTournament(*S, host, static_cast<std::int32_t>(W));
    EXPECT_EQ(S->Stats.Cycles, W);
    EXPECT_EQ(S->Winner, 1);
    EXPECT_EQ(S->IsDraw, 0);
  }
  {
    auto S = BreederAgainstSitter();
    TRecordingHost host(*S, kDuelSeed);
    RunTournament(*S, host, static_cast<std::int32_t>(W - 1));
    EXPECT_EQ(S->Stats.Cycles, W - 1);
    EXPECT_EQ(S->Winner, 0);
    EXPECT_EQ(S->IsDraw, 1);
    EXPECT_EQ(S->ResultShown, 1);
    EXPECT_EQ(host.DrawnCycleCounts, std::vector<std::int32_t>{static_cast<std::int32_t>(W - 1)});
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
  // The stop flag is set from the beginning, so where a round ends depends only on when the flag
  // is looked at.
  const std::atomic<bool> stop{true}, never{false};
  {
    auto S = Walkers();
    TRecordingHost host(*S, 5);
    // False means cut short. A round that reaches its end returns true, be it a win or a draw.
    EXPECT_FALSE(RunTournament(*S, host, 1000000, TDrawRule::AsSoonAsCertain, &stop));
    // The look comes before that cycle is counted, so one less than kStopLookEvery is on record.
    EXPECT_EQ(S->Stats.Cycles, static_cast<std::uint64_t>(kStopLookEvery - 1));
    EXPECT_EQ(S->Winner, 0);
    EXPECT_EQ(S->IsDraw, 0);
    EXPECT_EQ(S->ResultShown, 0);
    EXPECT_EQ(S->TournamentMode, 0);
    EXPECT_TRUE(host.DrawnCycleCounts.empty());
  }
  // Two equal games with equal seeds, differing only in whether a flag is passed; equal cycles and
  // machine turns show that looking at it doesn't disturb the play.
  auto free = Walkers(), watched = Walkers();
  THeadlessHost freeHost(5), watchedHost(5);
  EXPECT_TRUE(RunTournament(*free, freeHost, 3 * kStopLookEvery, TDrawRule::AsSoonAsCertain));
  EXPECT_TRUE(RunTournament(*watched, watchedHost, 3 * kStopLookEvery, TDrawRule::AsSoonAsCertain, &never));
  EXPECT_EQ(free->IsDraw, 1);
  // Nothing skipped means that the round was really played to its limit of three intervals, past
  // the points where the flag is looked at.
  EXPECT_EQ(free->Stats.CyclesSkipped, 0u);
  EXPECT_EQ(watched->Stats.Cycles, free->Stats.Cycles);
  EXPECT_EQ(watched->Stats.MachineTurns, free->Stats.MachineTurns);

  auto S = BreederAgainstSitter();
  THeadlessHost host(kDuelSeed);
  // The flag is set here too, but the duel is won before the first look, so the result stands.
  EXPECT_TRUE(RunTournament(*S, host, kTournamentCycleLimit, TDrawRule::AtTheLimit, &stop));
  EXPECT_EQ(S->Winner, 1);
}

}  // namespace
}  // namespace tavik
