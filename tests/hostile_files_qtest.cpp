// Files the window must not wait on or read without end: a tavik.ini that is
// a FIFO or a link to /dev/zero, and a chosen program that has become one by
// the time it is accepted. Each is refused with the error box, start-up and
// the picker go on, and nothing loaded before is lost.
#include <sys/stat.h>

#include <QtTest>
#include <cstdio>

#include "core/name_text.h"
#include "view/texts.h"

#include "window_fixture.h"

using namespace tavik;
using namespace tavik::testing;

class THostileFilesTest : public QObject {
  Q_OBJECT
 private slots:
  void settingsFileThatIsNoRegularFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to /dev/zero") << "zero";
  }
  void settingsFileThatIsNoRegularFile() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QByteArray ini = QFile::encodeName(QDir(dir.path()).filePath("tavik.ini"));
    if (kind == "fifo") QCOMPARE(::mkfifo(ini.constData(), 0600), 0);
    else QVERIFY(QFile::link("/dev/zero", QString::fromUtf8(ini)));

    TWindowFixture w(dir.path());  // the window opens there: it would hang on a blocking read
    QCOMPARE(w.Errors.size(), 1);
    QVERIFY2(w.Errors[0].contains(QStringLiteral("не обычный файл")), qPrintable(w.Errors[0]));
    QVERIFY2(w.Errors[0].contains("tavik.ini"), qPrintable(w.Errors[0]));
    for (const TOpcode op : kAllOpcodes) QCOMPARE(int{w.game().OpcodeDelay[op]}, 0);
    QVERIFY(w.frm().isVisible());
  }

  // A program chosen as a file and replaced by a FIFO or a link to /dev/zero
  // before accept: loading stops there with the error box, as for a file
  // that cannot be read.
  void programThatBecameNoRegularFile_data() { settingsFileThatIsNoRegularFile_data(); }
  void programThatBecameNoRegularFile() {
    QFETCH(QString, kind);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const TGameState& S = w.game();
    const TSession& SW = w.session();
    QVERIFY(w.Write("a.prg", "Alpha", kSitterCode) && w.Write("b.prg", "Beta", kSitterCode));
    QVERIFY(Choose(frm, w.Dir.path(), {"a.prg", "b.prg"}));
    const QString b = w.PathOf("b.prg");
    QVERIFY(QFile::remove(b));
    if (kind == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(b).constData(), 0600), 0);
    else QVERIFY(QFile::link("/dev/zero", b));

    ClickButton(Control(frm, "imgBtnOk"));
    QCOMPARE(w.Errors.size(), 1);
    QVERIFY2(w.Errors[0].contains(QStringLiteral("не обычный файл")), qPrintable(w.Errors[0]));
    QCOMPARE(LoadedNames(S), QStringList{"Alpha"});
    QCOMPARE(SW.PickerShown, 1);
    QCOMPARE(Texts(Control<QListWidget>(frm, "lstProgs")), (QStringList{"a.prg", "b.prg"}));
  }

  // A file larger than any program is refused before it is read, with the
  // error box, as a file that cannot be read: the window never stops for it.
  void programLargerThan16MiB() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const TGameState& S = w.game();
    const TSession& SW = w.session();
    QVERIFY(w.Write("a.prg", "Alpha", kSitterCode) && w.Write("b.prg", "Beta", kSitterCode));
    QVERIFY(QFile::resize(w.PathOf("b.prg"), (17 << 20)));  // sparse: no disk is used
    QVERIFY(Choose(frm, w.Dir.path(), {"a.prg", "b.prg"}));
    ClickButton(Control(frm, "imgBtnOk"));
    QCOMPARE(w.Errors.size(), 1);
    QVERIFY2(w.Errors[0].startsWith(QStringLiteral("больше 16 МиБ, а в программе не больше 100 команд\n")),
             qPrintable(w.Errors[0]));
    QVERIFY2(w.Errors[0].endsWith("/b.prg"), qPrintable(w.Errors[0]));
    QCOMPARE(LoadedNames(S), QStringList{"Alpha"});
    QCOMPARE(SW.PickerShown, 1);
  }

  // A name is 10 characters of its line as the editor that wrote it counts
  // them, and the standings show them so: UTF-8 letters, or Windows-1251
  // bytes, and no byte-order mark.
  void namesOfTenCharacters() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const TGameState& S = w.game();
    QVERIFY(w.Write("a.prg", QStringLiteral("Ёжик-победитель"), kSitterCode));
    {
      QFile b(w.PathOf("b.prg")), c(w.PathOf("c.prg"));
      QVERIFY(b.open(QIODevice::WriteOnly) && c.open(QIODevice::WriteOnly));
      b.write("\xB8\xE6\xE8\xEA-\xEF\xEE\xE1\xE5\xE4\xE8\xF2\xE5\xEB\xFC\r\ntrn 1\r\njmp -1\r\n");
      c.write("\xEF\xBB\xBFHedgehog the winner\ntrn 1\njmp -1\n");
    }
    QVERIFY(ChooseAndAccept(frm, w.Dir.path(), {"a.prg", "b.prg", "c.prg"}));
    QCOMPARE(w.Errors.size(), 0);
    QCOMPARE(S.ProgramCount, 3);
    QCOMPARE(ProgramNameText(S.Programs[1]), QStringLiteral("Ёжик-побед"));
    QCOMPARE(ProgramNameText(S.Programs[2]), QStringLiteral("ёжик-побед"));
    QCOMPARE(ProgramNameText(S.Programs[3]), QStringLiteral("Hedgehog t"));
  }

  // The error box names a path that is no UTF-8 with its odd bytes as \xHH,
  // so the player can tell which file it was.
  void pathThatIsNoUtf8() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const QByteArray name = "b\xFF.prg";
    const QByteArray path = QFile::encodeName(w.Dir.path()) + "/" + name;
    QVERIFY(w.Write("a.prg", "Alpha", kSitterCode));
    {
      std::FILE* raw = std::fopen(path.constData(), "w");
      QVERIFY(raw != nullptr);
      std::fputs("Beta\ntrn 1\njmp -1\n", raw);
      std::fclose(raw);
    }
    QVERIFY(Choose(frm, w.Dir.path(), {"a.prg", QString::fromStdString(DecodeName(name.toStdString()))}));
    QCOMPARE(std::remove(path.constData()), 0);
    ClickButton(Control(frm, "imgBtnOk"));
    QCOMPARE(w.Errors.size(), 1);
    QVERIFY2(w.Errors[0].contains("b\\xFF.prg"), qPrintable(w.Errors[0]));
  }
};

QTEST_MAIN(THostileFilesTest)
#include "hostile_files_qtest.moc"
