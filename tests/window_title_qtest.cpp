// The title bar names the match's state, cycle and seed, so any match can
// be taken to tavik-cli trace --seed; a replay seed from the command line
// shows until a match uses it, and only the first match uses it.
#include <QtTest>

#include "game_fixture.h"
#include "language.h"
#include "view/texts.h"
#include "window_fixture.h"

using namespace tavik;
using namespace tavik::testing;

class TWindowTitleTest : public QObject {
  Q_OBJECT

 private slots:
  // Through a visible match: ticking, paused, won, played on, cleared; the
  // replay seed spent by the first start, the second start on its own seed.
  void namesStateCycleAndSeed() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    QCOMPARE(frm.windowTitle(), QStringLiteral("Tavik"));
    frm.ReplaySeed = 77;
    frm.DrawScene();
    QCOMPARE(frm.windowTitle(), TWindowTexts::TitleNextSeed(77));
    LoadLines(w.game(), "Phalanx", kPhalanxCode);
    LoadLines(w.game(), "Sitter", kSitterCode);

    Press(frm, frm.StartButtonRect);
    QCOMPARE(frm.windowTitle(), TWindowTexts::TitleRunning(0, 77));
    frm.FixedSeed = 5;
    Press(frm, frm.StartButtonRect);  // pressed again: a new match, not the replay
    QCOMPARE(frm.windowTitle(), TWindowTexts::TitleRunning(0, 5));
    QVERIFY(!frm.ReplaySeed);
    frm.tmrMainTimer();
    QCOMPARE(frm.windowTitle(), TWindowTexts::TitleRunning(1, 5));
    Press(frm, frm.PauseButtonRect);
    QCOMPARE(frm.windowTitle(), TWindowTexts::TitlePaused(1, 5));
    frm.StepOnce();
    QCOMPARE(frm.windowTitle(), TWindowTexts::TitlePaused(2, 5));
    Press(frm, frm.PauseButtonRect);
    while (!w.session().ResultShown && w.game().CycleCount < 5000) frm.tmrMainTimer();
    QVERIFY(w.session().ResultShown);
    const int won = w.game().CycleCount;
    QCOMPARE(frm.windowTitle(), TWindowTexts::TitleOver(won, 5));
    Press(frm, QPoint(300, 300));  // dismissed: the machines play on
    QCOMPARE(frm.windowTitle(), TWindowTexts::TitleRunning(won, 5));
    Press(frm, frm.ClearButtonRect);
    QCOMPARE(frm.windowTitle(), QStringLiteral("Tavik"));
  }

  // A tournament names its seed and the cycles it counted (its population's
  // last) while its result shows; dismissed, the window is idle and its
  // title says no more. A replay seed is spent by it too.
  void tournamentKeepsItsSeed() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    LoadLines(w.game(), "Phalanx", kPhalanxCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    frm.ReplaySeed = 9;
    Press(frm, frm.TournamentButtonRect);
    QVERIFY(w.session().ResultShown);
    QVERIFY(!frm.ReplaySeed);
    const int counted = frm.Population.Cycle(frm.Population.Samples() - 1);
    QVERIFY(counted > 0);
    QCOMPARE(frm.windowTitle(), TWindowTexts::TitleTournament(counted, 9));
    frm.FixedSeed = 10;
    Press(frm, QPoint(300, 300));
    QVERIFY(!w.session().ResultShown);
    QCOMPARE(frm.windowTitle(), QStringLiteral("Tavik"));
    frm.DrawScene();  // and stays so through later redraws
    QCOMPARE(frm.windowTitle(), QStringLiteral("Tavik"));
    Press(frm, frm.StartButtonRect);
    QCOMPARE(frm.windowTitle(), TWindowTexts::TitleRunning(0, 10));
  }

  // In English, as the guide writes it.
  void englishAsWritten() {
    const std::unique_ptr<QTranslator> english = Language("English");
    TInstalled installed(english.get());
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    LoadLines(w.game(), "Sitter", kSitterCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    frm.FixedSeed = 77;
    Press(frm, frm.StartButtonRect);
    Press(frm, frm.PauseButtonRect);
    for (int i = 0; i < 120; ++i) frm.StepOnce();
    QCOMPARE(frm.windowTitle(), QStringLiteral("Tavik - paused, cycle 120, seed 77"));
  }
};

QTEST_MAIN(TWindowTitleTest)
#include "window_title_qtest.moc"
