// What a challenge costs. BM_ChallengeTwenty is the hill users run: 20
// members, 100 rounds a pair, the rules' defaults; its counter per_pair is
// the time per pair played, in seconds. BM_ChallengeCost is a smaller challenge (10
// rounds a pair, a draw after 2,000 cycles, so that no pair's luck with
// long draws outweighs the rest) against hills of 10, 20 and 50 members, and
// of 20 members behind a long history: the cost should follow the members,
// not the challenges the hill has seen.
//
// The hills are filled directly (members, their pairs' results, past
// challenges), outside the timing: only the challenge is measured, from
// opening the file to the committed result, rounds on every core.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hill/challenge.h"
#include "hill/store.h"
#include "play/digest.h"

namespace tavik::hill {
namespace {

const char* const kBodies[] = {
    "scn\ncmp #1,0\njmp 4\nrnd 2,2\ntrn #2\njmp -5\nmov\njmp -7\n",                           // a rover
    "scn\ncmp #1,2\njmp 3\ntrn 1\njmp -4\nkll\njmp -6\n",                                     // a turret
    "crt 0,99\ntrn 1\njmp -2\n",                                                             // a flood
    "scn\ncmp #1,0\njmp 6\ncmp #1,2\njmp 6\nrnd 2,2\ntrn #2\njmp -7\nmov\njmp -9\nkll\njmp -11\n",  // a hunter
};

// Program k: one of the bodies under a name of its own, so every member has
// a digest of its own.
std::string ProgramText(int k) {
  return "P" + std::to_string(k) + "\n" + kBodies[k % std::size(kBodies)];
}

// A hill of members programs, every pair played (made-up results), and
// history challenges before them.
std::string BuildHill(const std::string& dir, int members, int rounds, int history, std::int32_t cycleLimit) {
  const std::string path = dir + "/bench-" + std::to_string(members) + "-" + std::to_string(history) + "-" +
                           std::to_string(cycleLimit) + ".hill";
  if (std::filesystem::exists(path)) return path;
  THillRules rules;
  rules.Rounds = rounds;
  rules.Size = members;
  rules.Seed = 1;
  rules.CycleLimit = cycleLimit;
  THillStore::Create(path, rules, "2026-01-01 00:00:00");
  const THillStore store(path, THillStore::TAccess::Write);
  store.BeginWrite();
  TStatement program = store.Prepare(
      "INSERT INTO programs (id, digest, name, author, file, text, entered) VALUES (?, ?, ?, 'bench', 'p.prg', ?, '')");
  TStatement challenge = store.Prepare("INSERT INTO challenges (id, program, date, place, field) VALUES (?, ?, '', 1, 1)");
  TStatement member = store.Prepare("INSERT INTO members (program, since, age) VALUES (?, ?, 0)");
  std::vector<std::string> digests;
  const int programs = members + history;
  for (int k = 1; k <= programs; ++k) {
    const std::string text = ProgramText(k);
    digests.push_back(play::BytesDigest(text));
    program.Bind(1, k).Bind(2, digests.back()).Bind(3, "P" + std::to_string(k)).BindBlob(4, text).Step();
    program.Reset();
    challenge.Bind(1, k).Bind(2, k).Step();
    challenge.Reset();
    if (k > history) {
      member.Bind(1, k).Bind(2, k).Step();
      member.Reset();
    }
  }
  TStatement pair = store.Prepare("INSERT INTO pairs (a, b, a_wins, draws, b_wins) VALUES (?, ?, ?, ?, ?)");
  for (int a = history + 1; a <= programs; ++a)
    for (int b = a + 1; b <= programs; ++b) {
      const bool aFirst = digests[static_cast<std::size_t>(a - 1)] < digests[static_cast<std::size_t>(b - 1)];
      const int wins = (a * 7 + b * 3) % (rounds + 1);
      pair.Bind(1, aFirst ? a : b).Bind(2, aFirst ? b : a).Bind(3, wins).Bind(4, rounds - wins).Bind(5, 0).Step();
      pair.Reset();
    }
  store.Commit();
  return path;
}

std::string BenchDir() {
  static const std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavik-hill-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    return pattern;
  }();
  return dir;
}

void RunChallenge(benchmark::State& state, int members, int rounds, int history, std::int32_t cycleLimit) {
  const std::string hill = BuildHill(BenchDir(), members, rounds, history, cycleLimit);
  const std::string work = hill + ".work";
  TChallenger challenger;
  challenger.File = "newcomer.prg";
  challenger.Text = "Newcomer\n" + std::string(kBodies[3]);
  challenger.Digest = play::BytesDigest(challenger.Text);
  challenger.Name = "Newcomer";
  std::uint64_t rounds_played = 0, pairs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(hill, work, std::filesystem::copy_options::overwrite_existing);
    state.ResumeTiming();
    const auto outcome = Challenge(
        work, challenger, [](const THillRules& r, const std::vector<TLineUp>& l) { return PlayLineUps(r, l, {}); }, true);
    benchmark::DoNotOptimize(outcome);
    rounds_played += outcome->RoundsPlayed;
    pairs += static_cast<std::uint64_t>(outcome->LineUpsPlayed);
  }
  std::filesystem::remove(work);
  state.counters["pairs"] = static_cast<double>(pairs) / static_cast<double>(state.iterations());
  state.counters["per_pair"] =
      benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["rounds/s"] = benchmark::Counter(static_cast<double>(rounds_played), benchmark::Counter::kIsRate);
}

void BM_ChallengeTwenty(benchmark::State& state) { RunChallenge(state, 20, 100, 0, kTournamentCycleLimit); }
BENCHMARK(BM_ChallengeTwenty)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_ChallengeCost(benchmark::State& state) {
  RunChallenge(state, static_cast<int>(state.range(0)), 10, static_cast<int>(state.range(1)), 2000);
}
BENCHMARK(BM_ChallengeCost)
    ->ArgNames({"members", "history"})
    ->Args({10, 0})
    ->Args({20, 0})
    ->Args({50, 0})
    ->Args({20, 2000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace
}  // namespace tavik::hill

BENCHMARK_MAIN();
