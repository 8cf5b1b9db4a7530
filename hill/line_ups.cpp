#include "hill/line_ups.h"

#include <algorithm>
#include <chrono>
#include <iomanip>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/host.h"
#include "core/match.h"
#include "core/random.h"
#include "files/program_loader.h"

namespace tavik::hill {

namespace {

// One round from a fresh game, as the window's first tournament after
// start-up would play it.
void PlayRound(const THillRules& rules, const TLineUp& lineUp, std::uint64_t round, TLineUpResult& result) {
  const auto game = std::make_unique<TGameState>();
  TGameState& S = *game;
  ApplyStartupDefaults(S);
  SelectGrid(S, rules.Grid);
  S.OpcodeDelay = rules.Delays;
  for (const TProgram* player : lineUp.Players) AddProgram(S, *player);
  THeadlessHost host(MixSeed(lineUp.Seed, round));
  RunTournament(S, host, rules.CycleLimit, TDrawRule::AsSoonAsCertain);
  if (S.IsDraw) ++result.DrawnRounds;
  for (int k = 1; k <= S.ProgramCount; ++k) {
    TLineUpResult::TTally& t = result.Players[static_cast<std::size_t>(k - 1)];
    if (!S.IsDraw && S.Winner == k) ++t.Wins;
    else if (S.IsDraw && S.LiveCount[k] > 0) ++t.Draws;
    else ++t.Losses;
  }
}

std::string ProgressLine(std::uint64_t lineUpsDone, std::size_t lineUps, const char* unit, std::uint64_t rounds,
                         double seconds) {
  std::ostringstream line;
  line << "\r" << lineUpsDone << " of " << lineUps << ' ' << unit << " played";
  if (seconds > 0) line << ", " << std::fixed << std::setprecision(1) << rounds / seconds << " rounds/s";
  line << "\033[K";
  return line.str();
}

}  // namespace

std::optional<std::vector<TLineUpResult>> PlayLineUps(const THillRules& rules, const std::vector<TLineUp>& lineUps,
                                                      const TPlayControl& control) {
  const auto perLineUp = static_cast<std::uint64_t>(rules.Rounds);
  const std::uint64_t count = perLineUp * lineUps.size();
  // Each thread keeps its own tallies, added up at the end: sums do not
  // depend on which thread played which round.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const auto threads = static_cast<std::size_t>(
      std::max<std::uint64_t>(1, std::min<std::uint64_t>(control.Threads ? static_cast<std::uint64_t>(*control.Threads)
                                                                          : cores,
                                                          count)));
  const auto empty = [&] {
    std::vector<TLineUpResult> results(lineUps.size());
    for (std::size_t i = 0; i < lineUps.size(); ++i) results[i].Players.resize(lineUps[i].Players.size());
    return results;
  };
  std::vector<std::vector<TLineUpResult>> shares(threads, empty());
  std::vector<std::atomic<std::uint64_t>> left(lineUps.size());
  for (auto& n : left) n = perLineUp;
  std::atomic<std::uint64_t> next{0}, done{0}, lineUpsDone{0};
  std::mutex reporting;
  const auto started = std::chrono::steady_clock::now();
  auto lastReport = started;

  auto worker = [&](std::vector<TLineUpResult>& share) {
    for (;;) {
      if (control.Stop != nullptr && control.Stop->load()) return;
      const std::uint64_t k = next++;
      if (k >= count) return;
      const std::size_t which = static_cast<std::size_t>(k / perLineUp);
      PlayRound(rules, lineUps[which], k % perLineUp, share[which]);
      ++done;
      if (--left[which] == 0) ++lineUpsDone;
      if (!control.Progress) continue;
      const std::lock_guard lock(reporting);
      const auto now = std::chrono::steady_clock::now();
      if (now - lastReport < std::chrono::milliseconds(250)) continue;
      lastReport = now;
      control.Progress(ProgressLine(lineUpsDone, lineUps.size(), control.Unit, done,
                                    std::chrono::duration<double>(now - started).count()));
    }
  };
  {
    std::vector<std::jthread> pool;
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(worker, std::ref(shares[t]));
    worker(shares[0]);
  }
  if (control.Progress) control.Progress("\r\033[K");
  if (done < count) return std::nullopt;

  std::vector<TLineUpResult> total = empty();
  for (const auto& share : shares)
    for (std::size_t i = 0; i < total.size(); ++i) {
      total[i].DrawnRounds += share[i].DrawnRounds;
      for (std::size_t p = 0; p < total[i].Players.size(); ++p) {
        total[i].Players[p].Wins += share[i].Players[p].Wins;
        total[i].Players[p].Draws += share[i].Players[p].Draws;
        total[i].Players[p].Losses += share[i].Players[p].Losses;
      }
    }
  return total;
}

}  // namespace tavik::hill
