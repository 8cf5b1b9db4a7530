#include "window/population_window.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPolygonF>

#include "view/canvas.h"
#include "view/texts.h"

namespace tavik {

namespace {

constexpr int kLegendWidth = 150;
constexpr int kLegendRow = 14;
constexpr int kMargin = 8;

}  // namespace

TPopulationWindow::TPopulationWindow(const TPopulationHistory& Source, QWidget* Parent)
    : QWidget(Parent, Qt::Tool), History(Source) {
  setAttribute(Qt::WA_WindowPropagation);  // the main window's face
  setWindowTitle(TWindowTexts::PopulationTitle());
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);
  // Room for the legend of 30 programs.
  resize(560, 2 * kMargin + kMaxPrograms * kLegendRow + 24);
  setMinimumSize(320, 200);
}

void TPopulationWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QFontMetrics metrics = fontMetrics();
  const QColor axis = palette().color(QPalette::Mid);
  const QColor text = palette().color(QPalette::Text);
  painter.setPen(text);
  if (History.Programs() == 0) {
    painter.drawText(rect(), Qt::AlignCenter, TWindowTexts::NoMatchYet());
    return;
  }

  const int last = History.Samples() - 1;
  const std::int32_t firstCycle = History.Cycle(0), lastCycle = History.Cycle(last);
  const std::int32_t top = std::max(History.MaxLive(), 1);
  const QString topText = QString::number(top), lastText = QString::number(lastCycle);
  const int line = metrics.height();
  const QRect plot(QPoint(kMargin + metrics.horizontalAdvance(topText) + 4, kMargin + line),
                   QPoint(width() - kLegendWidth - kMargin, height() - kMargin - 2 * line));

  // Axes, their ends and what they count.
  painter.setPen(axis);
  painter.drawLine(plot.bottomLeft(), plot.bottomRight());
  painter.drawLine(plot.bottomLeft(), plot.topLeft());
  painter.setPen(text);
  painter.drawText(QRect(kMargin, plot.top() - line / 2, plot.left() - kMargin - 4, line),
                   Qt::AlignRight | Qt::AlignVCenter, topText);
  painter.drawText(QRect(kMargin, plot.bottom() - line / 2, plot.left() - kMargin - 4, line),
                   Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));
  painter.drawText(QPoint(plot.left(), kMargin + metrics.ascent()), TWindowTexts::MachinesAxis());
  const int numbers = plot.bottom() + 2;
  painter.drawText(QRect(plot.left(), numbers, plot.width(), line), Qt::AlignLeft,
                   QString::number(firstCycle));
  painter.drawText(QRect(plot.left(), numbers, plot.width(), line), Qt::AlignRight, lastText);
  painter.drawText(QRect(plot.left(), numbers + line, plot.width(), line), Qt::AlignHCenter,
                   TWindowTexts::CyclesAxis());

  // One line a program; the first ones are drawn last, on top.
  const double span = std::max(lastCycle - firstCycle, 1);
  auto at = [&](int Sample, int Program) {
    return QPointF(plot.left() + (History.Cycle(Sample) - firstCycle) * plot.width() / span,
                   plot.bottom() - double(History.Live(Sample, Program)) * plot.height() / top);
  };
  painter.setRenderHint(QPainter::Antialiasing);
  QPolygonF points;
  points.reserve(History.Samples());
  for (int k = History.Programs(); k >= 1; --k) {
    points.clear();
    for (int i = 0; i <= last; ++i) points << at(i, k);
    painter.setPen(QPen(QColor::fromRgb(ToQRgb(History.Color(k))), 1.5));
    if (points.size() == 1) {
      painter.drawPoint(points.front());
    } else {
      painter.drawPolyline(points);
    }
  }
  painter.setRenderHint(QPainter::Antialiasing, false);

  // The legend: colour, slot, name and machines now.
  const int legend = width() - kLegendWidth;
  for (int k = 1; k <= History.Programs(); ++k) {
    const int y = kMargin + (k - 1) * kLegendRow;
    const QColor color = QColor::fromRgb(ToQRgb(History.Color(k)));
    painter.fillRect(legend, y + 2, 10, 10, color);
    painter.setPen(text);
    painter.drawText(QRect(legend + 14, y, kLegendWidth - 14 - kMargin, kLegendRow),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("%1: %2  %3")
                         .arg(QString::number(k), History.Name(k),
                              QString::number(History.Live(last, k))));
  }
}

void TPopulationWindow::keyPressEvent(QKeyEvent* Event) {
  if (OnGameKey) {
    OnGameKey(Event->key());
  } else {
    QWidget::keyPressEvent(Event);
  }
}

}  // namespace tavik
