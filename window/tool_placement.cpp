#include "window/tool_placement.h"

#include <algorithm>
#include <limits>

namespace tavik {

namespace {

// The gap between the windows set side by side.
constexpr int kGap = 8;

long long Covered(const QRect& A, const QRect& B) {
  const QRect both = A.intersected(B);
  return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

bool Clear(const QRect& Place, const QList<QRect>& Others) {
  return std::none_of(Others.begin(), Others.end(), [&](const QRect& o) { return o.intersects(Place); });
}

// The part of the screen on one side of the main window, a gap away from it.
QRect Room(const QRect& Screen, const QRect& Main, ESide Side) {
  switch (Side) {
    case ESide::Right:
      return QRect(QPoint(Main.right() + 1 + kGap, Screen.top()), Screen.bottomRight());
    case ESide::Left:
      return QRect(Screen.topLeft(), QPoint(Main.left() - 1 - kGap, Screen.bottom()));
    case ESide::Below:
      return QRect(QPoint(Screen.left(), Main.bottom() + 1 + kGap), Screen.bottomRight());
    case ESide::Above:
      return QRect(Screen.topLeft(), QPoint(Screen.right(), Main.top() - 1 - kGap));
  }
  return {};
}

// Moves Place by as little as it takes to lie inside Bounds (which it fits).
QRect Inside(QRect Place, const QRect& Bounds) {
  Place.moveLeft(std::clamp(Place.left(), Bounds.left(), Bounds.right() - Place.width() + 1));
  Place.moveTop(std::clamp(Place.top(), Bounds.top(), Bounds.bottom() - Place.height() + 1));
  return Place;
}

// A place in the room on Side, lined up with the main window's top (left
// and right) or left edge (above and below), clear of Others; empty when
// there is none.
QRect PlaceInRoom(const QRect& Room, const QRect& Main, ESide Side, const QList<QRect>& Others, QSize Size) {
  const bool sideways = Side == ESide::Right || Side == ESide::Left;
  QRect place(QPoint(), Size);
  if (sideways) {
    place.moveTopLeft({Side == ESide::Right ? Room.left() : Room.right() - Size.width() + 1, Main.top()});
  } else {
    place.moveTopLeft({Main.left(), Side == ESide::Below ? Room.top() : Room.bottom() - Size.height() + 1});
  }
  place = Inside(place, Room);
  if (Clear(place, Others)) return place;
  // Past each window in the way, along the main window's edge.
  for (const QRect& o : Others) {
    for (QRect moved : {place, place}) {
      if (sideways) {
        moved.moveTop(o.bottom() + 1 + kGap);
        if (moved.bottom() <= Room.bottom() && Clear(moved, Others)) return moved;
        moved.moveBottom(o.top() - 1 - kGap);
        if (moved.top() >= Room.top() && Clear(moved, Others)) return moved;
      } else {
        moved.moveLeft(o.right() + 1 + kGap);
        if (moved.right() <= Room.right() && Clear(moved, Others)) return moved;
        moved.moveRight(o.left() - 1 - kGap);
        if (moved.left() >= Room.left() && Clear(moved, Others)) return moved;
      }
    }
  }
  return {};
}

}  // namespace

QRect PlaceBeside(const QRect& Screen, const QRect& Main, const QRect& Toolbar, const QList<QRect>& Others,
                  QSize Wanted, QSize Least, const QList<ESide>& Sides) {
  for (const ESide side : Sides) {
    const QRect room = Room(Screen, Main, side);
    const QSize size = Wanted.boundedTo(room.size());
    if (size.width() < Least.width() || size.height() < Least.height()) continue;
    if (const QRect place = PlaceInRoom(room, Main, side, Others, size); !place.isEmpty()) return place;
  }

  // No side has the room: somewhere on the screen, off the toolbar, over as
  // little as can be, at the size asked for or the least one. The places
  // tried are lined up with the edges of the screen and of the main window.
  QRect best;
  long long bestCost = std::numeric_limits<long long>::max();
  for (const QSize size : {Wanted.boundedTo(Screen.size()), Least.boundedTo(Screen.size())}) {
    const int w = size.width(), h = size.height();
    const int xs[] = {Screen.right() - w + 1, Main.right() + 1 + kGap, Main.right() - w + 1,
                      Screen.left(),          Main.left() - kGap - w,  Main.left()};
    const int ys[] = {Main.top(), Screen.top(), Screen.bottom() - h + 1, Main.bottom() + 1 + kGap,
                      Main.top() - kGap - h, Main.bottom() - h + 1};
    for (const int x : xs) {
      for (const int y : ys) {
        const QRect place = Inside(QRect(QPoint(x, y), size), Screen);
        long long cost = Covered(place, Main);
        for (const QRect& o : Others) cost += Covered(place, o);
        // Over the toolbar only when nothing else is left.
        if (place.intersects(Toolbar)) cost += static_cast<long long>(Screen.width()) * Screen.height() * 4;
        if (cost < bestCost) {
          bestCost = cost;
          best = place;
        }
      }
    }
  }
  return best;
}

}  // namespace tavik
