// The result box at the end of a match: its lines for a win and a draw, the
// winner's name as the player wrote it, and where the box and its colour
// square fall in the picture.

#include <QtTest>
#include <memory>

#include "shown_game.h"
#include "view/canvas.h"
#include "view/result_box.h"
#include "view/scene.h"

using namespace tavik;

namespace {

constexpr QRgb kWhite = qRgb(255, 255, 255);

QString Where(int X, int Y) { return QStringLiteral("(%1, %2)").arg(X).arg(Y); }

// Two programs, "first" and "second", whose highest generations differ.
std::unique_ptr<testing::TShownGame> EndedMatch() {
  auto S = testing::NewShownGame();
  testing::AddProgram(*S, {"mov 1 1"}, "first");
  testing::AddProgram(*S, {"mov 1 1"}, "second");
  S->Programs[1].MaxGeneration = 4;
  S->Programs[2].MaxGeneration = 9;
  S->Running = 1;
  S->ResultShown = 1;
  return S;
}

// The window's layout, on a buffer of the given size.
TSceneLayout Layout(int Width, int Height) {
  return {{16, 432, 48, 464},
          {64, 432, 96, 464},
          {112, 432, 144, 464},
          {160, 432, 192, 464},
          {160, 432, 192, 464},
          {208, 432, 240, 464},
          {256, 432, 288, 464},
          {416, 56},
          {416, 96},
          {416, 136},
          {416, 176},
          {416, 216},
          Width,
          Height};
}

}  // namespace

class TResultBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void lines_data() {
    QTest::addColumn<bool>("draw");
    QTest::addColumn<int>("winner");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("cycles");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("win by program 2")
        << false << 2 << 12 << 345
        << QStringList{"2: second победил.", "Общее количество времени эмуляции: 12 секунд.",
                       "Общее количество циклов эмуляции: 345.",
                       "Количество поколений процессов: 9."};
    QTest::newRow("win by program 1 at once, many cycles")
        << false << 1 << 0 << 1234567
        << QStringList{"1: first победил.", "Общее количество времени эмуляции: 0 секунд.",
                       "Общее количество циклов эмуляции: 1234567.",
                       "Количество поколений процессов: 4."};
    QTest::newRow("draw") << true << 0 << 75 << 50000
                          << QStringList{"Ничья!", "Общее количество времени эмуляции: 75 секунд.",
                                         "Общее количество циклов эмуляции: 50000."};
    QTest::newRow("draw with a winner left from before")
        << true << 2 << 3 << 50000
        << QStringList{"Ничья!", "Общее количество времени эмуляции: 3 секунд.",
                       "Общее количество циклов эмуляции: 50000."};
  }
  void lines() {
    QFETCH(bool, draw);
    QFETCH(int, winner);
    QFETCH(int, seconds);
    QFETCH(int, cycles);
    QFETCH(QStringList, lines);
    auto S = EndedMatch();
    S->IsDraw = draw;
    S->Winner = static_cast<std::uint8_t>(winner);
    S->ElapsedSeconds = seconds;
    S->CycleCount = cycles;
    // A machine's copy of the winner is not what the box reports.
    S->Arena(1, 1).Free = 0;
    S->Arena(1, 1).Owner = 2;
    S->Arena.Place(TArena::Index(1, 1), S->Programs[2]);
    S->Arena.Name(1, 1).Assign("copy");
    QCOMPARE(ResultBoxLines(ResultFigures(*S, *S)), lines);
  }

  // Names are bytes from the program file: UTF-8 when they are, else
  // Windows-1251.
  void winnerName_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("UTF-8") << QByteArray("\xD0\x81\xD0\xB6\xD0\xB8\xD0\xBA") << "Ёжик";
    QTest::newRow("Windows-1251") << QByteArray("\xA8\xE6\xE8\xEA") << "Ёжик";
    QTest::newRow("ten UTF-8 letters") << QByteArray("Ёжик-побед") << "Ёжик-побед";
    // A line that is no UTF-8 further on gives its first 10 bytes, which may
    // cut a letter in two.
    QTest::newRow("UTF-8 cut at 10 bytes") << QByteArray("\xD0\x81\xD0\xB6-\xD1\x91\xD0\xB6\xD0") << "Ёж-ёж";
  }
  void winnerName() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    auto S = EndedMatch();
    S->Programs[2].Name.Assign(std::string_view(bytes.constData(), bytes.size()));
    S->Winner = 2;
    QCOMPARE(ResultBoxLines(ResultFigures(*S, *S)).value(0),
             QStringLiteral("2: ") + shown + QStringLiteral(" победил."));
  }

  // The box: the background picture in a white 400 x 200 frame centred on
  // the buffer (halves rounded down), and the winner's colour square.
  void box_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("draw");
    QTest::newRow("win") << 716 << 533 << false;
    QTest::newRow("draw") << 716 << 533 << true;
    QTest::newRow("win, odd width") << 717 << 534 << false;
  }
  void box() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, draw);
    auto S = EndedMatch();
    S->IsDraw = draw;
    S->Winner = draw ? 0 : 2;
    S->ElapsedSeconds = 12;
    S->CycleCount = 345;
    QImage image(width, height, QImage::Format_RGB32);
    TSceneRenderer renderer(image, TScenePictures::Load(), Layout(width, height));
    S->ResultShown = 0;
    renderer.Draw(*S, *S, height);
    const QImage without = image.copy();
    S->ResultShown = 1;
    renderer.Draw(*S, *S, height);

    const int cx = width / 2, cy = height / 2;
    for (int x = cx - 200; x <= cx + 199; ++x) {
      for (const int y : {cy - 100, cy + 99})
        QVERIFY2(image.pixel(x, y) == kWhite, qPrintable(Where(x, y)));
      for (const int y : {cy - 101, cy + 100})
        QVERIFY2(image.pixel(x, y) == without.pixel(x, y), qPrintable(Where(x, y)));
    }
    for (int y = cy - 100; y <= cy + 99; ++y) {
      for (const int x : {cx - 200, cx + 199})
        QVERIFY2(image.pixel(x, y) == kWhite, qPrintable(Where(x, y)));
      for (const int x : {cx - 201, cx + 200})
        QVERIFY2(image.pixel(x, y) == without.pixel(x, y), qPrintable(Where(x, y)));
    }
    // The background picture stretched over the box: its dark top and its
    // light bottom, right of the text.
    QCOMPARE(image.pixel(cx + 190, cy - 95), qRgb(49, 60, 102));
    QCOMPARE(image.pixel(cx + 190, cy + 97), qRgb(104, 143, 161));

    const QRect square(cx - 190, cy - 88, 10, 10);
    if (draw) {
      // Plain background, as at the same rows right of the text.
      QVERIFY(image.copy(square) == image.copy(square.translated(370, 0)));
      return;
    }
    for (int y = square.top(); y <= square.bottom(); ++y) {
      for (int x = square.left(); x <= square.right(); ++x) {
        const bool edge =
            x == square.left() || x == square.right() || y == square.top() || y == square.bottom();
        QVERIFY2(image.pixel(x, y) == (edge ? kWhite : ToQRgb(kPalette[2])),
                 qPrintable(Where(x, y)));
      }
    }
    QVERIFY(image.pixel(square.right() + 1, cy - 84) != kWhite);
    QVERIFY(image.pixel(square.left() - 1, cy - 84) != kWhite);
  }

  // The box shows the figures of the frame that first showed it until a
  // frame without it; the next result brings its own.
  void figuresKeptWhileShown() {
    auto S = EndedMatch();
    S->Winner = 2;
    S->ElapsedSeconds = 12;
    S->CycleCount = 345;
    QImage image(716, 533, QImage::Format_RGB32);
    TSceneRenderer renderer(image, TScenePictures::Load(), Layout(716, 533));
    const QRect box(358 - 200, 266 - 100, 400, 200);
    renderer.Draw(*S, *S, 533);
    const QImage first = image.copy(box);

    S->ElapsedSeconds = 0;
    S->CycleCount = 0;
    S->Programs[2].MaxGeneration = 1;
    renderer.Draw(*S, *S, 533);
    QVERIFY(image.copy(box) == first);

    S->ResultShown = 0;
    renderer.Draw(*S, *S, 533);
    S->ResultShown = 1;
    renderer.Draw(*S, *S, 533);
    QVERIFY(image.copy(box) != first);
    S->ElapsedSeconds = 12;
    S->CycleCount = 345;
    S->Programs[2].MaxGeneration = 9;
    S->ResultShown = 0;
    renderer.Draw(*S, *S, 533);
    S->ResultShown = 1;
    renderer.Draw(*S, *S, 533);
    QVERIFY(image.copy(box) == first);
  }
};

QTEST_MAIN(TResultBoxTest)
#include "result_box_qtest.moc"
