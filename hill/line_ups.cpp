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
  line << "\033[K";
  return line.str();
}

}  // namespace

std::optional<std::vector<TLineUpResult>> PlayLineUps(const THillRules& rules, const std::vector<TLineUp>& lineUps,
                                                      const TPlayControl& control) {
  // The run's programs, each once, and the rounds: every line-up's in a row.
  std::vector<TProgram> programs;
  std::map<const TProgram*, int> index;
  std::vector<play::TRound> rounds;
  const auto perLineUp = static_cast<std::uint64_t>(rules.Rounds);
  bool pairs = true;
  for (const TLineUp& lineUp : lineUps) {
    std::vector<int> players;
    for (const TProgram* p : lineUp.Players) {
      const auto [at, added] = index.emplace(p, static_cast<int>(programs.size()));
      if (added) programs.push_back(*p);
      players.push_back(at->second);
    }
    pairs = pairs && players.size() == 2;
    for (std::uint64_t r = 0; r < perLineUp; ++r)
      rounds.push_back({rounds.size() + 1, play::DigestSeed(rules.Seed, lineUp.Digests, r), players});
  }

  play::TPlayOptions options;
  options.Threads = control.Threads ? static_cast<unsigned>(*control.Threads) : 0;
  options.PairTallies = pairs;
  options.Stop = control.Stop;
  if (control.Progress)
    options.Progress = [&](const play::TProgress& p) {
      control.Progress(ProgressLine(p, perLineUp, lineUps.size(), control.Unit));
    };
  const play::TRoundSetup setup{rules.Grid, rules.Delays, rules.CycleLimit};
  const play::TRoundList list(std::move(rounds));
  const play::TTotals totals = play::PlayRounds(list, setup, programs, options);
  if (control.Progress) control.Progress("\r\033[K");
  if (totals.Rounds < list.Count()) return std::nullopt;

  std::vector<TLineUpResult> results;
  for (const TLineUp& lineUp : lineUps) {
    TLineUpResult result;
    if (pairs) {
      const play::TPairTally p = totals.Pair(static_cast<std::size_t>(index.at(lineUp.Players[0])),
                                             static_cast<std::size_t>(index.at(lineUp.Players[1])));
      result.Players = {{p.AWins, p.Draws, p.BWins}, {p.BWins, p.Draws, p.AWins}};
      result.DrawnRounds = p.Draws;
    } else {
      // A field: the run is this one line-up, so each program's tally is its own.
      for (const TProgram* player : lineUp.Players) {
        const play::TTally& t = totals.Tally[static_cast<std::size_t>(index.at(player))];
        result.Players.push_back({t.Wins, t.Draws, t.Losses});
      }
    }
    results.push_back(std::move(result));
  }
  return results;
}

}  // namespace tavik::hill
