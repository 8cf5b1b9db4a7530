#include "evolve/evolver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "core/random.h"
#include "evolve/variation.h"
#include "play/digest.h"

namespace tavik::evolve {

namespace {

// The generators of a run, one per generation and use, from the run's seed.
constexpr std::uint64_t kBreeding = 0x6272656564ULL;  // "breed"
constexpr std::uint64_t kRounds = 0x726f756e64ULL;    // "round"

TRandom Generator(std::uint64_t seed, std::uint64_t use, int generation) {
  TRandom random;
  random.Seed(MixSeed(seed ^ use, static_cast<std::uint64_t>(generation)));
  return random;
}

// A survivor picked by rank: the better of two drawn at random.
const TCandidate& PickParent(TRandom& random, const std::vector<TCandidate>& survivors) {
  const auto n = static_cast<std::uint32_t>(survivors.size());
  return survivors[std::min(random.Below(n), random.Below(n))];
}

// Adds the candidate unless a program with its digest is there already, or
// it is not acceptable.
bool AddNew(std::vector<TCandidate>& candidates, std::set<std::string>& digests, TCandidate candidate,
            const TAcceptable& acceptable = {}) {
  if (acceptable && !acceptable(candidate.Genome)) return false;
  if (!digests.insert(candidate.Digest).second) return false;
  candidates.push_back(std::move(candidate));
  return true;
}

}  // namespace

TCandidate MakeCandidate(TGenome genome, std::string parents, int born) {
  TCandidate c;
  c.Name = "Ev" + play::BytesDigest(ProgramText("", genome)).substr(7, 6);
  c.Text = ProgramText(c.Name, genome);
  c.Digest = play::BytesDigest(c.Text);
  c.Genome = std::move(genome);
  c.Parents = std::move(parents);
  c.Born = born;
  return c;
}

std::vector<TCandidate> FirstCandidates(const TEvolveSettings& s, const std::vector<TStarter>& starters,
                                        const TAcceptable& acceptable) {
  TRandom random = Generator(s.Seed, kBreeding, 1);
  std::vector<TCandidate> candidates;
  std::set<std::string> digests;
  for (const TStarter& starter : starters) AddNew(candidates, digests, MakeCandidate(starter.Genome, starter.File, 1));
  const auto wanted = static_cast<std::size_t>(2 * s.Population);
  // A field of starters that are all the same program still fills up, but
  // a genome with nothing left to vary could not: give up after many tries.
  for (int tries = 0; candidates.size() < wanted && tries < 100 * s.Population; ++tries) {
    if (starters.empty()) {
      AddNew(candidates, digests, MakeCandidate(RandomGenome(random), "random", 1), acceptable);
    } else {
      const TStarter& parent = starters[random.Below(static_cast<std::uint32_t>(starters.size()))];
      AddNew(candidates, digests, MakeCandidate(Mutate(random, parent.Genome), parent.File, 1), acceptable);
    }
  }
  return candidates;
}

std::vector<TCandidate> NextCandidates(const TEvolveSettings& s, int generation, const std::vector<TCandidate>& survivors,
                                       const TAcceptable& acceptable) {
  TRandom random = Generator(s.Seed, kBreeding, generation);
  std::vector<TCandidate> candidates;
  std::set<std::string> digests;
  for (const TCandidate& c : survivors) AddNew(candidates, digests, c);
  const std::size_t wanted = candidates.size() + static_cast<std::size_t>(s.Population);
  for (int tries = 0; candidates.size() < wanted && tries < 100 * s.Population; ++tries) {
    const TCandidate& a = PickParent(random, survivors);
    if (random.Below(100) < 30) {
      const TCandidate& b = PickParent(random, survivors);
      AddNew(candidates, digests, MakeCandidate(Crossover(random, a.Genome, b.Genome), a.Name + " x " + b.Name, generation),
             acceptable);
    } else {
      AddNew(candidates, digests, MakeCandidate(Mutate(random, a.Genome), a.Name, generation), acceptable);
    }
  }
  for (TCandidate& c : candidates) c.Score = {};
  return candidates;
}

double ScorePercent(const TEvaluation& e, const TField& field, int rounds) {
  const std::int64_t most = MostPoints(field, rounds);
  return most == 0 ? 0.0 : std::round(1000.0 * static_cast<double>(e.Points) / static_cast<double>(most)) / 10.0;
}

TGenerationResult PlayGeneration(const TEvolveSettings& s, int generation, std::vector<TCandidate> candidates,
                                 const TField& field, unsigned threads, const std::atomic<bool>* stop,
                                 const std::function<void(int, int)>& progress) {
  const auto started = std::chrono::steady_clock::now();
  const std::uint64_t seed = MixSeed(s.Seed ^ kRounds, static_cast<std::uint64_t>(generation));
  TGenerationResult result;
  std::multiset<std::int64_t, std::greater<>> full;  // points of those scored in full, best first
  const auto population = static_cast<std::size_t>(s.Population);
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    TCandidate& c = candidates[k];
    TProgram program;
    FillProgram(c.Name, c.Genome, program);
    // The cut: the points of the last survivor so far. A candidate needs
    // more than them to push it out, as ties go to the one scored first.
    const std::int64_t cut = full.size() >= population ? *std::next(full.begin(), s.Population - 1) + 1 : 0;
    const auto score = Evaluate(program, field, s.Rounds, seed, cut, threads, stop);
    if (!score) return {};
    c.Score = *score;
    ++result.Evaluations;
    result.MachineTurns += score->MachineTurns;
    if (score->Complete) full.insert(score->Points);
    else ++result.StoppedEarly;
    if (progress) progress(static_cast<int>(k + 1), static_cast<int>(candidates.size()));
  }
  // The best first; equals in the order they were scored (survivors, the
  // older, before offspring). A candidate stopped short is below the cut,
  // so behind every one scored in full that survives.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const TCandidate& a, const TCandidate& b) { return a.Score.Points > b.Score.Points; });
  double sum = 0;
  int scored = 0;
  for (const TCandidate& c : candidates)
    if (c.Score.Complete) {
      sum += ScorePercent(c.Score, field, s.Rounds);
      ++scored;
    }
  if (candidates.size() > population) candidates.resize(population);
  result.Number = generation;
  result.Best = candidates.empty() ? 0 : ScorePercent(candidates[0].Score, field, s.Rounds);
  result.Mean = scored == 0 ? 0 : std::round(10.0 * sum / scored) / 10.0;
  result.Survivors = std::move(candidates);
  result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return result;
}

}  // namespace tavik::evolve
