// The zoom: Ctrl+plus, Ctrl+minus and Ctrl+0 scale the whole window by a
// whole factor, 1x to 4x; the picture's pixels stay squares, and presses and
// the picker's controls are scaled alike.
#include <QtTest>

#include "window/inspector.h"
#include "window_fixture.h"

using namespace tavik;
using namespace tavik::testing;

namespace {

QImage Shown(TfrmMain& Frm) { return Frm.grab().toImage().convertToFormat(QImage::Format_RGB32); }

QPoint Scaled(QPoint At, int Factor) { return At * Factor; }

}  // namespace

class TZoomTest : public QObject {
  Q_OBJECT

 private slots:
  // The keys step through 1x to 4x and stop there; the window's size
  // follows.
  void keysStepTheZoom() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    QCOMPARE(frm.Zoom(), 1);
    const struct {
      Qt::Key Key;
      int Zoom;
    } steps[] = {{Qt::Key_Plus, 2}, {Qt::Key_Equal, 3}, {Qt::Key_Plus, 4}, {Qt::Key_Plus, 4},
                 {Qt::Key_Minus, 3}, {Qt::Key_0, 1},    {Qt::Key_Minus, 1}};
    for (const auto& step : steps) {
      QTest::keyClick(&frm, step.Key, Qt::ControlModifier);
      QCOMPARE(frm.Zoom(), step.Zoom);
      QCOMPARE(frm.size(), QSize(TfrmMain::kClientWidth, TfrmMain::kClientHeight) * step.Zoom);
    }
    // Without Ctrl the keys are not the zoom's.
    QTest::keyClick(&frm, Qt::Key_Plus);
    QCOMPARE(frm.Zoom(), 1);
  }

  // At 2x and 3x the window shows the 1x picture with each pixel a square:
  // a match running (no control over the picture), and the idle arena.
  void pictureIsTheOneDoubled_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("running");
    QTest::newRow("2x, running") << 2 << true;
    QTest::newRow("3x, running") << 3 << true;
    QTest::newRow("2x, idle") << 2 << false;
  }
  void pictureIsTheOneDoubled() {
    QFETCH(int, zoom);
    QFETCH(bool, running);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    LoadLines(w.game(), "Flood", kFloodCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    frm.FixedSeed = 4;
    if (running) {
      Press(frm, frm.StartButtonRect);
      Press(frm, frm.PauseButtonRect);
      for (int i = 0; i < 30; ++i) frm.StepOnce();
    }
    QImage one = Shown(frm);
    QCOMPARE(one.size(), QSize(TfrmMain::kClientWidth, TfrmMain::kClientHeight));
    frm.SetZoom(zoom);
    const QImage many = Shown(frm);
    QCOMPARE(many.size(), one.size() * zoom);
    // The arena-size list, shown while idle, is a control drawn in its own
    // (larger) font: the picture around it is compared.
    const QRect list = running ? QRect() : Control<QComboBox>(frm, "cboGameType")->geometry();
    const QImage doubled = one.scaled(one.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    int differing = 0;
    for (int y = 0; y < many.height(); ++y)
      for (int x = 0; x < many.width(); ++x)
        if (!list.contains(x, y) && many.pixel(x, y) != doubled.pixel(x, y)) ++differing;
    QCOMPARE(differing, 0);
  }

  // At 2x a press lands where it would at 1x on the picture: the start
  // button starts, a machine's cell opens the inspector on that cell.
  void pressesScaled() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    LoadLines(w.game(), "Sitter", kSitterCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    frm.SetZoom(2);
    Press(frm, Scaled(Centre(frm.StartButtonRect), 2));
    QVERIFY(w.session().Running);
    Press(frm, Scaled(Centre(frm.PauseButtonRect), 2));
    QVERIFY(!frm.CycleTimerEnabled());
    const std::optional<QPoint> machine = FirstMachineCell(w.game());
    QVERIFY(machine);
    const int size = w.session().CellSize;
    const QPoint centre(10 + (machine->x() - 1) * size + size / 2, 10 + (machine->y() - 1) * size + size / 2);
    Press(frm, Scaled(centre, 2));
    QVERIFY(frm.Inspector && frm.Inspector->isVisible());
    QCOMPARE(QPoint(frm.Inspector->CellX(), frm.Inspector->CellY()), *machine);
  }

  // The picker at 2x: every control at twice its place and size, its text
  // twice as large, and it works as at 1x.
  void pickerScaled() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    QVERIFY(w.Write("a.prg", "Alpha", kSitterCode));
    QVERIFY(OpenPicker(frm));
    QHash<QWidget*, QRect> at1;
    QHash<QWidget*, int> font1;
    for (QWidget* control : PickerControls(frm)) {
      at1[control] = control->geometry();
      font1[control] = control->font().pixelSize();
    }
    QTest::keyClick(&frm, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(frm.Zoom(), 2);
    for (QWidget* control : PickerControls(frm)) {
      const QRect& one = at1[control];
      QCOMPARE(control->geometry(), QRect(one.topLeft() * 2, one.size() * 2));
      if (font1[control] > 0) QCOMPARE(control->font().pixelSize(), font1[control] * 2);
    }
    frm.SetPickerDirectory(w.Dir.path());
    const int row = RowOf(Control<QListWidget>(frm, "fileBox"), "a.prg");
    QVERIFY(row >= 0);
    QCOMPARE(Control<QListWidget>(frm, "fileBox")
                 ->visualItemRect(Control<QListWidget>(frm, "fileBox")->item(row))
                 .height(),
             26);
    QVERIFY(ClickItem(Control<QListWidget>(frm, "fileBox"), row));
    ClickButton(Control(frm, "imgBtnAdd"));
    ClickButton(Control(frm, "imgBtnOk"));
    QCOMPARE(LoadedNames(w.game()), QStringList{"Alpha"});
    // Back to 1x, each control where it was.
    QTest::keyClick(&frm, Qt::Key_0, Qt::ControlModifier);
    for (QWidget* control : PickerControls(frm)) QCOMPARE(control->geometry(), at1[control]);
  }
};

QTEST_MAIN(TZoomTest)
#include "zoom_qtest.moc"
