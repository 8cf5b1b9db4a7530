/*
 * Turns line-ups into one flat run of seeded rounds, has them played and splits the totals back
 * per line-up. PlanLineUps gives programs and rounds their numbers, and LineUpResults finds the
 * tallies by those same program indices. PlayLineUps chains the steps; shares use them one by one,
 * around rounds played elsewhere.
 */
#include "hill/line_ups.h"

#include <algorithm>
#include <iomanip>
#include <map>
#include <sstream>

#include "play/digest.h"
#include "play/round_player.h"

namespace tavik::hill {

namespace {

std::string ProgressLine(const play::TProgress& p, std::uint64_t perLineUp, std::size_t lineUps, const char* unit) {
  std::ostringstream line;
  line << "\r" << p.Done / perLineUp << " of " << lineUps << ' ' << unit << " played";
  if (p.Seconds > 0) line << ", " << std::fixed << std::setprecision(1) << p.Done / p.Seconds << " rounds/s";
  // The erase code clears what a longer earlier line left behind.
  line << "\033[K";
  return line.str();
}

}  // namespace

TLineUpRun PlanLineUps(const THillRules& rules, const std::vector<TLineUp>& lineUps) {
  TLineUpRun run;
  std::map<const TProgram*, int> index;
  for (const TLineUp& lineUp : lineUps) {
    std::vector<int> players;
    for (const TProgram* p : lineUp.Players) {
      // Programs are told apart by address. One seen before keeps its first index, so line-ups (A,
      // B) and (A, C) become {0, 1} and {0, 2}.
      const auto [at, added] = index.emplace(p, static_cast<int>(run.Programs.size()));
      if (added) run.Programs.push_back(*p);
      players.push_back(at->second);
    }
    // A melee field of two is still a field: scored as the hill scores fields.
    run.Pairs = run.Pairs && players.size() == 2 && !rules.Melee;
    // Numbers run on through the whole run while the seed takes r within the line-up: with 100
    // rounds each, the second line-up starts at round 101 but with r = 0.
    for (std::uint64_t r = 0; r < static_cast<std::uint64_t>(rules.Rounds); ++r)
      run.Rounds.push_back({run.Rounds.size() + 1, play::DigestSeed(rules.Seed, lineUp.Digests, r), players});
    run.Players.push_back(std::move(players));
  }
  return run;
}

play::TRoundSetup RoundSetup(const THillRules& rules, const TLineUpRun& run) {
  return {rules.Grid, rules.Delays, rules.CycleLimit, rules.Survival && !run.Pairs};
}

std::vector<TLineUpResult> LineUpResults(const TLineUpRun& run, const play::TTotals& totals) {
  std::vector<TLineUpResult> results;
  for (const std::vector<int>& players : run.Players) {
    TLineUpResult result;
    if (run.Pairs) {
      const play::TPairTally p =
          totals.Pair(static_cast<std::size_t>(players[0]), static_cast<std::size_t>(players[1]));
      // One tally serves both sides: 60 wins, 10 draws and 30 losses for the first player read 30,
      // 10, 60 for the second.
      result.Players = {{p.AWins, p.Draws, p.BWins}, {p.BWins, p.Draws, p.AWins}};
      result.DrawnRounds = p.Draws;
    } else {
      // A field: the run is this one line-up, so each program's tally is its own.
      for (const int player : players) {
        const play::TTally& t = totals.Tally[static_cast<std::size_t>(player)];
        result.Players.push_back({t.Wins, t.Draws, t.Losses, t.Survival, t.SurvivalSquares});
      }
    }
    results.push_back(std::move(result));
  }
  return results;
}

std::optional<std::vector<TLineUpResult>> PlayLineUps(const THillRules& rules, const std::vector<TLineUp>& lineUps,
                                                      const TPlayControl& control) {
  TLineUpRun run = PlanLineUps(rules, lineUps);
  const auto perLineUp = static_cast<std::uint64_t>(rules.Rounds);
  play::TPlayOptions options;
  options.Threads = control.Threads ? static_cast<unsigned>(*control.Threads) : 0;
  options.PairTallies = run.Pairs;
  options.Stop = control.Stop;
  if (control.Progress)
    options.Progress = [&](const play::TProgress& p) {
      control.Progress(ProgressLine(p, perLineUp, lineUps.size(), control.Unit));
    };
  const play::TRoundSetup setup = RoundSetup(rules, run);
  // This empties run.Rounds, so from here on only the list knows the rounds. Programs, Players and
  // Pairs stay in run for the calls below.
  const play::TRoundList list(std::move(run.Rounds));
  const play::TTotals totals = play::PlayRounds(list, setup, run.Programs, options);
  if (control.Progress) control.Progress("\r\033[K");
  // Partial tallies are dropped, as line-ups may have played unequal numbers of rounds.
  if (totals.Rounds < list.Count()) return std::nullopt;
  return LineUpResults(run, totals);
}

}  // namespace tavik::hill
