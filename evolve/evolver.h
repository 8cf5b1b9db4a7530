#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "evolve/fitness.h"
#include "evolve/genome.h"

namespace tavik::evolve {

// What the command line takes for a run's options, and so all that a
// run's state may hold.
inline constexpr int kLeastPopulation = 2, kMostPopulation = 10'000;
inline constexpr int kLeastRounds = 1, kMostRounds = 100'000;

// The options that make a run what it is: the same ones, the same field and
// the same programs to start from give the same run.
struct TEvolveSettings {
  int Population = 20;  // survivors kept from one generation to the next
  int Rounds = 10;      // per opponent and candidate
  std::uint64_t Seed = 0;
};

// A program of a generation: its code, what it is known by, where it came
// from, and how it scored.
struct TCandidate {
  TGenome Genome;
  std::string Name;     // "Ev" and six hex digits of its code's digest
  std::string Text;     // its program file
  std::string Digest;   // of Text
  std::string Parents;  // names, "random", or the file it was read from
  int Born = 0;         // the generation that made it
  TEvaluation Score;
};

// A candidate made from a genome: named after its code, so that the same
// code is always the same program.
TCandidate MakeCandidate(TGenome genome, std::string parents, int born);

// A program to start from, as read from its file.
struct TStarter {
  std::string File;  // the name shown as its parents
  TGenome Genome;
};

// Whether a genome bred may be a candidate at all; every one may when it
// is empty. The tool takes only programs its own check finds no fault in.
using TAcceptable = std::function<bool(const TGenome&)>;

// The candidates of the first generation: the starters, then their mutants
// (random programs, without starters) until there are twice the population,
// no two the same. Bred ones are acceptable; starters are taken as given.
std::vector<TCandidate> FirstCandidates(const TEvolveSettings& s, const std::vector<TStarter>& starters,
                                        const TAcceptable& acceptable = {});

// The candidates of generation g: the survivors of the one before (best
// first) and as many offspring, by mutation and crossover of survivors
// picked by rank, none a copy of another, each acceptable. Drawn from a
// generator seeded from the run's seed and g alone, so a resumed run breeds
// as an unbroken one does.
std::vector<TCandidate> NextCandidates(const TEvolveSettings& s, int generation, const std::vector<TCandidate>& survivors,
                                       const TAcceptable& acceptable = {});

// What a generation came to.
struct TGenerationResult {
  int Number = 0;
  std::vector<TCandidate> Survivors;  // best first, at most the population
  double Best = 0, Mean = 0;          // scores in percent; the mean of those scored in full
  int Evaluations = 0;                // candidates played
  int StoppedEarly = 0;               // of them, stopped short of the cut
  double Seconds = 0;
  std::uint64_t MachineTurns = 0;
};

// A candidate's score in percent of the most it could take, to a tenth.
double ScorePercent(const TEvaluation& e, const TField& field, int rounds);

// Plays generation g's candidates against the field in order, each on the
// generation's seeds, and keeps the best population of them (ties: the one
// scored first). Once population candidates are scored in full, the cut is
// the points of the last that would survive, and every later candidate
// stops as soon as it cannot reach it. progress(done, total) after each
// candidate. Stopped: an empty result (Number 0).
TGenerationResult PlayGeneration(const TEvolveSettings& s, int generation, std::vector<TCandidate> candidates,
                                 const TField& field, unsigned threads, const std::atomic<bool>* stop,
                                 const std::function<void(int, int)>& progress);

}  // namespace tavik::evolve
