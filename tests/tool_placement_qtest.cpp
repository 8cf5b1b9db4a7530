// The windows that watch a match open beside the main window: never over it
// on a screen of 1280 x 1024 or larger, never over its toolbar on a smaller
// one, never over each other where there is room, at sizes that fit their
// texts in both languages; and where the player moves one, it comes back.
#include <QLayout>
#include <QtTest>

#include "game_fixture.h"
#include "language.h"
#include "view/texts.h"
#include "window/inspector.h"
#include "window/population_window.h"
#include "window/tool_placement.h"
#include "window_fixture.h"

using namespace tavik;
using namespace tavik::testing;

namespace {

// The main window's frame as a desktop places it: centred, with the
// classic border and caption (no window manager gives 710 x 504).
QRect CentredMain(const QRect& Screen, QSize Frame) {
  QRect main(QPoint(), Frame);
  main.moveCenter(Screen.center());
  return main;
}

// The toolbar's strip of a main window whose client area starts at Client.
QRect ToolbarOf(QPoint Client) { return {Client + QPoint(0, 425), QSize(460, 504 - 425)}; }

// Every label of the window is as wide as its text needs (wrapped ones
// excepted: they take the lines they need).
QString ClippedLabel(const QWidget& Window) {
  for (const QLabel* label : Window.findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&Window) || label->wordWrap()) continue;
    if (label->width() < label->sizeHint().width()) return label->text();
  }
  return {};
}

// The sizes the three watching windows ask for, laid out in a language.
struct TSizes {
  QSize InspectorWanted, InspectorLeast, PopulationWanted, PopulationLeast, HelpWanted, HelpLeast;
};

TSizes MeasureIn(const QString& Language) {
  const std::unique_ptr<QTranslator> translator = testing::Language(Language);
  TInstalled installed(translator.get());
  TWindowFixture w;
  TfrmMain& frm = w.frm();
  for (int k = 1; k <= kMaxPrograms; ++k) LoadLines(w.game(), QStringLiteral("Longname%1").arg(k, 2, 10, QChar('0')), kSitterCode);
  Press(frm, frm.StartButtonRect);
  frm.InspectCell(1, 1);
  frm.ShowPopulation();
  frm.ShowHelp();
  for (QWidget* window : std::initializer_list<QWidget*>{frm.Inspector, frm.PopulationWindow, frm.HelpWindow}) {
    if (window->layout()) window->layout()->activate();
  }
  return {frm.Inspector->sizeHint(),        frm.Inspector->minimumSizeHint(), frm.PopulationWindow->sizeHint(),
          frm.PopulationWindow->minimumSizeHint(), frm.HelpWindow->sizeHint(),     frm.HelpWindow->minimumSizeHint()};
}

}  // namespace

class TToolPlacementTest : public QObject {
  Q_OBJECT

