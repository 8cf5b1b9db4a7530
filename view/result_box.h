#pragma once

#include <QStringList>

#include "core/game_state.h"
#include "view/canvas.h"
#include "view/scene_pictures.h"

namespace tavik {

// The lines of the result box, top to bottom: the winner (or "Ничья!"), the
// seconds, the cycles and, for a win, the winner's highest generation.
QStringList ResultBoxLines(const TGameState& S);

// The box in the middle of the window that ends a match: the background
// picture in a white frame, the winner's colour square (none in a draw, when
// no program won) and the lines above. Centred on the buffer of the given size.
void DrawResultBox(TCanvas& Canvas, const TGameState& S, const TScenePictures& Pictures,
                   int BufferWidth, int BufferHeight);

}  // namespace tavik
