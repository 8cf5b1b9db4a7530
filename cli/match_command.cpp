#include "cli/match_command.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iomanip>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "cli/match_report.h"
#include "cli/output_text.h"
#include "core/host.h"
#include "core/match.h"
#include "core/name_text.h"
#include "core/random.h"
#include "files/output_file.h"
#include "files/program_loader.h"

namespace tavik::cli {

namespace {

// Plays one round from a fresh game, as the window's first tournament after
// start-up would. The players are file indices, taking game slots 1, 2, ...
TRoundRecord PlayRound(const std::vector<int>& players, std::uint64_t index, const TGameState& setup,
                       const std::vector<TProgram>& programs, const TMatchOptions& options, std::uint64_t runSeed) {
  const auto game = std::make_unique<TGameState>();
  TGameState& S = *game;
  ApplyStartupDefaults(S);
  SelectGrid(S, setup.GridSize);
  S.OpcodeDelay = setup.OpcodeDelay;
  for (const int player : players) AddProgram(S, programs[static_cast<std::size_t>(player)]);

  TRoundRecord round;
  round.Round = index + 1;
  round.Seed = MixSeed(runSeed, index);
  THeadlessHost host(round.Seed);
  RunTournament(S, host, options.CycleLimit, TDrawRule::AsSoonAsCertain);
  round.Stats = S.Stats;
  for (const int player : players) round.Slots.push_back(player + 1);
  if (!S.IsDraw) round.Winner = players[static_cast<std::size_t>(S.Winner - 1)] + 1;
  for (int k = 1; k <= S.ProgramCount; ++k)
    if (S.LiveCount[k] > 0) round.Alive.push_back(players[static_cast<std::size_t>(k - 1)] + 1);
  return round;
}

// Runs action on the records' file; its errors name the option.
template <class Action>
void Checked(Action&& action) {
  try {
    action();
  } catch (const TFileError& e) {
    throw TUsageError("--rounds-out " + e.Path() + ": " + e.what());
  }
}

// The round records of --rounds-out: a header, then a line per round as it
// finishes, each written at once so a full disk stops the run at the first
// record it loses. Writes are serialised by the caller. Kept under a
// temporary name until Finish(), so a failed run leaves any earlier file.
class TRoundLog {
 public:
  explicit TRoundLog(const std::optional<std::string>& path) {
    if (path) Checked([&] { File.emplace(*path); });
  }

  bool Open() const { return File.has_value(); }

  void Line(const Json& record) {
    Checked([&] { File->Write(DumpLine(record)); });
  }

  void Finish() {
    if (File) Checked([&] { File->Commit(); });
  }

