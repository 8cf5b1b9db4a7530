// Details a player meets in the first hour: the help lists the picker's
// keys as --help does, the chosen list shows each entry added, the open
// button says why it does nothing during a match, and the inspector keeps
// its height when its machine dies and each register's value by its name.
#include <QLabel>
#include <QtTest>

#include "language.h"
#include "view/texts.h"
#include "window/inspector.h"
#include "window_fixture.h"

using namespace tavik;
using namespace tavik::testing;

class TWindowDetailsTest : public QObject {
  Q_OBJECT

 private slots:
  // F1's window lists the picker's keys, as tavik --help does, in both
  // languages.
  void helpListsThePickersKeys_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("Russian") << "Russian";
    QTest::newRow("English") << "English";
  }
  void helpListsThePickersKeys() {
    QFETCH(QString, language);
    const std::unique_ptr<QTranslator> translator = Language(language);
    TInstalled installed(translator.get());
    TWindowFixture w;
    QTest::keyClick(&w.frm(), Qt::Key_F1);
    QVERIFY(w.frm().HelpWindow && w.frm().HelpWindow->isVisible());
    QString shown;
    for (const QLabel* label : w.frm().HelpWindow->findChildren<QLabel*>()) shown += label->text() + '\n';
    for (const char* key : {"Enter", "Delete", "F4", "Ctrl+Enter", "Ctrl+Delete", "Ctrl+", "J", "1, 2, 3"})
      QVERIFY2(shown.contains(QLatin1String(key)), key);
  }

  // Thirty programs added one by one: each new entry is in sight in the
  // chosen list as it is added.
  void chosenListShowsTheNewEntry() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    QVERIFY(w.Write("a.prg", "Alpha", kSitterCode));
    QVERIFY(Choose(frm, w.Dir.path(), {}));
    QVERIFY(ClickItem(Control<QListWidget>(frm, "fileBox"),
                      RowOf(Control<QListWidget>(frm, "fileBox"), "a.prg")));
    for (int n = 1; n <= kMaxPrograms; ++n) {
      ClickButton(Control(frm, "imgBtnAdd"));
      QCOMPARE(Control<QListWidget>(frm, "lstProgs")->count(), n);
      const QRect entry = Control<QListWidget>(frm, "lstProgs")
                              ->visualItemRect(Control<QListWidget>(frm, "lstProgs")->item(n - 1));
      QVERIFY2(Control<QListWidget>(frm, "lstProgs")->viewport()->rect().contains(entry),
               qPrintable(QString::number(n)));
    }
  }

  // The open button's tooltip: what it does while idle, and during a match
  // that it does nothing then.
  void openTooltipDuringAMatch() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    LoadLines(w.game(), "Sitter", kSitterCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    const QPoint open = Centre(frm.OpenButtonRect);
    QCOMPARE(frm.ToolTipAt(open), TWindowTexts::OpenTip());
    Press(frm, frm.StartButtonRect);
    QCOMPARE(frm.ToolTipAt(open), TWindowTexts::OpenTipRunning());
    Press(frm, open);
    QVERIFY(!w.session().PickerShown);  // as it says
  }

  // The inspector's machine destroyed: the news shows, and the window is as
  // tall as before; widened, each register's value stays by its name.
  void inspectorKeepsItsShape() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    LoadLines(w.game(), "Killer", {"kll", "jmp -1"});
    LoadLines(w.game(), "Victim", {"set 3,7", "trn 1", "jmp -1"});
    frm.StartPlaced(std::vector<TPlacement>{{1, 5, 5, 2}, {2, 5, 4, 3}});
    frm.DrawScene();
    frm.InspectCell(5, 4);
    TInspector& inspector = *frm.Inspector;
    QCoreApplication::processEvents();
    const int before = inspector.sizeHint().height();
    frm.tmrMainTimer();
    QVERIFY(inspector.lblLost->isVisible());
    QCOMPARE(inspector.sizeHint().height(), before);

    inspector.resize(inspector.width() + 300, inspector.height());
    QCoreApplication::processEvents();
    for (QLabel* value : inspector.lblRegs) {
      // The name is the label just left of the value in the same row.
      const QWidget* grid = value->parentWidget();
      QLabel* name = nullptr;
      for (QLabel* label : grid->findChildren<QLabel*>()) {
        if (label->text().startsWith(u'#') && label->geometry().center().y() == value->geometry().center().y() &&
            label->geometry().right() < value->geometry().left() &&
            (!name || label->geometry().right() > name->geometry().right()))
          name = label;
      }
      QVERIFY(name);
      QVERIFY2(value->geometry().left() - name->geometry().right() <= 16,
               qPrintable(name->text() + QStringLiteral(": %1 pixels apart")
                                             .arg(value->geometry().left() - name->geometry().right())));
    }
  }
};

QTEST_MAIN(TWindowDetailsTest)
#include "window_details_qtest.moc"
