// Match control as the window runs it: what starting, stepping, dismissing,
// clearing, pausing and a tournament do to the window's session, its timers
// and its controls, on top of what they do to the match.
#include <QtTest>

#include "window_fixture.h"

using namespace tavik;
using namespace tavik::testing;

class TMatchControlTest : public QObject {
  Q_OBJECT

 private slots:
  // A lone program wins in its first cycle: the result box shows, the
  // cycles stop, the seconds go on; dismissed, the match plays on and no
  // result is looked for again.
  void aVisibleWinStopsTheCyclesUntilDismissed() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    frm.FixedSeed = 7;
    LoadLines(w.game(), "Sitter", {"jmp 0"});
    frm.StartMatch();
    QVERIFY(Control<QTimer>(frm, "tmrMain")->isActive());
    QVERIFY(Control<QTimer>(frm, "tmrTime")->isActive());
    QVERIFY(!Control<QComboBox>(frm, "cboGameType")->isVisible());
    QCOMPARE(w.session().Running, 1);

    frm.tmrMainTimer();
    QCOMPARE(w.game().Winner, 1);
    QCOMPARE(w.game().CycleCount, 1);  // a visible win counts its own cycle
    QCOMPARE(w.session().ResultShown, 1);
    QVERIFY(!Control<QTimer>(frm, "tmrMain")->isActive());
    QVERIFY(Control<QTimer>(frm, "tmrTime")->isActive());  // the seconds go on under the result box

    frm.DismissResult();
    QCOMPARE(w.session().ResultShown, 0);
    QCOMPARE(w.session().ResultAcknowledged, 1);
    QVERIFY(Control<QTimer>(frm, "tmrMain")->isActive());
    for (int i = 0; i < 3; ++i) frm.tmrMainTimer();
    QCOMPARE(w.game().CycleCount, 4);
    QCOMPARE(w.session().ResultShown, 0);
    QVERIFY(Control<QTimer>(frm, "tmrMain")->isActive());
  }

  // Start during a running or paused match starts over: counters cleared,
  // both timers on.
  void startStartsOverDuringARunningOrPausedMatch() {
    for (const bool paused : {false, true}) {
      TWindowFixture w;
      TfrmMain& frm = w.frm();
      LoadLines(w.game(), "Walker", {"mov", "trn 1", "jmp -2"});
      LoadLines(w.game(), "Flood", {"crt 0,2", "trn 0", "jmp -2"});
      frm.StartMatch();
      for (int i = 0; i < 5; ++i) frm.tmrMainTimer();
      w.session().ElapsedSeconds = 4;
      if (paused) frm.TogglePause();
      QCOMPARE(Control<QTimer>(frm, "tmrMain")->isActive(), !paused);

      frm.StartMatch();
      QCOMPARE(w.game().CycleCount, 0);
      QCOMPARE(w.session().ElapsedSeconds, 0);
      QCOMPARE(w.session().Running, 1);
      QVERIFY(Control<QTimer>(frm, "tmrMain")->isActive());
      QVERIFY(Control<QTimer>(frm, "tmrTime")->isActive());
      QCOMPARE(w.game().LiveCount[1], 1);
      QCOMPARE(w.game().LiveCount[2], 1);
    }
  }

  // Clear: the first stops the match and keeps the programs and the
  // chosen list, the next one, with no match, empties them.
  void firstClearStopsTheMatchSecondEmptiesTheProgramList() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    LoadLines(w.game(), "Hunter", {"kll"});
    LoadLines(w.game(), "Prey", {"jmp 0"});
    w.session().PathCount = 2;
    Control<QListWidget>(frm, "lstProgs")->addItems({"hunter", "prey"});
    frm.StartPlaced(std::vector<TPlacement>{{1, 5, 5, kDirRight}, {2, 6, 5, kDirUp}});
    frm.tmrMainTimer();
    QCOMPARE(w.game().Winner, 1);
    frm.DismissResult();
    frm.tmrMainTimer();
    w.session().ElapsedSeconds = 6;

    const auto stoppedKeepingTheResult = [&] {
      return w.session().Running == 0 && w.game().CycleCount == 0 && w.session().ElapsedSeconds == 0 &&
             !Control<QTimer>(frm, "tmrMain")->isActive() && !Control<QTimer>(frm, "tmrTime")->isActive() &&
             Control<QComboBox>(frm, "cboGameType")->isVisible() && w.game().Winner == 1 &&
             w.session().ResultAcknowledged == 1;
    };
    frm.ResetGame();
    QVERIFY(stoppedKeepingTheResult());
    QCOMPARE(w.game().ProgramCount, 2);
    QCOMPARE(w.session().PathCount, 2);
    QCOMPARE(Control<QListWidget>(frm, "lstProgs")->count(), 2);

    frm.ResetGame();
    QVERIFY(stoppedKeepingTheResult());
    QCOMPARE(w.game().ProgramCount, 0);
    QCOMPARE(w.session().PathCount, 0);
    QCOMPARE(Control<QListWidget>(frm, "lstProgs")->count(), 0);
  }

  // Pause and resume: the cycle timer alone decides, and both timers follow.
  void pauseFollowsTheCycleTimer() {
    struct TCase {
      bool CycleOn, SecondsOn, BothOnAfter;
    };
    const TCase cases[] = {
        {true, true, false},   // running: pause
        {false, false, true},  // paused: resume
        {false, true, true},   // result shown: both run again
        {true, false, false},
    };
    for (const TCase& c : cases) {
      TWindowFixture w;
      TfrmMain& frm = w.frm();
      w.session().Running = 1;
      frm.SetCycleTimer(c.CycleOn);
      frm.SetSecondsTimer(c.SecondsOn);
      frm.TogglePause();
      QCOMPARE(Control<QTimer>(frm, "tmrMain")->isActive(), c.BothOnAfter);
      QCOMPARE(Control<QTimer>(frm, "tmrTime")->isActive(), c.BothOnAfter);
    }
  }

  // A tournament touches no timer and shows its result once it has ended;
  // afterwards its counters are cleared for the next match.
  void aTournamentStartsNoTimerAndShowsItsResult() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    frm.FixedSeed = 2024;
    LoadLines(w.game(), "Breeder", {"kll", "crt -1,3", "trn 1", "jmp -3"});
    LoadLines(w.game(), "Sitter", {"jmp 0"});
    frm.RunTournament();
    QCOMPARE(w.game().Winner, 1);
    QCOMPARE(w.session().ResultShown, 1);
    QCOMPARE(w.session().ResultAcknowledged, 0);
    QCOMPARE(w.session().TournamentMode, 0);
    QCOMPARE(w.session().Running, 0);
    QCOMPARE(w.game().CycleCount, 0);
    QCOMPARE(w.session().ElapsedSeconds, 0);
    QVERIFY(!Control<QTimer>(frm, "tmrMain")->isActive());
    QVERIFY(!Control<QTimer>(frm, "tmrTime")->isActive());
    QVERIFY(Control<QComboBox>(frm, "cboGameType")->isVisible());
  }
};

QTEST_MAIN(TMatchControlTest)
#include "match_control_qtest.moc"
