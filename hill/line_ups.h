#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "hill/rules.h"
#include "play/round_plan.h"
#include "play/round_player.h"
#include "play/tally.h"

namespace tavik::hill {

// Programs that play a number of rounds together: game slot 1 first. Round
// r (from 0) is seeded from the hill's seed, r and the set of the players'
// digests (play::DigestSeed), so a line-up's result depends on nothing but
// its programs and the hill, whichever came first.
struct TLineUp {
  std::vector<const TProgram*> Players;
  std::vector<std::string> Digests;  // of the players
};

// How a line-up's rounds went, per player in slot order: wins, draws (a
// drawn round with machines left), losses; and the drawn rounds.
struct TLineUpResult {
  struct TTally {
    std::int64_t Wins = 0, Draws = 0, Losses = 0;
    std::int64_t Survival = 0, SurvivalSquares = 0;  // a field by survival (play::TTally)
  };
  std::vector<TTally> Players;
  std::int64_t DrawnRounds = 0;
};

// How rounds are played: on how many threads, what a terminal is told, and
// what stops them.
struct TPlayControl {
  std::optional<int> Threads;  // all cores when not given
  // A progress line now and then: line-ups finished, rounds per second.
  std::function<void(std::string_view)> Progress;
  const char* Unit = "pairs";  // what the progress line counts
  const std::atomic<bool>* Stop = nullptr;
};

// The rounds of a set of line-ups as one run: its programs, each once, in
// the order they first play, and every line-up's rounds in a row, numbered
// from 1. A share of a challenge played elsewhere is checked against it.
struct TLineUpRun {
  std::vector<TProgram> Programs;
  std::vector<std::vector<int>> Players;  // per line-up: indices into Programs
  std::vector<play::TRound> Rounds;
  bool Pairs = true;  // every line-up is two programs
};
TLineUpRun PlanLineUps(const THillRules& rules, const std::vector<TLineUp>& lineUps);

// How the hill's rounds are set up: a melee field by survival notes when
// each program went out.
play::TRoundSetup RoundSetup(const THillRules& rules, const TLineUpRun& run);

// Each line-up's results from the run's tallies.
std::vector<TLineUpResult> LineUpResults(const TLineUpRun& run, const play::TTotals& totals);

// Plays rules.Rounds rounds of every line-up by the hill's rules, the rounds
// of all line-ups shared over the threads as match shares them; the same
// results for any number of threads. Empty when stopped before the last
// round.
std::optional<std::vector<TLineUpResult>> PlayLineUps(const THillRules& rules, const std::vector<TLineUp>& lineUps,
                                                      const TPlayControl& control);

}  // namespace tavik::hill
