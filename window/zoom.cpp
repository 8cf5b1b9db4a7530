#include "window/zoom.h"

#include <QAbstractItemView>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "window/list_row_delegate.h"
#include "window/picture_button.h"
#include "window/untMain.h"

namespace tavik {

void TZoom::Track(QWidget* Control) { Controls.push_back({Control, Control->geometry(), Control->font()}); }

int TZoom::Apply(int Factor) {
  Scale = std::clamp(Factor, kLeast, kMost);
  for (const TTracked& tracked : Controls) {
    QWidget* control = tracked.Control;
    if (!control) continue;
    const QRect& at = tracked.Geometry;
    QFont font = tracked.Font;
    if (font.pixelSize() > 0) font.setPixelSize(font.pixelSize() * Scale);
    else font.setPointSizeF(font.pointSizeF() * Scale);
    control->setFont(font);
    if (auto* button = dynamic_cast<TPictureButton*>(control)) button->SetScale(Scale);
    if (auto* list = qobject_cast<QAbstractItemView*>(control)) {
      if (auto* rows = dynamic_cast<TListRowDelegate*>(list->itemDelegate())) rows->Scale = Scale;
      list->doItemsLayout();
    }
    control->setGeometry(at.x() * Scale, at.y() * Scale, at.width() * Scale, at.height() * Scale);
  }
  return Scale;
}

int TZoom::ForScreen(const QWidget* Window) {
  const QScreen* screen = Window->screen();
  if (!screen) return kLeast;
  // Qt scales a window by the screen's device pixel ratio itself; what is
  // left is the density the desktop reports beyond it.
  const double density = screen->logicalDotsPerInch() / 96.0;
  return std::clamp(static_cast<int>(std::floor(density + 0.25)), kLeast, kMost);
}

// The window at a new factor: its size, its controls, the picture.
// The window at a new factor: its size, its controls, the picture. It grows
// and shrinks about its middle, kept on its screen where it fits.
void TfrmMain::SetZoom(int Factor) {
  const QSize before = size();
  const int factor = Zoomer.Apply(Factor);
  setFixedSize(kClientWidth * factor, kClientHeight * factor);
  QPoint at = pos() + QPoint(before.width() - width(), before.height() - height()) / 2;
  if (const QScreen* shown = screen()) {
    const QRect room = shown->availableGeometry();
    const QSize frame = frameGeometry().size();
    at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - frame.width())));
    at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - frame.height())));
  }
  move(at);
  update();
}

}  // namespace tavik
