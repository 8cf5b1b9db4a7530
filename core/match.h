#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "core/game_state.h"
#include "core/host.h"

namespace tavik {

// Starts a match with the loaded programs (ProgramCount >= 1): a fresh seed,
// an emptied arena, one machine per program on a random free cell facing a
// random way. A visible match sets Running, starts both timers and hides the
// arena-size list; inside a tournament no timer is touched. May be called
// while a visible match runs or is paused: it starts over.
void StartMatch(TGameState& S, TGameHost& Host);

// One machine to place by hand instead of at random.
struct TPlacement {
  int Owner;  // program slot, 1..ProgramCount
  int X, Y;   // a free cell of the active square
  int Dir;    // 1..4
};

// Starts a match exactly as StartMatch does, but with the given machines in
// place of the random ones (the command-line trace uses it). LiveCount counts
// the machines of each program; MaxGeneration is 1 for every program.
void StartMatchAt(TGameState& S, TGameHost& Host, std::span<const TPlacement> machines);

// The victory check at the end of every cycle: a program wins when no other
// program has live machines. Returns true when it has ended a tournament.
bool CheckVictory(TGameState& S, TGameHost& Host);

// The player dismisses a shown result: the victory check is off for the
// rest of the match, and a visible match plays on (its cycle timer starts
// again; the seconds timer never stopped).
void DismissResult(TGameState& S, TGameHost& Host);

// Clear: the first use stops a match and keeps the programs, the next one,
// with no match, empties the program list as well.
void ResetGame(TGameState& S, TGameHost& Host);

// Pause or resume a visible match; the cycle timer alone decides which.
void TogglePause(TGameState& S, TGameHost& Host);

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

// Plays a whole match at once with two or more programs, without drawing,
// until one program is left (a win) or cycleLimit cycles have run (a draw).
// With stop, it also ends, cut short, within kStopLookEvery cycles of stop
// being set: it returns false then, and the state says nothing of a result.
bool RunTournament(TGameState& S, TGameHost& Host,
                   std::int32_t cycleLimit = kTournamentCycleLimit,
                   TDrawRule draws = TDrawRule::AtTheLimit,
                   const std::atomic<bool>* stop = nullptr);

}  // namespace tavik
