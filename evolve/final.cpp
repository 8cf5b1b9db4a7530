/*
 * Picks the finalists of a run and plays them against the field and each other to rank them.
 * Finalists takes survivors first, then fills up from the history, rebuilding those programs from
 * their stored text. PlayFinal puts opponents and finalists into one program list, and a program's
 * index there names it in the rounds and finds its tally afterwards. The scores hold wins, draws
 * and losses apart from points, because the margin is worked out from the counts.
 */
#include "evolve/final.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "files/program_loader.h"
#include "play/round_plan.h"

namespace tavik::evolve {

namespace {

// XORed into the run's seed, as evolver.cpp does with its own tags, so the final draws on a
// different seed from breeding and the generations' rounds.
constexpr std::uint64_t kFinal = 0x66696e616cULL;  // "final"

// A program of the history, made again from its file as the state keeps it.
TCandidate FromRecord(const TGenerationRecord& r) {
  // MakeCandidate names a program by its code alone, so the name need not be carried over; the
  // score stays at its defaults.
  TProgram program{};
  const int n = ReadProgramBytes(r.BestText, program);
  return MakeCandidate(GenomeOf(program, n), "", 0);
}

// The final has no cut, so each evaluation counts as complete. MachineTurns is left at 0.
TEvaluation Of(const play::TTally& t, std::int64_t rounds) {
  TEvaluation e;
  e.Wins = t.Wins;
  e.Draws = t.Draws;
  e.Losses = t.Losses;
  e.Points = t.Score();
  e.Rounds = rounds;
  e.Complete = true;
  return e;
}

}  // namespace

int FinalRounds(const TEvolveSettings& s) { return kFinalRoundsFactor * s.Rounds; }

std::vector<TFinalist> Finalists(int generation, const std::vector<TCandidate>& survivors,
                                 const std::vector<TGenerationRecord>& history) {
  std::vector<TFinalist> finalists;
  std::set<std::string> names;
  for (const TCandidate& c : survivors) {
    if (static_cast<int>(finalists.size()) == kFinalistsEach) break;
    // The set of names is shared with the archive loop below, which is what keeps a survivor from
    // entering twice.
    if (names.insert(c.Name).second)
      finalists.push_back({c, "survivor " + std::to_string(finalists.size() + 1) + " of generation " + std::to_string(generation)});
  }
  std::vector<const TGenerationRecord*> archive;
  for (const TGenerationRecord& r : history) archive.push_back(&r);
  std::stable_sort(archive.begin(), archive.end(), [](const TGenerationRecord* a, const TGenerationRecord* b) {
    return a->Best != b->Best ? a->Best > b->Best : a->Number > b->Number;
  });
  // Counts only records added, so one skipped as a duplicate uses up no place.
  int taken = 0;
  for (const TGenerationRecord* r : archive) {
    if (taken == kFinalistsEach) break;
    if (!names.insert(r->BestName).second) continue;
    finalists.push_back({FromRecord(*r), "best of generation " + std::to_string(r->Number)});
    ++taken;
  }
  return finalists;
}

double MeanPoints(std::int64_t points, std::int64_t rounds) {
  return rounds == 0 ? 0 : static_cast<double>(points) / static_cast<double>(rounds);
}

double MeanPointsMargin(std::int64_t wins, std::int64_t draws, std::int64_t rounds) {
  if (rounds < 2) return 3;  // nothing known: the whole range
  const double n = static_cast<double>(rounds);
  const double mean = (3.0 * static_cast<double>(wins) + static_cast<double>(draws)) / n;
  const double squares = (9.0 * static_cast<double>(wins) + static_cast<double>(draws)) / n;
  // Equal results leave a spread of zero, which rounding could turn negative and the root into
  // NaN. The division by n - 1 relies on the early return above.
  const double variance = std::max(0.0, squares - mean * mean) * n / (n - 1);
  return 1.96 * std::sqrt(variance / n);
}

double TFinalScore::Percent() const { return 100.0 * MeanPoints(Points(), Rounds()) / 3.0; }

double TFinalScore::Margin() const {
  return 100.0 * MeanPointsMargin(Field.Wins + Others.Wins, Field.Draws + Others.Draws, Rounds()) / 3.0;
}

std::vector<TFinalScore> PlayFinal(const TEvolveSettings& s, int generation, const std::vector<TFinalist>& finalists,
                                   const TField& field, int rounds, unsigned threads,
                                   const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
  // The run's programs: the field's opponents, then the finalists.
  std::vector<TProgram> programs = field.Opponents;
  for (const TFinalist& f : finalists) {
    programs.emplace_back();
    FillProgram(f.Candidate.Name, f.Candidate.Genome, programs.back());
  }
  const int opponents = static_cast<int>(field.Opponents.size());
  const int count = static_cast<int>(finalists.size());
  const std::uint64_t seed = MixSeed(s.Seed ^ kFinal, static_cast<std::uint64_t>(generation));
  std::vector<play::TRound> againstField, againstOthers;
  std::uint64_t number = 0;
  // The counter runs on across both lists, so no two rounds of the final share a number.
  const auto pairing = [&](std::vector<play::TRound>& list, int a, int b) {
    for (int r = 0; r < rounds; ++r, ++number)
      list.push_back({number + 1, play::RoundSeed(seed, number), r % 2 == 0 ? std::vector<int>{a, b} : std::vector<int>{b, a}});
  };
  for (int f = 0; f < count; ++f)
    for (int k = 0; k < opponents; ++k) pairing(againstField, opponents + f, k);
  for (int f = 0; f < count; ++f)
    for (int g = f + 1; g < count; ++g) pairing(againstOthers, opponents + f, opponents + g);
  const std::uint64_t total = number;
  play::TPlayOptions options;
  options.Threads = threads;
  // Captured by reference: 0 during the first batch, then that batch's rounds, so progress runs on
  // to the total.
  std::uint64_t before = 0;
  options.Progress = [&](const play::TProgress& p) {
    if (progress) progress(before + p.Done, total);
  };
  const play::TTotals field1 = play::PlayRounds(play::TRoundList(std::move(againstField)), field.Setup, programs, options);
  before = field1.Rounds;
  const play::TTotals others = play::PlayRounds(play::TRoundList(std::move(againstOthers)), field.Setup, programs, options);
  std::vector<TFinalScore> scores;
  for (int f = 0; f < count; ++f) {
    const auto k = static_cast<std::size_t>(opponents + f);
    // A finalist meets each other one once, hence count - 1 pairings.
    scores.push_back({finalists[static_cast<std::size_t>(f)], Of(field1.Tally[k], static_cast<std::int64_t>(rounds) * opponents),
                      Of(others.Tally[k], static_cast<std::int64_t>(rounds) * (count - 1))});
  }
  std::stable_sort(scores.begin(), scores.end(),
                   [](const TFinalScore& a, const TFinalScore& b) { return a.Points() > b.Points(); });
  return scores;
}

int GenerationsHeld(const std::vector<TGenerationRecord>& history) {
  int held = 0;
  // An empty history ends the loop before back() is reached. Bests A, B, B give 2.
  for (auto r = history.rbegin(); r != history.rend() && r->BestName == history.back().BestName; ++r) ++held;
  return held;
}

}  // namespace tavik::evolve
