// A round that tavik-cli match recorded, played again in the window: the
// run's programs in the round's slots, its arena, delays and seed; its
// result box says what the record says. Without a round number the rounds
// are listed to choose from; a program changed since is refused.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "cli_oracle.h"
#include "game_fixture.h"
#include "view/texts.h"
#include "window_fixture.h"

using namespace tavik;
using namespace tavik::testing;

namespace {

const QString kExamples = QStringLiteral(TAVIK_SOURCE_DIR "/examples");

// The round lines of a records file, by round number.
QMap<int, QJsonObject> RoundsOf(const QString& Path) {
  QFile file(Path);
  QMap<int, QJsonObject> rounds;
  if (!file.open(QIODevice::ReadOnly)) return rounds;
  while (!file.atEnd()) {
    const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
    if (line.contains("round")) rounds[line["round"].toInt()] = line;
  }
  return rounds;
}

}  // namespace

class TReplayTest : public QObject {
  Q_OBJECT

 private slots:
  // Every round of a run, wins and draws, on both arenas and with the
  // run's delays, ends in the window as its record says: the same winner
  // (the run's slot of the game's winner) after the same cycles.
  void everyRoundEndsAsRecorded_data() {
    QTest::addColumn<int>("grid");
    QTest::addColumn<bool>("pairs");
    QTest::addColumn<bool>("delays");
    QTest::addColumn<QStringList>("programs");
    QTest::addColumn<bool>("draws");  // whether some rounds are drawn
    QTest::newRow("large, all together") << 40 << false << false
                                         << QStringList{"phalanx.prg", "rover.prg", "turret.prg"} << false;
    QTest::newRow("small, pairs, with delays") << 20 << true << true
                                               << QStringList{"hunter.prg", "breeder.prg", "rover.prg"} << true;
    // A run of sources recorded the programs they assemble to.
    QTest::newRow("large, sources") << 40 << false << false
                                    << QStringList{"phalanx.tas", "rover.tas", "turret.tas"} << false;
  }
  void everyRoundEndsAsRecorded() {
    QFETCH(int, grid);
    QFETCH(bool, pairs);
    QFETCH(bool, delays);
    QFETCH(QStringList, programs);
    QFETCH(bool, draws);
    QTemporaryDir dir;
    QStringList args = {"match", "--seed", "7", "--rounds", "3", "--threads", "1", "--cycle-limit", "400",
                        "--grid", QString::number(grid), "--rounds-out", "rounds.jsonl"};
    if (pairs) args << "--pairs";
    if (delays) {
      QFile ini(dir.filePath("slow.ini"));
      QVERIFY(ini.open(QIODevice::WriteOnly));
      ini.write("mov=2\ncrt=3\n");
      ini.close();
      args << "--settings" << "slow.ini";
    }
    for (const QString& name : programs) {
      QVERIFY(QFile::copy(kExamples + "/" + name, dir.filePath(name)));
      args << name;
    }
    QVERIFY(!RunCli(args, dir.path()).isEmpty());
    const QMap<int, QJsonObject> rounds = RoundsOf(dir.filePath("rounds.jsonl"));
    QVERIFY(rounds.size() >= 3);
    int drawn = 0;
    for (auto it = rounds.begin(); it != rounds.end(); ++it) {
      const QJsonObject& record = it.value();
      const QString where = QStringLiteral("round %1").arg(it.key());
      TWindowFixture w(dir.path());
      TfrmMain& frm = w.frm();
      frm.OpenRecords(QFile::encodeName(dir.filePath("rounds.jsonl")), it.key());
      QVERIFY(RecordsDone(frm));
      QVERIFY2(w.Errors.isEmpty(), qPrintable(w.Errors.join(u'\n')));
      QVERIFY2(w.game().Running, qPrintable(where));
      QCOMPARE(int(w.game().GridSize), grid);
      QCOMPARE(int(w.game().OpcodeDelay[TOpcode::mov]), delays ? 2 : 0);
      QCOMPARE(int(w.game().OpcodeDelay[TOpcode::crt]), delays ? 3 : 0);
      const QJsonArray gameSlots = record["slots"].toArray();
      QCOMPARE(int(w.game().ProgramCount), int(gameSlots.size()));
      QVERIFY(frm.windowTitle().contains(QString::number(record["seed"].toInteger())));
      for (int i = 0; i < 5000 && !w.game().ResultShown; ++i) frm.tmrMainTimer();
      QVERIFY2(w.game().ResultShown, qPrintable(where));
      QCOMPARE(w.game().CycleCount, record["cycles"].toInt());
      const int winner = w.game().IsDraw ? 0 : gameSlots[w.game().Winner - 1].toInt();
      QVERIFY2(winner == record["winner"].toInt(), qPrintable(where));
      drawn += winner == 0;
    }
    QVERIFY(drawn < rounds.size());
    QCOMPARE(drawn > 0, draws);
  }

