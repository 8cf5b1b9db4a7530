#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "hill/store.h"

namespace tavik::hill {

// A program's line in the standings.
struct TStanding {
  int Place = 0;
  std::int64_t Program = 0;  // 0: a challenger the hill has not seen
  std::string Name, Author, Digest, Entered;
  int Age = 0;
  std::int64_t Since = 0;  // the challenge that put it on; later ones rank lower on a tie
  std::int64_t Wins = 0, Draws = 0, Losses = 0;
  std::int64_t MostPoints = 0;  // 3 a round it played

  std::int64_t Points() const { return 3 * Wins + Draws; }
  // The points as a percentage of the most it could take, to one decimal
  // (0 with no opponent yet).
  double Score() const;
};

// A member as it stands before its results are tallied.
TStanding MemberStanding(const TMember& member, const TEntrant& entrant);

// The pairs' results by the programs' digests (the first sorts first).
using TPairResults = std::map<std::pair<std::string, std::string>, TPairResult>;

// The pair key of two digests, in the order their rounds are played.
std::pair<std::string, std::string> PairKey(const std::string& a, const std::string& b);

// Fills each program's wins, draws and losses against the others of the
// field from their pairs, at rounds a pair.
void TallyPairs(std::vector<TStanding>& field, const TPairResults& pairs, int rounds);

// Orders the field by points, then age (older first), then the challenge
// that put each on (earlier first), and numbers the places from 1.
void Rank(std::vector<TStanding>& field);

// The hill as it stands: every member, ranked.
std::vector<TStanding> CurrentStandings(const THillStore& store, const THillRules& rules);

}  // namespace tavik::hill
