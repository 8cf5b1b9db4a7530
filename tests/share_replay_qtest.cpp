// A hill's rounds in the window: the records of a share that `tavik-cli hill
// add --shard I/N --rounds-out` wrote are opened as a match's are, their
// programs found by digest among the files beside them, and every round
// plays again to the end the record gives.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "cli_oracle.h"
#include "window_fixture.h"

using namespace tavik;
using namespace tavik::testing;

namespace {

const QString kExamples = QStringLiteral(TAVIK_SOURCE_DIR "/examples");

// A hill of two members, and the challenge of a third played as share I of
// N into share.jsonl, all in Directory with the programs' files.
bool PlayShare(const QString& Directory, bool Melee, const QString& Shard) {
  for (const char* name : {"hunter.prg", "breeder.prg", "phalanx.prg"}) {
    if (!QFile::copy(kExamples + "/" + name, Directory + "/" + name)) return false;
  }
  QStringList hill = {"hill", "new", "club.hill", "--size", "4", "--rounds", "3", "--seed", "11", "--cycle-limit", "400"};
  if (Melee) hill << "--melee";
  return !RunCli(hill, Directory).isEmpty() && !RunCli({"hill", "add", "club.hill", "hunter.prg"}, Directory).isEmpty() &&
         !RunCli({"hill", "add", "club.hill", "breeder.prg"}, Directory).isEmpty() &&
         !RunCli({"hill", "add", "club.hill", "phalanx.prg", "--threads", "1", "--shard", Shard, "--rounds-out",
                  "share.jsonl"},
                 Directory)
              .isEmpty();
}

}  // namespace

class TShareReplayTest : public QObject {
  Q_OBJECT

 private slots:
  // Every round of a share, of a hill of pairs and of a melee hill, played
  // in the window: the programs of its slots, the hill's arena, and the
  // winner and cycles its record gives.
  void everyRoundPlaysAsRecorded_data() {
    QTest::addColumn<bool>("melee");
    QTest::addColumn<QString>("shard");
    QTest::newRow("pairs, whole") << false << "1/1";
    QTest::newRow("pairs, share 2 of 2") << false << "2/2";
    QTest::newRow("melee") << true << "1/1";
  }
  void everyRoundPlaysAsRecorded() {
    QFETCH(bool, melee);
    QFETCH(QString, shard);
    QTemporaryDir dir;
    QVERIFY(PlayShare(dir.path(), melee, shard));
    const QMap<int, QJsonObject> rounds = RoundsOf(dir.filePath("share.jsonl"));
    QVERIFY(!rounds.isEmpty());
    for (auto it = rounds.begin(); it != rounds.end(); ++it) {
      const QJsonObject& record = it.value();
      const QString where = QStringLiteral("round %1").arg(it.key());
      TWindowFixture w;  // started elsewhere: the files are found beside the records
      TfrmMain& frm = w.frm();
      frm.OpenRecords(QFile::encodeName(dir.filePath("share.jsonl")), it.key());
      QVERIFY(RecordsDone(frm));
      QVERIFY2(w.Errors.isEmpty(), qPrintable(w.Errors.join(u'\n')));
      QVERIFY2(w.session().Running, qPrintable(where));
      PlayToRecordedResult(w, record, where);
      if (QTest::currentTestFailed()) return;
    }
  }

  // Without a round number, the share's rounds are listed to choose from.
  void roundsListed() {
    QTemporaryDir dir;
    QVERIFY(PlayShare(dir.path(), false, "1/1"));
    TWindowFixture w;
    QStringList listed;
    w.frm().ChooseRound = [&](QWidget*, const QStringList& Choices) {
      listed = Choices;
      return std::optional<int>(1);
    };
    w.frm().OpenRecords(QFile::encodeName(dir.filePath("share.jsonl")), std::nullopt);
    QVERIFY(RecordsDone(w.frm()));
    QVERIFY2(w.Errors.isEmpty(), qPrintable(w.Errors.join(u'\n')));
    QCOMPARE(listed.size(), RoundsOf(dir.filePath("share.jsonl")).size());
    QVERIFY(w.session().Running);
  }

  // A member whose file is nowhere to be found: the error names its digest
  // and nothing is played.
  void missingProgramNamed() {
    QTemporaryDir dir;
    QVERIFY(PlayShare(dir.path(), false, "1/1"));
    QFile breeder(dir.filePath("breeder.prg"));
    QVERIFY(breeder.open(QIODevice::ReadOnly));
    const QByteArray digest =
        "sha256:" + QCryptographicHash::hash(breeder.readAll(), QCryptographicHash::Sha256).toHex();
    breeder.close();
    QVERIFY(QFile::remove(dir.filePath("breeder.prg")));
    TWindowFixture w;
    w.frm().OpenRecords(QFile::encodeName(dir.filePath("share.jsonl")), 1);
    QCOMPARE(w.Errors.size(), 1);
    QVERIFY2(w.Errors[0].contains(QString::fromLatin1(digest)) && w.Errors[0].contains("share.jsonl"),
             qPrintable(w.Errors[0]));
    QVERIFY(!w.session().Running);
  }
};

QTEST_MAIN(TShareReplayTest)
#include "share_replay_qtest.moc"
