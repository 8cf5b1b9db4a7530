// Matches chosen by the fuzzer's bytes: the arena size, the delays, 1 to 30
// programs written from the bytes (any text at all for some lines, but mostly
// real instructions, so that machines move, breed, kill and jump off their
// tables), random or hand-placed starting machines, visible matches and
// tournaments, one after another on the same game so that later matches run
// over the leftovers of earlier ones. After every cycle the rules that always
// hold while a match runs are checked, and the game is compared with the same
// game played by the plain reference cycle; any break aborts with a message.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "core/cycle.h"
#include "core/game_state.h"
#include "core/match.h"
#include "core/turn_ways.h"
#include "core/repetition.h"
#include "files/instruction_parser.h"
#include "files/program_loader.h"
#include "tests/game_compare.h"
#include "tests/reference_cycle.h"

namespace tavik {
namespace {

// Every match of one input together runs at most this many cycles.
constexpr int kCycleBudget = 500;
constexpr int kMaxCyclesPerMatch = 300;
constexpr int kMaxPlacedMachines = 40;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "cycle_fuzzer: %s\n", what.c_str());
  std::abort();
}

// ---- Programs from bytes ---------------------------------------------------

constexpr const char* kNearMisses[] = {"MOV", "Crt", "mo", "jmpx", "kl", "SCN", "add"};

// One operand, in any of the forms a program may write it.
std::string OperandText(FuzzedDataProvider& in, int entry, int length) {
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
      return "";
    case 1:  // a small number: turns, small steps, registers
      return std::to_string(in.ConsumeIntegralInRange<int>(-3, 13));
    case 2:  // anything a byte holds
      return std::to_string(in.ConsumeIntegral<std::int8_t>());
    case 3:  // a register
      return "#" + std::to_string(in.ConsumeIntegralInRange<int>(1, 12));
    case 4:  // a register number that may lie outside 1..12
      return "#" + std::to_string(in.ConsumeIntegral<std::int8_t>());
    case 5: {  // hexadecimal, or a "$" the first operand drops
      char text[8];
      std::snprintf(text, sizeof text, "$%X", in.ConsumeIntegral<std::uint8_t>());
      return text;
    }
    case 6:  // an entry of this program, counted from this one (jumps, slices)
      return std::to_string(in.ConsumeIntegralInRange<int>(1, length < 1 ? 1 : length) - entry);
    default:  // any bytes at all
      return in.ConsumeRandomLengthString(4);
  }
}

// Entry `entry` of a program of `length` entries, as a line of its file.
std::string LineText(FuzzedDataProvider& in, int entry, int length) {
  const auto kind = in.ConsumeIntegral<std::uint8_t>();
  if (kind < 24) return in.ConsumeRandomLengthString(12);  // any opcode, any operands
  if (kind < 32) {  // upper case, misspelt, cut short: the machine stalls there
    return std::string(kNearMisses[kind % std::size(kNearMisses)]) + " " +
           OperandText(in, entry, length);
  }
  if (kind < 64) {  // a copy of the whole program: a breeder
    return "crt " + std::to_string(1 - entry) + "," + std::to_string(length - entry);
  }
  std::string line(OpcodeName(kAllOpcodes[kind % kOpcodeCount]));
  line += ' ';
  line += OperandText(in, entry, length);
  if (in.ConsumeBool()) {
    line += ',';
    line += OperandText(in, entry, length);
  }
  return line;
}

// Fills the next program slot as loading a file would: name, code, the
// remaining entries empty, the slot's colour, a live count of 0.
void AddFuzzedProgram(TGameState& S, FuzzedDataProvider& in) {
  TProgram p{};
  p.Name.Assign(in.ConsumeRandomLengthString(12));
  int length = in.ConsumeIntegralInRange<int>(0, 25);
  if (length == 25) length = 100;  // now and then a full table, run off its end
  const bool loops = length < 100 && in.ConsumeBool();
  const int total = length + (loops ? 1 : 0);
  int n = 0;
  while (n < length) {
    ++n;
    ParseInstruction(LineText(in, n, total), p.Code[n]);
  }
  if (loops) {  // back to entry 1
    const std::string back = "jmp " + std::to_string(-n);
    ParseInstruction(back, p.Code[++n]);
  }
  AddProgram(S, p);
}

// ---- The rules -------------------------------------------------------------

