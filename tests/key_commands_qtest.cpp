// Every command has a key and says so: the toolbar's picture buttons and the
// picker's answer under the pointer with what they do and their key, the
// keys work from the main window, the inspector and the population window
// alike, Escape closes, G shows and hides the population, F1 and
// `tavik --help` list the keys.
#include <QHelpEvent>
#include <QProcess>
#include <QToolTip>
#include <QtTest>

#include "game_fixture.h"
#include "view/texts.h"
#include "window/inspector.h"
#include "window/population_window.h"
#include "window_fixture.h"

using namespace tavik;
using namespace tavik::testing;

namespace {

// The window a key goes to: the main one, or one of the watching windows.
QWidget* WindowNamed(TfrmMain& Frm, const QString& Name) {
  if (Name == "inspector") return Frm.Inspector;
  if (Name == "population") return Frm.PopulationWindow;
  return &Frm;
}

}  // namespace

class TKeyCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  // Under the pointer, each picture button the toolbar shows says what it
  // does and its key; nothing elsewhere, nothing over a result box.
  void toolbarTooltips_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("tip");
    const TButtonRect open{16, 432, 48, 464}, clear{64, 432, 96, 464}, start{112, 432, 144, 464},
        square{160, 432, 192, 464}, speed2{208, 432, 240, 464}, pause{256, 432, 288, 464};
    QTest::newRow("idle, open") << "idle" << Centre(open) << TWindowTexts::OpenTip();
    QTest::newRow("idle, open's corner") << "idle" << QPoint(48, 464) << TWindowTexts::OpenTip();
    QTest::newRow("idle, clear") << "idle" << Centre(clear) << TWindowTexts::ClearTip();
    QTest::newRow("idle, start") << "idle" << Centre(start) << TWindowTexts::StartTip();
    QTest::newRow("idle, tournament") << "idle" << Centre(square) << TWindowTexts::TournamentTip();
    QTest::newRow("idle, no speed 2") << "idle" << Centre(speed2) << QString();
    QTest::newRow("idle, between") << "idle" << QPoint(49, 448) << QString();
    QTest::newRow("running, speed 1") << "running" << Centre(square) << TWindowTexts::Speed1Tip();
    QTest::newRow("running, speed 2") << "running" << Centre(speed2) << TWindowTexts::Speed2Tip();
    QTest::newRow("running, pause") << "running" << Centre(pause) << TWindowTexts::PauseTip();
    QTest::newRow("running, start") << "running" << Centre(start) << TWindowTexts::StartTip();
    QTest::newRow("result, start") << "result" << Centre(start) << QString();
  }
  void toolbarTooltips() {
    QFETCH(QString, state);
    QFETCH(QPoint, at);
    QFETCH(QString, tip);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    LoadLines(w.game(), "Phalanx", kPhalanxCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    frm.FixedSeed = 3;
    if (state == "running") Press(frm, frm.StartButtonRect);
    if (state == "result") Press(frm, frm.TournamentButtonRect);
    QCOMPARE(frm.ToolTipAt(at), tip);
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, frm.mapToGlobal(at));
    QApplication::sendEvent(&frm, &help);
    QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), tip);
    if (!tip.isEmpty()) QVERIFY(tip.endsWith(u')'));  // the key, in brackets
  }

  // The picker's buttons say what they do and their key, and the key does
  // it: Enter adds the file selected, Delete removes the program selected,
  // F4 edits, Ctrl+Enter accepts, Ctrl+Delete clears all, Escape closes.
  void pickerKeysDoWhatTheirButtonsSay() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    QVERIFY(w.Write("a.prg", "A", kSitterCode));
    QVERIFY(w.Write("b.prg", "B", kSitterCode));
    const struct {
      QWidget* Button;
      QString Tip, Key;
    } buttons[] = {{Control(frm, "imgBtnAdd"), TWindowTexts::AddTip(), "(Enter)"},
                   {Control(frm, "imgBtnDel"), TWindowTexts::DelTip(), "(Delete)"},
                   {Control(frm, "imgBtnEdit"), TWindowTexts::EditTip(), "(F4)"},
                   {Control(frm, "imgBtnOk"), TWindowTexts::OkTip(), "(Ctrl+Enter)"},
                   {Control(frm, "imgBtnDelAll"), TWindowTexts::DelAllTip(), "(Ctrl+Delete)"}};
    for (const auto& b : buttons) {
      QCOMPARE(b.Button->toolTip(), b.Tip);
      QVERIFY2(b.Tip.endsWith(b.Key), qPrintable(b.Tip));
    }

    QTest::keyClick(&frm, Qt::Key_O);
    QVERIFY(w.session().PickerShown);
    frm.SetPickerDirectory(w.Dir.path());
    for (const char* name : {"a.prg", "b.prg"}) {
      QVERIFY(
          ClickItem(Control<QListWidget>(frm, "fileBox"), RowOf(Control<QListWidget>(frm, "fileBox"), name)));
      QTest::keyClick(Control<QListWidget>(frm, "fileBox"), Qt::Key_Return);
    }
    QCOMPARE(Texts(Control<QListWidget>(frm, "lstProgs")), (QStringList{"a.prg", "b.prg"}));
    QTest::keyClick(Control<QListWidget>(frm, "fileBox"), Qt::Key_F4);
    QCOMPARE(w.Opened, QStringList{w.PathOf("b.prg")});
    QVERIFY(ClickItem(Control<QListWidget>(frm, "lstProgs"), 0));
    QTest::keyClick(Control<QListWidget>(frm, "lstProgs"), Qt::Key_Delete);
    QCOMPARE(Texts(Control<QListWidget>(frm, "lstProgs")), QStringList{"b.prg"});
    QTest::keyClick(Control<QListWidget>(frm, "lstProgs"), Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(!w.session().PickerShown);
    QCOMPARE(int(w.game().ProgramCount), 1);

    QTest::keyClick(&frm, Qt::Key_O);
    QVERIFY(w.session().PickerShown);
    QTest::keyClick(Control<QListWidget>(frm, "fileBox"), Qt::Key_Escape);
    QVERIFY(!w.session().PickerShown);
    QTest::keyClick(&frm, Qt::Key_O);
    QTest::keyClick(Control<QListWidget>(frm, "fileBox"), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(int(w.game().ProgramCount), 0);
  }

  // The match's keys from each of the three windows: start, the speeds,
  // pause and step, clear; a tournament only without a match.
  void matchKeysFromEveryWindow_data() {
    QTest::addColumn<QString>("window");
    for (const char* window : {"main", "inspector", "population"}) QTest::newRow(window) << window;
  }
  void matchKeysFromEveryWindow() {
    QFETCH(QString, window);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    LoadLines(w.game(), "Phalanx", kPhalanxCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    frm.FixedSeed = 3;
    QTest::keyClick(&frm, Qt::Key_S);
    QVERIFY(w.session().Running);
    frm.InspectCell(1, 1);
    frm.ShowPopulation();
    QWidget* target = WindowNamed(frm, window);
    QTest::keyClick(target, Qt::Key_2);
    QCOMPARE(Control<QTimer>(frm, "tmrMain")->interval(), 10);
    QTest::keyClick(target, Qt::Key_1);
    QCOMPARE(Control<QTimer>(frm, "tmrMain")->interval(), 200);
    QTest::keyClick(target, Qt::Key_T);  // no tournament during a match
    QVERIFY(w.session().Running && !w.session().ResultShown);
    QTest::keyClick(target, Qt::Key_Space);
    QVERIFY(!Control<QTimer>(frm, "tmrMain")->isActive());
    QTest::keyClick(target, Qt::Key_Period);
    QCOMPARE(w.game().CycleCount, 1);
    QTest::keyClick(target, Qt::Key_O);  // no picker during a match
    QVERIFY(!w.session().PickerShown);
    QTest::keyClick(target, Qt::Key_S);
    QCOMPARE(w.game().CycleCount, 0);
    QVERIFY(Control<QTimer>(frm, "tmrMain")->isActive());
    QTest::keyClick(target, Qt::Key_C);  // the match ends, the programs stay
    QVERIFY(!w.session().Running);
    QCOMPARE(int(w.game().ProgramCount), 2);
    QTest::keyClick(target, Qt::Key_C);
    QCOMPARE(int(w.game().ProgramCount), 0);
  }

  // G shows and hides the population window, F1 the help, and Escape
  // closes the window it is pressed in, or from the main window both
  // watching windows; from whichever window has the keyboard.
  void showAndCloseFromEveryWindow_data() {
    QTest::addColumn<QString>("window");
    for (const char* window : {"main", "inspector", "population"}) QTest::newRow(window) << window;
  }
  void showAndCloseFromEveryWindow() {
    QFETCH(QString, window);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    LoadLines(w.game(), "Sitter", kSitterCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    Press(frm, frm.StartButtonRect);
    frm.InspectCell(1, 1);
    frm.ShowPopulation();
    QWidget* target = WindowNamed(frm, window);
    if (window != "population") {
      QTest::keyClick(target, Qt::Key_G);
      QVERIFY(!frm.PopulationWindow->isVisible());
      QTest::keyClick(target, Qt::Key_G);
      QVERIFY(frm.PopulationWindow->isVisible());
    }
    QTest::keyClick(target, Qt::Key_F1);
    QVERIFY(frm.HelpWindow && frm.HelpWindow->isVisible());
    QCOMPARE(frm.HelpWindow->findChildren<QLabel*>().size(), 2 * TWindowTexts::HelpLines().size());
    QTest::keyClick(frm.HelpWindow, Qt::Key_Escape);
    QVERIFY(!frm.HelpWindow->isVisible());

    QTest::keyClick(target, Qt::Key_Escape);
    QCOMPARE(frm.Inspector->isVisible(), window == "population");
    QCOMPARE(frm.PopulationWindow->isVisible(), window == "inspector");
    QVERIFY(frm.isVisible());
  }

  // The built game lists its keys in --help, without a display.
  void helpListsTheKeys() {
    QProcess game;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    game.setProcessEnvironment(environment);
    game.start(QStringLiteral(TAVIK_GAME_PATH), {"--help"});
    QVERIFY(game.waitForFinished(10000));
    QCOMPARE(game.exitCode(), 0);
    const QString out = QString::fromUtf8(game.readAllStandardOutput());
    for (const char* key : {"F1", "Escape", "Space", "G ", "O ", "S ", "T ", "C ", "1, 2", "Ctrl+Enter", "Ctrl+plus", "Ctrl+0"}) {
      QVERIFY2(out.contains(QLatin1String(key)), key);
    }
  }
};

QTEST_MAIN(TKeyCommandsTest)
#include "key_commands_qtest.moc"
