#pragma once

#include <QCheckBox>
#include <QRect>
#include <optional>

#include "window/population_history.h"
#include "window/tool_window.h"

namespace tavik {

// A small window of its own that plots the live machines of every program
// over the cycles of the match, one line in each program's colour, with
// ticks and gridlines on both axes, a cross where a program dies out, a
// line at the match's current cycle, and a legend of the programs and their
// counts. The counts scale is logarithmic or linear (a box to tick; until
// the player chooses, logarithmic when one program holds most of the
// arena, so the others still show). Under the pointer, a line marks that
// cycle and the legend gives the counts there. A click on a program in the
// legend shows it alone; another click shows them all again.
//
// It only reads the history the main window keeps, and repaints when told.
class TPopulationWindow : public TToolWindow {
 public:
  TPopulationWindow(const TPopulationHistory& History, QWidget* Parent);

  bool LogScale() const;
  int IsolatedProgram() const { return Isolated; }  // 0: all shown
  // Where things are drawn at the window's present size.
  QRect PlotRect() const;
  QRect LegendEntry(int Program) const;
  int XOfCycle(std::int32_t Cycle) const { return Scale().X(Cycle); }
  int YOfCount(std::int32_t Count) const { return Scale().Y(Count); }
  // The count at the top of the counts axis.
  std::int32_t TopCount() const;
  // The top of the counts axis's title, a line under the checkbox.
  int AxisTitleTop() const;
  // The sample under the pointer, if it is over the plot.
  std::optional<int> PointedSample() const { return Pointed; }

  QCheckBox* chkLog = nullptr;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  // Where cycles and counts land on the plot, worked out once for a paint:
  // the layout measures every name of the legend.
  struct TScale {
    QRect Plot;
    std::int32_t FirstCycle = 0, LastCycle = 0;
    double Top = 1;
    bool Log = false;
    int X(std::int32_t Cycle) const;
    int Y(std::int32_t Count) const;
  };
  TScale Scale() const;

  // The legend's shape: a column's width and its rows.
  int LegendColumnWidth() const;
  int LegendRows() const;
  int LegendColumns() const;


  const TPopulationHistory& History;
  std::optional<bool> LogChosen;  // the player's choice, once made
  int Isolated = 0;
  std::optional<int> Pointed;
};

}  // namespace tavik