 private slots:
  // On screens of 1280 x 1024 and larger, the inspector, then the
  // population window, then the help open beside the main window, over
  // neither it nor each other, whole on the screen and at least as large as
  // their texts need, in both languages; the main window with or without a
  // frame around it.
  void besideOnLargeScreens_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("frame");
    for (const char* language : {"Russian", "English"}) {
      for (const QSize screen : {QSize(1280, 1024), QSize(1920, 1080), QSize(2560, 1440)}) {
        for (const QSize frame : {QSize(710, 504), QSize(716, 533), QSize(720, 550)}) {
          QTest::addRow("%s, %dx%d, frame %dx%d", language, screen.width(), screen.height(), frame.width(),
                        frame.height())
              << language << screen << frame;
        }
      }
    }
  }
  void besideOnLargeScreens() {
    QFETCH(QString, language);
    QFETCH(QSize, screen);
    QFETCH(QSize, frame);
    const TSizes sizes = MeasureIn(language);
    const QRect room(QPoint(), screen), main = CentredMain(room, frame), toolbar = ToolbarOf(main.topLeft());
    const QRect inspector = PlaceBeside(room, main, toolbar, {}, sizes.InspectorWanted, sizes.InspectorLeast,
                                        {ESide::Right, ESide::Left, ESide::Below, ESide::Above});
    const QRect population =
        PlaceBeside(room, main, toolbar, {inspector}, sizes.PopulationWanted, sizes.PopulationLeast,
                    {ESide::Below, ESide::Left, ESide::Right, ESide::Above});
    const QRect help = PlaceBeside(room, main, toolbar, {inspector, population}, sizes.HelpWanted, sizes.HelpLeast,
                                   {ESide::Left, ESide::Below, ESide::Right, ESide::Above});
    const struct {
      const char* Name;
      QRect Place;
      QSize Least;
    } placed[] = {{"inspector", inspector, sizes.InspectorLeast},
                  {"population", population, sizes.PopulationLeast},
                  {"help", help, sizes.HelpLeast}};
    for (const auto& p : placed) {
      QVERIFY2(!p.Place.intersects(main), p.Name);
      QVERIFY2(room.contains(p.Place), p.Name);
      QVERIFY2(p.Place.width() >= p.Least.width() && p.Place.height() >= p.Least.height(), p.Name);
    }
    QVERIFY(!inspector.intersects(population));
    QVERIFY(!help.intersects(inspector) && !help.intersects(population));
    // Where the room allows, as large as asked.
    QCOMPARE(inspector.size(), sizes.InspectorWanted.boundedTo(QSize(room.right() - main.right() - 8, screen.height())));
  }

  // On smaller screens they cover as little as they can, and never the
  // toolbar: the inspector and the population window together.
  void offTheToolbarOnSmallScreens_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("screen");
    for (const char* language : {"Russian", "English"}) {
      for (const QSize screen : {QSize(1024, 768), QSize(800, 600)})
        QTest::addRow("%s, %dx%d", language, screen.width(), screen.height()) << language << screen;
    }
  }
  void offTheToolbarOnSmallScreens() {
    QFETCH(QString, language);
    QFETCH(QSize, screen);
    const TSizes sizes = MeasureIn(language);
    const QRect room(QPoint(), screen), main = CentredMain(room, QSize(716, 533));
    const QRect toolbar = ToolbarOf(main.topLeft() + QPoint(3, 26));
    const QRect inspector = PlaceBeside(room, main, toolbar, {}, sizes.InspectorWanted, sizes.InspectorLeast,
                                        {ESide::Right, ESide::Left, ESide::Below, ESide::Above});
    const QRect population =
        PlaceBeside(room, main, toolbar, {inspector}, sizes.PopulationWanted, sizes.PopulationLeast,
                    {ESide::Below, ESide::Left, ESide::Right, ESide::Above});
    for (const QRect& place : {inspector, population}) {
      QVERIFY(room.contains(place));
      QVERIFY(!place.intersects(toolbar));
    }
    // Of the places a window of that size could take off the toolbar, none
    // covers less of the main window than the one chosen: the corners of
    // the screen and the window's sides, every 8 pixels.
    const QSize size = sizes.InspectorWanted.boundedTo(screen);
    const QRect over = inspector.intersected(main);
    for (int x = 0; x + size.width() <= screen.width(); x += 8) {
      for (int y = 0; y + size.height() <= screen.height(); y += 8) {
        const QRect other(QPoint(x, y), size);
        if (other.intersects(toolbar)) continue;
        const QRect covered = other.intersected(main);
        QVERIFY2(qint64(covered.width()) * covered.height() >= qint64(over.width()) * over.height(),
                 qPrintable(QStringLiteral("(%1, %2) covers less").arg(x).arg(y)));
      }
    }
  }

  // In the window itself: the texts of each watching window fit it, and a
  // window the player has moved opens there again.
  void fitsItsTextsAndComesBackWhereMoved_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("Russian") << "Russian";
    QTest::newRow("English") << "English";
  }
  void fitsItsTextsAndComesBackWhereMoved() {
    QFETCH(QString, language);
    const std::unique_ptr<QTranslator> translator = testing::Language(language);
    TInstalled installed(translator.get());
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    LoadLines(w.game(), "Killer", {"kll", "jmp -1"});
    LoadLines(w.game(), "Victim", {"set 3,7", "trn 1", "jmp -1"});
    frm.StartPlaced(std::vector<TPlacement>{{1, 5, 5, 2}, {2, 5, 4, 3}});
    frm.InspectCell(5, 4);
    frm.tmrMainTimer();  // destroyed: the longest texts
    frm.ShowPopulation();
    frm.ShowHelp();
    for (QWidget* window : std::initializer_list<QWidget*>{frm.Inspector, frm.PopulationWindow, frm.HelpWindow}) {
      QCoreApplication::processEvents();
      QVERIFY2(ClippedLabel(*window).isEmpty(), qPrintable(ClippedLabel(*window)));
      QVERIFY(window->width() >= window->minimumSizeHint().width());
      QVERIFY(window->height() >= window->minimumSizeHint().height());
    }
    QVERIFY(frm.Inspector->lblLost->height() >= frm.Inspector->lblLost->heightForWidth(frm.Inspector->lblLost->width()));

    // Moved by the player, closed, opened again: where the player put it.
    const QPoint moved = frm.Inspector->pos() + QPoint(37, 23);
    frm.Inspector->move(moved);
    QCoreApplication::processEvents();
    QVERIFY(frm.Inspector->MovedByPlayer());
    QTest::keyClick(frm.Inspector, Qt::Key_Escape);
    QVERIFY(!frm.Inspector->isVisible());
    frm.InspectCell(5, 5);
    QCOMPARE(frm.Inspector->pos(), moved);
    QVERIFY(!frm.PopulationWindow->MovedByPlayer());
  }
};

QTEST_MAIN(TToolPlacementTest)
#include "tool_placement_qtest.moc"
