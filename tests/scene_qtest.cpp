// The window picture: arena looks, machines, idle discs, toolbar and the
// picker panel, checked pixel by pixel in the window's back buffer.

#include <QtTest>
#include <algorithm>
#include <memory>
#include <set>

#include "shown_game.h"
#include "view/canvas.h"
#include "view/scene_pictures.h"
#include "window/untMain.h"

using namespace tavik;

namespace {

constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kGrey = qRgb(180, 180, 180);
constexpr QRgb kArenaBlue = qRgb(23, 52, 79);
constexpr QRgb kSlate = qRgb(75, 100, 122);

// A machine colour found nowhere else in the picture.
constexpr std::uint32_t kMachineColor = RGB(40, 220, 60);

// The top-left pixel of cell (X, Y), in x or y.
int CellOrigin(int Index, int CellSize) { return 10 + (Index - 1) * CellSize; }

void Place(TGameState& S, int X, int Y, int Dir, std::uint32_t Color = kMachineColor) {
  S.Arena(X, Y).Free = 0;
  S.Arena(X, Y).Owner = 1;
  S.Arena(X, Y).Dir = static_cast<std::uint8_t>(Dir);
  S.Arena.Color(X, Y) = Color;
}

QString Where(int X, int Y) { return QStringLiteral("(%1, %2)").arg(X).arg(Y); }

// The pixels of Box where two pictures differ.
std::set<std::pair<int, int>> Changed(const QImage& Before, const QImage& After, QRect Box) {
  std::set<std::pair<int, int>> changed;
  for (int y = Box.top(); y <= Box.bottom(); ++y)
    for (int x = Box.left(); x <= Box.right(); ++x)
      if (Before.pixel(x, y) != After.pixel(x, y)) changed.insert({x, y});
  return changed;
}

// The direction-1 chevron of a small cell, as offsets from the cell's corner;
// the other directions are its mirror images.
const QList<QPoint> kLeftChevron = {{7, 13}, {6, 12}, {5, 11}, {4, 10},
                                    {4, 9},  {5, 8},  {6, 7},  {7, 6}};

QList<QPoint> Chevron(int Dir) {
  QList<QPoint> points;
  for (const QPoint p : kLeftChevron) {
    switch (Dir) {
      case 1:
        points << p;
        break;
      case 2:
        points << QPoint(p.y(), p.x());
        break;
      case 3:
        points << QPoint(19 - p.x(), p.y());
        break;
      case 4:
        points << QPoint(p.y(), 19 - p.x());
        break;
      default:
        break;
    }
  }
  return points;
}

}  // namespace

class TSceneTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TfrmMain> Frm;
  TScenePictures Pics;
  QStringList Errors;

  // The picture of S as the window draws it.
  QImage Render(const testing::TShownGame& S) {
    Frm->Game() = S;
    Frm->Session() = S;
    Frm->DrawScene();
    return Frm->BackBuffer.copy();
  }

  // The background at row y: nothing but the background picture is ever
  // drawn in the margin left of the arena.
  static QRgb Background(const QImage& Image, int Y) { return Image.pixel(5, Y); }

 private slots:
  void initTestCase() {
    Frm = std::make_unique<TfrmMain>([this](QWidget*, const QString& m) { Errors << m; });
    Pics = TScenePictures::Load();
    QVERIFY(Errors.isEmpty());
    QCOMPARE(Frm->BackBuffer.size(), QSize(716, 533));
  }

  // A large-look machine is a plain disc in its colour, 8 x 8 inside its
  // cell, with one white pixel on the side it faces.
  void largeLookMachine_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("dir");
    QTest::addColumn<QPoint>("mark");  // offset from the cell's corner; (-1, -1) for none
    QTest::newRow("left, first cell") << 1 << 1 << 1 << QPoint(2, 4);
    QTest::newRow("up, last cell") << 40 << 40 << 2 << QPoint(4, 2);
    QTest::newRow("right") << 17 << 23 << 3 << QPoint(7, 4);
    QTest::newRow("down, last column") << 40 << 1 << 4 << QPoint(4, 7);
    QTest::newRow("direction 0") << 5 << 9 << 0 << QPoint(-1, -1);
    QTest::newRow("direction 5") << 5 << 9 << 5 << QPoint(-1, -1);
    QTest::newRow("direction 255") << 30 << 2 << 255 << QPoint(-1, -1);
  }
  void largeLookMachine() {
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, dir);
    QFETCH(QPoint, mark);
    auto S = testing::NewShownGame(kLargeGrid);
    S->Running = 1;
    S->Programs[1].Color = RGB(255, 255, 0);  // the machine's own copy decides
    const QImage empty = Render(*S);
    Place(*S, x, y, dir);
    const QImage image = Render(*S);

    const int x0 = CellOrigin(x, 10), y0 = CellOrigin(y, 10);
    const auto changed = Changed(empty, image, QRect(x0, y0, 10, 10));
    QVERIFY(!changed.empty());
    int left = 1000, right = -1, top = 1000, bottom = -1;
    for (const auto& [px, py] : changed) {
      left = std::min(left, px), right = std::max(right, px);
      top = std::min(top, py), bottom = std::max(bottom, py);
      // Point symmetry of the disc: no pen of another colour, no dent.
      QVERIFY2(changed.count({2 * x0 + 9 - px, 2 * y0 + 9 - py}), qPrintable(Where(px, py)));
      const bool isMark = mark.x() >= 0 && px == x0 + mark.x() && py == y0 + mark.y();
      QCOMPARE(image.pixel(px, py), isMark ? kWhite : ToQRgb(kMachineColor));
    }
    QCOMPARE(QRect(QPoint(left, top), QPoint(right, bottom)), QRect(x0 + 1, y0 + 1, 8, 8));
    if (mark.x() >= 0) QVERIFY(changed.count({x0 + mark.x(), y0 + mark.y()}));
  }

  // A small-look machine without a mark: an 18 x 18 disc in its colour with
  // a closed white outline and no white inside.
  void smallLookDisc_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("dir");
    QTest::newRow("first cell, direction 0") << 1 << 1 << 0;
    QTest::newRow("last cell, direction 5") << 20 << 20 << 5;
    QTest::newRow("inner cell, direction 9") << 7 << 13 << 9;
  }
  void smallLookDisc() {
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, dir);
    auto S = testing::NewShownGame(kSmallGrid);
    S->Running = 1;
    const QImage empty = Render(*S);
    Place(*S, x, y, dir);
    const QImage image = Render(*S);

    const int x0 = CellOrigin(x, 20), y0 = CellOrigin(y, 20);
    const auto disc = Changed(empty, image, QRect(x0, y0, 20, 20));
    QVERIFY(!disc.empty());
    int left = 1000, right = -1, top = 1000, bottom = -1, inside = 0;
    for (const auto& [px, py] : disc) {
      left = std::min(left, px), right = std::max(right, px);
      top = std::min(top, py), bottom = std::max(bottom, py);
      QVERIFY2(disc.count({2 * x0 + 19 - px, 2 * y0 + 19 - py}), qPrintable(Where(px, py)));
      const auto in = [&](int dx, int dy) { return disc.count({px + dx, py + dy}) > 0; };
      const bool rim4 = !in(-1, 0) || !in(1, 0) || !in(0, -1) || !in(0, 1);
      const bool rim8 = rim4 || !in(-1, -1) || !in(1, -1) || !in(-1, 1) || !in(1, 1);
      const QRgb pixel = image.pixel(px, py);
      if (rim4) {
        QVERIFY2(pixel == kWhite, qPrintable(Where(px, py)));  // the outline is closed
      } else if (!rim8) {
        QVERIFY2(pixel == ToQRgb(kMachineColor), qPrintable(Where(px, py)));
        ++inside;
      } else {
        QVERIFY2(pixel == kWhite || pixel == ToQRgb(kMachineColor), qPrintable(Where(px, py)));
      }
    }
    QCOMPARE(QRect(QPoint(left, top), QPoint(right, bottom)), QRect(x0 + 1, y0 + 1, 18, 18));
    QVERIFY(inside > 100);
  }

  // The chevron: exactly eight white pixels over the plain disc, end points
  // left out.
  void smallLookChevron_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("dir");
    QTest::addColumn<QList<QPoint>>("mark");
    QTest::newRow("left, first cell") << 1 << 1 << 1 << Chevron(1);
    QTest::newRow("up") << 7 << 13 << 2 << Chevron(2);
    QTest::newRow("right, last cell") << 20 << 20 << 3 << Chevron(3);
    QTest::newRow("down, last column") << 20 << 1 << 4 << Chevron(4);
    QTest::newRow("direction 5: no mark") << 7 << 13 << 5 << QList<QPoint>();
  }
  void smallLookChevron() {
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, dir);
    QFETCH(QList<QPoint>, mark);
    auto S = testing::NewShownGame(kSmallGrid);
    S->Running = 1;
    Place(*S, x, y, 0);
    const QImage plain = Render(*S);
    S->Arena(x, y).Dir = static_cast<std::uint8_t>(dir);
    const QImage image = Render(*S);

    const int x0 = CellOrigin(x, 20), y0 = CellOrigin(y, 20);
    std::set<std::pair<int, int>> expected;
    for (const QPoint p : mark) expected.insert({x0 + p.x(), y0 + p.y()});
    QCOMPARE(Changed(plain, image, image.rect()), expected);
    for (const auto& [px, py] : expected) QCOMPARE(image.pixel(px, py), kWhite);
  }

  // The small look is a grey lattice and nothing else, whatever the arena
  // holds: no idle discs, and no cell beyond the first 20 x 20.
  void smallLookLattice_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<QList<QPoint>>("machines");
    QTest::newRow("idle, machines in the arena")
        << false << QList<QPoint>{{3, 4}, {20, 20}, {25, 30}};
    QTest::newRow("running, machines only beyond 20 x 20")
        << true << QList<QPoint>{{21, 1}, {1, 21}, {21, 21}, {40, 40}, {33, 5}};
  }
  void smallLookLattice() {
    QFETCH(bool, running);
    QFETCH(QList<QPoint>, machines);
    auto S = testing::NewShownGame(kSmallGrid);
    S->Running = running;
    const QImage empty = Render(*S);
    for (const QPoint m : machines) Place(*S, m.x(), m.y(), kDirRight);
    const QImage image = Render(*S);
    QVERIFY(image == empty);

    std::set<int> lines;
    for (int k = 0; k <= 20; ++k) lines.insert(10 + 20 * k);
    for (int t = 10; t <= 410; ++t) {
      for (const int at : lines) {
        QVERIFY2(image.pixel(at, t) == kGrey, qPrintable(Where(at, t)));
        QVERIFY2(image.pixel(t, at) == kGrey, qPrintable(Where(t, at)));
      }
    }
    for (int t = 9; t <= 411; ++t) {
      for (const int beside : {9, 411}) {
        QVERIFY2(image.pixel(beside, t) == Background(image, t), qPrintable(Where(beside, t)));
        QVERIFY2(image.pixel(t, beside) == Background(image, beside), qPrintable(Where(t, beside)));
      }
    }
    for (int y = 11; y < 410; ++y) {
      for (int x = 11; x < 410; ++x) {
        if (lines.count(x) || lines.count(y)) continue;
        QVERIFY2(image.pixel(x, y) == Background(image, y), qPrintable(Where(x, y)));
      }
    }
  }

  // The large look: a dark-blue square with a grey outline, 10..409.
  void largeLookArena() {
    auto S = testing::NewShownGame(kLargeGrid);
    S->Running = 1;
    const QImage image = Render(*S);
    for (int t = 10; t <= 409; ++t) {
      for (const int edge : {10, 409}) {
        QVERIFY2(image.pixel(edge, t) == kGrey, qPrintable(Where(edge, t)));
        QVERIFY2(image.pixel(t, edge) == kGrey, qPrintable(Where(t, edge)));
      }
    }
    for (int y = 11; y <= 408; ++y)
      for (int x = 11; x <= 408; ++x)
        QVERIFY2(image.pixel(x, y) == kArenaBlue, qPrintable(Where(x, y)));
    for (int t = 9; t <= 410; ++t) {
      for (const int beside : {9, 410}) {
        QVERIFY2(image.pixel(beside, t) == Background(image, t), qPrintable(Where(beside, t)));
        QVERIFY2(image.pixel(t, beside) == Background(image, beside), qPrintable(Where(t, beside)));
      }
    }
  }

  // Idle, the large look shows a black disc in every cell, whatever the
  // arena holds.
  void largeLookIdleDiscs() {
    auto S = testing::NewShownGame(kLargeGrid);
    Place(*S, 5, 6, kDirLeft);
    Place(*S, 40, 40, kDirDown);
    const QImage image = Render(*S);
    S->Running = 1;
    const QImage running = Render(*S);
    // The idle disc covers what a machine's disc covers, in black.
    bool disc[8][8];
    for (int dy = 0; dy < 8; ++dy)
      for (int dx = 0; dx < 8; ++dx)
        disc[dy][dx] =
            running.pixel(CellOrigin(5, 10) + 1 + dx, CellOrigin(6, 10) + 1 + dy) != kArenaBlue;
    QVERIFY(disc[3][0] && disc[4][7] && !disc[0][0]);
    for (int Y = 1; Y <= 40; ++Y) {
      for (int X = 1; X <= 40; ++X) {
        const int x0 = CellOrigin(X, 10), y0 = CellOrigin(Y, 10);
        for (int dy = 0; dy < 8; ++dy) {
          for (int dx = 0; dx < 8; ++dx) {
            const int x = x0 + 1 + dx, y = y0 + 1 + dy;
            QVERIFY2(image.pixel(x, y) == (disc[dy][dx] ? kBlack : kArenaBlue),
                     qPrintable(Where(x, y)));
          }
        }
        if (X > 1 && Y > 1) QCOMPARE(image.pixel(x0, y0), kArenaBlue);
      }
    }
  }

  void toolbar_data() {
    QTest::addColumn<bool>("running");
    QTest::newRow("idle") << false;
    QTest::newRow("running") << true;
  }
  void toolbar() {
    QFETCH(bool, running);
    auto S = testing::NewShownGame();
    S->Running = running;
    const QImage image = Render(*S);
    const auto at = [&](int x, int y) { return image.copy(x, y, 32, 32); };
    QVERIFY(Pics.OpenProg != Pics.OpenProgUS);
    QVERIFY(at(16, 432) == (running ? Pics.OpenProgUS : Pics.OpenProg));
    QVERIFY(at(64, 432) == Pics.ClearList);
    QVERIFY(at(112, 432) == Pics.RunProg);
    QVERIFY(at(160, 432) == (running ? Pics.Spd1 : Pics.BtnTurnam));
    QCOMPARE(at(208, 432) == Pics.Spd2, running);
    QCOMPARE(at(256, 432) == Pics.Spd3, running);
    // The "турнир" caption under the tournament picture only while idle.
    bool caption = false;
    for (int y = 466; y <= 477; ++y)
      for (int x = 159; x <= 199; ++x) caption |= image.pixel(x, y) != Background(image, y);
    QCOMPARE(caption, !running);
  }

  // The open picker: a slate panel with a white outline and rounded
  // corners, and the five picker pictures at their buttons' places.
  void pickerPanel() {
    auto S = testing::NewShownGame();
    const QImage closed = Render(*S);
    S->PickerShown = 1;
    const QImage image = Render(*S);
    const int left = 95, right = Frm->BufferWidth - 95 - 1, top = 30, bottom = 299;
    QCOMPARE(right, 620);
    for (int y = top + 10; y <= bottom - 10; ++y) {
      QCOMPARE(image.pixel(left, y), kWhite);
      QCOMPARE(image.pixel(right, y), kWhite);
      QCOMPARE(image.pixel(left - 1, y), closed.pixel(left - 1, y));
      QCOMPARE(image.pixel(right + 1, y), closed.pixel(right + 1, y));
    }
    for (int x = left + 10; x <= right - 10; ++x) {
      QCOMPARE(image.pixel(x, top), kWhite);
      QCOMPARE(image.pixel(x, bottom), kWhite);
      QCOMPARE(image.pixel(x, top - 1), closed.pixel(x, top - 1));
      QCOMPARE(image.pixel(x, bottom + 1), closed.pixel(x, bottom + 1));
    }
    for (const QPoint corner :
         {QPoint(left, top), QPoint(right, top), QPoint(left, bottom), QPoint(right, bottom)})
      QCOMPARE(image.pixel(corner), closed.pixel(corner));

    const QList<std::pair<QPoint, const QImage*>> buttons = {{{416, 56}, &Pics.BtnAdd},
                                                             {{416, 96}, &Pics.BtnDel},
                                                             {{416, 136}, &Pics.BtnEdit},
                                                             {{416, 176}, &Pics.BtnOk},
                                                             {{416, 216}, &Pics.BtnDelAll}};
    for (const auto& [corner, picture] : buttons)
      QVERIFY2(image.copy(QRect(corner, QSize(32, 32))) == *picture,
               qPrintable(Where(corner.x(), corner.y())));
    const QRect pictures(416, 56, 32, 216 + 32 - 56);
    for (int y = top + 1; y < bottom; ++y) {
      for (int x = left + 1; x < right; ++x) {
        const bool nearCorner =
            (x < left + 10 || x > right - 10) && (y < top + 10 || y > bottom - 10);
        if (nearCorner || pictures.contains(x, y)) continue;
        QVERIFY2(image.pixel(x, y) == kSlate, qPrintable(Where(x, y)));
      }
    }
  }

  // A shown result hides the picker panel.
  void resultBoxInsteadOfPicker() {
    auto S = testing::NewShownGame();
    S->ResultShown = 1;
    S->IsDraw = 1;
    const QImage result = Render(*S);
    S->PickerShown = 1;
    QVERIFY(Render(*S) == result);
    S->ResultShown = 0;
    QVERIFY(Render(*S) != result);
  }
};

QTEST_MAIN(TSceneTest)
#include "scene_qtest.moc"