 private:
  std::optional<TOutputFile> File;
};

struct TRun {
  const TRoundPlan& Plan;
  const TGameState& Setup;
  const std::vector<TProgram>& Programs;
  const TMatchOptions& Options;
  std::uint64_t Seed;
};

// The rounds of the run that shard plays: those whose number r has
// (r - 1) mod shards = shard - 1.
std::uint64_t ShardCount(std::uint64_t rounds, int shard, int shards) {
  const auto n = static_cast<std::uint64_t>(shards), i = static_cast<std::uint64_t>(shard - 1);
  return rounds / n + (i < rounds % n ? 1 : 0);
}

// A progress line: how far, and how fast.
std::string ProgressLine(std::uint64_t done, std::uint64_t total, std::uint64_t turns, double seconds) {
  std::ostringstream line;
  line << "\r" << done << " of " << total << " rounds played";
  if (seconds > 0)
    line << ", " << std::fixed << std::setprecision(1) << done / seconds << " rounds/s, "
         << turns / seconds / 1e6 << " M machine turns/s";
  line << "\033[K";
  return line.str();
}

// Plays the rounds of the plan. Threads take the next round number from a
// shared counter and keep their own totals, added up at the end, so memory
// does not grow with the number of rounds. A stop request lets the rounds
// being played finish and starts no more: the rounds played are always the
// first ones.
TTotals PlayAll(const TRun& run, TRoundLog& log) {
  const int shard = run.Options.Shard, shards = run.Options.Shards;
  const std::uint64_t count = ShardCount(run.Plan.Count(), shard, shards);
  const std::size_t files = run.Programs.size();
  std::atomic<std::uint64_t> next{0}, done{0}, turns{0};
  std::mutex reporting;  // the progress line and the round records
  const auto started = std::chrono::steady_clock::now();
  auto lastReport = started;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const auto threads = static_cast<std::size_t>(std::min<std::uint64_t>(
      run.Options.Threads ? static_cast<std::uint64_t>(*run.Options.Threads) : cores, count));
  std::vector<TTotals> shares(threads, TTotals(files, run.Options.Pairs));
  const std::atomic<bool>* stop = run.Options.Stop;
  std::exception_ptr failure;  // the first record that could not be written ends the run
  std::atomic<bool> failed{false};

  auto worker = [&](TTotals& share) {
    std::vector<int> players;
    for (;;) {
      if ((stop != nullptr && stop->load()) || failed.load()) return;
      const std::uint64_t k = next++;
      if (k >= count) return;
      // The shard's k-th round is the run's round k * shards + shard.
      const std::uint64_t i = k * static_cast<std::uint64_t>(shards) + static_cast<std::uint64_t>(shard - 1);
      run.Plan.Players(i, players);
      const TRoundRecord round = PlayRound(players, i, run.Setup, run.Programs, run.Options, run.Seed);
      share.Add(round);
      const std::uint64_t finished = ++done;
      const std::uint64_t turnsSoFar = turns += round.Stats.MachineTurns;
      if (!log.Open() && !run.Options.Progress) continue;
      const std::lock_guard lock(reporting);
      if (log.Open() && !failed.load()) {
        try {
          log.Line(round.ToJson());
        } catch (...) {
          failure = std::current_exception();
          failed = true;
          return;
        }
      }
      if (!run.Options.Progress) continue;
      const auto now = std::chrono::steady_clock::now();
      if (now - lastReport < std::chrono::milliseconds(250)) continue;
      lastReport = now;
      run.Options.Progress(
          ProgressLine(finished, count, turnsSoFar, std::chrono::duration<double>(now - started).count()));
    }
  };
  {
    std::vector<std::jthread> pool;
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(worker, std::ref(shares[t]));
    worker(shares[0]);
  }
  if (run.Options.Progress) run.Options.Progress("\r\033[K");
  if (failure) std::rethrow_exception(failure);

  TTotals total(files, run.Options.Pairs);
  for (const TTotals& share : shares) total.Add(share);
  return total;
}

}  // namespace

TMatchResult RunMatch(const TMatchOptions& options) {
  const int n = static_cast<int>(options.Files.size());
  if (n < 2) throw TUsageError("match: at least two program files are needed");
  if (!options.Pairs && n > kMaxPrograms)
    throw TUsageError("match: at most " + std::to_string(kMaxPrograms) + " programs share one arena (use --pairs)");
  const TRoundPlan plan(n, options.Rounds, options.Pairs);
  if (plan.Count() == 0) throw TUsageError("--rounds: more rounds in all than can be counted");

  TRunHeader run;
  const auto setup = NewGame(options.Game, &run.Settings);
  std::vector<TProgram> programs(options.Files.size());
  for (std::size_t i = 0; i < options.Files.size(); ++i)
    FileErrorsAsUsage([&] { return ReadProgramFile(options.Files[i], programs[i]); });
  run.Seed = options.Seed ? *options.Seed : ClockSeed();
  run.Rounds = options.Rounds;
  run.Pairs = options.Pairs;
  run.Grid = setup->GridSize;
  run.CycleLimit = options.CycleLimit;
  run.Delays = setup->OpcodeDelay;
  run.Files = options.Files;
  for (const TProgram& p : programs) run.Names.push_back(DecodeName(p.Name.View()));
  run.Shard = options.Shard;
  run.Shards = options.Shards;

  if (options.RoundsOut) {
    // Refused before anything is written: an output is never an input.
    std::vector<std::string> inputs = options.Files;
    if (!run.Settings.empty()) inputs.push_back(run.Settings);
    Checked([&] {
      RefuseInputAsOutput(*options.RoundsOut, inputs);
      if (!MayReplace(*options.RoundsOut, kRecordsStart))
        throw TFileError(*options.RoundsOut, "holds no round records, so it is kept; nothing was written");
    });
    for (const std::string& file : options.Files) run.Digests.push_back(FileErrorsAsUsage([&] { return FileDigest(file); }));
  }
  TRoundLog log(options.RoundsOut);
  if (log.Open()) log.Line(run.ToJson());

  const auto started = std::chrono::steady_clock::now();
  const TTotals totals = PlayAll({plan, *setup, programs, options, run.Seed}, log);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  log.Finish();
  const std::uint64_t planned = ShardCount(plan.Count(), options.Shard, options.Shards);
  return {FormatStandings(run, totals, planned, seconds, options.Json), totals.Rounds < planned};
}

}  // namespace tavik::cli
