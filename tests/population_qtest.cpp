// The population of a match: the live machines of every program, recorded
// after every cycle of a visible match in bounded memory, kept after the
// match until the next start, and drawn in the programs' colours.
#include <QtTest>

#include "game_fixture.h"
#include "view/canvas.h"
#include "window/population_history.h"
#include "window/population_window.h"
#include "window_fixture.h"

using namespace tavik;
using namespace tavik::testing;

namespace {

// How many pixels of the image, left of Right, have Color's hue and are
// well saturated: the plot's lines are smoothed into the white ground, which
// keeps their hue.
int PixelsOfHue(const QImage& Image, QColor Color, int Right) {
  int count = 0;
  for (int y = 0; y < Image.height(); ++y) {
    for (int x = 0; x < Right; ++x) {
      const QColor c = Image.pixelColor(x, y);
      const int apart = std::abs(c.hsvHue() - Color.hsvHue());
      if (c.hsvSaturation() >= 96 && std::min(apart, 360 - apart) <= 12) ++count;
    }
  }
  return count;
}

}  // namespace

class TPopulationTest : public QObject {
  Q_OBJECT

 private slots:
  // A short match: one sample at the start and one after every cycle,
  // each with every program's live count of that moment.
  void recordsEveryCycle() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const TGameState& S = w.game();
    const TSession& SW = w.session();
    LoadLines(w.game(), "Flood", kFloodCode);
    LoadLines(w.game(), "Phalanx", kPhalanxCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    frm.FixedSeed = 12;
    Press(frm, frm.StartButtonRect);
    QList<QList<int>> expected;
    for (int i = 0; i <= 80 && !SW.ResultShown; ++i) {
      if (i > 0) frm.tmrMainTimer();
      expected << QList<int>{S.LiveCount[1], S.LiveCount[2], S.LiveCount[3]};
    }
    const TPopulationHistory& h = frm.Population;
    QCOMPARE(h.Programs(), 3);
    QCOMPARE(h.Name(2), QStringLiteral("Phalanx"));
    QCOMPARE(h.Color(3), S.Palette[3]);
    QCOMPARE(h.Samples(), int(expected.size()));
    for (int i = 0; i < h.Samples(); ++i) {
      QCOMPARE(h.Cycle(i), i);
      QCOMPARE((QList<int>{h.Live(i, 1), h.Live(i, 2), h.Live(i, 3)}), expected[i]);
    }
    QVERIFY2(expected.back()[0] > 10, "the flood has grown");
  }

  // A match of any length fits the memory taken at the start: the samples
  // stay evenly spread from cycle 0, and the newest cycle is always the last
  // one, with its counts.
  void longMatchStaysBounded_data() {
    QTest::addColumn<int>("cycles");
    QTest::newRow("just fills") << TPopulationHistory::kCapacity - 1;
    QTest::newRow("one more") << TPopulationHistory::kCapacity;
    QTest::newRow("long") << 50000;
    QTest::newRow("odd end") << 123457;
  }
  void longMatchStaysBounded() {
    QFETCH(int, cycles);
    auto S = NewGame();
    AddProgram(*S, {"mov"}, "One");
    AddProgram(*S, {"mov"}, "Two");
    TPopulationHistory h;
    S->LiveCount[1] = S->LiveCount[2] = 1;
    h.Start(*S);
    for (int c = 1; c <= cycles; ++c) {
      S->CycleCount = c;
      S->LiveCount[1] = c % 1000;
      S->LiveCount[2] = 1 + c / 100;
      h.Record(*S);
    }
    QVERIFY(h.Samples() <= TPopulationHistory::kCapacity);
    QVERIFY(h.Samples() >= std::min(cycles + 1, TPopulationHistory::kCapacity / 2));
    QCOMPARE(h.Cycle(0), 0);
    QCOMPARE(h.Cycle(h.Samples() - 1), cycles);
    QCOMPARE(h.Live(h.Samples() - 1, 1), cycles % 1000);
    QCOMPARE(h.Live(h.Samples() - 1, 2), 1 + cycles / 100);
    const int step = h.Cycle(1) - h.Cycle(0);
    for (int i = 1; i < h.Samples() - 1; ++i) {
      QCOMPARE(h.Cycle(i) - h.Cycle(i - 1), step);
      QCOMPARE(h.Live(i, 1), h.Cycle(i) % 1000);
      QVERIFY(h.Live(i, 1) <= h.MaxLive());
    }
    QVERIFY(h.Cycle(h.Samples() - 1) - h.Cycle(h.Samples() - 2) <= step);
  }

