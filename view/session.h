#pragma once

#include <cstdint>
#include <string>

#include "core/game_state.h"
#include "core/table.h"

namespace tavik {

// What the window keeps beside the match it shows: the player's choices
// (the programs picked, the look of the arena) and how far the window has
// shown the match (its seconds, the result box, the picker). The match
// itself knows none of it; the window owns one, and its picture reads it.
struct TSession {
  TTable<std::string, kMaxPrograms> ProgramPaths;  // 1..PathCount are chosen
  std::uint8_t PathCount = 0;                       // 0..30
  std::int32_t CellSize = 10;                       // 10 or 20 pixels
  std::uint8_t ArenaStyle = 2;                      // 2 large, 1 small
  std::int32_t ElapsedSeconds = 0;

  std::uint8_t Running = 0;         // a visible match is on (paused or not)
  std::uint8_t TournamentMode = 0;  // a tournament is being played
  std::uint8_t ResultShown = 0;
  std::uint8_t ResultAcknowledged = 0;  // the player dismissed it: no more checks this match
  std::uint8_t PickerShown = 0;
};

// The look that goes with an arena size: 40 cells of 10 pixels in the large
// look, 20 of 20 in the small one.
inline void SelectLook(TSession& W, int GridSize) {
  W.CellSize = GridSize == kLargeGrid ? 10 : 20;
  W.ArenaStyle = GridSize == kLargeGrid ? 2 : 1;
}

}  // namespace tavik