// The checks below visit every cell after every cycle. Coverage of their own
// branches tells the fuzzer nothing about the game, and instrumenting them
// would cost as much as the cycle itself, so they are left uninstrumented.
#define NO_COVERAGE __attribute__((no_sanitize("coverage")))

// Cell (X, Y), found without the arena's own (instrumented) accessor: the
// cells are stored row by row.
NO_COVERAGE inline const TCell& CellAt(const TGameState& S, int X, int Y) {
  return S.Arena.Cells[(Y - 1) * TArena::Side + (X - 1)];
}
NO_COVERAGE inline int IndexAt(int X, int Y) { return (Y - 1) * TArena::Side + (X - 1); }

// While a match runs: each program's live count is the number of its machines
// on the active square, and those machines are the cells the arena counts
// as taken; every machine belongs to a loaded program and faces
// one of the four ways; no machine is of a later generation than its
// program's highest. `when` names the moment in a message; it is called only
// when a rule is broken.
template <class When>
NO_COVERAGE void CheckRunningMatch(const TGameState& S, When&& when) {
  std::array<int, kMaxPrograms + 1> machines{};
  std::array<std::uint64_t, TArena::kWords> taken{};
  for (int Y = 1; Y <= S.GridSize; ++Y) {
    for (int X = 1; X <= S.GridSize; ++X) {
      const TCell& c = CellAt(S, X, Y);
      if (c.Free) continue;
      const int i = (Y - 1) * TArena::Side + (X - 1);
      taken[static_cast<std::size_t>(i / 64)] |= std::uint64_t{1} << (i % 64);
      const auto where = [&] {
        return when() + ": machine at (" + std::to_string(X) + "," + std::to_string(Y) +
               ") of program " + std::to_string(c.Owner);
      };
      if (c.Owner < 1 || c.Owner > S.ProgramCount) Fail(where() + ": no such program");
      if (c.Dir < 1 || c.Dir > 4) Fail(where() + ": facing " + std::to_string(c.Dir));
      if (c.Generation < 1 || c.Generation > S.Programs[c.Owner].MaxGeneration) {
        Fail(where() + ": generation " + std::to_string(c.Generation) + ", program's highest " +
             std::to_string(S.Programs[c.Owner].MaxGeneration));
      }
      ++machines[c.Owner];
    }
  }
  for (std::size_t w = 0; w < taken.size(); ++w)
    if (taken[w] != S.Arena.Taken[w]) Fail(when() + ": the cells taken are not the machines, word " + std::to_string(w));
  if (S.Arena.TakenCount != std::accumulate(machines.begin(), machines.end(), 0))
    Fail(when() + ": " + std::to_string(S.Arena.TakenCount) + " cells counted as taken");
  for (int k = 1; k <= S.ProgramCount; ++k) {
    if (machines[k] != S.LiveCount[k]) {
      Fail(when() + ": program " + std::to_string(k) + " has " + std::to_string(machines[k]) +
           " machines and a live count of " + std::to_string(S.LiveCount[k]));
    }
  }
}

NO_COVERAGE void CheckArenaEmpty(const TGameState& S, const std::string& when) {
  for (int Y = 1; Y <= S.GridSize; ++Y)
    for (int X = 1; X <= S.GridSize; ++X)
      if (!CellAt(S, X, Y).Free)
        Fail(when + ": a machine is left at (" + std::to_string(X) + "," + std::to_string(Y) + ")");
}

// The cells outside the small arena, which no match on it may touch: a copy
// taken before a match and compared after it. One buffer serves every input.
class TOutsideSmallArena {
 public:
  NO_COVERAGE void Take(const TGameState& S) {
    Bytes.resize(kCells * kCellBytes);
    ForEachCell(S, [](unsigned char* copy, const void* cell, std::size_t size) {
      std::memcpy(copy, cell, size);
    });
  }
  NO_COVERAGE bool Same(const TGameState& S) {
    bool same = true;
    ForEachCell(S, [&](unsigned char* copy, const void* cell, std::size_t size) {
      same = same && std::memcmp(copy, cell, size) == 0;
    });
    return same;
  }

 private:
  static constexpr std::size_t kCellBytes =
      sizeof(TCell) + sizeof(TCode) + sizeof(TRegs) + sizeof(TName) + sizeof(std::uint32_t);
  static constexpr std::size_t kCells = TArena::Side * TArena::Side - kSmallGrid * kSmallGrid;

