#pragma once

#include <QList>
#include <QRect>
#include <QSize>

namespace tavik {

// The sides of the main window a watching window may stand on.
enum class ESide { Right, Left, Below, Above };

// Where a window that watches the game (the inspector, the population
// window) goes, in screen coordinates of its frame:
//
// - beside the main window, on the first of Sides where it fits whole
//   without covering the main window or Others (the watching windows
//   already open), as large as Wanted or as the room there allows, never
//   smaller than Least;
// - where no side has the room (a small screen), inside the screen, never
//   over Toolbar, covering as little of the main window and of Others as it
//   can, at Wanted size or, where that covers less, at Least.
//
// Screen is the available part of the screen, Main the main window's frame.
QRect PlaceBeside(const QRect& Screen, const QRect& Main, const QRect& Toolbar, const QList<QRect>& Others,
                  QSize Wanted, QSize Least, const QList<ESide>& Sides);

}  // namespace tavik
