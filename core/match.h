#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>

#include "core/game_state.h"

namespace tavik {

// Starts a match with the loaded programs (ProgramCount >= 1) on a seed: the
// generator seeded with it, an emptied arena, one machine per program on a
// random free cell facing a random way, no result, no cycle counted. May be
// called at any time: it starts over.
void StartMatch(TGameState& S, std::uint64_t Seed);

// One machine to place by hand instead of at random.
struct TPlacement {
  int Owner;  // program slot, 1..ProgramCount
  int X, Y;   // a free cell of the active square
  int Dir;    // 1..4
};

// Starts a match exactly as StartMatch does, but with the given machines in
// place of the random ones (the command-line trace uses it). LiveCount counts
// the machines of each program; MaxGeneration is 1 for every program.
void StartMatchAt(TGameState& S, std::uint64_t Seed, std::span<const TPlacement> machines);

// The victory check at the end of every cycle: the program that wins when no
// other program has live machines, 0 while two or more have. With none alive
// every program passes, and the last slot is the one named.
std::uint8_t VictoryCheck(const TGameState& S);

// When a tournament that cannot end but in a draw stops.
enum class TDrawRule : std::uint8_t {
  // At its cycle limit, as the window plays it: the board, the live counts
  // and the generations are those of the last cycle.
  AtTheLimit,
  // As soon as the draw is certain (TDrawWatch). The outcome is the same:
  // a draw, the same programs alive, CycleCount and Stats.Cycles as at the
  // limit; the cycles not run are counted in Stats.CyclesSkipped, and the
  // live counts and generations are those of the cycle it stopped after.
  AsSoonAsCertain,
};

// How many cycles a tournament runs between looks at its stop flag: often
// enough to stop within a blink, seldom enough to cost nothing.
inline constexpr std::int32_t kStopLookEvery = 4096;

// How a tournament ended.
enum class TMatchEnd : std::uint8_t {
  Won,      // Winner is the one program left (or, with none left, the first slot)
  Draw,     // the cycle limit came first
  Stopped,  // cut short by its stop flag: the state says nothing of a result
  TooFew,   // fewer than two programs: nothing was played
};

struct TMatchOutcome {
  TMatchEnd End;
  std::uint8_t Winner;  // with Won
  // CycleCount as the match ended: the cycles before the winning one, or the
  // limit. Stats.Cycles counts the winning cycle as well.
  std::int32_t Cycles;

  bool Finished() const { return End != TMatchEnd::Stopped; }
};

// Called after each cycle a tournament plays (the window notes its population).
using TAfterCycle = std::function<void(const TGameState&)>;

// Plays a whole match at once with two or more programs, from a start on
// Seed, until one program is left (a win: Winner set) or cycleLimit cycles
// have run (a draw: IsDraw set). Either way the arena is cleared and the
// live counts and generations stay as they ended; CycleCount is that of the
// outcome. With stop, it also ends, cut short, within kStopLookEvery cycles
// of stop being set.
TMatchOutcome RunTournament(TGameState& S, std::uint64_t Seed,
                            std::int32_t cycleLimit = kTournamentCycleLimit,
                            TDrawRule draws = TDrawRule::AtTheLimit,
                            const std::atomic<bool>* stop = nullptr,
                            const TAfterCycle& afterCycle = {});

}  // namespace tavik
