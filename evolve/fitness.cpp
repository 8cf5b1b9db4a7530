/*
 * Scores a candidate by playing it against the field's opponents one after another and adding up
 * its tallies. After each opponent the points still reachable are compared with the cut, so
 * scoring can end early between opponents but not within one opponent's rounds.
 */
#include "evolve/fitness.h"

#include "play/round_plan.h"

namespace tavik::evolve {

std::optional<TEvaluation> Evaluate(const TProgram& candidate, const TField& field, int rounds, std::uint64_t seed,
                                    std::int64_t cut, unsigned threads, const std::atomic<bool>* stop) {
  // The candidate is the last of the run's programs, after the opponents.
  std::vector<TProgram> programs = field.Opponents;
  programs.push_back(candidate);
  const int me = static_cast<int>(field.Opponents.size());
  play::TPlayOptions options;
  options.Threads = threads;
  options.Stop = stop;
  TEvaluation result;
  std::int64_t still = MostPoints(field, rounds);
  for (int k = 0; k < me; ++k) {
    std::vector<play::TRound> list;
    for (int r = 0; r < rounds; ++r) {
      const auto index = static_cast<std::uint64_t>(k) * static_cast<std::uint64_t>(rounds) + static_cast<std::uint64_t>(r);
      // With 10 rounds, k = 2 covers indices 20 to 29, numbered 21 to 30.
      list.push_back({index + 1, play::RoundSeed(seed, index), r % 2 == 0 ? std::vector<int>{me, k} : std::vector<int>{k, me}});
    }
    const play::TRoundList source(std::move(list));
    const play::TTotals totals = play::PlayRounds(source, field.Setup, programs, options);
    // Fewer rounds than listed means play was stopped, so the partial totals are dropped.
    if (totals.Rounds < source.Count()) return std::nullopt;
    const play::TTally& mine = totals.Tally[static_cast<std::size_t>(me)];
    result.Wins += mine.Wins;
    result.Draws += mine.Draws;
    result.Losses += mine.Losses;
    result.Points += mine.Score();
    result.Rounds += rounds;
    result.MachineTurns += totals.Stats.MachineTurns;
    still -= 3 * static_cast<std::int64_t>(rounds);
    // With two opponents, 10 rounds and a cut of 45, 12 points from the first leave at most 12 +
    // 30 = 42, so it stops. After the last opponent still is 0, so a complete result has reached
    // the cut.
    if (result.Points + still < cut) return result;
  }
  result.Complete = true;
  return result;
}

}  // namespace tavik::evolve
