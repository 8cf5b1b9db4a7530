#pragma once

#include <QFont>
#include <QImage>
#include <optional>

#include "core/game_state.h"
#include "view/canvas.h"
#include "view/result_box.h"
#include "view/scene_layout.h"
#include "view/scene_pictures.h"
#include "view/session.h"

namespace tavik {

// Paints the whole window picture into one image, from the background up:
// toolbar, arena and machines, standings, bottom lines, counters, and the
// result box or the picker panel. It only reads the match and the
// window's session.
//
// A result box shows the figures of the moment the result was found: they
// are taken on the first frame that shows the box (the one drawn as the
// match ends) and kept until a frame without it.
class TSceneRenderer {
 public:
  // Buffer is the window's back buffer (Format_RGB32); it must outlive the
  // renderer and keep its size.
  TSceneRenderer(QImage& Buffer, TScenePictures Pictures, const TSceneLayout& Layout);

  // Ring: the cell ringed (the one the inspector shows).
  void Draw(const TGameState& S, const TSession& W, int WindowHeight, std::optional<QPoint> Ring = std::nullopt);

 private:
  void DrawToolbar(const TSession& W);
  void DrawArena(const TGameState& S, const TSession& W);
  void DrawMachines(const TGameState& S, const TSession& W);
  void DrawRing(const TGameState& S, const TSession& W, QPoint Cell);
  // A caption written at X as the game writes it, or a translation of it
  // centred where the written one is.
  void DrawCaption(int X, int Y, const char* Written, const QString& Shown);
  void DrawIdleDiscs(const TGameState& S, const TSession& W);
  void DrawBottomLines(const TGameState& S, const TSession& W, int WindowHeight);
  void DrawPickerPanel();

  TCanvas Canvas;
  TScenePictures Pics;
  TSceneLayout Layout;
  std::optional<TResultFigures> ShownResult;
};

// The face of every text in the window and of its controls: Liberation Sans,
// 11 pixels high, smoothed in grey and hinted to whole pixels, which spaces
// small text evenly (the same on every desktop, whatever its own settings).
QFont SceneFont();

}  // namespace tavik
