// The population plot's layout: the counts axis's title on a line of its
// own under the checkbox, the logarithmic axis ending at the arena's cells,
// and a program's line ending at the cross where it died out.
#include <QtTest>

#include "view/canvas.h"
#include "view/texts.h"
#include "window/population_window.h"
#include "window_fixture.h"

using namespace tavik;
using namespace tavik::testing;

namespace {

// The pixels of Box with Color's hue, well saturated (the lines are
// smoothed into the white ground, which keeps their hue).
int PixelsOfHue(const QImage& Image, QColor Color, const QRect& Box) {
  int count = 0;
  for (int y = Box.top(); y <= Box.bottom(); ++y) {
    for (int x = Box.left(); x <= Box.right(); ++x) {
      const QColor c = Image.pixelColor(x, y);
      const int apart = std::abs(c.hsvHue() - Color.hsvHue());
      if (c.hsvSaturation() >= 96 && std::min(apart, 360 - apart) <= 12) ++count;
    }
  }
  return count;
}

}  // namespace

class TPopulationPlotTest : public QObject {
  Q_OBJECT

 private slots:
  // A flood filling the arena, on the logarithmic scale: the axis ends at
  // the arena's cells, 1,600 or 400, not at the next power of ten.
  void logAxisEndsAtTheArenasCells_data() {
    QTest::addColumn<int>("grid");
    QTest::newRow("large") << 40;
    QTest::newRow("small") << 20;
  }
  void logAxisEndsAtTheArenasCells() {
    QFETCH(int, grid);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    if (grid == 20) {
      Control<QComboBox>(frm, "cboGameType")->setCurrentIndex(0);
      emit Control<QComboBox>(frm, "cboGameType")->activated(0);
    }
    LoadLines(w.game(), "Flood", kFloodCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    frm.FixedSeed = 2;
    Press(frm, frm.StartButtonRect);
    for (int i = 0; i < 400; ++i) frm.tmrMainTimer();
    QVERIFY(frm.Population.MaxLive() > grid * grid / 10);
    frm.ShowPopulation();
    TPopulationWindow& window = *frm.PopulationWindow;
    QVERIFY(window.LogScale());
    QCOMPARE(window.TopCount(), grid * grid);
    QCOMPARE(window.YOfCount(grid * grid), window.PlotRect().top());
  }

  // The counts axis's title stands on its own line: clear of the checkbox
  // and above the plot, in both languages.
  void axisTitleClearOfTheCheckbox_data() {
    QTest::addColumn<bool>("english");
    QTest::newRow("Russian") << false;
    QTest::newRow("English") << true;
  }
  void axisTitleClearOfTheCheckbox() {
    QFETCH(bool, english);
    std::unique_ptr<QTranslator> translator =
        english ? TranslatorFor(QLocale(QLocale::English, QLocale::UnitedStates)) : nullptr;
    if (translator) QCoreApplication::installTranslator(translator.get());
    const auto remove = qScopeGuard([&] {
      if (translator) QCoreApplication::removeTranslator(translator.get());
    });
    TWindowFixture w;
    LoadLines(w.game(), "Sitter", kSitterCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    Press(w.frm(), w.frm().StartButtonRect);
    w.frm().tmrMainTimer();
    w.frm().ShowPopulation();
    TPopulationWindow& window = *w.frm().PopulationWindow;
    const QFontMetrics metrics = window.fontMetrics();
    const QRect plot = window.PlotRect();
    const QRect title(plot.left(), window.AxisTitleTop(), metrics.horizontalAdvance(TWindowTexts::MachinesAxis()),
                      metrics.height());
    QVERIFY(!title.intersects(window.chkLog->geometry()));
    QVERIFY(title.bottom() < plot.top());
  }

  // The sitter destroyed: its line stops at its cross, and runs no further
  // along the axis.
  void deadLineEndsAtItsCross() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    LoadLines(w.game(), "Phalanx", kPhalanxCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    frm.FixedSeed = 3;
    Press(frm, frm.StartButtonRect);
    for (int i = 0; i < 5000 && !w.session().ResultShown; ++i) frm.tmrMainTimer();
    QVERIFY(w.session().ResultShown);
    Press(frm, QPoint(300, 300));  // played on, well past the death
    for (int i = 0; i < 300; ++i) frm.tmrMainTimer();
    frm.ShowPopulation();
    TPopulationWindow& window = *frm.PopulationWindow;
    window.resize(640, 300);
    const int gone = frm.Population.DiedOutAt(2);
    QVERIFY(gone > 0);
    const QImage image = window.grab().toImage();
    const QRect plot = window.PlotRect();
    const int cross = window.XOfCycle(frm.Population.Cycle(gone));
    QVERIFY(cross + 20 < plot.right());
    const QColor sitter = QColor::fromRgb(ToQRgb(w.game().Palette[2]));
    QVERIFY(PixelsOfHue(image, sitter, QRect(QPoint(cross - 5, plot.bottom() - 5), QPoint(cross + 5, plot.bottom() + 5))) > 0);
    QCOMPARE(PixelsOfHue(image, sitter, QRect(QPoint(cross + 6, plot.top()), QPoint(plot.right(), plot.bottom() + 3))), 0);
  }
};

QTEST_MAIN(TPopulationPlotTest)
#include "population_plot_qtest.moc"