  template <class F>
  NO_COVERAGE void ForEachCell(const TGameState& S, F&& f) {
    unsigned char* copy = Bytes.data();
    for (int Y = 1; Y <= TArena::Side; ++Y) {
      for (int X = 1; X <= TArena::Side; ++X) {
        if (X <= kSmallGrid && Y <= kSmallGrid) continue;
        // What a cell carries, its code table by content.
        const TArena& a = S.Arena;
        const int i = IndexAt(X, Y);
        const void* fields[] = {&CellAt(S, X, Y), &a.Pool[a.Handles[i]], &a.CellRegs[i], &a.Names[i], &a.Colors[i]};
        const std::size_t sizes[] = {sizeof(TCell), sizeof(TCode), sizeof(TRegs), sizeof(TName), sizeof(std::uint32_t)};
        std::size_t at = 0;
        for (int k = 0; k < 5; ++k) {
          f(copy + at, fields[k], sizes[k]);
          at += sizes[k];
        }
        copy += kCellBytes;
      }
    }
  }

  std::vector<unsigned char> Bytes;
};

// ---- Matches ---------------------------------------------------------------

// The same game played by the reference cycle, started as a copy of the
// game under test and stepped beside it. One record serves every match.
class TReferenceGame {
 public:
  NO_COVERAGE void Start(const TGameState& S) {
    if (!Game) Game = std::make_unique<TGameState>();
    *Game = S;
  }
  TGameState& operator*() { return *Game; }

  // Fails when the two games differ; the code tables are compared only when
  // asked, since that is most of the cost of a comparison.
  template <class When>
  NO_COVERAGE void Check(const TGameState& S, bool withCode, When&& when) {
    const std::string d = testing::GameDifference(S, *Game, withCode);
    if (!d.empty()) Fail(when() + ": the reference cycle disagrees at " + d);
  }

 private:
  std::unique_ptr<TGameState> Game;
};
TReferenceGame Reference;

// Checks that a match found to stand as it stood p cycles before does repeat:
// p cycles later it stands so again. The match is remembered at every power
// of two cycles from 16 on, as a tournament's early-draw watch does from
// further on. One serves every match: a snapshot is a large record.
class TRepeatCheck {
 public:
  void Restart() { RememberedAt = ConfirmAt = -1; }

  template <class When>
  void After(const TGameState& S, int cycle, When&& when) {
    if (cycle == ConfirmAt) {
      if (!Confirm.Repeats(S)) Fail(when() + ": the match stood as before, but did not repeat");
      ConfirmAt = -1;
    }
    if (ConfirmAt < 0 && RememberedAt >= 0 && Watch.Repeats(S)) {
      Confirm.Remember(S, true);  // with its code tables: the check must not be left unsure
      ConfirmAt = cycle + (cycle - RememberedAt);
    }
    if (cycle >= 16 && std::has_single_bit(static_cast<unsigned>(cycle))) {
      Watch.Remember(S);
      RememberedAt = cycle;
    }
  }

 private:
  TRepetitionWatch Watch, Confirm;
  int RememberedAt = -1, ConfirmAt = -1;
};

// A match stepped cycle by cycle past every result, as the window plays
// one whose result the player dismisses at once.
void RunVisible(TGameState& S, int cycles, const std::string& name) {
  CheckRunningMatch(S, [&] { return name + ", at the start"; });
  Reference.Start(S);
  static TRepeatCheck repeats;
  repeats.Restart();
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    const auto when = [&] { return name + ", cycle " + std::to_string(cycle); };
    const std::int32_t before = S.CycleCount;
    const std::uint8_t winnerBefore = S.Winner;
    const TCycleOutcome outcome = StepCycle(S);
    reference::StepCycle(*Reference);
    if (S.CycleCount != before + 1) Fail(when() + ": the cycle count did not go up by one");
    if (outcome.Won() && (outcome.Winner < 1 || outcome.Winner > S.ProgramCount))
      Fail(when() + ": won by " + std::to_string(outcome.Winner));
    if (winnerBefore != 0 && S.Winner != winnerBefore) Fail(when() + ": the first winner changed");
    if (outcome.Won() && winnerBefore == 0 && S.Winner != outcome.Winner)
      Fail(when() + ": the first winner was not kept");
    CheckRunningMatch(S, when);
    Reference.Check(S, cycle == cycles, when);
    repeats.After(S, cycle, when);
  }
}

