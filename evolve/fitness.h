#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "play/round_player.h"

namespace tavik::evolve {

// What a candidate is scored against: the opponents, and the game every
// round is played in.
struct TField {
  play::TRoundSetup Setup;
  std::vector<TProgram> Opponents;
  std::vector<std::string> Digests;  // of the opponents, to tell a field apart
};

// A candidate's rounds against the field, scored as the hill scores: 3
// points a win, 1 a draw it survived, out of 3 a round.
struct TEvaluation {
  std::int64_t Points = 0;
  std::int64_t Wins = 0, Draws = 0, Losses = 0;
  std::int64_t Rounds = 0;        // played
  bool Complete = false;          // false: stopped once it could not reach the cut
  std::uint64_t MachineTurns = 0;
};

// The most points a candidate can take from a field: 3 a round.
inline std::int64_t MostPoints(const TField& field, int rounds) {
  return 3 * static_cast<std::int64_t>(rounds) * static_cast<std::int64_t>(field.Opponents.size());
}

// Plays the candidate head to head against each opponent in turn, rounds
// rounds each (taking game slot 1 in even rounds, 2 in odd), the rounds of
// one opponent shared over threads. Round r against opponent k is seeded
// from seed and k * rounds + r alone, so every candidate scored with one
// seed plays the same games, on any number of threads. Once the points
// taken and all those still to play fall short of cut, it stops: such a
// candidate cannot make the cut. None when stop was set.
std::optional<TEvaluation> Evaluate(const TProgram& candidate, const TField& field, int rounds, std::uint64_t seed,
                                    std::int64_t cut, unsigned threads, const std::atomic<bool>* stop = nullptr);

}  // namespace tavik::evolve
