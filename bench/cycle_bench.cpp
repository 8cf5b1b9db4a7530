// Speed of the machine cycle on a full 40 x 40 arena: 1,600 machines that
// keep executing (replicators looping on crt/trn/jmp, which cannot create
// anything once every cell is taken), and one whole 50,000-cycle tournament of
// such replicators, which ends in a draw.

#include <benchmark/benchmark.h>

#include <memory>

#include "core/cycle.h"
#include "core/match.h"
#include "files/instruction_parser.h"
#include "files/program_loader.h"

namespace tavik {
namespace {

// "Flood": create a copy of these three entries in front, turn, repeat.
void AddReplicator(TGameState& S) {
  const char* lines[] = {"crt 0,2", "trn 1", "jmp -2"};
  TProgram p{};
  int n = 0;
  for (const char* line : lines) ParseInstruction(line, p.Code[++n]);
  p.Name.Assign("Flood");
  AddProgram(S, p);
}

// An arena filled the way a tournament fills it: two replicators spread from
// random places until every cell is taken, each machine left at its own point
// of the loop, so the opcodes met along a row are as mixed as in real play.
std::unique_ptr<TGameState> FullArena(int grid) {
  auto S = std::make_unique<TGameState>();
  ApplyStartupDefaults(*S);
  SelectGrid(*S, grid);
  AddReplicator(*S);
  AddReplicator(*S);
  THeadlessHost host(1);
  S->TournamentMode = 1;  // no redraws
  StartMatch(*S, host);
  while (S->LiveCount[1] + S->LiveCount[2] < grid * grid) StepCycle(*S, host);
  return S;
}

void BM_StepCycleFullArena(benchmark::State& state) {
  auto S = FullArena(static_cast<int>(state.range(0)));
  THeadlessHost host(1);
  const std::uint64_t before = S->Stats.MachineTurns;
  for (auto _ : state) StepCycle(*S, host);
  state.counters["machine_turns_per_s"] =
      benchmark::Counter(static_cast<double>(S->Stats.MachineTurns - before), benchmark::Counter::kIsRate);
  state.counters["state_bytes"] = sizeof(TGameState);
  state.counters["cell_bytes"] = sizeof(TCell) + sizeof(TProgram);
}
BENCHMARK(BM_StepCycleFullArena)->Arg(kLargeGrid)->Arg(kSmallGrid);

void BM_FullArenaTournament(benchmark::State& state) {
  std::uint64_t turns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto S = std::make_unique<TGameState>();
    ApplyStartupDefaults(*S);
    AddReplicator(*S);
    AddReplicator(*S);
    THeadlessHost host(7);
    state.ResumeTiming();
    RunTournament(*S, host);
    turns += S->Stats.MachineTurns;
    if (!S->IsDraw) state.SkipWithError("expected a draw");
  }
  state.counters["machine_turns"] =
      benchmark::Counter(static_cast<double>(turns), benchmark::Counter::kAvgIterations);
  state.counters["machine_turns_per_s"] = benchmark::Counter(static_cast<double>(turns), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullArenaTournament)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tavik

BENCHMARK_MAIN();
