// Every text the window shows is in the language of the interface: what a
// machine did, the errors of files and of the system, and the buttons of the
// dialogs the window opens, which Qt would otherwise write in its own words.
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QPushButton>
#include <QtTest>

#include "language.h"
#include "view/texts.h"
#include "window/inspector.h"
#include "window_fixture.h"

using namespace tavik;
using namespace tavik::testing;

namespace {

// The texts of the push buttons of the dialog the window opens next, which
// is closed as soon as they are read.
QStringList ButtonsOfNextDialog(const std::function<void()>& Open) {
  QStringList texts;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) return;
    for (const QPushButton* button : dialog->findChildren<QPushButton*>()) texts << button->text();
    static_cast<QDialog*>(dialog)->reject();
  });
  Open();
  texts.sort();
  return texts;
}

}  // namespace

class TTextsBothWaysTest : public QObject {
  Q_OBJECT

 private slots:
  // What a machine did: opcodes as the language writes them, the other
  // three in words of the interface.
  void didInBothLanguages_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("did");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Russian, wait") << "Russian" << "wait" << "ожидание";
    QTest::newRow("Russian, stall") << "Russian" << "stall" << "простой";
    QTest::newRow("Russian, none") << "Russian" << "none" << "ничего";
    QTest::newRow("Russian, opcode") << "Russian" << "kll" << "kll";
    QTest::newRow("English, wait") << "English" << "wait" << "wait";
    QTest::newRow("English, stall") << "English" << "stall" << "stall";
    QTest::newRow("English, none") << "English" << "none" << "none";
    QTest::newRow("English, opcode") << "English" << "crt" << "crt";
  }
  void didInBothLanguages() {
    QFETCH(QString, language);
    QFETCH(QString, did);
    QFETCH(QString, shown);
    const std::unique_ptr<QTranslator> translator = Language(language);
    TInstalled installed(translator.get());
    QCOMPARE(TWindowTexts::DidText(did.toStdString()), shown);
  }

  // A match started and paused before its first cycle, and a press on a
  // machine: the inspector says it did nothing yet, in the interface's
  // language.
  void inspectorSaysNothingDone() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    LoadLines(w.game(), "One", kSitterCode);
    LoadLines(w.game(), "Two", kSitterCode);
    frm.FixedSeed = 3;
    Press(frm, frm.StartButtonRect);
    Press(frm, frm.PauseButtonRect);
    const std::optional<QPoint> machine = FirstMachineCell(w.game());
    QVERIFY(machine);
    const int size = w.session().CellSize;
    Press(frm, QPoint(10 + (machine->x() - 1) * size + size / 2, 10 + (machine->y() - 1) * size + size / 2));
    QVERIFY(frm.Inspector && frm.Inspector->isVisible());
    QCOMPARE(frm.Inspector->lblDid->text(), QStringLiteral("ничего"));
  }

  // A records file that is not there, in both languages: the error box
  // says so in the interface's words and names the file.
  void missingRecordsFile_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("otherWords");
    QTest::newRow("Russian") << "Russian" << "Файл не найден" << "File not found";
    QTest::newRow("English") << "English" << "File not found" << "Файл не найден";
  }
  void missingRecordsFile() {
    QFETCH(QString, language);
    QFETCH(QString, words);
    QFETCH(QString, otherWords);
    const std::unique_ptr<QTranslator> translator = Language(language);
    TInstalled installed(translator.get());
    TWindowFixture w;
    const QString path = w.PathOf("gone.jsonl");
    w.frm().OpenRecords(QFile::encodeName(path), std::nullopt);
    QCOMPARE(w.Errors.size(), 1);
    QVERIFY2(w.Errors[0].contains(words) && w.Errors[0].contains("gone.jsonl"), qPrintable(w.Errors[0]));
    QVERIFY2(!w.Errors[0].contains(otherWords), qPrintable(w.Errors[0]));
  }

  // A program file that is not there, chosen from the command line.
  void missingProgramFile() {
    TWindowFixture w;
    w.frm().ChooseAndLoad({QFile::encodeName(w.PathOf("gone.prg"))});
    QCOMPARE(w.Errors.size(), 1);
    QVERIFY2(w.Errors[0].startsWith(QStringLiteral("Файл не найден\n")), qPrintable(w.Errors[0]));
  }

  // A message of other words is shown as it is.
  void otherMessagesKept() {
    QCOMPARE(TWindowTexts::SystemMessage(QStringLiteral("a.jsonl:3: round 7: no such program")),
             QStringLiteral("a.jsonl:3: round 7: no such program"));
    QCOMPARE(TWindowTexts::SystemMessage(QStringLiteral("/tmp/x: Permission denied")),
             QStringLiteral("/tmp/x: Нет доступа"));
  }

  // The buttons of the round chooser, of the asker of a round's number and
  // of the error box: the interface's words, never Qt's own English in the
  // Russian interface.
  void dialogButtons_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("Russian") << "Russian";
    QTest::newRow("English") << "English";
  }
  void dialogButtons() {
    QFETCH(QString, language);
    const std::unique_ptr<QTranslator> translator = Language(language);
    TInstalled installed(translator.get());
    const QStringList okAndCancel =
        language == "Russian" ? QStringList{"ОК", "Отмена"} : QStringList{"Cancel", "OK"};
    QCOMPARE(ButtonsOfNextDialog([] {
               TfrmMain::StandardRoundChooser(nullptr, {TWindowTexts::RoundDrawn(1, 10)});
             }),
             okAndCancel);
    QCOMPARE(ButtonsOfNextDialog([] { TfrmMain::StandardRoundAsker(nullptr, 5000); }), okAndCancel);
    QCOMPARE(ButtonsOfNextDialog([] { TfrmMain::StandardErrorBox(nullptr, QStringLiteral("x")); }),
             QStringList{language == "Russian" ? "ОК" : "OK"});
  }
};

QTEST_MAIN(TTextsBothWaysTest)
#include "texts_both_ways_qtest.moc"
