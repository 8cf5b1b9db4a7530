// The window's controls as a user's tool sees them: each found by its name,
// and the picker driven through them as a player drives it.
#include <QtTest>

#include "window_fixture.h"

using namespace tavik;
using namespace tavik::testing;

class TWindowControlsTest : public QObject {
  Q_OBJECT

 private slots:
  // Every control is found by its name, and is the one the window works with.
  void controlsAreFoundByName() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const std::pair<const char*, QWidget*> controls[] = {
        {"cboGameType", Control<QComboBox>(frm, "cboGameType")},
        {"drvBox", Control<QComboBox>(frm, "drvBox")},
        {"dirList", Control<QListWidget>(frm, "dirList")},
        {"fileBox", Control<QListWidget>(frm, "fileBox")},
        {"lstProgs", Control<QListWidget>(frm, "lstProgs")},
        {"imgBtnAdd", Control(frm, "imgBtnAdd")},
        {"imgBtnDel", Control(frm, "imgBtnDel")},
        {"imgBtnEdit", Control(frm, "imgBtnEdit")},
        {"imgBtnOk", Control(frm, "imgBtnOk")},
        {"imgBtnDelAll", Control(frm, "imgBtnDelAll")}};
    for (const auto& [name, control] : controls) QCOMPARE(Control(frm, name), control);
  }

  // Two files chosen and accepted through the named controls alone load two
  // programs and list them.
  void chooseAndAcceptByName() {
    TWindowFixture w;
    QVERIFY(w.Write("a.prg", QStringLiteral("First"), kSitterCode));
    QVERIFY(w.Write("b.prg", QStringLiteral("Second"), kFloodCode));
    QVERIFY(Choose(w.frm(), w.PathOf(QString()), {"a.prg", "b.prg"}));
    QCOMPARE(Texts(Control<QListWidget>(w.frm(), "lstProgs")).size(), 2);
    ClickButton(Control(w.frm(), "imgBtnOk"));
    QCOMPARE(w.session().PickerShown, 0);
    QCOMPARE(LoadedNames(w.game()), (QStringList{"First", "Second"}));
  }
};

QTEST_MAIN(TWindowControlsTest)
#include "window_controls_qtest.moc"
