// The game's command line, tavik [--seed S] [FILE.prg ...]: what it reads
// and refuses, the files loaded as accept loads them, and a round recorded
// by tavik-cli match replayed in the window to the same end.
#include <QRegularExpression>
#include <QtTest>

#include "cli_oracle.h"
#include "window/command_line.h"
#include "window_fixture.h"

using namespace tavik;
using namespace tavik::testing;

namespace {

const QString kExamples = QStringLiteral(TAVIK_SOURCE_DIR "/examples");

// The game of this build tree.
QString GamePath() { return QStringLiteral(TAVIK_GAME_PATH); }

}  // namespace

class TCommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void readsTheLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("seed");  // "" for none
    QTest::addColumn<QStringList>("files");
    QTest::newRow("nothing") << QStringList{} << "" << QStringList{};
    QTest::newRow("files") << QStringList{"a.prg", "dir/b.prg", "a.prg"} << ""
                           << QStringList{"a.prg", "dir/b.prg", "a.prg"};
    QTest::newRow("seed and files") << QStringList{"--seed", "42", "a.prg"} << "42" << QStringList{"a.prg"};
    QTest::newRow("seed with =") << QStringList{"x.prg", "--seed=0"} << "0" << QStringList{"x.prg"};
    QTest::newRow("largest seed") << QStringList{"--seed", "18446744073709551615"} << "18446744073709551615"
                                  << QStringList{};
    QTest::newRow("a file that looks like an option")
        << QStringList{"--seed", "7", "--", "-odd.prg"} << "7" << QStringList{"-odd.prg"};
    QStringList thirty;
    for (int i = 1; i <= 30; ++i) thirty << QStringLiteral("p%1.prg").arg(i);
    QTest::newRow("30 files") << thirty << "" << thirty;
  }
  void readsTheLine() {
    QFETCH(QStringList, args);
    QFETCH(QString, seed);
    QFETCH(QStringList, files);
    TCommandLine line;
    QVERIFY2(line.Read(QStringList{"tavik"} + args), qPrintable(line.Error()));
    QCOMPARE(line.Seed.has_value(), !seed.isEmpty());
    if (line.Seed) QCOMPARE(QString::number(*line.Seed), seed);
    QStringList read;
    for (const QByteArray& f : line.Files) read << QString::fromUtf8(f);
    QCOMPARE(read, files);
    QVERIFY(!line.HelpAsked());
  }

  // Refused with a reason that names what is wrong.
  void refusesTheLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("names");
    QTest::newRow("unknown option") << QStringList{"--speed", "2"} << "speed";
    QTest::newRow("seed without value") << QStringList{"--seed"} << "seed";
    QTest::newRow("negative seed") << QStringList{"--seed", "-1"} << "-1";
    QTest::newRow("seed with a sign") << QStringList{"--seed", "+5"} << "+5";
    QTest::newRow("seed with blanks") << QStringList{"--seed", " 5"} << "seed";
    QTest::newRow("seed in hex") << QStringList{"--seed", "0x10"} << "0x10";
    QTest::newRow("seed too large") << QStringList{"--seed", "18446744073709551616"} << "18446744073709551616";
    QStringList many;
    for (int i = 1; i <= 31; ++i) many << QStringLiteral("p%1.prg").arg(i);
    QTest::newRow("31 files") << many << "31";
    QTest::newRow("round without records") << QStringList{"--round", "2"} << "--records";
    QTest::newRow("round 0") << QStringList{"--records", "r.jsonl", "--round", "0"} << "0";
    QTest::newRow("round not a number") << QStringList{"--records", "r.jsonl", "--round", "two"} << "two";
  }
  void refusesTheLine() {
    QFETCH(QStringList, args);
    QFETCH(QString, names);
    TCommandLine line;
    QVERIFY(!line.Read(QStringList{"tavik"} + args));
    QVERIFY2(line.Error().contains(names), qPrintable(line.Error()));
    QVERIFY(!line.Error().contains(u'\n'));
  }

  // A file name that is no text in the locale (Windows-1251 bytes, say) is
  // taken as the bytes the system handed over.
  void rawBytesNameTheFiles() {
    const QByteArray odd = "/tmp/\xcf\xf0\xee\xe1\xe0.prg";
    const QList<QByteArray> raw = {"tavik", "--seed", "3", "plain.prg", odd};
    QStringList args;
    for (const QByteArray& a : raw) args << QString::fromLocal8Bit(a);
    TCommandLine line;
    QVERIFY(line.Read(args, raw));
    QCOMPARE(line.Files, (QList<QByteArray>{"plain.prg", odd}));
  }

  // The game itself: --help lists the line, a wrong one is one line on
  // standard error and status 2, before any window opens.
  void theGameAnswers() {
    if (!QFileInfo(GamePath()).isExecutable()) QFAIL(qPrintable("no game at " + GamePath()));
    QProcess game;
    game.start(GamePath(), {"--help"});
    QVERIFY(game.waitForFinished(60000));
    QCOMPARE(game.exitCode(), 0);
    const QString help = QString::fromUtf8(game.readAllStandardOutput());
    QVERIFY2(help.contains("--seed <S>") && help.contains("FILE.prg") && help.contains("tavik-cli match") &&
                 help.contains("--records <FILE>") && help.contains("--round <N>") &&
                 help.contains("--records FILE [--round N]"),
             qPrintable(help));

    game.start(GamePath(), {"--round", "2"});
    QVERIFY(game.waitForFinished(60000));
    QCOMPARE(game.exitCode(), 2);
    QVERIFY(QString::fromUtf8(game.readAllStandardError()).contains("tavik: --round goes with --records"));

    game.start(GamePath(), {"--seed", "many"});
    QVERIFY(game.waitForFinished(60000));
    QCOMPARE(game.exitCode(), 2);
    // Qt may say something of its own about the system before it.
    const QStringList said = QString::fromUtf8(game.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    const QStringList ours = said.filter(QRegularExpression("^tavik: "));
    QCOMPARE(ours.size(), 1);
    QVERIFY2(ours[0].startsWith("tavik: --seed") && ours[0].contains("many"), qPrintable(ours[0]));
  }

  // The files are chosen and loaded as accept loads them: in order, and a
  // file that cannot be read stops the loading with its error box, the
  // picker left open with the files chosen.
  void filesLoadAsAcceptLoadsThem() {
    TWindowFixture w;
    QVERIFY(w.Write("one.prg", "One", kSitterCode));
    QVERIFY(w.Write("two.prg", "Two", kFloodCode));
    w.frm().ChooseAndLoad({QFile::encodeName(w.PathOf("one.prg")), QFile::encodeName(w.PathOf("two.prg"))});
    QCOMPARE(LoadedNames(w.game()), (QStringList{"One", "Two"}));
    QCOMPARE(Texts(Control<QListWidget>(w.frm(), "lstProgs")), (QStringList{"one.prg", "two.prg"}));
    QCOMPARE(ChosenPaths(w.session()), (QStringList{w.PathOf("one.prg"), w.PathOf("two.prg")}));
    QCOMPARE(w.session().PickerShown, 0);
    QVERIFY(PickerControlsVisible(w.frm(), false));
    QVERIFY(w.Errors.isEmpty());

    TWindowFixture broken;
    QVERIFY(broken.Write("one.prg", "One", kSitterCode));
    broken.frm().ChooseAndLoad({QFile::encodeName(broken.PathOf("one.prg")),
                                QFile::encodeName(broken.PathOf("missing.prg")),
                                QFile::encodeName(broken.PathOf("one.prg"))});
    QCOMPARE(broken.Errors.size(), 1);
    QVERIFY2(broken.Errors[0].contains("missing.prg"), qPrintable(broken.Errors[0]));
    QCOMPARE(LoadedNames(broken.game()), QStringList{"One"});
    QCOMPARE(Control<QListWidget>(broken.frm(), "lstProgs")->count(), 3);
    QCOMPARE(broken.session().PickerShown, 1);
    QVERIFY(PickerControlsVisible(broken.frm(), true));
  }

  // A source on the command line is assembled as it loads; one that does
  // not assemble stops the loading with its errors in the box.
  void sourcesLoadAssembled() {
    TWindowFixture w;
    QVERIFY(w.Write("good.tas", ".name Good ; a source", {"loop: scn", "  MOV", "  jmp loop"}));
    QVERIFY(w.Write("bad.tas", ".name Bad", {"  jmp nowhere"}));
    QVERIFY(w.Write("one.prg", "One", kSitterCode));
    w.frm().ChooseAndLoad({QFile::encodeName(w.PathOf("good.tas")), QFile::encodeName(w.PathOf("bad.tas")),
                           QFile::encodeName(w.PathOf("one.prg"))});
    QCOMPARE(LoadedNames(w.game()), QStringList{"Good"});
    const TProgram& good = w.game().Programs[1];
    QCOMPARE(good.Code[2].Op.Opcode(), TOpcode::mov);
    QCOMPARE(good.Code[3].Op.Opcode(), TOpcode::jmp);
    QCOMPARE(int{good.Code[3].A}, -2);
    QCOMPARE(w.Errors.size(), 1);
    QVERIFY2(w.Errors[0].contains("bad.tas:2:7: error: unknown label 'nowhere'"), qPrintable(w.Errors[0]));
    QCOMPARE(w.session().PickerShown, 1);
  }

  // Relative paths are the game's starting directory's, so the editor gets
  // a whole path.
  void relativePathsFromTheStartingDirectory() {
    TWindowFixture w;
    QVERIFY(w.Write("near.prg", "Near", kSitterCode));
    const QString before = QDir::currentPath();
    QDir::setCurrent(w.Dir.path());
    w.frm().ChooseAndLoad({"near.prg"});
    QDir::setCurrent(before);
    QCOMPARE(LoadedNames(w.game()), QStringList{"Near"});
    QCOMPARE(ChosenPaths(w.session()), QStringList{w.PathOf("near.prg")});
  }

  // The seed of the command line is the first match's only: that match is
  // placed as a match with that seed is, and the next one from the clock.
  void seedOfTheFirstMatchOnly() {
    TWindowFixture replay, fixed;
    for (TWindowFixture* w : {&replay, &fixed}) {
      LoadLines(w->game(), "Sitter", kSitterCode);
      LoadLines(w->game(), "Flood", kFloodCode);
    }
    replay.frm().ReplaySeed = 1234;
    fixed.frm().FixedSeed = 1234;
    Press(replay.frm(), replay.frm().StartButtonRect);
    Press(fixed.frm(), fixed.frm().StartButtonRect);
    QVERIFY(ArenaOwners(replay.game()) == ArenaOwners(fixed.game()));
    QVERIFY(!replay.frm().ReplaySeed.has_value());
    QVERIFY(!replay.frm().FixedSeed.has_value());
  }

  // Rounds that tavik-cli match recorded, each replayed in a fresh window
  // as the player would: its programs on the command line in the order of
  // its slots, its seed, start, and the match plays to the recorded winner
  // at the recorded cycle.
  void replaysRecordedRounds() {
    QTemporaryDir dir;
    const QStringList files = {kExamples + "/hunter.prg", kExamples + "/phalanx.prg", kExamples + "/rover.prg"};
    const QString record = dir.filePath("rounds.jsonl");
    QVERIFY(!RunCli(QStringList{"match", "--pairs", "--rounds", "2", "--seed", "3", "--threads", "1",
                                "--rounds-out", record} +
                        files,
                    dir.path())
                 .isEmpty());
    QFile lines(record);
    QVERIFY(lines.open(QIODevice::ReadOnly));
    int replayed = 0;
    QSet<QList<int>> orders;
    for (const QByteArray& text : lines.readAll().split('\n')) {
      const QJsonObject round = QJsonDocument::fromJson(text).object();
      if (!round.contains("round") || round["winner"].toInt() == 0) continue;
      // Seeds take all 64 bits, more than a JSON double holds: read as text.
      const auto seed = QRegularExpression(QStringLiteral("\"seed\":(\\d+)")).match(QString::fromUtf8(text));
      QVERIFY(seed.hasMatch());
      QList<int> order;
      QStringList args = {"tavik", "--seed", seed.captured(1)};
      for (const QJsonValue& slot : round["slots"].toArray()) {
        order << slot.toInt();
        args << files[slot.toInt() - 1];
      }
      orders << order;

      TCommandLine line;
      QVERIFY(line.Read(args));
      TWindowFixture w;
      TfrmMain& frm = w.frm();
      frm.ReplaySeed = line.Seed;
      frm.ChooseAndLoad(line.Files);
      Press(frm, frm.StartButtonRect);
      const int cycles = round["cycles"].toInt();
      for (int i = 0; i < cycles && !w.session().ResultShown; ++i) frm.tmrMainTimer();
      const QString which = QStringLiteral("round %1").arg(round["round"].toInt());
      QVERIFY2(w.session().ResultShown, qPrintable(which));
      QCOMPARE(w.game().CycleCount, cycles);
      QCOMPARE(order[w.game().Winner - 1], round["winner"].toInt());
      ++replayed;
    }
    // Hunter, phalanx and rover: the rounds of the three pairs are won.
    QVERIFY2(replayed >= 4, qPrintable(QStringLiteral("%1 rounds won").arg(replayed)));
    QVERIFY2(orders.size() >= 2, "pairs in slots of their own");
  }
};

QTEST_MAIN(TCommandLineTest)
#include "command_line_qtest.moc"
