/*
 * Plots a population history and turns pointer movement into readings on that plot. The window
 * stores no counts itself: what it draws is read from History, and its own state is the scale
 * choice, the isolated program and the pointed sample. The layout is recomputed from the window
 * size, the font and the history, so painting, tooltips and clicks agree on where things are.
 * Legend rows follow from the height, columns from the rows, column width from the columns, and
 * the plot takes what is left. Input handlers change the state and call update(), and paintEvent
 * does the drawing.
 */
#include "window/population_window.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QPainter>
#include <QPolygonF>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <vector>

#include "view/canvas.h"
#include "view/texts.h"

namespace tavik {

namespace {

constexpr int kLegendRow = 14;
constexpr int kMargin = 8;
constexpr int kTick = 4;
// The plot width in pixels that must remain before LegendColumnWidth gives names their space.
constexpr int kLeastPlotWidth = 160;

// A step of 1, 2 or 5 times a power of ten that cuts Range into at most
// about Most parts.
std::int32_t NiceStep(double Range, int Most) {
  // The floor of 1 keeps the step a whole number of at least 1, which callers divide by. For Range
  // 730 and Most 5, raw is 146 and power is 100, so 1 is too small and 2 gives a step of 200.
  const double raw = std::max(Range / Most, 1.0);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= raw) return static_cast<std::int32_t>(m * power);
  }
  return static_cast<std::int32_t>(10 * power);
}

}  // namespace

TPopulationWindow::TPopulationWindow(const TPopulationHistory& Source, QWidget* Parent)
    : TToolWindow(Parent), History(Source) {
  setWindowTitle(TWindowTexts::PopulationTitle());
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  // Without tracking, mouseMoveEvent would come only while a button is held.
  setMouseTracking(true);
  setMinimumSize(360, 200);
  chkLog = new QCheckBox(TWindowTexts::LogScale(), this);
  chkLog->setFocusPolicy(Qt::NoFocus);  // the keys stay the game's
  chkLog->move(kMargin, kMargin / 2);
  // The legend and the axis title are placed from the box's bottom edge, so it needs its final
  // size here.
  chkLog->adjustSize();
  // Any toggled signal counts as the player's choice and ends the automatic scale, which is why
  // paintEvent blocks signals when it sets the box.
  connect(chkLog, &QCheckBox::toggled, this, [this](bool On) {
    LogChosen = On;
    update();
  });
}

// Over the legend, what a click there does.
bool TPopulationWindow::event(QEvent* Event) {
  if (Event->type() != QEvent::ToolTip) return TToolWindow::event(Event);
  const auto* help = static_cast<QHelpEvent*>(Event);
  for (int k = 1; k <= History.Programs(); ++k) {
    if (LegendEntry(k).contains(help->pos())) {
      QToolTip::showText(help->globalPos(), TWindowTexts::LegendHint(), this);
      return true;
    }
  }
  // Away from the legend an earlier hint is taken down, and the ignored event tells Qt that there
  // is nothing to show here.
  QToolTip::hideText();
  Event->ignore();
  return true;
}

// Logarithmic until the player says otherwise when one program holds more
// than half the arena: its count would flatten every other line.
bool TPopulationWindow::LogScale() const {
  // An empty LogChosen means no choice yet, which differs from a choice of false.
  if (LogChosen) return *LogChosen;
  if (History.Programs() == 0 || History.Samples() == 0) return false;
  const int last = History.Samples() - 1;
  for (int k = 1; k <= History.Programs(); ++k) {
    // Doubling the count avoids a rounded half: of 1000 cells, 501 machines switch the scale and
    // 500 do not. Only the newest sample is tested, so the automatic answer can change during a
    // match.
    if (2 * History.Live(last, k) > History.ArenaCells()) return true;
  }
  return false;
}

// With names while the plot keeps its room, by slot alone otherwise: the
// legend shows every program, whatever the window's size.
int TPopulationWindow::LegendColumnWidth() const {
  const QFontMetrics metrics = fontMetrics();
  const int count = metrics.horizontalAdvance(QStringLiteral("  1600"));
  int named = 0;
  // The widest entry sets the width for all columns. Every name is measured on each call, so
  // callers in a loop pay for it repeatedly.
  for (int k = 1; k <= History.Programs(); ++k) {
    named = std::max(named, metrics.horizontalAdvance(QStringLiteral("%1: %2").arg(k).arg(History.Name(k))));
  }
  const int withNames = 14 + named + count + kMargin;
  // The column count depends on height alone, so asking for it here does not lead back to this
  // method.
  const int columns = LegendColumns();
  if (width() - columns * withNames - 3 * kMargin - metrics.horizontalAdvance(QStringLiteral("1000")) >=
      kLeastPlotWidth)
    return withNames;
  return 14 + metrics.horizontalAdvance(QStringLiteral("30")) + count + kMargin;
}

