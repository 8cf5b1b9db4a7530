#pragma once

#include <QPoint>

namespace tavik {

// A button's hit rectangle; all four edges belong to it, so a 32 x 32
// picture at its top-left corner has a 33 x 33 rectangle.
struct TButtonRect {
  int Left, Top, Right, Bottom;

  bool Contains(int X, int Y) const { return Left <= X && X <= Right && Top <= Y && Y <= Bottom; }
  QPoint TopLeft() const { return {Left, Top}; }
};

// Where the window puts what the scene draws: the toolbar's button
// rectangles (each picture is drawn at its rectangle's top-left corner), the
// picker's picture buttons, and the back buffer's size (the window's outer
// size), which centres the result box.
struct TSceneLayout {
  TButtonRect OpenButtonRect, ClearButtonRect, StartButtonRect, TournamentButtonRect,
      Speed1ButtonRect, Speed2ButtonRect, PauseButtonRect;
  QPoint BtnAddPos, BtnDelPos, BtnEditPos, BtnOkPos, BtnDelAllPos;
  int BufferWidth, BufferHeight;
};

}  // namespace tavik
