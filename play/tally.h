#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/game_state.h"

namespace tavik::play {

struct TRoundRecord;

struct TTally {
  std::int64_t Wins = 0, Draws = 0, Losses = 0;
  // By survival, from rounds that say when each program went out: a round's
  // points in units of a 2 (n - 1)-th of 3 for n programs (2 for each other
  // program outlasted, 1 for each gone in the same cycle, those left at the
  // end all gone together), and the sum of their squares, for the margin.
  std::int64_t Survival = 0, SurvivalSquares = 0;
  std::int64_t Score() const { return 3 * Wins + Draws; }
};

// A round's survival units for each of its slots (TTally::Survival), in the
// order of round.Slots; empty for a round that does not say who went when.
std::vector<std::int64_t> SurvivalUnits(const TRoundRecord& round);

// Two programs against each other: the wins of the first, the draws, the
// wins of the second.
struct TPairTally {
  std::int64_t AWins = 0, Draws = 0, BWins = 0;
};

// The standings of the rounds played so far, per program of the run (by
// index from 0): a round's winner wins, the others lose, and in a draw every
// program still alive draws. With pair tallies, each two-program round also
// counts for its pair. Only the pairs that played are kept, so a run's
// tallies never take more memory than its rounds did.
class TTotals {
 public:
  TTotals(std::size_t programs, bool pairs) : Tally(programs), CountPairs(pairs) {}

  void Add(const TRoundRecord& round);
  void Add(const TTotals& other);

  // The pair of programs a < b (indices from 0), all 0 when they never met.
  TPairTally Pair(std::size_t a, std::size_t b) const;

  std::vector<TTally> Tally;  // per program index
  TRunStats Stats{};
  std::uint64_t Rounds = 0;
  std::uint64_t RoundsCutShort = 0;  // by a stop, and not counted above

 private:
  bool CountPairs;
  std::map<std::pair<std::size_t, std::size_t>, TPairTally> Pairs;
};

}  // namespace tavik::play