int TPopulationWindow::LegendRows() const {
  const int top = chkLog->geometry().bottom() + kMargin / 2;
  return std::max(1, (height() - top - kMargin) / kLegendRow);
}

int TPopulationWindow::LegendColumns() const {
  const int rows = LegendRows();
  // Rounds up, so a partly filled column still gets its space: 30 programs in 12 rows need 3
  // columns. The minimum of 1 holds even with no programs.
  return std::max(1, (History.Programs() + rows - 1) / rows);
}

QRect TPopulationWindow::LegendEntry(int Program) const {
  // Entries run down each column first. Programs count from 1, so with 12 rows program 14 lands in
  // column 1, row 1, both counted from 0.
  const int rows = LegendRows(), column = (Program - 1) / rows, row = (Program - 1) % rows;
  const int columnWidth = LegendColumnWidth();
  const int left = width() - kMargin - LegendColumns() * columnWidth + column * columnWidth;
  const int top = chkLog->geometry().bottom() + kMargin / 2;
  return {left, top + row * kLegendRow, columnWidth, kLegendRow};
}

QRect TPopulationWindow::PlotRect() const {
  const QFontMetrics metrics = fontMetrics();
  const int line = metrics.height();
  // LegendColumns returns at least 1, so the case without programs needs its own zero.
  const int legend = History.Programs() > 0 ? LegendColumns() * LegendColumnWidth() : 0;
  // Reserving room for at least "1000" keeps the plot's left edge still while the axis top grows
  // up to that number.
  const int labels = metrics.horizontalAdvance(QString::number(std::max(TopCount(), 1000)));
  // Under the checkbox's line, with a line of its own for the axis title.
  return QRect(QPoint(kMargin + labels + kTick + 2, AxisTitleTop() + 2 * line),
               QPoint(width() - legend - 2 * kMargin, height() - kMargin - 2 * line - kTick));
}

int TPopulationWindow::AxisTitleTop() const { return chkLog->geometry().bottom() + 2; }

// The top of the counts axis: a round number over the highest count; on
// the logarithmic scale no higher than the arena holds.
std::int32_t TPopulationWindow::TopCount() const {
  // At least 1, so that neither scale in Y divides by zero.
  const std::int32_t most = std::max(History.MaxLive(), 1);
  if (LogScale()) {
    std::int32_t top = 1;
    while (top < most) top *= 10;
    // With a highest count of 730 the power of ten is 1000, but an arena of 800 cells brings the
    // top down to 800. The inner maximum keeps the highest count on the plot.
    return History.ArenaCells() > 0 ? std::min(top, std::max(History.ArenaCells(), most)) : top;
  }
  const std::int32_t step = NiceStep(most, 5);
  // Rounds up to a whole step: 730 with step 200 gives 800.
  return (most + step - 1) / step * step;
}

TPopulationWindow::TScale TPopulationWindow::Scale() const {
  const int last = std::max(History.Samples() - 1, 0);
  return {PlotRect(), History.Cycle(0), History.Cycle(last), static_cast<double>(TopCount()), LogScale()};
}

int TPopulationWindow::TScale::X(std::int32_t Cycle) const {
  // A span of at least 1 lets a match with a single sample be placed, at the left edge.
  const double span = std::max(LastCycle - FirstCycle, 1);
  return Plot.left() + static_cast<int>(std::lround((Cycle - FirstCycle) * (Plot.width() - 1) / span));
}

int TPopulationWindow::TScale::Y(std::int32_t Count) const {
  // Adding 1 gives a count of zero a logarithm of 0, so it sits on the axis. With Top 999, a count
  // of 99 is two thirds of the way up on the logarithmic scale and about a tenth on the linear
  // one.
  const double part = Log ? std::log10(1.0 + Count) / std::log10(1.0 + Top) : Count / Top;
  return Plot.bottom() - static_cast<int>(std::lround(part * (Plot.height() - 1)));
}

QSize TPopulationWindow::sizeHint() const {
  // A legend of one or two columns of names beside a plot as wide again.
  const int rows = (280 - 40) / kLegendRow;
  // Uses the rows that fit the suggested height, not LegendRows, which depends on the present
  // height. For 30 programs, 17 rows give 2 columns and a width of 680.
  const int columns = std::max(1, (History.Programs() + rows - 1) / rows);
  return {std::max(560, 380 + columns * 150), 280};
}

