#pragma once

#include <cstdint>
#include <map>
#include <optional>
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
  std::int64_t MostPoints = 0;  // 3 a round it played (by survival: UnitsPerRound a round)
  // A melee field by survival: its rounds' points in units, of which a round
  // gives at most UnitsPerRound (play::TTally::Survival); 0: scored by wins.
  std::int64_t Survival = 0, SurvivalSquares = 0;
  std::int64_t UnitsPerRound = 0;

  std::int64_t Points() const { return UnitsPerRound > 0 ? Survival : 3 * Wins + Draws; }
  std::int64_t Rounds() const { return Wins + Draws + Losses; }
  // The points as a percentage of the most it could take, to one decimal
  // (0 with no opponent yet).
  double Score() const;
  // The half width of the 95 % interval of its mean points a round, on the
  // scale of Score (normal approximation over the rounds it played), to one
  // decimal: its score is Score() +- Margin().
  double Margin() const;
};

// The same program's results against one opponent (a pairs hill), or its
// tally in a melee field.
struct TAgainst {
  TStanding Opponent;  // the opponent as it stood; in a melee field, its own tally
  std::int64_t Wins = 0, Draws = 0, Losses = 0;
};

// A member's line in a melee field's results: from its stored tally.
void SetMeleeTally(TStanding& s, const TMeleeResult& r, const THillRules& rules, int fieldSize);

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

// The challenger's score at a challenge, from what the history keeps of it;
// none when the hill kept no results then (made by an older version).
std::optional<TStanding> ChallengeScore(const TChallengeRecord& c, const THillRules& rules);

// Notes every member's place after a challenge or a withdrawal (the hall of
// fame's best places), inside the transaction that wrote it.
void NotePlaces(const THillStore& store, std::int64_t challenge, const std::vector<TStanding>& standings);

}  // namespace tavik::hill
