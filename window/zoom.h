#pragma once

#include <QFont>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace tavik {

// The window's zoom: the whole window scaled by a whole factor, 1x to 4x.
// The picture is drawn at 1x and each of its pixels shown as a square of
// Factor x Factor; the controls over it are laid out at Factor times their
// place and size, their fonts Factor times as large.
class TZoom {
 public:
  static constexpr int kLeast = 1, kMost = 4;

  int Factor() const { return Scale; }
  // Notes a control as the window lays it out at 1x; placed at the factor
  // from then on.
  void Track(QWidget* Control);
  // A factor within 1..4; the controls tracked are placed by it.
  int Apply(int Factor);
  // A point of the window in the picture's 1x pixels.
  QPoint ToPicture(QPoint At) const { return {At.x() / Scale, At.y() / Scale}; }

  // The factor a first start takes from the screen's own scale: its dots per
  // inch over the 96 the layout was drawn for, where the desktop has not
  // already scaled the window itself.
  static int ForScreen(const QWidget* Window);

 private:
  struct TTracked {
    QPointer<QWidget> Control;
    QRect Geometry;  // at 1x
    QFont Font;      // at 1x
  };
  QList<TTracked> Controls;
  int Scale = 1;
};

}  // namespace tavik