  // Without a round number: the rounds to choose from, each with its
  // winner and cycles; the one chosen is played, none chosen plays none.
  void listsTheRoundsToChooseFrom() {
    QTemporaryDir dir;
    for (const char* name : {"hunter.prg", "rover.prg"}) QVERIFY(QFile::copy(kExamples + "/" + name, dir.filePath(name)));
    QVERIFY(!RunCli({"match", "--seed", "3", "--rounds", "4", "--threads", "1", "--cycle-limit", "300",
                     "--rounds-out", "r.jsonl", "hunter.prg", "rover.prg"},
                    dir.path())
                 .isEmpty());
    const QMap<int, QJsonObject> rounds = RoundsOf(dir.filePath("r.jsonl"));
    TWindowFixture w(dir.path());
    TfrmMain& frm = w.frm();
    QStringList offered;
    std::optional<int> choice;
    frm.ChooseRound = [&](QWidget*, const QStringList& Choices) {
      offered = Choices;
      return choice;
    };
    frm.OpenRecords(QFile::encodeName(dir.filePath("r.jsonl")), std::nullopt);
    QVERIFY(RecordsDone(frm));
    QCOMPARE(offered.size(), rounds.size());
    QVERIFY(!w.game().Running);  // nothing chosen
    const QStringList names = {"", "1: Hunter", "2: Rover"};
    int i = 0;
    for (const QJsonObject& r : rounds) {
      const int winner = r["winner"].toInt();
      QCOMPARE(offered[i++], winner == 0 ? TWindowTexts::RoundDrawn(r["round"].toInt(), r["cycles"].toInt())
                                         : TWindowTexts::RoundWon(r["round"].toInt(), names[winner],
                                                                  r["cycles"].toInt()));
    }
    choice = 2;
    frm.OpenRecords(QFile::encodeName(dir.filePath("r.jsonl")), std::nullopt);
    QVERIFY(RecordsDone(frm));
    QVERIFY(w.game().Running);
    QVERIFY(frm.windowTitle().contains(QString::number(rounds.values()[2]["seed"].toInteger())));
  }

  // A program changed since the run, a round the file lacks, a file that is
  // no records: an error box each, and no match.
  void refusesWhatDoesNotFit() {
    QTemporaryDir dir;
    for (const char* name : {"hunter.prg", "rover.prg"}) QVERIFY(QFile::copy(kExamples + "/" + name, dir.filePath(name)));
    QVERIFY(!RunCli({"match", "--seed", "3", "--rounds", "2", "--threads", "1", "--rounds-out", "r.jsonl",
                     "hunter.prg", "rover.prg"},
                    dir.path())
                 .isEmpty());
    TWindowFixture w(dir.path());
    TfrmMain& frm = w.frm();
    frm.OpenRecords(QFile::encodeName(dir.filePath("r.jsonl")), 9);
    QVERIFY(RecordsDone(frm));
    QCOMPARE(w.Errors, QStringList{TWindowTexts::NoSuchRound(9)});
    frm.OpenRecords(QFile::encodeName(dir.filePath("hunter.prg")), 1);
    QVERIFY(RecordsDone(frm));
    QCOMPARE(w.Errors.size(), 2);
    QVERIFY(!w.game().Running);

    QFile rover(dir.filePath("rover.prg"));
    QVERIFY(rover.open(QIODevice::Append));
    rover.write("mov\n");
    rover.close();
    frm.OpenRecords(QFile::encodeName(dir.filePath("r.jsonl")), 1);
    QVERIFY(RecordsDone(frm));
    QCOMPARE(w.Errors.size(), 3);
    QCOMPARE(w.Errors.last(), TWindowTexts::ProgramChanged(dir.filePath("rover.prg")));
    QVERIFY(!w.game().Running);
    QCOMPARE(int(w.game().ProgramCount), 0);
  }
};

QTEST_MAIN(TReplayTest)
#include "replay_qtest.moc"
