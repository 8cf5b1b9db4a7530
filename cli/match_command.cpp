#include "cli/match_command.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iomanip>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "cli/output_text.h"
#include "core/host.h"
#include "core/name_text.h"
#include "core/match.h"
#include "core/random.h"
#include "files/program_loader.h"

namespace tavik::cli {

namespace {

// The rounds of a run, numbered from 0: every line-up (all programs, or
// each pair in order) plays Rounds rounds in a row. A round's players are
// worked out from its number alone, so a run of any length costs no memory
// for rounds not yet played, and its number alone seeds it.
class TRoundPlan {
 public:
  TRoundPlan(int programs, int rounds, bool pairs)
      : Programs(programs), Rounds(static_cast<std::uint64_t>(rounds)), Pairs(pairs) {}

  // The rounds in all; 0 when there are more than 64 bits can count.
  std::uint64_t Count() const {
    const auto n = static_cast<std::uint64_t>(Programs);
    std::uint64_t count = 0;
    return __builtin_mul_overflow(Pairs ? n * (n - 1) / 2 : 1, Rounds, &count) ? 0 : count;
  }

  // The file indices that take game slots 1, 2, ... in round index.
  void Players(std::uint64_t index, std::vector<int>& players) const {
    players.clear();
    if (!Pairs) {
      for (int i = 0; i < Programs; ++i) players.push_back(i);
      return;
    }
    std::uint64_t lineUp = index / Rounds;
    int a = 0;
    for (auto rest = static_cast<std::uint64_t>(Programs - 1); lineUp >= rest; lineUp -= rest--) ++a;
    players = {a, a + 1 + static_cast<int>(lineUp)};
  }

