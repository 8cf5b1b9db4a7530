// What the evolver's fitness costs: candidate evaluations an hour against
// the six examples (an evaluation: one program's rounds against the whole
// field, played in full, as when nothing stops it short of the cut). The
// candidates are random programs of the evolver's own making, the same ones
// every run, and the examples themselves: the field's own strength is what
// a run ends up breeding. Arguments: rounds per opponent, the cycle limit
// (the evolver's 10,000 and the tournament's 50,000), threads. Counter
// per_hour: evaluations an hour.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "evolve/evolver.h"
#include "evolve/variation.h"
#include "files/program_loader.h"

namespace tavik::evolve {
namespace {

TField Examples(std::int32_t cycleLimit) {
  TField field;
  field.Setup.CycleLimit = cycleLimit;
  for (const char* name : {"breeder", "flood", "hunter", "phalanx", "rover", "turret"}) {
    TProgram program{};
    ReadProgramFile(std::string(TAVIK_SOURCE_DIR) + "/examples/" + name + ".prg", program);
    field.Opponents.push_back(program);
    field.Digests.push_back(name);
  }
  return field;
}

std::vector<TProgram> Candidates(const TField& field) {
  std::vector<TProgram> candidates = field.Opponents;
  TRandom random;
  random.Seed(1);
  for (int k = 0; k < 10; ++k) {
    TProgram program{};
    FillProgram("random", RandomGenome(random), program);
    candidates.push_back(program);
  }
  return candidates;
}

void BM_Evaluation(benchmark::State& state) {
  const int rounds = static_cast<int>(state.range(0));
  const TField field = Examples(static_cast<std::int32_t>(state.range(1)));
  const auto threads = static_cast<unsigned>(state.range(2));
  const std::vector<TProgram> candidates = Candidates(field);
  std::int64_t evaluations = 0;
  std::uint64_t seed = 0;
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (const TProgram& c : candidates) {
      const auto score = Evaluate(c, field, rounds, ++seed, 0, threads);
      benchmark::DoNotOptimize(score);
      ++evaluations;
    }
  }
  // Counted here, as a plain figure: a rate counter would print "/s".
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  state.counters["per_hour"] = 3600.0 * static_cast<double>(evaluations) / seconds;
}
BENCHMARK(BM_Evaluation)
    ->ArgNames({"rounds", "cycle_limit", "threads"})
    ->Args({10, 10'000, 1})
    ->Args({10, 10'000, 2})
    ->Args({10, 50'000, 2})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace tavik::evolve

BENCHMARK_MAIN();
