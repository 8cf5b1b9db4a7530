#include "window/picture_button.h"

#include <QMouseEvent>
#include <QPainter>

namespace tavik {

TPictureButton::TPictureButton(const QImage& Image, QWidget* Parent)
    : QWidget(Parent), Picture(Image) {
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(Picture.size());
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::PointingHandCursor);
}

void TPictureButton::SetScale(int Factor) { setFixedSize(Picture.size() * Factor); }

// Without smoothing, so each pixel of the picture stays a square.
void TPictureButton::paintEvent(QPaintEvent*) { QPainter(this).drawImage(rect(), Picture); }

// A click is a press and a release of the left button over the picture.
void TPictureButton::mousePressEvent(QMouseEvent* Event) {
  Pressed = Event->button() == Qt::LeftButton;
}

void TPictureButton::mouseReleaseEvent(QMouseEvent* Event) {
  const bool click = Pressed && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint());
  Pressed = false;
  if (click && OnClick) OnClick();
}

}  // namespace tavik