  // Kept after the match is won, played on and cleared, until the next
  // start, visible or a tournament.
  void keptUntilTheNextStart() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const TPopulationHistory& h = frm.Population;
    QCOMPARE(h.Programs(), 0);
    LoadLines(w.game(), "Phalanx", kPhalanxCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    frm.FixedSeed = 3;
    Press(frm, frm.StartButtonRect);
    for (int i = 0; i < 5000 && !w.session().ResultShown; ++i) frm.tmrMainTimer();
    QVERIFY(w.session().ResultShown);
    const int samples = h.Samples();
    QCOMPARE(h.Live(samples - 1, 2), 0);
    Press(frm, QPoint(300, 300));
    Press(frm, frm.ClearButtonRect);
    QCOMPARE(h.Samples(), samples);
    QCOMPARE(h.Programs(), 2);

    Press(frm, frm.StartButtonRect);
    QCOMPARE(h.Samples(), 1);
    QCOMPARE((QList<int>{h.Live(0, 1), h.Live(0, 2)}), (QList<int>{1, 1}));
    // A tournament's population, from its start (one machine each) to its
    // end, shown once it has ended.
    Press(frm, frm.ClearButtonRect);
    Press(frm, frm.TournamentButtonRect);
    QVERIFY(w.session().ResultShown);
    QCOMPARE(h.Programs(), 2);
    QCOMPARE(h.Cycle(0), 0);
    QCOMPARE((QList<int>{h.Live(0, 1), h.Live(0, 2)}), (QList<int>{1, 1}));
    QVERIFY(h.Samples() > 1);
    QCOMPARE(h.Live(h.Samples() - 1, 2), 0);  // the sitter lost
    QVERIFY(h.Live(h.Samples() - 1, 1) > 0);
  }

  // The window draws each program's line in its colour beside a legend;
  // with no match it draws no line.
  void drawsEachProgramInItsColour() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    LoadLines(w.game(), "Flood", kFloodCode);
    LoadLines(w.game(), "Phalanx", kPhalanxCode);
    frm.ShowPopulation();
    TPopulationWindow& window = *frm.PopulationWindow;
    const QColor red = QColor::fromRgb(ToQRgb(w.game().Palette[1]));
    const QColor blue = QColor::fromRgb(ToQRgb(w.game().Palette[2]));
    const int plot = window.width() - 150;
    QCOMPARE(PixelsOfHue(window.grab().toImage(), red, window.width()), 0);

