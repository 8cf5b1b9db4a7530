#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>

#include "window/tool_placement.h"

namespace tavik {

// A small window of the game's own that watches the match beside the main
// window: the inspector, the population window. It never takes the keyboard
// when it appears, so the game's keys go on working where they were; the
// keys it has no use for go to the game, and Escape closes it.
//
// It opens beside the main window, never over it where the screen has the
// room (see PlaceBeside). Once the player has moved it, it comes back where
// the player put it.
class TToolWindow : public QWidget {
 public:
  explicit TToolWindow(QWidget* Parent);

  // Keys this window has no use for go to the game (step, pause...).
  std::function<void(int Key)> OnGameKey;
  // Told when the window closes (the inspector's ring goes with it).
  std::function<void()> OnHidden;

  // Shows the window, placed beside Main (the main window's frame, in
  // screen coordinates) on the first of Sides with the room, clear of
  // Others, never over Toolbar; where the player put it, if they did.
  void ShowBeside(const QRect& Main, const QRect& Toolbar, const QList<QRect>& Others,
                  const QList<ESide>& Sides);
  // Whether the player has moved the window since it was placed.
  bool MovedByPlayer() const { return PlayerPlace.has_value(); }

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void moveEvent(QMoveEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

 private:
  std::optional<QPoint> Placed;       // where the window was put last
  std::optional<QPoint> PlayerPlace;  // where the player moved it
};

}  // namespace tavik
