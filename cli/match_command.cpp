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

#include "core/host.h"
#include "core/name_text.h"
#include "core/match.h"
#include "core/random.h"
#include "files/program_loader.h"

namespace tavik::cli {

namespace {

using Json = nlohmann::ordered_json;

// One round to play: which programs (indices into the file list) take slots
// 1, 2, ... and the round's place in the run, which alone seeds it.
struct TRound {
  std::vector<int> Players;
  std::uint64_t Index;
};

struct TRoundResult {
  int Winner = -1;                 // file index, -1 for a draw
  std::vector<int> DrawSurvivors;  // file indices still alive in a draw
  TRunStats Stats{};
};

struct TTally {
  int Wins = 0, Draws = 0, Losses = 0;
  int Score() const { return 3 * Wins + Draws; }
};

std::vector<TRound> PlanRounds(const TMatchOptions& options) {
  const int n = static_cast<int>(options.Files.size());
  std::vector<std::vector<int>> lineUps;
  if (options.Pairs) {
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) lineUps.push_back({i, j});
  } else {
    lineUps.emplace_back();
    for (int i = 0; i < n; ++i) lineUps.back().push_back(i);
  }
  std::vector<TRound> rounds;
  for (const auto& players : lineUps)
    for (int r = 0; r < options.Rounds; ++r) rounds.push_back({players, rounds.size()});
  return rounds;
}

// Plays one round from a fresh game, as the window's first tournament after
// start-up would.
TRoundResult PlayRound(const TRound& round, const TGameState& setup,
                       const std::vector<TProgram>& programs, const TMatchOptions& options,
                       std::uint64_t runSeed) {
  auto S = std::make_unique<TGameState>();
  ApplyStartupDefaults(*S);
  SelectGrid(*S, setup.GridSize);
  S->OpcodeDelay = setup.OpcodeDelay;
  for (const int player : round.Players) AddProgram(*S, programs[static_cast<std::size_t>(player)]);

  THeadlessHost host(MixSeed(runSeed, round.Index));
  RunTournament(*S, host, options.CycleLimit);

  TRoundResult result;
  result.Stats = S->Stats;
  if (S->IsDraw) {
    for (int k = 1; k <= S->ProgramCount; ++k)
      if (S->LiveCount[k] > 0) result.DrawSurvivors.push_back(round.Players[static_cast<std::size_t>(k - 1)]);
  } else {
    result.Winner = round.Players[static_cast<std::size_t>(S->Winner - 1)];
  }
  return result;
}

std::vector<TRoundResult> PlayAll(const std::vector<TRound>& rounds, const TGameState& setup,
                                  const std::vector<TProgram>& programs,
                                  const TMatchOptions& options, std::uint64_t seed) {
  std::vector<TRoundResult> results(rounds.size());
  std::atomic<std::size_t> next{0}, done{0};
  std::mutex reporting;
  auto lastReport = std::chrono::steady_clock::now();
  auto worker = [&] {
    for (std::size_t i = next++; i < rounds.size(); i = next++) {
      results[i] = PlayRound(rounds[i], setup, programs, options, seed);
      const std::size_t finished = ++done;
      if (!options.Progress) continue;
      const std::lock_guard lock(reporting);
      const auto now = std::chrono::steady_clock::now();
      if (now - lastReport < std::chrono::milliseconds(250) && finished < rounds.size()) continue;
      lastReport = now;
      options.Progress(finished, rounds.size());
    }
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const auto threads = std::min<std::size_t>(options.Threads ? static_cast<std::size_t>(*options.Threads) : cores,
                                             rounds.size());
  std::vector<std::jthread> pool;
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  return results;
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
  const std::vector<TRound> rounds = PlanRounds(options);
  const std::vector<TRoundResult> results = PlayAll(rounds, *setup, programs, options, seed);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  std::vector<TTally> tally(options.Files.size());
  TRunStats total{};
  for (std::size_t i = 0; i < rounds.size(); ++i) {
    const TRoundResult& r = results[i];
    total.Cycles += r.Stats.Cycles;
    total.MachineTurns += r.Stats.MachineTurns;
    for (const int player : rounds[i].Players) {
      TTally& t = tally[static_cast<std::size_t>(player)];
      if (r.Winner == player) ++t.Wins;
      else if (std::find(r.DrawSurvivors.begin(), r.DrawSurvivors.end(), player) != r.DrawSurvivors.end()) ++t.Draws;
      else ++t.Losses;
    }
  }

  auto name = [&](int i) { return DecodeName(programs[static_cast<std::size_t>(i)].Name.View()); };
  if (options.Json) {
    Json list = Json::array();
    for (int i = 0; i < n; ++i) {
      const TTally& t = tally[static_cast<std::size_t>(i)];
      list.push_back({{"slot", i + 1},
                      {"file", options.Files[static_cast<std::size_t>(i)]},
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
                    {{"rounds", rounds.size()},
                     {"cycles", total.Cycles},
                     {"machine_turns", total.MachineTurns},
                     {"seconds", seconds}}}};
    return result.dump(2) + "\n";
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
    out << std::left << std::setw(6) << ++place << std::setw(6) << i + 1 << std::setw(12) << name(i)
        << std::right << std::setw(6) << t.Wins << std::setw(7) << t.Draws << std::setw(8) << t.Losses
        << std::setw(7) << t.Score() << "  " << options.Files[static_cast<std::size_t>(i)] << '\n';
  }
  out << "seed " << seed << ", " << rounds.size() << " rounds, " << total.Cycles << " cycles, "
      << total.MachineTurns << " machine turns, " << std::fixed << std::setprecision(3) << seconds
      << " s\n";
  return out.str();
}

}  // namespace tavik::cli
