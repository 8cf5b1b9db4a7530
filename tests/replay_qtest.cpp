// A round that tavik-cli match recorded, played again in the window: the
// run's programs in the round's slots, its arena, delays and seed; its
// result box says what the record says. Without a round number the rounds
// are listed to choose from; a program changed since is refused.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "cli_oracle.h"
#include "game_fixture.h"
#include "view/texts.h"
#include "window_fixture.h"

using namespace tavik;
using namespace tavik::testing;

namespace {

const QString kExamples = QStringLiteral(TAVIK_SOURCE_DIR "/examples");

// A run of Rounds rounds made from the short real run in From: its round
// lines repeated under new numbers, so that round r is real round
// (r - 1) mod n + 1, with its seed and slots, and replays as that one. The
// header says the run has HeaderRounds. Line BadLine (the header is line
// 1), if any, holds a round that cannot have ended so: its cycles are 0.
bool WriteLargeRun(const QString& From, const QString& To, int Rounds, int HeaderRounds, int BadLine = 0) {
  QFile in(From);
  if (!in.open(QIODevice::ReadOnly)) return false;
  QList<QByteArray> lines = in.readAll().split('\n');
  lines.removeAll(QByteArray());
  QByteArray header = lines.takeFirst();
  const QByteArray claim = "\"rounds\":" + QByteArray::number(lines.size()) + ",";
  if (!header.contains(claim)) return false;
  header.replace(claim, "\"rounds\":" + QByteArray::number(HeaderRounds) + ",");
  QList<QByteArray> rest;  // each round line after its number
  for (const QByteArray& line : lines) rest << line.mid(line.indexOf(','));
  QFile out(To);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QByteArray text = header + '\n';
  for (int r = 1; r <= Rounds; ++r) {
    QByteArray line = "{\"round\":" + QByteArray::number(r) + rest[(r - 1) % rest.size()];
    if (r + 1 == BadLine) {
      const qsizetype at = line.indexOf("\"cycles\":") + 9;
      line = line.left(at) + "0" + line.mid(line.indexOf(',', at));
    }
    text += line + '\n';
    if (text.size() > (1 << 20)) {
      out.write(text);
      text.clear();
    }
  }
  return out.write(text) == text.size() && out.flush();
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
      QVERIFY2(w.session().Running, qPrintable(where));
      QCOMPARE(int(w.game().GridSize), grid);
      QCOMPARE(int(w.game().OpcodeDelay[TOpcode::mov]), delays ? 2 : 0);
      QCOMPARE(int(w.game().OpcodeDelay[TOpcode::crt]), delays ? 3 : 0);
      const int winner = PlayToRecordedResult(w, record, where);
      if (QTest::currentTestFailed()) return;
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
    QVERIFY(!w.session().Running);  // nothing chosen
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
    QVERIFY(w.session().Running);
    QVERIFY(frm.windowTitle().contains(QString::number(rounds.values()[2]["seed"].toInteger())));
  }

  // A file of round records too large to read in a moment (a short real
  // run's rounds repeated under new numbers), and the short run itself.
  void initTestCase() {
    for (const char* name : {"hunter.prg", "rover.prg"}) QVERIFY(QFile::copy(kExamples + "/" + name, Dir.filePath(name)));
    QVERIFY(!RunCli({"match", "--seed", "3", "--rounds", "16", "--threads", "1", "--cycle-limit", "300",
                     "--rounds-out", "small.jsonl", "hunter.prg", "rover.prg"},
                    Dir.path())
                 .isEmpty());
    Real = RoundsOf(Dir.filePath("small.jsonl"));
    QCOMPARE(Real.size(), 16);
    QVERIFY(WriteLargeRun(Dir.filePath("small.jsonl"), Dir.filePath("large.jsonl"), kLarge, kLarge));
  }

