#include "cli/match_command.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "cli/output_text.h"
#include "core/host.h"
#include "core/match.h"
#include "core/name_text.h"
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

// Two programs against each other: the wins of the first, the draws, the
// wins of the second.
struct TPairTally {
  std::int64_t AWins = 0, Draws = 0, BWins = 0;
};

// What a share of the rounds came to: per file, per pair of files (with
// Pairs only), and the run's statistics.
struct TTotals {
  std::vector<TTally> Tally;
  std::vector<TPairTally> Pairs;  // [a * files + b] for a < b
  TRunStats Stats{};
  std::uint64_t Rounds = 0;

  void Add(const TTotals& other) {
    for (std::size_t i = 0; i < Tally.size(); ++i) {
      Tally[i].Wins += other.Tally[i].Wins;
      Tally[i].Draws += other.Tally[i].Draws;
      Tally[i].Losses += other.Tally[i].Losses;
    }
    for (std::size_t i = 0; i < Pairs.size(); ++i) {
      Pairs[i].AWins += other.Pairs[i].AWins;
      Pairs[i].Draws += other.Pairs[i].Draws;
      Pairs[i].BWins += other.Pairs[i].BWins;
    }
    Stats.Cycles += other.Stats.Cycles;
    Stats.MachineTurns += other.Stats.MachineTurns;
    Rounds += other.Rounds;
  }
};

// How one round ended.
struct TRoundResult {
  std::uint64_t Seed;  // of the round's game generator
  int Winner;          // file index, -1 for a draw
  std::vector<int> Alive;  // file indices with machines left at the end
  TRunStats Stats;
};

// Plays one round from a fresh game, as the window's first tournament after
// start-up would.
TRoundResult PlayRound(const std::vector<int>& players, std::uint64_t index, const TGameState& setup,
                       const std::vector<TProgram>& programs, const TMatchOptions& options, std::uint64_t runSeed) {
  const auto game = std::make_unique<TGameState>();
  TGameState& S = *game;
  ApplyStartupDefaults(S);
  SelectGrid(S, setup.GridSize);
  S.OpcodeDelay = setup.OpcodeDelay;
  for (const int player : players) AddProgram(S, programs[static_cast<std::size_t>(player)]);

  TRoundResult result{MixSeed(runSeed, index), -1, {}, {}};
  THeadlessHost host(result.Seed);
  RunTournament(S, host, options.CycleLimit);
  result.Stats = S.Stats;
  if (!S.IsDraw) result.Winner = players[static_cast<std::size_t>(S.Winner - 1)];
  for (int k = 1; k <= S.ProgramCount; ++k)
    if (S.LiveCount[k] > 0) result.Alive.push_back(players[static_cast<std::size_t>(k - 1)]);
  return result;
}

void Tally(const std::vector<int>& players, const TRoundResult& round, std::size_t files, TTotals& totals) {
  for (const int player : players) {
    TTally& t = totals.Tally[static_cast<std::size_t>(player)];
    if (round.Winner == player) ++t.Wins;
    else if (round.Winner < 0 && std::find(round.Alive.begin(), round.Alive.end(), player) != round.Alive.end()) ++t.Draws;
    else ++t.Losses;
  }
  if (!totals.Pairs.empty()) {
    TPairTally& pair = totals.Pairs[static_cast<std::size_t>(players[0]) * files + static_cast<std::size_t>(players[1])];
    if (round.Winner == players[0]) ++pair.AWins;
    else if (round.Winner == players[1]) ++pair.BWins;
    else ++pair.Draws;
  }
  totals.Stats.Cycles += round.Stats.Cycles;
  totals.Stats.MachineTurns += round.Stats.MachineTurns;
  ++totals.Rounds;
}

// The round records of --rounds-out: a header, then a line per round as it
// finishes. Writes are serialised by the caller.
class TRoundLog {
 public:
  explicit TRoundLog(const std::optional<std::string>& path) : Path(path.value_or("")) {
    if (!path) return;
    File = std::fopen(path->c_str(), "w");
    if (File == nullptr) Fail(errno);
  }
  ~TRoundLog() {
    if (File != nullptr) std::fclose(File);
  }
  TRoundLog(const TRoundLog&) = delete;
  TRoundLog& operator=(const TRoundLog&) = delete;

  bool Open() const { return File != nullptr; }

  void Line(const Json& record) {
    const std::string line = DumpLine(record);
    if (File != nullptr && std::fwrite(line.data(), 1, line.size(), File) != line.size()) Error = errno;
  }

  // Flushes and closes; a write that failed on the way is an error now.
  void Finish() {
    if (File == nullptr) return;
    if (std::fflush(File) != 0 && Error == 0) Error = errno;
    if (std::fclose(File) != 0 && Error == 0) Error = errno;
    File = nullptr;
    if (Error != 0) Fail(Error);
  }

