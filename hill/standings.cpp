#include "hill/standings.h"

#include <algorithm>
#include <cmath>

namespace tavik::hill {

double TStanding::Score() const {
  if (MostPoints == 0) return 0;
  return std::round(1000.0 * static_cast<double>(Points()) / static_cast<double>(MostPoints)) / 10.0;
}

std::pair<std::string, std::string> PairKey(const std::string& a, const std::string& b) {
  return a < b ? std::pair(a, b) : std::pair(b, a);
}

void TallyPairs(std::vector<TStanding>& field, const TPairResults& pairs, int rounds) {
  for (TStanding& s : field) {
    s.Wins = s.Draws = s.Losses = 0;
    s.MostPoints = 3 * static_cast<std::int64_t>(rounds) * static_cast<std::int64_t>(field.size() - 1);
    for (const TStanding& other : field) {
      if (&other == &s) continue;
      const TPairResult& p = pairs.at(PairKey(s.Digest, other.Digest));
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

std::vector<TStanding> CurrentStandings(const THillStore& store, const THillRules& rules) {
  std::vector<TStanding> field;
  std::vector<std::string> digests;
  for (const TMember& m : store.Members()) {
    field.push_back(MemberStanding(m, store.Entrant(m.Program)));
    digests.push_back(field.back().Digest);
  }
  store.CheckDistinct(digests);
  if (rules.Melee) {
    // The field's rounds at the last challenge, which every member played.
    TStatement last = store.Prepare("SELECT MAX(id) FROM challenges");
    if (last.Step() && !last.Null(0)) {
      const std::vector<TMeleeResult> results = store.MeleeResults(last.Int(0), rules.Rounds);
      for (TStanding& s : field) {
        const auto found = std::find_if(results.begin(), results.end(),
                                        [&](const TMeleeResult& r) { return r.Program == s.Program; });
        if (found == results.end()) throw THillError(store.Path() + ": the hill is damaged (a member has no rounds)");
        s.Wins = found->Wins;
        s.Draws = found->Draws;
        s.Losses = found->Losses;
        s.MostPoints = 3 * static_cast<std::int64_t>(rules.Rounds);
      }
    }
  } else {
    TPairResults pairs;
    for (const TStanding& a : field)
      for (const TStanding& b : field) {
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