// How a tournament may end: a win clears the arena and leaves one program
// (or, when the last machines fell together, none) alive; a draw at the cycle
// limit clears the arena too.
void CheckTournamentEnd(const TGameState& S, const std::string& name) {
  CheckArenaEmpty(S, name + ", at the end");
  if (S.IsDraw) return;
  if (S.Winner < 1 || S.Winner > S.ProgramCount)
    Fail(name + ": ended without a draw or a winner");
  for (int k = 1; k <= S.ProgramCount; ++k)
    if (k != S.Winner && S.LiveCount[k] != 0)
      Fail(name + ": program " + std::to_string(S.Winner) + " won while program " +
           std::to_string(k) + " has machines");
}

// A tournament played cycle by cycle, as RunTournament plays it; one that
// reaches the cycle limit stops there as a draw. Step is given the game
// after every cycle.
template <class Step, class AfterCycle>
void PlayTournamentByCycles(TGameState& S, std::uint64_t seed, int cycles, Step&& step,
                            AfterCycle&& afterCycle) {
  StartMatch(S, seed);
  afterCycle(0);
  bool over = false;
  for (int cycle = 1; cycle <= cycles && !over; ++cycle) {
    const TCycleOutcome outcome = step(S);
    if (outcome.Won()) {
      // The first program to pass ends a tournament (the first slot when
      // none is alive), and its winning cycle is not counted.
      S.Winner = S.LiveCount[outcome.Winner] > 0 ? outcome.Winner : 1;
      --S.CycleCount;
      ClearArena(S);
      over = true;
    }
    afterCycle(cycle, over);
  }
  if (!over) {
    ClearArena(S);
    S.IsDraw = 1;
  }
}

// The same tournament, from the game as it is now, played by the reference
// cycle; the reference game holds the result.
void PlayReferenceTournament(const TGameState& S, std::uint64_t seed, int cycles) {
  Reference.Start(S);
  PlayTournamentByCycles(*Reference, seed, cycles, reference::StepCycle, [](int, bool = false) {});
}

// A tournament cycle by cycle, so that the rules can be checked between its
// cycles, then compared with the reference.
void RunSteppedTournament(TGameState& S, std::uint64_t seed, int cycles, const std::string& name) {
  PlayReferenceTournament(S, seed, cycles);
  PlayTournamentByCycles(S, seed, cycles, [](TGameState& G) { return StepCycle(G); }, [&](int cycle, bool over = false) {
    if (!over)
      CheckRunningMatch(S, [&] { return name + ", cycle " + std::to_string(cycle); });
  });
  CheckTournamentEnd(S, name);
  Reference.Check(S, true, [&] { return name + ", at the end"; });
}

// RunTournament in one call, compared with the reference.
// RunTournament in one call, compared with the reference; and once more
// from the same start with draws decided as soon as they are certain, which
// must end the same way.
void RunWholeTournament(TGameState& S, std::uint64_t seed, int cycles, const std::string& name) {
  static std::unique_ptr<TGameState> early;
  if (!early) early = std::make_unique<TGameState>();
  *early = S;
  PlayReferenceTournament(S, seed, cycles);
  const TMatchOutcome outcome = RunTournament(S, seed, cycles);
  if (outcome.Cycles != S.CycleCount || (outcome.End == TMatchEnd::Won) != (S.IsDraw == 0) ||
      (outcome.End == TMatchEnd::Won && outcome.Winner != S.Winner) ||
      (outcome.End != TMatchEnd::Won && outcome.End != TMatchEnd::Draw))
    Fail(name + ": the outcome does not say how the match ended");
  CheckTournamentEnd(S, name);
  Reference.Check(S, true, [&] { return name + ", at the end"; });

  RunTournament(*early, seed, cycles, TDrawRule::AsSoonAsCertain);
  CheckTournamentEnd(*early, name + ", draws decided early");
  if (early->Winner != S.Winner || early->IsDraw != S.IsDraw)
    Fail(name + ": a draw decided early ended otherwise");
  for (int k = 1; k <= S.ProgramCount; ++k)
    if ((early->LiveCount[k] > 0) != (S.LiveCount[k] > 0))
      Fail(name + ": a draw decided early left program " + std::to_string(k) + " otherwise");
  if (early->Stats.Cycles != S.Stats.Cycles || early->Stats.MachineTurns > S.Stats.MachineTurns)
    Fail(name + ": a draw decided early counted other cycles");
}

