/*
 * Turns stored round counts into scores, error margins and ranked places. A standing starts as a
 * member's identity, then gets its tally from one melee field or from the sum of its pairs, and
 * only then can it be scored or ranked, since both read the points and MostPoints.
 * CurrentStandings runs that path for the whole hill, and ChallengeScore reuses the tally rules
 * for one past challenge.
 */
#include "hill/standings.h"

#include <algorithm>
#include <cmath>

namespace tavik::hill {

double TStanding::Score() const {
  if (MostPoints == 0) return 0;
  // Scaling by 1000 before rounding keeps one decimal: 200 points of 300 give 666.67, then 667,
  // then 66.7.
  return std::round(1000.0 * static_cast<double>(Points()) / static_cast<double>(MostPoints)) / 10.0;
}

// Sample variance from two running sums, so no single round is needed. With 50 wins and 50 losses
// the sum is 150 and the squares 450: variance 225 / 99, margin 9.8.
double TStanding::Margin() const {
  const std::int64_t n = Rounds();
  if (n == 0) return 0;
  if (n == 1) return 100;  // one round tells nothing of the spread
  const double top = UnitsPerRound > 0 ? static_cast<double>(UnitsPerRound) : 3.0;
  const double sum = static_cast<double>(Points());
  // By wins, the squares follow from the counts: a win's 3 points give 9, a draw's 1 gives 1.
  const double squares = UnitsPerRound > 0 ? static_cast<double>(SurvivalSquares) : static_cast<double>(9 * Wins + Draws);
  const double rounds = static_cast<double>(n);
  // Floating-point error can push the difference just below 0, and its square root would be NaN.
  const double variance = std::max(0.0, (squares - sum * sum / rounds) / (rounds - 1));
  return std::round(10.0 * 100.0 * 1.96 * std::sqrt(variance / rounds) / top) / 10.0;
}

void SetMeleeTally(TStanding& s, const TMeleeResult& r, const THillRules& rules, int fieldSize) {
  s.Wins = r.Wins;
  s.Draws = r.Draws;
  s.Losses = r.Losses;
  // A survival field of 5 gives at most 8 units a round. By wins this stays 0, which switches
  // Points() to wins and draws.
  s.UnitsPerRound = rules.Survival ? 2 * static_cast<std::int64_t>(fieldSize - 1) : 0;
  s.Survival = r.Survival;
  s.SurvivalSquares = r.SurvivalSquares;
  s.MostPoints = (rules.Survival ? s.UnitsPerRound : 3) * static_cast<std::int64_t>(rules.Rounds);
}

std::pair<std::string, std::string> PairKey(const std::string& a, const std::string& b) {
  return a < b ? std::pair(a, b) : std::pair(b, a);
}

void TallyPairs(std::vector<TStanding>& field, const TPairResults& pairs, int rounds) {
  for (TStanding& s : field) {
    s.Wins = s.Draws = s.Losses = 0;
    // A lone member gets 0 here, which Score() checks before it divides.
    s.MostPoints = 3 * static_cast<std::int64_t>(rounds) * static_cast<std::int64_t>(field.size() - 1);
    for (const TStanding& other : field) {
      if (&other == &s) continue;
      // at() throws on a missing key, so the caller must supply every pair of the field.
      const TPairResult& p = pairs.at(PairKey(s.Digest, other.Digest));
      // AWins belongs to the digest that sorts first; the other program reads the same result
      // mirrored.
      const bool first = s.Digest < other.Digest;
      s.Wins += first ? p.AWins : p.BWins;
      s.Draws += p.Draws;
      s.Losses += first ? p.BWins : p.AWins;
    }
  }
}

void Rank(std::vector<TStanding>& field) {
  // Every member's most is the same, so points order as the scores do.
  std::stable_sort(field.begin(), field.end(), [](const TStanding& a, const TStanding& b) {
    // Cross-multiplied integers compare the exact ratios. Rounded scores would tie 2001 and 2002
    // points of 30000, both 6.7.
    if (a.Points() * b.MostPoints != b.Points() * a.MostPoints) return a.Points() * b.MostPoints > b.Points() * a.MostPoints;
    if (a.Age != b.Age) return a.Age > b.Age;
    return a.Since < b.Since;
  });
  for (std::size_t i = 0; i < field.size(); ++i) field[i].Place = static_cast<int>(i + 1);
}

TStanding MemberStanding(const TMember& member, const TEntrant& entrant) {
  TStanding s;
  s.Program = member.Program;
  s.Name = entrant.Name;
  s.Author = entrant.Author;
  s.Digest = entrant.Digest;
  s.Entered = member.Entered;
  s.Age = member.Age;
  s.Since = member.Since;
  return s;
}

std::optional<TStanding> ChallengeScore(const TChallengeRecord& c, const THillRules& rules) {
  if (c.Withdrawal || c.Results.empty()) return std::nullopt;
  if (rules.Melee && c.Results.size() < 2) return std::nullopt;  // alone on the hill: no round played
  TStanding s;
  s.Program = c.Program;
  if (rules.Melee) {
    // A melee record holds a row for each program of the field, so the challenger's own must be
    // picked out.
    const auto mine = std::find_if(c.Results.begin(), c.Results.end(),
                                   [&](const TMeleeResult& r) { return r.Program == c.Program; });
    if (mine == c.Results.end()) return std::nullopt;
    SetMeleeTally(s, *mine, rules, static_cast<int>(c.Results.size()));
    return s;
  }
  // On a pairs hill each row is the challenger's tally against one opponent, so the rows add up.
  for (const TMeleeResult& r : c.Results) {
    s.Wins += r.Wins;
    s.Draws += r.Draws;
    s.Losses += r.Losses;
  }
  s.MostPoints = 3 * static_cast<std::int64_t>(rules.Rounds) * static_cast<std::int64_t>(c.Results.size());
  return s;
}

// Expects ranked standings: Place is 0 until Rank sets it.
void NotePlaces(const THillStore& store, std::int64_t challenge, const std::vector<TStanding>& standings) {
  std::vector<std::pair<std::int64_t, int>> places;
  for (const TStanding& s : standings) places.emplace_back(s.Program, s.Place);
  store.AddPlaces(challenge, places);
}

std::vector<TStanding> CurrentStandings(const THillStore& store, const THillRules& rules) {
  std::vector<TStanding> field;
  std::vector<std::string> digests;
  for (const TMember& m : store.Members()) {
    field.push_back(MemberStanding(m, store.Entrant(m.Program)));
    digests.push_back(field.back().Digest);
  }
  // Must precede the pairing: two equal digests would be skipped there, and TallyPairs would then
  // find no key for them.
  store.CheckDistinct(digests);
  if (rules.Melee) {
    // The field's rounds at the last challenge, which every member played.
    if (const auto last = store.LastChallenge()) {
      const std::vector<TMeleeResult> results = store.MeleeResults(*last, rules.Rounds);
      for (TStanding& s : field) {
        const auto found = std::find_if(results.begin(), results.end(),
                                        [&](const TMeleeResult& r) { return r.Program == s.Program; });
        if (found == results.end()) throw THillError(store.Path() + ": the hill is damaged (a member has no rounds)");
        // The field size is the number of programs that played those rounds, not the number of
        // members now.
        SetMeleeTally(s, *found, rules, static_cast<int>(results.size()));
      }
    }
  } else {
    TPairResults pairs;
    for (const TStanding& a : field)
      for (const TStanding& b : field) {
        // Takes each pair once, smaller digest first, and skips a member against itself.
        if (a.Digest >= b.Digest) continue;
        const auto p = store.Pair(a.Program, b.Program, rules.Rounds);
        if (!p) throw THillError(store.Path() + ": the hill is damaged (two members have not played)");
        pairs[PairKey(a.Digest, b.Digest)] = *p;
      }
    TallyPairs(field, pairs, rules.Rounds);
  }
  Rank(field);
  return field;
}

}  // namespace tavik::hill