QSize TPopulationWindow::minimumSizeHint() const { return minimumSize(); }

void TPopulationWindow::resizeEvent(QResizeEvent* Event) {
  TToolWindow::resizeEvent(Event);
  // The plot has moved under the pointer, so the old reading is dropped until the next mouse move.
  Pointed.reset();
}

void TPopulationWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QFontMetrics metrics = fontMetrics();
  const QColor text = palette().color(QPalette::Text);
  const QColor grid = palette().color(QPalette::Midlight);
  const QColor axis = palette().color(QPalette::Mid);
  const QColor dim = palette().color(QPalette::Disabled, QPalette::Text);
  {
    // Shows the scale in use in the box; without the blocker this would be recorded in LogChosen
    // as the player's choice.
    const QSignalBlocker quiet(chkLog);
    chkLog->setChecked(LogScale());
  }
  painter.setPen(text);
  // Everything below reads the first and last samples, so there must be at least one.
  if (History.Programs() == 0 || History.Samples() == 0) {
    painter.drawText(rect(), Qt::AlignCenter, TWindowTexts::NoMatchYet());
    return;
  }

  const TScale scale = Scale();
  const QRect plot = scale.Plot;
  const int line = metrics.height();
  const int last = History.Samples() - 1;
  const std::int32_t firstCycle = History.Cycle(0), lastCycle = History.Cycle(last);

  // The counts axis: 0, 1, 10, 100... on the logarithmic scale (with 2 and
  // 5 between while the counts stay small); round steps on the linear one.
  std::vector<std::int32_t> counts{0};
  const auto top = static_cast<std::int32_t>(scale.Top);
  if (scale.Log) {
    // A top of 60 gives 0, 1, 2, 5, 10, 20, 50 and finally 60.
    for (std::int32_t power = 1; power <= top; power *= 10) {
      counts.push_back(power);
      if (top <= 100 && power * 2 < top) counts.push_back(power * 2);
      if (top <= 100 && power * 5 < top) counts.push_back(power * 5);
    }
    if (counts.back() != top) counts.push_back(top);  // the arena's cells, where the axis ends
  } else {
    // This comes to the same step TopCount rounded with, so the last tick falls on the end of the
    // axis.
    const std::int32_t step = NiceStep(top, 5);
    for (std::int32_t v = step; v <= top; v += step) counts.push_back(v);
  }
  for (const std::int32_t v : counts) {
    const int y = scale.Y(v);
    painter.setPen(grid);
    if (v > 0) painter.drawLine(plot.left() + 1, y, plot.right(), y);
    painter.setPen(axis);
    painter.drawLine(plot.left() - kTick, y, plot.left(), y);
    painter.setPen(text);
    painter.drawText(QRect(kMargin, y - line / 2, plot.left() - kTick - 2 - kMargin, line),
                     Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
  }
  // The cycles axis: round steps from the first cycle shown.
  const std::int32_t cycleStep = NiceStep(std::max(lastCycle - firstCycle, 1), std::max(2, plot.width() / 70));
  // Starts at the first multiple of the step not before the first cycle: from cycle 130 with step
  // 50, at 150.
  for (std::int32_t c = (firstCycle + cycleStep - 1) / cycleStep * cycleStep; c <= lastCycle; c += cycleStep) {
    const int x = scale.X(c);
    painter.setPen(grid);
    if (x > plot.left()) painter.drawLine(x, plot.top(), x, plot.bottom() - 1);
    painter.setPen(axis);
    painter.drawLine(x, plot.bottom(), x, plot.bottom() + kTick);
    painter.setPen(text);
    painter.drawText(QRect(x - 40, plot.bottom() + kTick + 1, 80, line), Qt::AlignHCenter, QString::number(c));
  }
  painter.setPen(axis);
  painter.drawLine(plot.bottomLeft(), plot.bottomRight());
  painter.drawLine(plot.bottomLeft(), plot.topLeft());
  painter.setPen(text);
  painter.drawText(QPoint(plot.left(), AxisTitleTop() + metrics.ascent()), TWindowTexts::MachinesAxis());
  painter.drawText(QRect(plot.left(), plot.bottom() + kTick + 1 + line, plot.width(), line), Qt::AlignHCenter,
                   TWindowTexts::CyclesAxis());

  // One line a program; the first ones are drawn last, on top. A cross on
  // the axis where a program dies out.
  auto colorOf = [this](int k) { return QColor::fromRgb(ToQRgb(History.Color(k))); };
  painter.setRenderHint(QPainter::Antialiasing);
  QPolygonF points;
  points.reserve(History.Samples());
  for (int k = History.Programs(); k >= 1; --k) {
    if (Isolated != 0 && k != Isolated) continue;
    points.clear();
    // A program's line ends at its cross.
    const int gone = History.DiedOutAt(k), end = gone >= 0 ? gone : last;
    // The end is included, so a program that died out is drawn down to zero, where its cross
    // stands.
    for (int i = 0; i <= end; ++i) points << QPointF(scale.X(History.Cycle(i)), scale.Y(History.Live(i, k)));
    painter.setPen(QPen(colorOf(k), 1.5));
    // A polyline needs two points, so a lone sample is drawn as a dot.
    if (points.size() == 1) {
      painter.drawPoint(points.front());
    } else {
      painter.drawPolyline(points);
    }
    if (gone >= 0) {
      const QPointF at(scale.X(History.Cycle(gone)), plot.bottom());
      painter.setPen(QPen(colorOf(k), 2));
      painter.drawLine(at + QPointF(-4, -4), at + QPointF(4, 4));
      painter.drawLine(at + QPointF(-4, 4), at + QPointF(4, -4));
    }
  }
  painter.setRenderHint(QPainter::Antialiasing, false);

  // The match's current cycle, and the cycle under the pointer.
  painter.setPen(QPen(text, 1, Qt::DashLine));
  painter.drawLine(scale.X(lastCycle), plot.top(), scale.X(lastCycle), plot.bottom());
  const int shown = Pointed.value_or(last);
  if (Pointed) {
    const int x = scale.X(History.Cycle(*Pointed));
    painter.setPen(QPen(axis, 1, Qt::DotLine));
    painter.drawLine(x, plot.top(), x, plot.bottom());
    painter.setPen(text);
    const QString at = TWindowTexts::CycleAt(History.Cycle(*Pointed));
    const int w = metrics.horizontalAdvance(at);
    // Centred on the pointer's line but kept inside the plot: with the left edge at 50 and a label
    // 60 wide, a line at 55 puts the text at 50, not 25.
    painter.drawText(std::clamp(x - w / 2, plot.left(), plot.right() - w), plot.top() + metrics.ascent() + 2, at);
  }

  // The legend: colour, slot, name and machines, now or under the pointer.
  const bool named = LegendColumnWidth() > 14 + metrics.horizontalAdvance(QStringLiteral("30  1600")) + kMargin;
  for (int k = 1; k <= History.Programs(); ++k) {
    const QRect entry = LegendEntry(k);
    // Programs that are not isolated stay listed in grey, so they can still be clicked.
    const bool lit = Isolated == 0 || Isolated == k;
    painter.fillRect(entry.left(), entry.top() + 2, 10, 10, lit ? colorOf(k) : dim);
    painter.setPen(lit ? text : dim);
    const QRect words(entry.left() + 14, entry.top(), entry.width() - 14 - kMargin, entry.height());
    painter.drawText(words, Qt::AlignLeft | Qt::AlignVCenter,
                     named ? QStringLiteral("%1: %2").arg(QString::number(k), History.Name(k)) : QString::number(k));
    painter.drawText(words, Qt::AlignRight | Qt::AlignVCenter, QString::number(History.Live(shown, k)));
  }
}

