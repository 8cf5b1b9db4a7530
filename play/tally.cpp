/*
 * Adds up round results into wins, draws, losses and survival units per program, and per pair when
 * asked. Each thread of PlayRounds fills its own TTotals round by round, and these are merged once
 * the threads are done, so nothing here locks. Run slots count from 1 and the tallies from 0,
 * hence the - 1 at each lookup.
 */
#include "play/tally.h"

#include <algorithm>
#include <limits>

#include "play/round_records.h"

namespace tavik::play {

std::vector<std::int64_t> SurvivalUnits(const TRoundRecord& round) {
  if (round.Out.size() != round.Slots.size()) return {};
  // When each went, those never out last of all (the winner above them).
  const auto when = [&](std::size_t i) -> std::int64_t {
    // Tested before Out, which is 0 for a winner. If both programs went in cycle 300 and the first
    // took the round, Out is [0, 300] and the units are [2, 0], not a tie.
    if (round.Winner == round.Slots[i]) return std::numeric_limits<std::int64_t>::max();
    return round.Out[i] == 0 ? std::numeric_limits<std::int64_t>::max() - 1 : round.Out[i];
  };
  std::vector<std::int64_t> units(round.Slots.size(), 0);
  // With Out [120, 0, 120] and the second program winning, the units are 1, 4 and 1. In a draw
  // with Out [120, 0, 0] they are 0, 3 and 3. Either way they sum to n (n - 1) = 6.
  for (std::size_t i = 0; i < units.size(); ++i)
    for (std::size_t j = 0; j < units.size(); ++j)
      if (j != i) units[i] += when(j) < when(i) ? 2 : when(j) == when(i) ? 1 : 0;
  return units;
}

void TTotals::Add(const TRoundRecord& round) {
  const std::vector<std::int64_t> units = SurvivalUnits(round);
  // Without exit cycles units is empty, and the survival sums stay as they are.
  for (std::size_t i = 0; i < units.size(); ++i) {
    TTally& t = Tally[static_cast<std::size_t>(round.Slots[i] - 1)];
    t.Survival += units[i];
    t.SurvivalSquares += units[i] * units[i];
  }
  for (const int slot : round.Slots) {
    TTally& t = Tally[static_cast<std::size_t>(slot - 1)];
    if (round.Winner == slot) ++t.Wins;
    else if (round.Winner == 0 && std::find(round.Alive.begin(), round.Alive.end(), slot) != round.Alive.end()) ++t.Draws;
    else ++t.Losses;
  }
  if (CountPairs && round.Slots.size() == 2) {
    // The key keeps game-slot order: (0, 1) and (1, 0) would be separate entries, and Pair finds
    // only the order it is asked for.
    TPairTally& pair = Pairs[{static_cast<std::size_t>(round.Slots[0] - 1), static_cast<std::size_t>(round.Slots[1] - 1)}];
    if (round.Winner == round.Slots[0]) ++pair.AWins;
    else if (round.Winner == round.Slots[1]) ++pair.BWins;
    else ++pair.Draws;
  }
  Stats.Cycles += round.Stats.Cycles;
  Stats.MachineTurns += round.Stats.MachineTurns;
  for (int way = 0; way <= kGivenWide; ++way) Stats.CyclesGiven[way] += round.Stats.CyclesGiven[way];
  Stats.CyclesSkipped += round.Stats.CyclesSkipped;
  ++Rounds;
}

// Both totals must be for the same number of programs, as other is read by this one's indices.
void TTotals::Add(const TTotals& other) {
  for (std::size_t i = 0; i < Tally.size(); ++i) {
    Tally[i].Wins += other.Tally[i].Wins;
    Tally[i].Draws += other.Tally[i].Draws;
    Tally[i].Losses += other.Tally[i].Losses;
    Tally[i].Survival += other.Tally[i].Survival;
    Tally[i].SurvivalSquares += other.Tally[i].SurvivalSquares;
  }
  for (const auto& [key, p] : other.Pairs) {
    TPairTally& mine = Pairs[key];
    mine.AWins += p.AWins;
    mine.Draws += p.Draws;
    mine.BWins += p.BWins;
  }
  Stats.Cycles += other.Stats.Cycles;
  Stats.MachineTurns += other.Stats.MachineTurns;
  for (int way = 0; way <= kGivenWide; ++way) Stats.CyclesGiven[way] += other.Stats.CyclesGiven[way];
  Stats.CyclesSkipped += other.Stats.CyclesSkipped;
  Rounds += other.Rounds;
  RoundsCutShort += other.RoundsCutShort;
}

TPairTally TTotals::Pair(std::size_t a, std::size_t b) const {
  // Looks up with find, since operator[] would add an entry for a pair that never met.
  const auto found = Pairs.find({a, b});
  return found == Pairs.end() ? TPairTally{} : found->second;
}

}  // namespace tavik::play
