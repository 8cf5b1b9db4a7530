// Seeking: a match run on to a cycle (J) is the match ticked there, the
// cycles between not drawn, stopping at a result on the way; the fastest
// speed (3) runs many cycles a frame; a recorded round opens at any cycle.
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "cli_oracle.h"
#include "view/texts.h"
#include "window/command_line.h"
#include "window/inspector.h"
#include "window_fixture.h"

using namespace tavik;
using namespace tavik::testing;

namespace {

const QString kExamples = QStringLiteral(TAVIK_SOURCE_DIR "/examples");

// A paused match of the phalanx, the flood and a sitter on seed 21.
void StartFight(TWindowFixture& W) {
  LoadLines(W.game(), "Phalanx", kPhalanxCode);
  LoadLines(W.game(), "Flood", kFloodCode);
  LoadLines(W.game(), "Sitter", kSitterCode);
  W.frm().FixedSeed = 21;
  Press(W.frm(), W.frm().StartButtonRect);
  Press(W.frm(), W.frm().PauseButtonRect);
}

QString GameDifference(TWindowFixture& A, TWindowFixture& B) {
  if (A.game().CycleCount != B.game().CycleCount)
    return QStringLiteral("cycle %1 and %2").arg(A.game().CycleCount).arg(B.game().CycleCount);
  if (ArenaOwners(A.game()) != ArenaOwners(B.game())) return QStringLiteral("the arenas differ");
  for (int k = 1; k <= A.game().ProgramCount; ++k)
    if (A.game().LiveCount[k] != B.game().LiveCount[k]) return QStringLiteral("live count of %1").arg(k);
  if (A.session().ResultShown != B.session().ResultShown) return QStringLiteral("one shows a result");
  if (A.Window->BackBuffer != B.Window->BackBuffer) return QStringLiteral("the pictures differ");
  return {};
}

}  // namespace

class TSeekTest : public QObject {
  Q_OBJECT

 private slots:
  // J and a cycle: the same match, picture and title as ticking there one
  // cycle at a time; still paused.
  void runToCycleIsTickingThere_data() {
    QTest::addColumn<int>("cycle");
    QTest::newRow("the next cycle") << 1;
    QTest::newRow("cycle 40") << 40;
    QTest::newRow("cycle 300") << 300;
  }
  void runToCycleIsTickingThere() {
    QFETCH(int, cycle);
    TWindowFixture jumped, ticked;
    StartFight(jumped);
    StartFight(ticked);
    std::optional<std::int32_t> askedFrom;
    jumped.frm().AskCycle = [&](QWidget*, std::int32_t From) {
      askedFrom = From;
      return std::optional<std::int32_t>(cycle);
    };
    QTest::keyClick(&jumped.frm(), Qt::Key_J);
    QCOMPARE(askedFrom, std::optional<std::int32_t>(0));
    while (ticked.game().CycleCount < cycle && !ticked.session().ResultShown) ticked.frm().StepOnce();
    const QString difference = GameDifference(jumped, ticked);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY(!jumped.frm().CycleTimerEnabled());
    QCOMPARE(jumped.frm().windowTitle(), ticked.frm().windowTitle());
  }

  // A win on the way: the run stops at the winning cycle with the result
  // box, as the ticks do; no cycle asked for, or one not ahead, runs none.
  void stopsAtAResult() {
    TWindowFixture jumped, ticked;
    for (TWindowFixture* w : {&jumped, &ticked}) {
      LoadLines(w->game(), "Phalanx", kPhalanxCode);
      LoadLines(w->game(), "Sitter", kSitterCode);
      w->frm().FixedSeed = 5;
      Press(w->frm(), w->frm().StartButtonRect);
      Press(w->frm(), w->frm().PauseButtonRect);
    }
    jumped.frm().AskCycle = [](QWidget*, std::int32_t) { return std::optional<std::int32_t>(); };
    QTest::keyClick(&jumped.frm(), Qt::Key_J);
    QCOMPARE(jumped.game().CycleCount, 0);
    jumped.frm().RunToCycle(0);
    QCOMPARE(jumped.game().CycleCount, 0);
    jumped.frm().RunToCycle(1'000'000);
    while (!ticked.session().ResultShown && ticked.game().CycleCount < 1'000'000) ticked.frm().StepOnce();
    QVERIFY(jumped.session().ResultShown);
    const QString difference = GameDifference(jumped, ticked);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(jumped.frm().windowTitle(), ticked.frm().windowTitle());
  }

  // The inspector open on a cell takes up the machine standing there at
  // the cycle run to.
  void inspectorAfterTheRun() {
    TWindowFixture w;
    StartFight(w);
    w.frm().InspectCell(20, 20);
    w.frm().RunToCycle(120);
    const TCell& cell = w.game().Arena(20, 20);
    QCOMPARE(w.frm().Inspector->lblFree->text().isEmpty(), !cell.Free);
    QCOMPARE(w.frm().Inspector->Marked(), std::optional<QPoint>(QPoint(20, 20)));
  }