void TPopulationWindow::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint at = Event->position().toPoint();
  std::optional<int> sample;
  const TScale scale = Scale();
  if (History.Samples() > 0 && scale.Plot.contains(at)) {
    // The sample nearest the pointer's cycle.
    int best = 0;
    // Compares distances in pixels; on a tie the earlier sample stays.
    for (int i = 1; i < History.Samples(); ++i) {
      if (std::abs(scale.X(History.Cycle(i)) - at.x()) < std::abs(scale.X(History.Cycle(best)) - at.x())) best = i;
    }
    sample = best;
  }
  // Repaints only when the sample changes, as many moves stay on the same one.
  if (sample != Pointed) {
    Pointed = sample;
    update();
  }
}

void TPopulationWindow::leaveEvent(QEvent* Event) {
  TToolWindow::leaveEvent(Event);
  if (Pointed) {
    Pointed.reset();
    update();
  }
}

void TPopulationWindow::mousePressEvent(QMouseEvent* Event) {
  const QPoint at = Event->position().toPoint();
  for (int k = 1; k <= History.Programs(); ++k) {
    if (LegendEntry(k).contains(at)) {
      // Clicking the isolated program clears the choice, while clicking another moves straight to
      // it.
      Isolated = Isolated == k ? 0 : k;
      update();
      return;
    }
  }
  TToolWindow::mousePressEvent(Event);
}

}  // namespace tavik
