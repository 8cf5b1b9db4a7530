#pragma once

#include <functional>
#include <string>
#include <vector>

#include "evolve/evolver.h"
#include "evolve/state.h"

namespace tavik::evolve {

// The end of a run: its best programs are chosen again, in a final played
// long enough to tell them apart. A generation scores its candidates on a
// few rounds of its own seeds, so a best of some generation may owe its
// place to luck, and a best of an earlier one may be better than the
// survivors of the last; the final decides between them all.

// At most this many of the survivors, and as many bests of the archive, go
// to the final: the pairings grow with the square of the finalists, and
// with ten the final costs about as much as four generations of twenty.
inline constexpr int kFinalistsEach = 5;
// Every pairing of the final plays this many times the run's rounds: the
// margin of a score narrows with the square root of its rounds, to a third
// of a generation's.
inline constexpr int kFinalRoundsFactor = 10;

int FinalRounds(const TEvolveSettings& s);

// A program of the final, and how it came there.
struct TFinalist {
  TCandidate Candidate;  // of the archive: Parents empty, Born 0 (the history keeps neither)
  std::string Entry;     // "survivor 2 of generation 9", "best of generation 4"
};

// The finalists: the best survivors of generation (best first), then the
// archive's best (the best program of each generation, by the score it had
// there, later generations first among equals) that are not among them.
std::vector<TFinalist> Finalists(int generation, const std::vector<TCandidate>& survivors,
                                 const std::vector<TGenerationRecord>& history);

// One finalist's rounds in the final.
struct TFinalScore {
  TFinalist Finalist;
  TEvaluation Field, Others;  // against the field's opponents, against the other finalists
  std::int64_t Points() const { return Field.Points + Others.Points; }
  std::int64_t Rounds() const { return Field.Rounds + Others.Rounds; }
  // In percent of the most it could take (3 points a round), and the 95 %
  // interval of its mean points a round, in the same units.
  double Percent() const;
  double Margin() const;
};

// The mean points a round of points in rounds that held wins and draws
// (3 and 1 points), and half the width of its 95 % interval: 1.96 standard
// errors of the mean, from the rounds' own spread.
double MeanPoints(std::int64_t points, std::int64_t rounds);
double MeanPointsMargin(std::int64_t wins, std::int64_t draws, std::int64_t rounds);

// Plays the final after generation `generation`: every finalist against
// every opponent of the field and against every other finalist, rounds
// rounds each (slots taken in turn), on seeds from the run's seed and the
// generation alone. Ranked best first by points; equals keep the finalists'
// order. progress(done, total) in rounds, now and then.
std::vector<TFinalScore> PlayFinal(const TEvolveSettings& s, int generation, const std::vector<TFinalist>& finalists,
                                   const TField& field, int rounds, unsigned threads,
                                   const std::function<void(std::uint64_t, std::uint64_t)>& progress);

// How many generations, to the last, the last generation's best has been
// the best of each.
int GenerationsHeld(const std::vector<TGenerationRecord>& history);

// From this many generations held on, the end of a run says so.
inline constexpr int kHeldLong = 10;

}  // namespace tavik::evolve
