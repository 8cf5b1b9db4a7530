// Draws decided before the cycle limit: the rounds a tournament stops early
// must end exactly as when they run out, and each of the two reasons for
// stopping must hold only when it is true.

#include "core/early_draw.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/cycle.h"
#include "core/kill_analysis.h"
#include "core/match.h"
#include "core/repetition.h"
#include "files/instruction_parser.h"
#include "files/program_loader.h"
#include "game_fixture.h"
#include "program_writer.h"

namespace tavik {
namespace {

using testing::AddProgram;
using testing::EditCode;
using testing::LoadLines;
using testing::NewGame;
using testing::StartWith;
using testing::TProgramWriter;

// What a tournament's end tells the standings: who won, or who was alive in
// the draw; and the cycles it counted.
struct TOutcome {
  int Winner;
  bool Draw;
  std::vector<bool> Alive;
  std::uint64_t Cycles;

  bool operator==(const TOutcome&) const = default;
};

TOutcome Play(TGameState& S, std::uint64_t seed, std::int32_t limit, TDrawRule rule) {
  const std::uint64_t host = seed;
  RunTournament(S, host, limit, rule);
  TOutcome o{S.Winner, S.IsDraw != 0, {}, S.Stats.Cycles};
  for (int k = 1; k <= S.ProgramCount; ++k) o.Alive.push_back(S.LiveCount[k] > 0);
  return o;
}

// Plays the round built by setUp both ways; returns the cycles the early
// way skipped.
template <class SetUp>
std::uint64_t CompareBothWays(SetUp&& setUp, std::uint64_t seed, std::int32_t limit) {
  auto early = NewGame(), full = NewGame();
  setUp(*early);
  setUp(*full);
  const TOutcome a = Play(*early, seed, limit, TDrawRule::AsSoonAsCertain);
  const TOutcome b = Play(*full, seed, limit, TDrawRule::AtTheLimit);
  EXPECT_TRUE(a == b) << "early: winner " << a.Winner << ", cycles " << a.Cycles << "; run out: winner "
                      << b.Winner << ", cycles " << b.Cycles;
  EXPECT_EQ(early->Stats.CyclesRun() + early->Stats.CyclesSkipped, early->Stats.Cycles);
  if (!a.Draw) {
    EXPECT_EQ(early->Stats.CyclesSkipped, 0u) << "a won round runs to its end";
  }
  EXPECT_EQ(full->Stats.CyclesSkipped, 0u);
  return early->Stats.CyclesSkipped;
}

TEST(EarlyDraw, RandomRoundsEndAsWhenTheyRunOut) {
  int decidedEarly = 0, rounds = 0;
  for (std::uint32_t seed = 1; seed <= 120; ++seed) {
    TProgramWriter writer(seed * 104729);
    const int grid = seed % 3 ? kSmallGrid : kLargeGrid;
    std::vector<std::uint8_t> delays(kOpcodeCount + 1);
    for (std::uint8_t& d : delays) d = static_cast<std::uint8_t>(writer.Chance(60) ? 0 : writer.Pick(1, 2));
    std::vector<std::vector<std::string>> programs(static_cast<std::size_t>(writer.Pick(2, seed % 5 ? 3 : 12)));
    for (auto& lines : programs) lines = writer.Program();
    SCOPED_TRACE(::testing::Message() << "seed " << seed << ", grid " << grid << ", " << programs.size() << " programs");
    const std::uint64_t skipped = CompareBothWays(
        [&](TGameState& S) {
          SelectGrid(S, grid);
          for (int op = 0; op <= kOpcodeCount; ++op) S.OpcodeDelay.Items[op] = delays[static_cast<std::size_t>(op)];
          for (const auto& lines : programs) LoadLines(S, lines);
        },
        seed, 5000);
    ++rounds;
    decidedEarly += skipped > 0 ? 1 : 0;
  }
  // Enough rounds stopped early for the comparison to mean something.
  EXPECT_GE(decidedEarly, rounds / 4) << decidedEarly << " of " << rounds;
}

TEST(EarlyDraw, TheExamplesRoundRobinEndsAsWhenItRunsOut) {
  const char* files[] = {"breeder", "flood", "hunter", "phalanx", "rover", "turret"};
  std::vector<TProgram> programs(std::size(files));
  for (std::size_t i = 0; i < std::size(files); ++i)
    ReadProgramFile(std::string(TAVIK_SOURCE_DIR) + "/examples/" + files[i] + ".prg", programs[i]);
  std::uint64_t skipped = 0;
  for (std::size_t i = 0; i < programs.size(); ++i) {
    for (std::size_t j = i + 1; j < programs.size(); ++j) {
      for (std::uint64_t seed = 1; seed <= 2; ++seed) {
        SCOPED_TRACE(::testing::Message() << files[i] << " against " << files[j] << ", seed " << seed);
        skipped += CompareBothWays(
            [&](TGameState& S) {
              SelectGrid(S, kSmallGrid);
              tavik::AddProgram(S, programs[i]);
              tavik::AddProgram(S, programs[j]);
            },
            seed, 6000);
      }
    }
  }
  EXPECT_GT(skipped, 0u);
}

// ---- No kill possible ------------------------------------------------------

struct TKillCase {
  const char* Name;
  std::vector<std::vector<std::string_view>> Programs;
  std::vector<TPlacement> Machines;
  int Cycles;  // played before asking
  bool Possible;
};

// Boards on which the answer is known. Where a kill is possible, playing on
// shows one; where it is not, playing on shows none.
const TKillCase kKillCases[] = {
    {"no kll anywhere", {{"crt 0,2", "trn 1", "jmp -2"}, {"mov", "trn 0", "jmp -2"}},
     {{1, 3, 3, kDirRight}, {2, 9, 9, kDirLeft}}, 0, false},
    {"a kll behind a jump that never returns", {{"jmp 0", "kll"}, {"jmp 0"}},
     {{1, 3, 3, kDirRight}, {2, 4, 3, kDirUp}}, 0, false},
    {"a kll past the end of the table", {{"jmp 99", "kll"}, {"jmp 0"}},
     {{1, 3, 3, kDirRight}, {2, 4, 3, kDirUp}}, 0, false},
    {"a kll reached by a jump", {{"jmp 2", "jmp 0", "kll", "jmp -1"}, {"jmp 0"}},
     {{1, 3, 3, kDirRight}, {2, 4, 3, kDirUp}}, 0, true},
    {"a kll reached when a compare skips", {{"cmp 1,2", "jmp 0", "kll", "jmp -1"}, {"jmp 0"}},
     {{1, 3, 3, kDirRight}, {2, 4, 3, kDirUp}}, 0, true},
    {"a kll reached by a jump by a register", {{"set 5,3", "jmp #5", "jmp 0", "kll", "jmp -1"}, {"jmp 0"}},
     {{1, 3, 3, kDirRight}, {2, 4, 3, kDirUp}}, 0, true},
    {"a kll that a crt copies to where the new machine starts",
     {{"crt 2,2", "jmp 0", "kll", "jmp -1"}, {"jmp 0"}},
     {{1, 3, 3, kDirRight}, {2, 5, 3, kDirDown}}, 0, true},
    // Program 2 leaves its table behind in (4,5), with a kll at entry 1 that
    // no machine will reach again, until program 1's crt, which copies
    // nothing, makes a machine there that starts at entry 1.
    {"a new machine runs what its cell held",
     {{"jmp 4", "", "", "", "crt 1,0", "jmp -1"}, {"kll", "mov", "jmp 0"}, {"jmp 1", "jmp 0"}},
     {{1, 3, 5, kDirRight}, {2, 4, 5, kDirDown}, {3, 5, 5, kDirUp}}, 2, true},
};

TEST(KillAnalysis, KnownBoards) {
  for (const TKillCase& c : kKillCases) {
    SCOPED_TRACE(c.Name);
    auto S = NewGame(kSmallGrid);
    for (const auto& lines : c.Programs) {
      TProgram p{};
      int n = 0;
      for (const std::string_view line : lines) ParseInstruction(line, p.Code[++n]);
      tavik::AddProgram(*S, p);
    }
    const std::uint64_t host = 5;
    StartMatchAt(*S, host, c.Machines);
    const auto machines = [&S] {
      int n = 0;
      for (int k = 1; k <= S->ProgramCount; ++k) n += S->LiveCount[k];
      return n;
    };
    const auto step = [&] {
      StepCycle(*S);
    };
    for (int cycle = 0; cycle < c.Cycles; ++cycle) step();
    EXPECT_EQ(TKillAnalysis().Possible(*S), c.Possible);
    bool killed = false;
    for (int cycle = 0; cycle < 40 && !killed; ++cycle) {
      const int before = machines();
      step();
      killed = machines() < before;
    }
    EXPECT_EQ(killed, c.Possible) << "what the board then did";
  }
}

// ---- Repetition -------------------------------------------------------------

// A small arena with two programs' machines, an empty cell that a machine
// has left (so it holds a table, registers and a wait counter), and traces
// in a cell outside the active square.
std::unique_ptr<TGameState> RepetitionBoard() {
  auto S = NewGame(kSmallGrid);
  AddProgram(*S, {"trn 1", "jmp -1"});
  AddProgram(*S, {"mov", "jmp 0"});
  const std::uint64_t host = 9;
  StartWith(*S, host, {{1, 3, 3, kDirRight}, {2, 6, 6, kDirUp}});
  S->OpcodeDelay[TOpcode::jmp] = 1;
  for (int cycle = 0; cycle < 3; ++cycle) StepCycle(*S);
  S->Arena.Regs(6, 6)[4] = 7;  // the cell the mover left
  return S;
}

struct TChange {
  const char* Name;
  std::function<void(TGameState&)> Apply;
  bool Counts;
  bool WritesCode = false;  // as the game counts its writes of code tables
};

const TChange kChanges[] = {
    {"the generator draws a number", [](TGameState& S) { S.Rng.Next(); }, true},
    {"a live count", [](TGameState& S) { ++S.LiveCount[2]; }, true},
    {"a machine's IP", [](TGameState& S) { ++S.Arena(3, 3).IP; }, true},
    {"a machine's direction", [](TGameState& S) { S.Arena(3, 3).Dir = S.Arena(3, 3).Dir % 4 + 1; }, true},
    {"a machine's wait", [](TGameState& S) { ++S.Arena(3, 3).Wait; }, true},
    {"a machine's owner", [](TGameState& S) { S.Arena(3, 3).Owner = 2; }, true},
    {"a machine's register", [](TGameState& S) { S.Arena.Regs(3, 3)[12] = 1; }, true},
    {"a machine's code", [](TGameState& S) { EditCode(S, 3, 3, [](TCode& code) { code[50].B = 1; });
       ++S.Arena.CodeWrites; }, true, true},
    {"a free cell's wait", [](TGameState& S) { ++S.Arena(6, 6).Wait; }, true},
    {"a free cell's register", [](TGameState& S) { S.Arena.Regs(6, 6)[4] = 8; }, true},
    {"a free cell's code", [](TGameState& S) { EditCode(S, 6, 6, [](TCode& code) { code[3].Op.Assign("kll"); });
       ++S.Arena.CodeWrites; },
     true, true},
    {"a code table written as it was", [](TGameState& S) { ++S.Arena.CodeWrites; }, false, true},
    {"a machine's generation", [](TGameState& S) { ++S.Arena(3, 3).Generation; }, false},
    {"a highest generation", [](TGameState& S) { ++S.Programs[1].MaxGeneration; }, false},
    {"a machine's Acted", [](TGameState& S) { S.Arena(3, 3).Acted ^= 1; }, false},
    {"a free cell's owner, direction and IP", [](TGameState& S) {
       S.Arena(6, 6).Owner = 1;
       S.Arena(6, 6).Dir = kDirLeft;
       S.Arena(6, 6).IP = 9;
     }, false},
    {"a cell outside the active square", [](TGameState& S) { S.Arena.Regs(30, 30)[1] = 5; }, false},
};

// Remembered without the code tables, a match whose tables were written
// since cannot be told from one that stands as before: it is not taken to.
TEST(RepetitionWatch, ComparesExactlyWhatDecidesTheFuture) {
  for (const bool withCode : {true, false}) {
    for (const TChange& change : kChanges) {
      SCOPED_TRACE(std::string(change.Name) + (withCode ? ", remembered with the code" : ""));
      auto S = RepetitionBoard();
      TRepetitionWatch watch;
      EXPECT_FALSE(watch.Repeats(*S)) << "nothing remembered yet";
      watch.Remember(*S, withCode);
      EXPECT_TRUE(watch.Repeats(*S));
      change.Apply(*S);
      EXPECT_EQ(watch.Repeats(*S), !change.Counts && (withCode || !change.WritesCode));
    }
  }
}

// Two machines walking round squares of their own, every 12 cycles: each
// step writes a code table, the same one again once round. Remembered
// without its tables, the match found as it stood is remembered anew with
// them, and told one round later.
TEST(RepetitionWatch, FindsWalkersThatKeepWritingTheSameCode) {
  for (const bool withCode : {true, false}) {
    SCOPED_TRACE(withCode ? "remembered with the code" : "remembered without");
    auto S = NewGame(kSmallGrid);
    AddProgram(*S, {"mov", "trn 1", "jmp -2"});
    AddProgram(*S, {"mov", "trn 1", "jmp -2"});
    const std::uint64_t host = 9;
    StartWith(*S, host, {{1, 3, 3, kDirRight}, {2, 12, 12, kDirDown}});
    for (int cycle = 0; cycle < 12; ++cycle) StepCycle(*S);  // once round: every cell holds the code
    TRepetitionWatch watch;
    watch.Remember(*S, withCode);
    std::vector<int> told;
    for (int cycle = 1; cycle <= 36; ++cycle) {
      StepCycle(*S);
      if (watch.Repeats(*S)) told.push_back(cycle);
    }
    const std::vector<int> expected = withCode ? std::vector<int>{12, 24, 36} : std::vector<int>{24, 36};
    EXPECT_EQ(told, expected);
  }
}

TEST(RepetitionWatch, FindsAMachineThatTurnsInPlace) {
  auto S = RepetitionBoard();  // the spinner repeats every 4 x 3 cycles
  TRepetitionWatch watch;
  watch.Remember(*S);
  for (int cycle = 1; cycle <= 24; ++cycle) {
    StepCycle(*S);
    EXPECT_EQ(watch.Repeats(*S), cycle % 12 == 0) << "cycle " << cycle;
  }
}

}  // namespace
}  // namespace tavik
