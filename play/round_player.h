#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/game_state.h"
#include "play/round_plan.h"
#include "play/round_records.h"
#include "play/tally.h"

namespace tavik::play {

// The game every round of a run starts from: a fresh game's defaults, as
// the window has them after start-up, with the run's arena size and delays.
struct TRoundSetup {
  int Grid = kLargeGrid;
  TOpcodeDelays Delays{};
  std::int32_t CycleLimit = kTournamentCycleLimit;
  bool ExitCycles = false;  // note the cycle each program went out (TRoundRecord::Out)
};

// Plays rounds one after another on one game state, reused: each round
// starts from a copy of the fresh game, so nothing of the one before is
// left, and no memory is taken per round.
class TRoundPlayer {
 public:
  TRoundPlayer(const TRoundSetup& setup, const std::vector<TProgram>& programs);

  // Plays round as the window's tournament button plays it, to the cycle
  // limit (a draw as soon as it is certain). With stop set while it plays,
  // the round is cut short within a few thousand cycles: nothing then.
  std::optional<TRoundRecord> Play(const TRound& round, const std::atomic<bool>* stop = nullptr);

 private:
  const std::vector<TProgram>& Programs;
  std::int32_t CycleLimit;
  bool ExitCycles;
  std::unique_ptr<TGameState> Fresh, Game;
};

// How far a run has got, for a progress line.
struct TProgress {
  std::uint64_t Done = 0, Total = 0;
  std::uint64_t MachineTurns = 0;
  double Seconds = 0;
};

struct TPlayOptions {
  unsigned Threads = 0;  // 0: one per core
  // Tally each two-program round for its pair as well (TTotals::Pair).
  bool PairTallies = false;
  // When set, no further round starts and the rounds being played are cut
  // short (within a few thousand cycles): the rounds played to the end are
  // tallied, those cut short are counted in TTotals::RoundsCutShort only.
  const std::atomic<bool>* Stop = nullptr;
  // Each round as it finishes, one call at a time, in any order. It may
  // throw (a record that cannot be written): no round starts after that,
  // and PlayRounds throws it once the threads are done.
  std::function<void(const TRoundRecord&)> Played;
  // Now and then (at most four times a second), one call at a time.
  std::function<void(const TProgress&)> Progress;
};

// The tallies of a run: every round given played on threads that each take
// the next round and keep their own totals, added up at the end, so memory
// does not grow with the number of rounds. Totals.Rounds below
// rounds.Count() means it was stopped.
TTotals PlayRounds(const TRoundSource& rounds, const TRoundSetup& setup, const std::vector<TProgram>& programs,
                   const TPlayOptions& options);

}  // namespace tavik::play