 private:
  int Programs;
  std::uint64_t Rounds;
  bool Pairs;
};

struct TTally {
  std::int64_t Wins = 0, Draws = 0, Losses = 0;
  std::int64_t Score() const { return 3 * Wins + Draws; }
};

// What a share of the rounds came to: per file, and the run's statistics.
struct TTotals {
  std::vector<TTally> Tally;
  TRunStats Stats{};
};

// Plays one round from a fresh game, as the window's first tournament after
// start-up would, and adds its result to totals.
void PlayRound(const std::vector<int>& players, std::uint64_t index, const TGameState& setup,
               const std::vector<TProgram>& programs, const TMatchOptions& options, std::uint64_t runSeed,
               TTotals& totals) {
  const auto game = std::make_unique<TGameState>();
  TGameState& S = *game;
  ApplyStartupDefaults(S);
  SelectGrid(S, setup.GridSize);
  S.OpcodeDelay = setup.OpcodeDelay;
  for (const int player : players) AddProgram(S, programs[static_cast<std::size_t>(player)]);

  THeadlessHost host(MixSeed(runSeed, index));
  RunTournament(S, host, options.CycleLimit);

  totals.Stats.Cycles += S.Stats.Cycles;
  totals.Stats.MachineTurns += S.Stats.MachineTurns;
  for (int k = 1; k <= S.ProgramCount; ++k) {
    TTally& t = totals.Tally[static_cast<std::size_t>(players[static_cast<std::size_t>(k - 1)])];
    if (!S.IsDraw && S.Winner == k) ++t.Wins;
    else if (S.IsDraw && S.LiveCount[k] > 0) ++t.Draws;
    else ++t.Losses;
  }
}

// Plays every round of the plan. Threads take the next round number from a
// shared counter and keep their own totals, added up at the end, so memory
// does not grow with the number of rounds.
TTotals PlayAll(const TRoundPlan& plan, const TGameState& setup, const std::vector<TProgram>& programs,
                const TMatchOptions& options, std::uint64_t seed) {
  const std::uint64_t count = plan.Count();
  std::atomic<std::uint64_t> next{0}, done{0};
  std::mutex reporting;
  auto lastReport = std::chrono::steady_clock::now();
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const auto threads = static_cast<std::size_t>(
      std::min<std::uint64_t>(options.Threads ? static_cast<std::uint64_t>(*options.Threads) : cores, count));
  std::vector<TTotals> shares(threads, TTotals{std::vector<TTally>(programs.size()), {}});

  auto worker = [&](TTotals& share) {
    std::vector<int> players;
    for (std::uint64_t i = next++; i < count; i = next++) {
      plan.Players(i, players);
      PlayRound(players, i, setup, programs, options, seed, share);
      const std::uint64_t finished = ++done;
      if (!options.Progress) continue;
      const std::lock_guard lock(reporting);
      const auto now = std::chrono::steady_clock::now();
      if (now - lastReport < std::chrono::milliseconds(250) && finished < count) continue;
      lastReport = now;
      options.Progress(finished, count);
    }
  };
  {
    std::vector<std::jthread> pool;
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(worker, std::ref(shares[t]));
    worker(shares[0]);
  }

  TTotals total = std::move(shares[0]);
  for (std::size_t t = 1; t < threads; ++t) {
    total.Stats.Cycles += shares[t].Stats.Cycles;
    total.Stats.MachineTurns += shares[t].Stats.MachineTurns;
    for (std::size_t i = 0; i < programs.size(); ++i) {
      total.Tally[i].Wins += shares[t].Tally[i].Wins;
      total.Tally[i].Draws += shares[t].Tally[i].Draws;
      total.Tally[i].Losses += shares[t].Tally[i].Losses;
    }
  }
  return total;
}

}  // namespace

std::string RunMatch(const TMatchOptions& options) {
  const int n = static_cast<int>(options.Files.size());
  if (n < 2) throw TUsageError("match: at least two program files are needed");
  if (!options.Pairs && n > kMaxPrograms)
    throw TUsageError("match: at most " + std::to_string(kMaxPrograms) + " programs share one arena (use --pairs)");
  if (options.Rounds < 1) throw TUsageError("--rounds: must be 1 or more");
  if (options.CycleLimit < 1) throw TUsageError("--cycle-limit: must be 1 or more");
  if (options.Threads && *options.Threads < 1) throw TUsageError("--threads: must be 1 or more");

  const auto setup = NewGame(options.Game);
  std::vector<TProgram> programs(options.Files.size());
  for (std::size_t i = 0; i < options.Files.size(); ++i)
    FileErrorsAsUsage([&] { return ReadProgramFile(options.Files[i], programs[i]); });

  const std::uint64_t seed = options.Seed ? *options.Seed : ClockSeed();
  const auto started = std::chrono::steady_clock::now();
  const TRoundPlan plan(n, options.Rounds, options.Pairs);
  if (plan.Count() == 0) throw TUsageError("--rounds: more rounds in all than can be counted");
  const TTotals totals = PlayAll(plan, *setup, programs, options, seed);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const std::vector<TTally>& tally = totals.Tally;
  const TRunStats& total = totals.Stats;

  auto name = [&](int i) { return DecodeName(programs[static_cast<std::size_t>(i)].Name.View()); };
  if (options.Json) {
    Json list = Json::array();
    for (int i = 0; i < n; ++i) {
      const TTally& t = tally[static_cast<std::size_t>(i)];
      list.push_back({{"slot", i + 1},
                      {"file", JsonText(options.Files[static_cast<std::size_t>(i)])},
                      {"name", name(i)},
                      {"wins", t.Wins},
                      {"draws", t.Draws},
                      {"losses", t.Losses},
                      {"score", t.Score()}});
    }
    Json result = {{"seed", seed},
                   {"rounds", options.Rounds},
                   {"programs", list},
                   {"stats",
                    {{"rounds", plan.Count()},
                     {"cycles", total.Cycles},
                     {"machine_turns", total.MachineTurns},
                     {"seconds", seconds}}}};
    return Dump(result);
  }

  std::vector<int> order(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return tally[static_cast<std::size_t>(a)].Score() > tally[static_cast<std::size_t>(b)].Score();
  });
  std::ostringstream out;
  out << std::left << std::setw(6) << "place" << std::setw(6) << "slot" << std::setw(12) << "name" << std::right
      << std::setw(6) << "wins" << std::setw(7) << "draws" << std::setw(8) << "losses" << std::setw(7) << "score"
      << "  file\n";
  int place = 0;
  for (const int i : order) {
    const TTally& t = tally[static_cast<std::size_t>(i)];
    out << std::left << std::setw(6) << ++place << std::setw(6) << i + 1 << PadRight(TerminalText(name(i)), 12)
        << std::right << std::setw(6) << t.Wins << std::setw(7) << t.Draws << std::setw(8) << t.Losses
        << std::setw(7) << t.Score() << "  " << options.Files[static_cast<std::size_t>(i)] << '\n';
  }
  out << "seed " << seed << ", " << plan.Count() << " rounds, " << total.Cycles << " cycles, "
      << total.MachineTurns << " machine turns, " << std::fixed << std::setprecision(3) << seconds
      << " s\n";
  return out.str();
}

}  // namespace tavik::cli