 private:
  [[noreturn]] void Fail(int error) const {
    throw TUsageError("--rounds-out " + Path + ": " + std::strerror(error));
  }

  std::string Path;
  std::FILE* File = nullptr;
  int Error = 0;
};

struct TRun {
  const TRoundPlan& Plan;
  const TGameState& Setup;
  const std::vector<TProgram>& Programs;
  const TMatchOptions& Options;
  std::uint64_t Seed;
};

Json RoundRecord(std::uint64_t index, const std::vector<int>& players, const TRoundResult& round) {
  Json slots = Json::array();
  for (const int player : players) slots.push_back(player + 1);
  return {{"round", index + 1},
          {"seed", round.Seed},
          {"slots", slots},
          {"winner", round.Winner + 1},
          {"cycles", round.Stats.Cycles},
          {"machine_turns", round.Stats.MachineTurns}};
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
  const std::uint64_t count = run.Plan.Count();
  const std::size_t files = run.Programs.size();
  std::atomic<std::uint64_t> next{0}, done{0}, turns{0};
  std::mutex reporting;  // the progress line and the round records
  const auto started = std::chrono::steady_clock::now();
  auto lastReport = started;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const auto threads = static_cast<std::size_t>(std::min<std::uint64_t>(
      run.Options.Threads ? static_cast<std::uint64_t>(*run.Options.Threads) : cores, count));
  const TTotals empty{std::vector<TTally>(files), std::vector<TPairTally>(run.Options.Pairs ? files * files : 0), {}, 0};
  std::vector<TTotals> shares(threads, empty);
  const std::atomic<bool>* stop = run.Options.Stop;

  auto worker = [&](TTotals& share) {
    std::vector<int> players;
    for (;;) {
      if (stop != nullptr && stop->load()) return;
      const std::uint64_t i = next++;
      if (i >= count) return;
      run.Plan.Players(i, players);
      const TRoundResult round = PlayRound(players, i, run.Setup, run.Programs, run.Options, run.Seed);
      Tally(players, round, files, share);
      const std::uint64_t finished = ++done;
      const std::uint64_t turnsSoFar = turns += round.Stats.MachineTurns;
      if (!log.Open() && !run.Options.Progress) continue;
      const std::lock_guard lock(reporting);
      if (log.Open()) log.Line(RoundRecord(i, players, round));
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

  TTotals total = empty;
  for (const TTotals& share : shares) total.Add(share);
  return total;
}

// The head-to-head table: each row a program, each column an opponent, each
// cell the row's wins-draws-losses against it.
std::string HeadToHead(const TTotals& totals, const std::vector<std::string>& names) {
  const std::size_t n = names.size();
  auto cell = [&](std::size_t row, std::size_t column) {
    if (row == column) return std::string("-");
    const bool first = row < column;
    const TPairTally& p = totals.Pairs[first ? row * n + column : column * n + row];
    return std::to_string(first ? p.AWins : p.BWins) + "-" + std::to_string(p.Draws) + "-" +
           std::to_string(first ? p.BWins : p.AWins);
  };
  std::size_t width = 5;
  for (std::size_t r = 0; r < n; ++r)
    for (std::size_t c = 0; c < n; ++c) width = std::max(width, cell(r, c).size() + 2);
  std::ostringstream out;
  out << "\nhead to head (wins-draws-losses of the row against the column):\n"
      << std::left << std::setw(6) << "slot" << std::setw(12) << "name" << std::right;
  for (std::size_t c = 0; c < n; ++c) out << std::setw(static_cast<int>(width)) << c + 1;
  out << '\n';
  for (std::size_t r = 0; r < n; ++r) {
    out << std::left << std::setw(6) << r + 1 << PadRight(names[r], 12) << std::right;
    for (std::size_t c = 0; c < n; ++c) out << std::setw(static_cast<int>(width)) << cell(r, c);
    out << '\n';
  }
  return out.str();
}

}  // namespace

TMatchResult RunMatch(const TMatchOptions& options) {
  const int n = static_cast<int>(options.Files.size());
  if (n < 2) throw TUsageError("match: at least two program files are needed");
  if (!options.Pairs && n > kMaxPrograms)
    throw TUsageError("match: at most " + std::to_string(kMaxPrograms) + " programs share one arena (use --pairs)");
  if (options.Rounds < 1) throw TUsageError("--rounds: must be 1 or more");
  if (options.CycleLimit < 1) throw TUsageError("--cycle-limit: must be 1 or more");
  if (options.Threads && *options.Threads < 1) throw TUsageError("--threads: must be 1 or more");
  const TRoundPlan plan(n, options.Rounds, options.Pairs);
  if (plan.Count() == 0) throw TUsageError("--rounds: more rounds in all than can be counted");

  std::string settingsRead;
  const auto setup = NewGame(options.Game, &settingsRead);
  std::vector<TProgram> programs(options.Files.size());
  for (std::size_t i = 0; i < options.Files.size(); ++i)
    FileErrorsAsUsage([&] { return ReadProgramFile(options.Files[i], programs[i]); });
  std::vector<std::string> names;
  for (const TProgram& p : programs) names.push_back(DecodeName(p.Name.View()));

  const std::uint64_t seed = options.Seed ? *options.Seed : ClockSeed();
  Json delays = Json::object();
  for (const TOpcode op : kAllOpcodes) delays[std::string(OpcodeName(op))] = setup->OpcodeDelay[op];

  TRoundLog log(options.RoundsOut);
  if (log.Open()) {
    Json list = Json::array();
    for (int i = 0; i < n; ++i)
      list.push_back({{"slot", i + 1}, {"file", JsonText(options.Files[static_cast<std::size_t>(i)])},
                      {"name", names[static_cast<std::size_t>(i)]}});
    log.Line({{"tavik_match", 1},
              {"seed", seed},
              {"rounds", options.Rounds},
              {"pairs", options.Pairs},
              {"grid", setup->GridSize},
              {"cycle_limit", options.CycleLimit},
              {"delays", delays},
              {"programs", list},
              {"shard", {1, 1}}});
  }

  const auto started = std::chrono::steady_clock::now();
  const TTotals totals = PlayAll({plan, *setup, programs, options, seed}, log);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  log.Finish();
  const std::vector<TTally>& tally = totals.Tally;
  const bool partial = totals.Rounds < plan.Count();

  TMatchResult result;
  result.Partial = partial;
  if (options.Json) {
    Json list = Json::array();
    for (int i = 0; i < n; ++i) {
      const TTally& t = tally[static_cast<std::size_t>(i)];
      list.push_back({{"slot", i + 1},
                      {"file", JsonText(options.Files[static_cast<std::size_t>(i)])},
                      {"name", names[static_cast<std::size_t>(i)]},
                      {"wins", t.Wins},
                      {"draws", t.Draws},
                      {"losses", t.Losses},
                      {"score", t.Score()}});
    }
    Json document = {{"seed", seed}, {"rounds", options.Rounds}, {"programs", list}};
    if (options.Pairs) {
      Json pairs = Json::array();
      for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b) {
          const TPairTally& p = totals.Pairs[static_cast<std::size_t>(a * n + b)];
          pairs.push_back({{"a", a + 1}, {"b", b + 1}, {"a_wins", p.AWins}, {"draws", p.Draws}, {"b_wins", p.BWins}});
        }
      document["pairs"] = pairs;
    }
    if (!DelaysLine(*setup, settingsRead).empty())
      document["settings"] = {{"file", JsonText(settingsRead)}, {"delays", delays}};
    document["stats"] = {{"rounds", totals.Rounds},
                         {"cycles", totals.Stats.Cycles},
                         {"machine_turns", totals.Stats.MachineTurns},
                         {"seconds", seconds}};
    if (partial) document["partial"] = true;
    result.Output = Dump(document);
    return result;
  }

  std::vector<int> order(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return tally[static_cast<std::size_t>(a)].Score() > tally[static_cast<std::size_t>(b)].Score();
  });
  std::ostringstream out;
  out << DelaysLine(*setup, settingsRead);
  out << std::left << std::setw(6) << "place" << std::setw(6) << "slot" << std::setw(12) << "name" << std::right
      << std::setw(6) << "wins" << std::setw(7) << "draws" << std::setw(8) << "losses" << std::setw(7) << "score"
      << "  file\n";
  int place = 0;
  for (const int i : order) {
    const TTally& t = tally[static_cast<std::size_t>(i)];
    out << std::left << std::setw(6) << ++place << std::setw(6) << i + 1
        << PadRight(TerminalText(names[static_cast<std::size_t>(i)]), 12) << std::right << std::setw(6) << t.Wins
        << std::setw(7) << t.Draws << std::setw(8) << t.Losses << std::setw(7) << t.Score() << "  "
        << options.Files[static_cast<std::size_t>(i)] << '\n';
  }
  if (options.Pairs) {
    std::vector<std::string> shown;
    for (const std::string& name : names) shown.push_back(TerminalText(name));
    out << HeadToHead(totals, shown);
  }
  out << "seed " << seed << ", " << totals.Rounds << " rounds, " << totals.Stats.Cycles << " cycles, "
      << totals.Stats.MachineTurns << " machine turns, " << std::fixed << std::setprecision(3) << seconds << " s\n";
  if (partial) out << "partial: stopped after " << totals.Rounds << " of " << plan.Count() << " rounds\n";
  result.Output = out.str();
  return result;
}

}  // namespace tavik::cli
