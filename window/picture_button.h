#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

namespace tavik {

// A picture that acts as a button, like the picker's add, remove, edit,
// accept and clear-all: it never takes the keyboard focus, so the edit
// command can still tell which list had it.
class TPictureButton : public QWidget {
 public:
  TPictureButton(const QImage& Picture, QWidget* Parent);

  std::function<void()> OnClick;
  // The window's zoom: the picture shown Factor times as large, each of its
  // pixels a square.
  void SetScale(int Factor);

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  QImage Picture;
  bool Pressed = false;
};

}  // namespace tavik
