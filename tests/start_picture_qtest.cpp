// The picture of a match just started: the new placement, the match's
// toolbar and no arena-size label, drawn at once, before any cycle has run;
// and kept when the match is paused before its first cycle.
#include <QtTest>

#include "view/canvas.h"
#include "view/scene_pictures.h"
#include "window_fixture.h"

using namespace tavik;
using namespace tavik::testing;

namespace {

// Whether the back buffer shows every machine of the arena in its colour
// (the disc's middle) and the idle look nowhere.
QString ArenaDifference(const TfrmMain& Frm) {
  const TGameState& S = Frm.Game();
  const int size = Frm.Session().CellSize;
  for (int Y = 1; Y <= S.GridSize; ++Y) {
    for (int X = 1; X <= S.GridSize; ++X) {
      const int cx = 10 + (X - 1) * size + size / 2, cy = 10 + (Y - 1) * size + size / 2 + 1;
      const QRgb shown = Frm.BackBuffer.pixel(cx, cy);
      const bool free = S.Arena(X, Y).Free;
      if (!free && shown != ToQRgb(S.Arena.Color(X, Y)))
        return QStringLiteral("machine at (%1, %2) not drawn").arg(X).arg(Y);
      if (free && shown == qRgb(0, 0, 0)) return QStringLiteral("idle disc at (%1, %2)").arg(X).arg(Y);
    }
  }
  return {};
}

}  // namespace

class TStartPictureTest : public QObject {
  Q_OBJECT

 private slots:
  // Started from idle with the key or the button, and then paused at once:
  // the picture is the match's from the start, not the idle one.
  void drawnBeforeTheFirstCycle_data() {
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<bool>("pause");
    QTest::newRow("button") << false << false;
    QTest::newRow("button, then paused") << false << true;
    QTest::newRow("key S, then Space") << true << true;
  }
  void drawnBeforeTheFirstCycle() {
    QFETCH(bool, byKey);
    QFETCH(bool, pause);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    LoadLines(w.game(), "One", kSitterCode);
    LoadLines(w.game(), "Two", kSitterCode);
    frm.FixedSeed = 7;
    frm.DrawScene();  // the idle picture
    MarkBackBuffer(frm);
    if (byKey) {
      QTest::keyClick(&frm, Qt::Key_S);
    } else {
      Press(frm, frm.StartButtonRect);
    }
    if (pause) QTest::keyClick(&frm, Qt::Key_Space);
    QCOMPARE(w.game().CycleCount, 0);
    QVERIFY(!BackBufferMarked(frm));
    QVERIFY(MachinesOf(w.game()) > 0);
    const QString difference = ArenaDifference(frm);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // The match's toolbar: the open button greyed and the speeds shown.
    const TScenePictures pictures = TScenePictures::Load();
    const auto at = [&](int x, int y) { return frm.BackBuffer.copy(x, y, 32, 32); };
    QVERIFY(at(16, 432) == pictures.OpenProgUS);
    QVERIFY(at(160, 432) == pictures.Spd1);
    QVERIFY(at(208, 432) == pictures.Spd2);
    QVERIFY(at(256, 432) == pictures.Spd3);
    // What the window shows is that picture, whole.
    QCOMPARE(frm.grab().toImage().convertToFormat(QImage::Format_RGB32),
             frm.BackBuffer.copy(0, 0, TfrmMain::kClientWidth, TfrmMain::kClientHeight));
    QCOMPARE(frm.CycleTimerEnabled(), !pause);
  }
};

QTEST_MAIN(TStartPictureTest)
#include "start_picture_qtest.moc"
