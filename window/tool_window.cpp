#include "window/tool_window.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QScreen>

namespace tavik {

TToolWindow::TToolWindow(QWidget* Parent) : QWidget(Parent, Qt::Tool) {
  setAttribute(Qt::WA_WindowPropagation);  // the main window's face
  // Shown without taking the keyboard: the step keys go on stepping, and a
  // click on the window gives it the keys.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::StrongFocus);
}

void TToolWindow::ShowBeside(const QRect& Main, const QRect& Toolbar, const QList<QRect>& Others,
                             const QList<ESide>& Sides) {
  if (PlayerPlace) {
    move(*PlayerPlace);
  } else {
    const QScreen* screen = QGuiApplication::screenAt(Main.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    // Sizes as laid out for the texts of the player's language; a frame the
    // desktop adds counts in the room the window takes.
    if (layout()) layout()->activate();
    const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize(0, 0);
    const QRect place = PlaceBeside(screen ? screen->availableGeometry() : Main.adjusted(0, 0, 4000, 4000), Main,
                                    Toolbar, Others, sizeHint() + frame, minimumSizeHint() + frame, Sides);
    resize(place.size() - frame);
    move(place.topLeft());
    Placed = place.topLeft();
  }
  show();
  raise();
}

void TToolWindow::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Escape) {
    hide();
  } else if (OnGameKey) {
    OnGameKey(Event->key());
  } else {
    QWidget::keyPressEvent(Event);
  }
}

// A move the game did not make is the player's, and is kept for the next
// time the window opens.
void TToolWindow::moveEvent(QMoveEvent* Event) {
  QWidget::moveEvent(Event);
  if (isVisible() && Placed && pos() != *Placed) PlayerPlace = pos();
}

}  // namespace tavik

namespace tavik {

void TToolWindow::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  if (OnHidden && !Event->spontaneous()) OnHidden();
}

}  // namespace tavik
