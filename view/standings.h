#pragma once

#include <array>

#include "core/game_state.h"
#include "view/session.h"
#include "view/canvas.h"
#include "view/scene_pictures.h"

namespace tavik {

// Which program each standings row shows.
struct TStandingsOrder {
  int Rows = 0;                             // ProgramCount
  bool Ranked = false;                      // a visible match ranks by live machines
  std::array<int, kMaxPrograms> Program{};  // Program[n - 1] is shown in row n
};

// Program order while idle and in tournaments; during a visible match the
// rows are ranked by live machines, most first, with the exchange the game
// has always used, so equal counts come out in its order, not program order.
TStandingsOrder StandingsOrder(const TGameState& S, const TSession& W);

// The table to the right of the arena: a header and one row per program
// (place, colour, number, name, live machines, highest generation); a ranked
// row whose program has no machines left is highlighted. Nothing at all
// without programs.
void DrawStandings(TCanvas& Canvas, const TGameState& S, const TSession& W, const TScenePictures& Pictures);

// The top of row n's text.
constexpr int StandingsRowTop(int n) { return 15 * n + 15; }

}  // namespace tavik