  // Too many rounds to list: the player is asked for a number at once (the
  // header says how many), and the window goes on answering while the file
  // is read: its event loop turns, and a progress text says how far the
  // read is. The round given then plays as its record says.
  void readsALargeFileWhileTheWindowAnswers() {
    TWindowFixture w(Dir.path());
    TfrmMain& frm = w.frm();
    constexpr std::uint64_t kWanted = kLarge - 7;
    QList<std::uint64_t> asked;
    frm.AskRound = [&](QWidget*, std::uint64_t Rounds) {
      asked << Rounds;
      return std::optional<std::uint64_t>(kWanted);
    };
    bool listed = false;
    frm.ChooseRound = [&](QWidget*, const QStringList&) {
      listed = true;
      return std::optional<int>();
    };
    frm.OpenRecords(QFile::encodeName(Dir.filePath("large.jsonl")), std::nullopt);
    QCOMPARE(asked, QList<std::uint64_t>{kLarge});
    // Back before the rounds are read: nothing played yet, a progress text.
    QVERIFY(frm.RecordsLoad);
    QVERIFY(frm.RecordsProgress);
    const QString first = frm.RecordsProgress->labelText();
    QCOMPARE(first, TWindowTexts::ReadingRecords("large.jsonl", 0));
    QVERIFY(!w.session().Running);

    int ticks = 0;
    bool progressShown = false;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
      ++ticks;
      // A text of some rounds read, not none and not all.
      if (!frm.RecordsLoad || !frm.RecordsProgress) return;
      const QString text = frm.RecordsProgress->labelText();
      const qulonglong read = text.section(u' ', -1).toULongLong();
      if (read > 0 && read < kLarge && text == TWindowTexts::ReadingRecords("large.jsonl", read)) progressShown = true;
    });
    tick.start(0);
    QVERIFY(RecordsDone(frm));
    QVERIFY2(progressShown, qPrintable(QStringLiteral("after %1 turns of the event loop").arg(ticks)));
    QVERIFY(!frm.RecordsProgress || !frm.RecordsProgress->isVisible());
    QVERIFY2(w.Errors.isEmpty(), qPrintable(w.Errors.join(u'\n')));
    QVERIFY(!listed);
    QCOMPARE(asked.size(), 1);

    const QJsonObject& record = Real[int((kWanted - 1) % 16) + 1];
    QVERIFY(w.session().Running);
    QVERIFY(frm.windowTitle().contains(QString::number(record["seed"].toInteger())));
    const QJsonArray gameSlots = record["slots"].toArray();
    for (int i = 0; i < 5000 && !w.session().ResultShown; ++i) frm.tmrMainTimer();
    QVERIFY(w.session().ResultShown);
    QCOMPARE(w.game().CycleCount, record["cycles"].toInt());
    QCOMPARE(w.game().IsDraw ? 0 : gameSlots[w.game().Winner - 1].toInt(), record["winner"].toInt());
  }

  // A round that cannot have ended so, far into a large file, whether its
  // round was given or asked for, or an earlier one was: the file is
  // refused, naming the line, and nothing is played.
  void aBadRoundFarIntoTheFileIsNamed_data() {
    QTest::addColumn<std::optional<std::uint64_t>>("round");
    QTest::newRow("a round before it") << std::optional<std::uint64_t>(5);
    QTest::newRow("the round after it") << std::optional<std::uint64_t>(kLarge - 9);
    QTest::newRow("asked for") << std::optional<std::uint64_t>();
  }
  void aBadRoundFarIntoTheFileIsNamed() {
    QFETCH(std::optional<std::uint64_t>, round);
    constexpr int kBadLine = kLarge - 10;
    const QString path = Dir.filePath("bad.jsonl");
    QVERIFY(WriteLargeRun(Dir.filePath("small.jsonl"), path, kLarge, kLarge, kBadLine));
    TWindowFixture w(Dir.path());
    TfrmMain& frm = w.frm();
    frm.AskRound = [](QWidget*, std::uint64_t) { return std::optional<std::uint64_t>(3); };
    frm.OpenRecords(QFile::encodeName(path), round);
    QVERIFY(RecordsDone(frm));
    QCOMPARE(w.Errors.size(), 1);
    QVERIFY2(w.Errors[0].startsWith(path + ":" + QString::number(kBadLine) + ": "), qPrintable(w.Errors[0]));
    QVERIFY(!w.session().Running);
    QCOMPARE(int(w.game().ProgramCount), 0);
  }

  // More rounds than the header says, too many to list: once they are
  // read, the player is asked for a number, and the file is read again for
  // that round alone.
  void moreRoundsThanTheHeaderSaysAreAskedForAfterTheRead() {
    const QString path = Dir.filePath("more.jsonl");
    QVERIFY(WriteLargeRun(Dir.filePath("small.jsonl"), path, 1500, 16));
    TWindowFixture w(Dir.path());
    TfrmMain& frm = w.frm();
    QList<std::uint64_t> asked;
    frm.AskRound = [&](QWidget*, std::uint64_t Rounds) {
      asked << Rounds;
      return std::optional<std::uint64_t>(1400);
    };
    bool listed = false;
    frm.ChooseRound = [&](QWidget*, const QStringList&) {
      listed = true;
      return std::optional<int>();
    };
    frm.OpenRecords(QFile::encodeName(path), std::nullopt);
    QVERIFY(asked.isEmpty());  // the header says 16
    QVERIFY(RecordsDone(frm));
    QVERIFY2(w.Errors.isEmpty(), qPrintable(w.Errors.join(u'\n')));
    QCOMPARE(asked, QList<std::uint64_t>{1500});
    QVERIFY(!listed);
    QVERIFY(w.session().Running);
    QVERIFY(frm.windowTitle().contains(QString::number(Real[(1400 - 1) % 16 + 1]["seed"].toInteger())));
  }

  // The player stops the read: nothing is played and nothing is said, and
  // records opened next are read and played as ever.
  void stoppingTheReadPlaysNothing() {
    TWindowFixture w(Dir.path());
    TfrmMain& frm = w.frm();
    frm.OpenRecords(QFile::encodeName(Dir.filePath("large.jsonl")), kLarge);
    QVERIFY(frm.RecordsProgress);
    auto* stop = frm.RecordsProgress->findChild<QPushButton*>();
    QVERIFY(stop);
    QCOMPARE(stop->text(), TWindowTexts::StopReading());
    stop->click();
    QVERIFY(!frm.RecordsLoad);
    QCoreApplication::processEvents();
    QVERIFY(!frm.RecordsProgress || !frm.RecordsProgress->isVisible());
    QVERIFY(w.Errors.isEmpty());
    QVERIFY(!w.session().Running);

    frm.OpenRecords(QFile::encodeName(Dir.filePath("small.jsonl")), 4);
    QVERIFY(RecordsDone(frm));
    QVERIFY2(w.Errors.isEmpty(), qPrintable(w.Errors.join(u'\n')));
    QVERIFY(w.session().Running);
    QVERIFY(frm.windowTitle().contains(QString::number(Real[4]["seed"].toInteger())));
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
    QVERIFY(!w.session().Running);

    QFile rover(dir.filePath("rover.prg"));
    QVERIFY(rover.open(QIODevice::Append));
    rover.write("mov\n");
    rover.close();
    frm.OpenRecords(QFile::encodeName(dir.filePath("r.jsonl")), 1);
    QVERIFY(RecordsDone(frm));
    QCOMPARE(w.Errors.size(), 3);
    QCOMPARE(w.Errors.last(), TWindowTexts::ProgramChanged(dir.filePath("rover.prg")));
    QVERIFY(!w.session().Running);
    QCOMPARE(int(w.game().ProgramCount), 0);
  }

 private:
  static constexpr int kLarge = 200000;
  QTemporaryDir Dir;
  QMap<int, QJsonObject> Real;  // the short run's rounds, by number
};

QTEST_MAIN(TReplayTest)
#include "replay_qtest.moc"
