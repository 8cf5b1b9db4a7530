// The standings table: which program each row shows, the highlight of
// wiped-out programs during a visible match, and the rows' colour squares.

#include <QtTest>
#include <memory>
#include <utility>

#include "shown_game.h"
#include "view/canvas.h"
#include "view/standings.h"
#include "window/untMain.h"

using namespace tavik;

namespace {

constexpr QRgb kWhite = qRgb(255, 255, 255);

// The top of row n's text.
int RowTop(int n) { return 15 * n + 15; }

QString Where(int X, int Y) { return QStringLiteral("(%1, %2)").arg(X).arg(Y); }

// A game with one program per live count, named "P1", "P2", ...
std::unique_ptr<testing::TShownGame> GameWith(const QList<int>& Live, bool Running, bool Tournament) {
  auto S = testing::NewShownGame();
  for (int k = 1; k <= Live.size(); ++k) {
    testing::AddProgram(*S, {"mov 1 1"}, QStringLiteral("P%1").arg(k).toStdString());
    S->LiveCount[k] = Live[k - 1];
    S->Programs[k].MaxGeneration = k;
  }
  S->Running = Running;
  S->TournamentMode = Tournament;
  return S;
}

QList<int> ProgramOrder(int M) {
  QList<int> order;
  for (int k = 1; k <= M; ++k) order << k;
  return order;
}

}  // namespace

class TStandingsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TfrmMain> Frm;

  QImage Render(const testing::TShownGame& S) {
    Frm->Game() = S;
    Frm->Session() = S;
    Frm->DrawScene();
    return Frm->BackBuffer.copy();
  }

  // Row n shows program k: its colour square, 10 x 10 with a white outline.
  void CheckColourSquare(const QImage& Image, int n, int k) {
    const int top = RowTop(n) + 2, bottom = top + 9;
    for (int y = top; y <= bottom; ++y) {
      for (int x = 478; x <= 487; ++x) {
        const bool edge = x == 478 || x == 487 || y == top || y == bottom;
        const QRgb expected = edge ? kWhite : ToQRgb(kPalette[k]);
        QVERIFY2(Image.pixel(x, y) == expected,
                 qPrintable(QStringLiteral("row %1 %2").arg(n).arg(Where(x, y))));
      }
      QVERIFY(Image.pixel(477, y) != kWhite);
      QVERIFY(Image.pixel(488, y) != kWhite);
    }
  }

  // Highlighted: the dark-red picture over 426..699 x top..top+13 in a white
  // frame. Otherwise the row's ends show the plain background.
  void CheckHighlight(const QImage& Image, const QImage& Plain, int n, bool Highlighted) {
    const int top = RowTop(n), bottom = top + 13;
    const auto where = [n](int x, int y) {
      return QStringLiteral("row %1 %2").arg(n).arg(Where(x, y));
    };
    for (int y = top; y <= bottom; ++y) {
      for (const int x : {426, 699}) {
        if (Highlighted) {
          QVERIFY2(Image.pixel(x, y) == kWhite, qPrintable(where(x, y)));
        } else {
          QVERIFY2(Image.pixel(x, y) == Plain.pixel(x, y), qPrintable(where(x, y)));
        }
      }
      QVERIFY2(Image.pixel(425, y) == Plain.pixel(425, y), qPrintable(where(425, y)));
      QVERIFY2(Image.pixel(700, y) == Plain.pixel(700, y), qPrintable(where(700, y)));
    }
    for (int x = 426; x <= 699; ++x) {
      if (Highlighted) {
        QVERIFY2(Image.pixel(x, top) == kWhite, qPrintable(where(x, top)));
        QVERIFY2(Image.pixel(x, bottom) == kWhite, qPrintable(where(x, bottom)));
      }
      // The blank line between two rows is never touched.
      QVERIFY2(Image.pixel(x, bottom + 1) == Plain.pixel(x, bottom + 1),
               qPrintable(where(x, bottom + 1)));
    }
    // Where no text lies: both ends of the row, inside the frame.
    for (const auto& [from, to] : {std::pair{427, 435}, std::pair{680, 698}}) {
      for (int y = top + 1; y < bottom; ++y) {
        for (int x = from; x <= to; ++x) {
          const QRgb pixel = Image.pixel(x, y);
          if (Highlighted) {
            QVERIFY2(qRed(pixel) >= 82 && qGreen(pixel) == 0 && qBlue(pixel) == 0,
                     qPrintable(where(x, y)));
          } else {
            QVERIFY2(pixel == Plain.pixel(x, y), qPrintable(where(x, y)));
          }
        }
      }
    }
  }

 private slots:
  void initTestCase() {
    Frm = std::make_unique<TfrmMain>([](QWidget*, const QString& m) { QFAIL(qPrintable(m)); });
  }

  // During a visible match the rows are ranked by live machines, most
  // first, equal counts left where the game's exchange puts them; a program
  // with no machines left is highlighted.
  void rankedOrder_data() {
    QTest::addColumn<QList<int>>("live");
    QTest::addColumn<QList<int>>("rows");  // the program shown in row 1, 2, ...
    QTest::newRow("1 2 3") << QList<int>{1, 2, 3} << QList<int>{3, 2, 1};
    QTest::newRow("0 0 1") << QList<int>{0, 0, 1} << QList<int>{3, 2, 1};
    QTest::newRow("2 2 0") << QList<int>{2, 2, 0} << QList<int>{2, 1, 3};
    QTest::newRow("5 0 5 0") << QList<int>{5, 0, 5, 0} << QList<int>{1, 3, 2, 4};
    QTest::newRow("0 3 0 3") << QList<int>{0, 3, 0, 3} << QList<int>{2, 4, 3, 1};
    QTest::newRow("1 0 2 0 1") << QList<int>{1, 0, 2, 0, 1} << QList<int>{3, 1, 5, 4, 2};
    QTest::newRow("all equal") << QList<int>{4, 4, 4, 4} << ProgramOrder(4);
    QTest::newRow("all 0") << QList<int>{0, 0, 0} << ProgramOrder(3);
    QTest::newRow("one program, wiped out") << QList<int>{0} << ProgramOrder(1);
    QTest::newRow("thirty, all 0") << QList<int>(30, 0) << ProgramOrder(30);
  }
  void rankedOrder() {
    QFETCH(QList<int>, live);
    QFETCH(QList<int>, rows);
    const auto S = GameWith(live, true, false);
    const TStandingsOrder order = StandingsOrder(*S, *S);
    QVERIFY(order.Ranked);
    QCOMPARE(order.Rows, int(live.size()));
    QCOMPARE(QList<int>(order.Program.begin(), order.Program.begin() + order.Rows), rows);

    const QImage image = Render(*S);
    const QImage plain = [&] {
      auto none = testing::NewShownGame();
      none->Running = 1;
      return Render(*none);
    }();
    for (int n = 1; n <= rows.size(); ++n) {
      const int k = rows[n - 1];
      CheckHighlight(image, plain, n, live[k - 1] == 0);
      if (QTest::currentTestFailed()) return;
      CheckColourSquare(image, n, k);
      if (QTest::currentTestFailed()) return;
    }
    // Nothing below the last row.
    if (rows.size() < 30) {
      const int n = rows.size() + 1;
      QVERIFY(image.copy(426, RowTop(n), 274, 14) == plain.copy(426, RowTop(n), 274, 14));
    }
  }

  // Idle or in a tournament the rows are in program order and never
  // highlighted, whatever the counts.
  void programOrder_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("tournament");
    QTest::addColumn<QList<int>>("live");
    QTest::newRow("idle") << false << false << QList<int>{0, 3, 0};
    QTest::newRow("tournament") << true << true << QList<int>{0, 3, 7, 0};
    QTest::newRow("after a tournament") << false << true << QList<int>{1, 0};
    QTest::newRow("idle, thirty") << false << false << QList<int>(30, 0);
  }
  void programOrder() {
    QFETCH(bool, running);
    QFETCH(bool, tournament);
    QFETCH(QList<int>, live);
    const auto S = GameWith(live, running, tournament);
    const TStandingsOrder order = StandingsOrder(*S, *S);
    QVERIFY(!order.Ranked);
    QCOMPARE(QList<int>(order.Program.begin(), order.Program.begin() + order.Rows),
             ProgramOrder(live.size()));

    const QImage image = Render(*S);
    const QImage plain = [&] {
      auto none = testing::NewShownGame();
      none->Running = running;
      return Render(*none);
    }();
    for (int n = 1; n <= live.size(); ++n) {
      CheckHighlight(image, plain, n, false);
      if (QTest::currentTestFailed()) return;
      CheckColourSquare(image, n, n);
      if (QTest::currentTestFailed()) return;
    }
  }

  // Without programs there is no table at all, even when the tables still
  // hold programs from before.
  void noPrograms_data() {
    QTest::addColumn<bool>("running");
    QTest::newRow("idle") << false;
    QTest::newRow("running") << true;
  }
  void noPrograms() {
    QFETCH(bool, running);
    auto fresh = testing::NewShownGame();
    fresh->Running = running;
    const QImage empty = Render(*fresh);

    // Right of the arena, down to the toolbar, only the background: the
    // margin left of the arena shows it row by row.
    for (int y = 0; y <= 480; ++y)
      for (int x = 412; x < empty.width(); ++x)
        QVERIFY2(empty.pixel(x, y) == empty.pixel(5, y), qPrintable(Where(x, y)));

    auto S = GameWith({0, 2, 0}, running, false);
    QVERIFY(Render(*S) != empty);
    S->ProgramCount = 0;
    QVERIFY(Render(*S) == empty);
  }
};

QTEST_MAIN(TStandingsTest)
#include "standings_qtest.moc"
