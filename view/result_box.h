#pragma once

#include <QStringList>

#include "core/game_state.h"
#include "view/session.h"
#include "view/canvas.h"
#include "view/scene_pictures.h"

namespace tavik {

// What the result box reports, taken from the game when the result is found.
// The box keeps showing these until it is dismissed, whatever happens to the
// game meanwhile: a tournament starts its counters over as it ends, and the
// seconds of a visible match go on while the box shows.
struct TResultFigures {
  bool IsDraw = false;
  int Winner = 0;  // 0 in a draw: no program won
  QString WinnerName;
  std::uint32_t WinnerColor = 0;
  std::int32_t Generations = 0;  // the winner's highest generation
  std::int32_t Seconds = 0, Cycles = 0;
};

TResultFigures ResultFigures(const TGameState& S, const TSession& W);

// The lines of the result box, top to bottom: the winner (or "Ничья!"), the
// seconds, the cycles and, for a win, the winner's highest generation.
QStringList ResultBoxLines(const TResultFigures& Result);

// The box in the middle of the window that ends a match: the background
// picture in a white frame, the winner's colour square (none in a draw, when
// no program won) and the lines above. Centred on the buffer of the given size.
void DrawResultBox(TCanvas& Canvas, const TResultFigures& Result, const TScenePictures& Pictures,
                   int BufferWidth, int BufferHeight);

}  // namespace tavik
