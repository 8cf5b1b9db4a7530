// Files the window must not wait on or read without end: a tavik.ini that is
// a FIFO or a link to /dev/zero, and a chosen program that has become one by
// the time it is accepted. Each is refused with the error box, start-up and
// the picker go on, and nothing loaded before is lost.
#include <sys/stat.h>

#include <QtTest>
#include <cstdio>

#include "core/name_text.h"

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
    QVERIFY2(w.Errors[0].contains("not a regular file"), qPrintable(w.Errors[0]));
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
    QVERIFY(w.Write("a.prg", "Alpha", kSitterCode) && w.Write("b.prg", "Beta", kSitterCode));
    QVERIFY(Choose(frm, w.Dir.path(), {"a.prg", "b.prg"}));
    const QString b = w.PathOf("b.prg");
    QVERIFY(QFile::remove(b));
    if (kind == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(b).constData(), 0600), 0);
    else QVERIFY(QFile::link("/dev/zero", b));

    ClickButton(frm.imgBtnOk);
    QCOMPARE(w.Errors.size(), 1);
    QVERIFY2(w.Errors[0].contains("not a regular file"), qPrintable(w.Errors[0]));
    QCOMPARE(LoadedNames(S), QStringList{"Alpha"});
    QCOMPARE(S.PickerShown, 1);
    QCOMPARE(Texts(frm.lstProgs), (QStringList{"a.prg", "b.prg"}));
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
    ClickButton(frm.imgBtnOk);
    QCOMPARE(w.Errors.size(), 1);
    QVERIFY2(w.Errors[0].contains("b\\xFF.prg"), qPrintable(w.Errors[0]));
  }
};

QTEST_MAIN(THostileFilesTest)
#include "hostile_files_qtest.moc"