  // The fastest speed: a tick is a frame of many cycles, drawn once; the
  // same match as ticking them one by one; speed 1 is one a tick again.
  void fastestSpeed() {
    // No program here destroys another: no result ends the frame early.
    TWindowFixture fast, ticked;
    for (TWindowFixture* w : {&fast, &ticked}) {
      LoadLines(w->game(), "Flood", kFloodCode);
      LoadLines(w->game(), "Sitter", kSitterCode);
      w->frm().FixedSeed = 8;
      Press(w->frm(), w->frm().StartButtonRect);
      Press(w->frm(), w->frm().PauseButtonRect);
    }
    TfrmMain& frm = fast.frm();
    QTest::keyClick(&frm, Qt::Key_Space);  // on again
    QTest::keyClick(&frm, Qt::Key_3);
    QVERIFY(frm.FastestSpeed);
    QCOMPARE(Control<QTimer>(frm, "tmrMain")->interval(), 16);
    MarkBackBuffer(frm);
    frm.tmrMainTimer();
    QVERIFY(!BackBufferMarked(frm));
    const int cycles = fast.game().CycleCount;
    QVERIFY2(cycles > 1, qPrintable(QString::number(cycles)));
    while (ticked.game().CycleCount < cycles && !ticked.session().ResultShown) ticked.frm().StepOnce();
    QCOMPARE(ArenaOwners(fast.game()), ArenaOwners(ticked.game()));
    QTest::keyClick(&frm, Qt::Key_1);
    QVERIFY(!frm.FastestSpeed);
    frm.tmrMainTimer();
    QCOMPARE(fast.game().CycleCount, cycles + 1);
  }

  // A recorded round opened at a cycle: paused there, and played on to the
  // end it was recorded with.
  void recordedRoundAtACycle() {
    QTemporaryDir dir;
    for (const char* name : {"hunter.prg", "breeder.prg", "phalanx.prg"})
      QVERIFY(QFile::copy(kExamples + "/" + name, dir.filePath(name)));
    QVERIFY(!RunCli({"match", "--seed", "9", "--rounds", "2", "--threads", "1", "--cycle-limit", "600",
                     "--rounds-out", "r.jsonl", "hunter.prg", "breeder.prg", "phalanx.prg"},
                    dir.path())
                 .isEmpty());
    QFile records(dir.filePath("r.jsonl"));
    QVERIFY(records.open(QIODevice::ReadOnly));
    records.readLine();  // the header
    const QByteArray line = records.readLine();
    const QJsonObject round = QJsonDocument::fromJson(line).object();
    const int cycles = round["cycles"].toInt();
    QVERIFY(cycles > 10);
    TWindowFixture w(dir.path());
    w.frm().ReplayStartCycle = cycles / 2;
    w.frm().OpenRecords(QFile::encodeName(dir.filePath("r.jsonl")), round["round"].toInteger());
    QVERIFY(RecordsDone(w.frm()));
    QVERIFY2(w.Errors.isEmpty(), qPrintable(w.Errors.join('\n')));
    QCOMPARE(w.game().CycleCount, cycles / 2);
    QVERIFY(!w.frm().CycleTimerEnabled());
    QVERIFY(w.frm().LastSeed && line.contains("\"seed\":" + QByteArray::number(*w.frm().LastSeed)));
    QCOMPARE(w.frm().windowTitle(), TWindowTexts::TitlePaused(cycles / 2, *w.frm().LastSeed));
    while (!w.session().ResultShown && w.game().CycleCount < 10000) w.frm().StepOnce();
    QCOMPARE(w.game().CycleCount, cycles);
  }

  // --cycle on the command line: a cycle of --records, nothing else.
  void cycleOption_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("ok");
    QTest::newRow("with records") << QStringList{"--records", "r.jsonl", "--cycle", "500"} << true;
    QTest::newRow("alone") << QStringList{"--cycle", "500"} << false;
    QTest::newRow("not a number") << QStringList{"--records", "r.jsonl", "--cycle", "x"} << false;
    QTest::newRow("negative") << QStringList{"--records", "r.jsonl", "--cycle", "-1"} << false;
  }
  void cycleOption() {
    QFETCH(QStringList, args);
    QFETCH(bool, ok);
    TCommandLine line;
    QList<QByteArray> raw{"tavik"};
    for (const QString& a : args) raw << a.toUtf8();
    QCOMPARE(line.Read(QStringList{"tavik"} + args, raw), ok);
    if (ok) QCOMPARE(line.Cycle, std::optional<std::int32_t>(500));
    if (!ok) QVERIFY(line.Error().contains("--cycle"));
  }
};

QTEST_MAIN(TSeekTest)
#include "seek_qtest.moc"