    frm.FixedSeed = 6;
    Press(frm, frm.StartButtonRect);
    for (int i = 0; i < 60; ++i) frm.tmrMainTimer();
    const QImage shown = window.grab().toImage();
    QVERIFY(PixelsOfHue(shown, red, plot) > 50);
    QVERIFY(PixelsOfHue(shown, blue, plot) > 50);
    QVERIFY2(PixelsOfHue(shown, red, window.width()) - PixelsOfHue(shown, red, plot) >= 100,
             "a legend square of 10 x 10");
  }
  // The scale: logarithmic by itself once one program holds more than half
  // the arena, linear before; the player's choice holds from then on.
  void logScaleWhenOneProgramFloods() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    LoadLines(w.game(), "Flood", kFloodCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    frm.FixedSeed = 2;
    Press(frm, frm.StartButtonRect);
    frm.ShowPopulation();
    TPopulationWindow& window = *frm.PopulationWindow;
    QVERIFY(!window.LogScale());
    int cycles = 0;
    while (2 * w.game().LiveCount[1] <= 1600 && cycles < 500) {
      QVERIFY(!window.LogScale());
      frm.tmrMainTimer();
      ++cycles;
    }
    QVERIFY(window.LogScale());
    window.grab();  // a paint shows the choice in the box
    QVERIFY(window.chkLog->isChecked());
    // Equal steps of ten on the logarithmic scale: equal within the 3.3 per
    // cent that placing 0 (the scale is of 1 + the count) takes from the
    // decade from 10 to 100, and a pixel of rounding; the axis ends at the
    // arena's 1,600 cells, which gives a decade more room than 10,000 did.
    const int decade = window.YOfCount(100) - window.YOfCount(1000);
    QVERIFY(decade > 20);
    QVERIFY2(std::abs((window.YOfCount(10) - window.YOfCount(100)) - decade) <= decade / 25 + 1,
             qPrintable(QStringLiteral("%1 and %2").arg(window.YOfCount(10) - window.YOfCount(100)).arg(decade)));

    ClickButton(window.chkLog);  // the player wants it linear
    QVERIFY(!window.LogScale());
    frm.tmrMainTimer();
    QVERIFY(!window.LogScale());
    QVERIFY(std::abs((window.YOfCount(0) - window.YOfCount(100)) - (window.YOfCount(100) - window.YOfCount(200))) <= 1);
  }

  // Ticks and gridlines on both axes, the line at the current cycle, the
  // cross where a program dies out, and the counts under the pointer.
  void readsAsAPlot() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    LoadLines(w.game(), "Phalanx", kPhalanxCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    frm.FixedSeed = 3;
    Press(frm, frm.StartButtonRect);
    for (int i = 0; i < 5000 && !w.session().ResultShown; ++i) frm.tmrMainTimer();
    QVERIFY(w.session().ResultShown);  // the sitter died out
    frm.ShowPopulation();
    TPopulationWindow& window = *frm.PopulationWindow;
    window.resize(640, 300);
    const TPopulationHistory& h = frm.Population;
    const QImage image = window.grab().toImage();
    const QRect plot = window.PlotRect();
    const QRgb grid = window.palette().color(QPalette::Midlight).rgb();
    const QRgb ink = window.palette().color(QPalette::Text).rgb();

    // A horizontal gridline at some count and a vertical one at some cycle,
    // each with its tick outside the plot.
    auto rowIsGrid = [&](int y) {
      int n = 0;
      for (int x = plot.left() + 1; x < plot.right(); ++x) n += image.pixel(x, y) == grid;
      return n > plot.width() / 2;
    };
    auto columnIsGrid = [&](int x) {
      int n = 0;
      for (int y = plot.top(); y < plot.bottom(); ++y) n += image.pixel(x, y) == grid;
      return n > plot.height() / 2;
    };
    int rows = 0, columns = 0;
    for (int y = plot.top(); y < plot.bottom(); ++y) rows += rowIsGrid(y);
    for (int x = plot.left() + 1; x < plot.right(); ++x) columns += columnIsGrid(x);
    QVERIFY2(rows >= 2, qPrintable(QString::number(rows)));
    QVERIFY2(columns >= 2, qPrintable(QString::number(columns)));

    // The current cycle: a dashed line at the last sample, in ink.
    const int now = window.XOfCycle(h.Cycle(h.Samples() - 1));
    int dashes = 0;
    for (int y = plot.top(); y < plot.bottom(); ++y) dashes += image.pixel(now, y) == ink;
    QVERIFY2(dashes > plot.height() / 4 && dashes < plot.height(), qPrintable(QString::number(dashes)));

    // The sitter's cross on the cycles axis where it died out.
    const int gone = h.DiedOutAt(2);
    QVERIFY(gone > 0);
    const QColor sitter = QColor::fromRgb(ToQRgb(w.game().Palette[2]));
    const QRect cross(QPoint(window.XOfCycle(h.Cycle(gone)) - 5, plot.bottom() - 5), QSize(11, 11));
    QVERIFY(PixelsOfHue(image.copy(cross), sitter, cross.width()) >= 8);

    // Under the pointer: the sample of that cycle.
    const int sample = h.Samples() / 3;
    auto point = [&](QPoint At) {
      QMouseEvent move(QEvent::MouseMove, At, window.mapToGlobal(At), Qt::NoButton, {}, {});
      QApplication::sendEvent(&window, &move);
    };
    point(QPoint(window.XOfCycle(h.Cycle(sample)), plot.center().y()));
    QVERIFY(window.PointedSample());
    QCOMPARE(window.XOfCycle(h.Cycle(*window.PointedSample())), window.XOfCycle(h.Cycle(sample)));
    point(QPoint(plot.right() + 20, plot.center().y()));
    QCOMPARE(window.PointedSample(), std::nullopt);
  }

  // With 30 programs, at the least size and larger, every legend entry is
  // whole inside the window, off the plot and off the others; a click on
  // one shows that program alone, another click shows them all.
  void legendHoldsThirtyAndIsolates_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("least") << QSize(360, 200);
    QTest::newRow("wide, low") << QSize(900, 200);
    QTest::newRow("narrow, tall") << QSize(360, 700);
    QTest::newRow("as placed") << QSize();
  }
  void legendHoldsThirtyAndIsolates() {
    QFETCH(QSize, size);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    for (int k = 1; k <= kMaxPrograms; ++k) LoadLines(w.game(), QStringLiteral("Flood %1").arg(k), kFloodCode);
    frm.FixedSeed = 4;
    Press(frm, frm.StartButtonRect);
    for (int i = 0; i < 12; ++i) frm.tmrMainTimer();
    frm.ShowPopulation();
    TPopulationWindow& window = *frm.PopulationWindow;
    if (size.isValid()) window.resize(size);
    if (size.isValid()) QCOMPARE(window.size(), size);
    const QRect plot = window.PlotRect();
    QVERIFY(plot.width() >= 100 && plot.height() >= 60);
    for (int k = 1; k <= kMaxPrograms; ++k) {
      const QRect entry = window.LegendEntry(k);
      QVERIFY2(window.rect().contains(entry), qPrintable(QString::number(k)));
      QVERIFY2(!entry.intersects(plot), qPrintable(QString::number(k)));
      QVERIFY2(!entry.intersects(window.chkLog->geometry()), qPrintable(QString::number(k)));
      for (int j = 1; j < k; ++j) QVERIFY(!entry.intersects(window.LegendEntry(j)));
    }

    const QColor red = QColor::fromRgb(ToQRgb(w.game().Palette[1]));
    auto redInPlot = [&] { return PixelsOfHue(window.grab().toImage().copy(plot), red, plot.width()); };
    QVERIFY(redInPlot() > 0);
    QTest::mouseClick(&window, Qt::LeftButton, {}, window.LegendEntry(2).center());
    QCOMPARE(window.IsolatedProgram(), 2);
    QCOMPARE(redInPlot(), 0);
    QTest::mouseClick(&window, Qt::LeftButton, {}, window.LegendEntry(2).center());
    QCOMPARE(window.IsolatedProgram(), 0);
    QVERIFY(redInPlot() > 0);
  }
};

QTEST_MAIN(TPopulationTest)
#include "population_qtest.moc"