void PlayMatch(TGameState& S, FuzzedDataProvider& in, int match, int cycles) {
  const std::uint64_t host = in.ConsumeIntegral<std::uint64_t>();
  const std::string name = "match " + std::to_string(match) + " on the " +
                           std::to_string(S.GridSize) + "-cell arena";
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:  // one machine per program, placed at random
      StartMatch(S, host);
      RunVisible(S, cycles, name + " (random start)");
      return;
    case 1: {  // machines placed by hand, any number, any program
      std::vector<TPlacement> machines;
      std::vector<bool> taken(TArena::Side * TArena::Side);
      const int count = in.ConsumeIntegralInRange<int>(0, kMaxPlacedMachines);
      for (int m = 0; m < count; ++m) {
        TPlacement p{};
        p.Owner = in.ConsumeIntegralInRange<int>(1, S.ProgramCount);
        p.X = in.ConsumeIntegralInRange<int>(1, S.GridSize);
        p.Y = in.ConsumeIntegralInRange<int>(1, S.GridSize);
        p.Dir = in.ConsumeIntegralInRange<int>(1, 4);
        if (taken[TArena::Index(p.X, p.Y)]) continue;  // one machine per cell
        taken[TArena::Index(p.X, p.Y)] = true;
        machines.push_back(p);
      }
      StartMatchAt(S, host, machines);
      RunVisible(S, cycles, name + " (" + std::to_string(machines.size()) + " placed)");
      return;
    }
    case 2:
      if (S.ProgramCount < 2) return;  // a tournament needs two programs
      RunWholeTournament(S, host, cycles < 1 ? 1 : cycles, name + " (tournament)");
      return;
    default:
      if (S.ProgramCount < 2) return;
      RunSteppedTournament(S, host, cycles, name + " (tournament, cycle by cycle)");
      return;
  }
}

}  // namespace
}  // namespace tavik

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavik;
  FuzzedDataProvider in(data, size);

  // One game record serves every input, rebuilt zero-filled each time as a
  // new game starts: allocating 1.3 MB afresh per input costs more than the
  // matches themselves.
  static const std::unique_ptr<TGameState> game = std::make_unique<TGameState>();
  static TOutsideSmallArena outside;
  TGameState* const S = game.get();
  std::destroy_at(S);
  std::construct_at(S);
  ApplyStartupDefaults(*S);
  // The input picks the way every cycle of it gives its turns, and whether
  // the vector code runs: a divergence found replays from the input alone,
  // whatever the clock said.
  SetTurnWays({static_cast<ETurnsForced>(in.ConsumeIntegralInRange<int>(0, 3)), in.ConsumeBool()});
  SelectGrid(*S, in.ConsumeBool() ? kLargeGrid : kSmallGrid);
  for (const TOpcode op : kAllOpcodes) S->OpcodeDelay[op] = in.ConsumeIntegralInRange<std::uint8_t>(0, 3);
  const int programs = in.ConsumeIntegralInRange<int>(1, kMaxPrograms);
  for (int k = 1; k <= programs; ++k) AddFuzzedProgram(*S, in);

  int budget = kCycleBudget;
  const int matches = in.ConsumeIntegralInRange<int>(1, 3);
  for (int match = 1; match <= matches; ++match) {
    if (match > 1) {
      // Between matches the player clears the arena and may pick the other
      // size; the cells the last match left keep their contents.
      ClearArena(*S);
      S->CycleCount = 0;
      if (in.ConsumeBool()) SelectGrid(*S, S->GridSize == kLargeGrid ? kSmallGrid : kLargeGrid);
    }
    const int cycles = std::min(budget, in.ConsumeIntegralInRange<int>(0, kMaxCyclesPerMatch));
    budget -= cycles;
    const bool small = S->GridSize == kSmallGrid;
    if (small) outside.Take(*S);
    PlayMatch(*S, in, match, cycles);
    if (small && !outside.Same(*S))
      Fail("match " + std::to_string(match) + ": a cell outside the small arena changed");
  }
  return 0;
}
