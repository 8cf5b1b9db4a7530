// Speed of the machine cycle. The headline figure is BM_MatchRoundDynamicArena:
// the round `tavik-cli match --seed 3 --cycle-limit 20000` plays first with 30
// copies of "crt 0,99 / rnd 2,2 / trn #2 / kll / jmp -4", built and decided
// exactly as the tool plays it (a draw as soon as certain). The machines copy
// themselves, turn at random and strike, so the arena stays full and busy
// until one program is left: the turn on the arena users play on, which no
// early draw shortens.
// Beside it: BM_ReplicatorArenaPlayedOut, 30 replicators that never strike
// ("crt 0,99 / trn 1 / jmp -2", seed 1), run for all 50,000 cycles without
// deciding anything early; a full arena of two replicators, cycle by cycle,
// on both arena sizes; and what watching for an early draw costs a round
// that is never decided early.

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/cycle.h"
#include "core/match.h"
#include "core/random.h"
#include "files/instruction_parser.h"
#include "files/program_loader.h"

namespace tavik {
namespace {

TProgram Program(const char* name, std::initializer_list<const char*> lines) {
  TProgram p{};
  int n = 0;
  for (const char* line : lines) ParseInstruction(line, p.Code[++n]);
  p.Name.Assign(name);
  return p;
}

// A fresh game with these programs in slots 1, 2, ..., as the command-line
// tool sets up each round: the window's start-up defaults, the large arena,
// every delay 0 (no tavik.ini).
std::unique_ptr<TGameState> NewRound(const std::vector<TProgram>& programs) {
  auto S = std::make_unique<TGameState>();
  ApplyStartupDefaults(*S);
  SelectGrid(*S, kLargeGrid);
  for (const TProgram& p : programs) AddProgram(*S, p);
  return S;
}

// Runs a tournament round cycle by cycle to its end, exactly as
// RunTournament runs it but without deciding anything before the limit, so
// that every cycle is simulated.
void PlayOut(TGameState& S, std::uint64_t seed, std::int32_t cycleLimit) {
  RunTournament(S, seed, cycleLimit, TDrawRule::AtTheLimit);
}

// Times play(S, host) on a fresh round of these programs, the round's
// generator seeded as round 1 of a run with runSeed, once per iteration.
// check(S) names what is wrong with the finished round, or nothing.
template <class Play, class Check>
void TimeRounds(benchmark::State& state, const std::vector<TProgram>& programs, std::uint64_t runSeed, Play&& play,
                Check&& check) {
  std::uint64_t turns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto S = NewRound(programs);
    const std::uint64_t host = MixSeed(runSeed, 0);
    state.ResumeTiming();
    play(*S, host);
    turns += S->Stats.MachineTurns;
    if (const char* wrong = check(*S)) state.SkipWithError(wrong);
  }
  state.counters["machine_turns"] =
      benchmark::Counter(static_cast<double>(turns), benchmark::Counter::kAvgIterations);
  state.counters["machine_turns_per_s"] = benchmark::Counter(static_cast<double>(turns), benchmark::Counter::kIsRate);
}

// The two arenas played out whole: the dynamic one as match plays its
// first round, the replicators' for all 50,000 cycles. With a way, every
// cycle's turns are given that way; without, as StepCycle chooses.
void TimeDynamicArena(benchmark::State& state, std::optional<ETurnWay> way) {
  const TProgram dynamic = Program("Dynamic", {"crt 0,99", "rnd 2,2", "trn #2", "kll", "jmp -4"});
  TimeRounds(
      state, std::vector<TProgram>(kMaxPrograms, dynamic), 3,
      [way](TGameState& S, std::uint64_t host) {
        if (way) S.TurnOrder = TTurnOrder::PinnedTo(*way);
        RunTournament(S, host, 20000, TDrawRule::AsSoonAsCertain);
      },
      // Won at cycle 7,410, the arena full to the end.
      [](const TGameState& S) {
        return S.Winner == 0 || S.Stats.CyclesSkipped != 0 ? "expected a round won by play" : nullptr;
      });
}

void TimeReplicatorArena(benchmark::State& state, std::optional<ETurnWay> way) {
  const TProgram flood = Program("Flood", {"crt 0,99", "trn 1", "jmp -2"});
  TimeRounds(
      state, std::vector<TProgram>(kMaxPrograms, flood), 1,
      [way](TGameState& S, std::uint64_t host) {
        if (way) S.TurnOrder = TTurnOrder::PinnedTo(*way);
        PlayOut(S, host, kTournamentCycleLimit);
      },
      [](const TGameState& S) { return S.CycleCount != kTournamentCycleLimit ? "expected a draw" : nullptr; });
}

void BM_MatchRoundDynamicArena(benchmark::State& state) { TimeDynamicArena(state, std::nullopt); }
BENCHMARK(BM_MatchRoundDynamicArena)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReplicatorArenaPlayedOut(benchmark::State& state) { TimeReplicatorArena(state, std::nullopt); }
BENCHMARK(BM_ReplicatorArenaPlayedOut)->Unit(benchmark::kMillisecond)->Iterations(3);

// Either arena (0 dynamic, 1 the replicators) with every cycle's turns given
// one way (ETurnWay: 0 in order, 1 grouped), for what each way is worth
// there.
void BM_OneWay(benchmark::State& state) {
  const auto way = static_cast<ETurnWay>(state.range(1));
  if (state.range(0) == 0) TimeDynamicArena(state, way);
  else TimeReplicatorArena(state, way);
}
BENCHMARK(BM_OneWay)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"arena", "way"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// "Flood": create a copy of these three entries in front, turn, repeat.
const TProgram kSmallFlood = Program("Flood", {"crt 0,2", "trn 1", "jmp -2"});

// An arena filled the way a tournament fills it: two replicators spread from
// random places until every cell is taken, each machine left at its own point
// of the loop, so the opcodes met along a row are as mixed as in real play.
std::unique_ptr<TGameState> FullArena(int grid) {
  auto S = NewRound({kSmallFlood, kSmallFlood});
  SelectGrid(*S, grid);
  const std::uint64_t host = 1;
  StartMatch(*S, host);
  while (S->LiveCount[1] + S->LiveCount[2] < grid * grid) StepCycle(*S);
  return S;
}

void BM_StepCycleFullArena(benchmark::State& state) {
  auto S = FullArena(static_cast<int>(state.range(0)));
  const std::uint64_t before = S->Stats.MachineTurns;
  for (auto _ : state) StepCycle(*S);
  state.counters["machine_turns_per_s"] =
      benchmark::Counter(static_cast<double>(S->Stats.MachineTurns - before), benchmark::Counter::kIsRate);
  state.counters["state_bytes"] = sizeof(TGameState);
}
BENCHMARK(BM_StepCycleFullArena)->Arg(kLargeGrid)->Arg(kSmallGrid);

// What watching for an early draw costs a round that is never decided
// early: the same round with draws at the limit (0) and as soon as certain
// (1). Flood against a machine that turns at random and destroys what it
// faces never repeats: a random number every loop. Two machines counting in
// two registers, each with a kll that never meets anybody, repeat only after
// 262,144 cycles.
void BM_RoundNotDecidedEarly(benchmark::State& state) {
  std::vector<TProgram> programs;
  if (state.range(0) == 0) {
    programs = {Program("Flood", {"crt 0,2", "trn 1", "jmp -2"}),
                Program("Spinner", {"rnd 2,2", "trn #2", "scn", "cmp #1,2", "kll", "jmp -5"})};
  } else {
    const TProgram counter = Program("Counter", {"add 1,1", "cmp #1,0", "add 2,1", "kll", "jmp -4"});
    programs = {counter, counter};
  }
  const auto rule = state.range(1) ? TDrawRule::AsSoonAsCertain : TDrawRule::AtTheLimit;
  TimeRounds(
      state, programs, 1, [rule](TGameState& S, std::uint64_t host) { RunTournament(S, host, kTournamentCycleLimit, rule); },
      [](const TGameState& S) { return !S.IsDraw || S.Stats.CyclesSkipped != 0 ? "expected a draw run out" : nullptr; });
}
BENCHMARK(BM_RoundNotDecidedEarly)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"round", "early"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavik

BENCHMARK_MAIN();
