#pragma once

#include <QWidget>
#include <functional>

#include "window/population_history.h"

namespace tavik {

// A small window of its own that plots the live machines of every program
// over the cycles of the match, one line in each program's colour, with a
// legend of the programs and their counts now. It only reads the history
// the main window keeps, and repaints when told to.
class TPopulationWindow : public QWidget {
 public:
  TPopulationWindow(const TPopulationHistory& History, QWidget* Parent);

  // Keys this window has no use for go to the game (step, pause...).
  std::function<void(int Key)> OnGameKey;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  const TPopulationHistory& History;
};

}  // namespace tavik
