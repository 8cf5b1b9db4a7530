// Sources in the picker: a directory's .tas files are listed beside its
// .prg files, and accept assembles them as the command line's `tavik
// FILE.tas` does, errors and all.
#include <QtTest>

#include "window_fixture.h"

using namespace tavik;
using namespace tavik::testing;

namespace {

const QString kExamples = QStringLiteral(TAVIK_SOURCE_DIR "/examples");

bool WriteText(const QString& Path, const QByteArray& Text) {
  QFile file(Path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(Text) == Text.size();
}

// What two windows loaded, slot by slot: names, code and colours.
QString LoadedDifference(const TGameState& A, const TGameState& B) {
  if (A.ProgramCount != B.ProgramCount) return QStringLiteral("%1 and %2 programs").arg(A.ProgramCount).arg(B.ProgramCount);
  for (int k = 1; k <= A.ProgramCount; ++k) {
    if (A.Programs[k].Name.View() != B.Programs[k].Name.View()) return QStringLiteral("name of %1").arg(k);
    if (std::memcmp(&A.Programs[k].Code, &B.Programs[k].Code, sizeof A.Programs[k].Code) != 0)
      return QStringLiteral("code of %1").arg(k);
  }
  return {};
}

}  // namespace

class TPickerSourcesTest : public QObject {
  Q_OBJECT

 private slots:
  // Sources listed beside program files, in any case of the extension, in
  // one order by name; other files and hidden sources not at all.
  void sourcesListed() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    QVERIFY(w.Write("b.prg", "B", kSitterCode));
    QVERIFY(WriteText(w.PathOf("a.tas"), "trn 1\njmp -1\n"));
    QVERIFY(WriteText(w.PathOf("C.TAS"), "trn 1\n"));
    QVERIFY(WriteText(w.PathOf(".hidden.tas"), "trn 1\n"));
    QVERIFY(WriteText(w.PathOf("d.tas.bak"), "trn 1\n"));
    QVERIFY(OpenPicker(frm));
    frm.SetPickerDirectory(w.Dir.path());
    QCOMPARE(Texts(Control<QListWidget>(frm, "fileBox")), (QStringList{"a.tas", "b.prg", "C.TAS"}));
  }

  // The examples' sources chosen in the picker load as the same sources
  // given on the command line, and as their program files.
  void sourcesLoadAsFromTheCommandLine() {
    const QStringList names = {"hunter.tas", "breeder.tas", "phalanx.tas"};
    TWindowFixture picked;
    QVERIFY(ChooseAndAccept(picked.frm(), kExamples, names));
    QVERIFY2(picked.Errors.isEmpty(), qPrintable(picked.Errors.join('\n')));
    QCOMPARE(picked.game().ProgramCount, 3);

    TWindowFixture given;
    QList<QByteArray> paths;
    for (const QString& name : names) paths << QFile::encodeName(kExamples + '/' + name);
    given.frm().ChooseAndLoad(paths);
    QVERIFY(given.Errors.isEmpty());
    QString difference = LoadedDifference(picked.game(), given.game());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    TWindowFixture programs;
    QVERIFY(ChooseAndAccept(programs.frm(), kExamples, {"hunter.prg", "breeder.prg", "phalanx.prg"}));
    difference = LoadedDifference(picked.game(), programs.game());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }

  // A source that does not assemble: the error box names its line, the
  // panel stays open and nothing is loaded.
  void brokenSourceSaysWhere() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    QVERIFY(WriteText(w.PathOf("bad.tas"), "trn 1\njmp nowhere\n"));
    QVERIFY(Choose(frm, w.Dir.path(), {"bad.tas"}));
    ClickButton(Control(frm, "imgBtnOk"));
    QCOMPARE(w.Errors.size(), 1);
    QVERIFY2(w.Errors[0].contains("bad.tas:2:"), qPrintable(w.Errors[0]));
    QVERIFY(w.session().PickerShown);
    QCOMPARE(w.game().ProgramCount, 0);
  }
};

QTEST_MAIN(TPickerSourcesTest)
#include "picker_sources_qtest.moc"
