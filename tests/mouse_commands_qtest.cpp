// The toolbar under the mouse: which press runs which command, the result
// box that swallows a press, the two speeds and pause, the square shared by
// the tournament and speed-1 buttons, clear, and the arena-size list.
#include <QtTest>

#include "window_fixture.h"

using namespace tavik;
using namespace tavik::testing;

Q_DECLARE_METATYPE(Qt::MouseButton)

namespace {

void Tick(TfrmMain& Frm, int Times = 1) {
  for (int i = 0; i < Times; ++i) Frm.tmrMainTimer();
}

// The small arena shows a lattice: the column x = 30 is one of its lines, the
// same colour as the border at x = 10 all the way down. The large arena is
// filled, and only its border has that colour.
bool ShowsLattice(const TfrmMain& Frm) {
  for (int y = 11; y < 410; ++y) {
    if (Frm.BackBuffer.pixel(30, y) != Frm.BackBuffer.pixel(10, y)) return false;
  }
  return true;
}

// A visible match of one program, whose result box the first cycle shows.
bool ShowVisibleResult(TWindowFixture& W) {
  LoadLines(W.game(), "Sitter", kSitterCode);
  Press(W.frm(), W.frm().StartButtonRect);
  Tick(W.frm());
  return W.session().ResultShown && W.session().Running && !Control<QTimer>(W.frm(), "tmrMain")->isActive() &&
         Control<QTimer>(W.frm(), "tmrTime")->isActive();
}

// A tournament that the phalanx wins against a program that never fights.
bool ShowTournamentResult(TWindowFixture& W) {
  LoadLines(W.game(), "Phalanx", kPhalanxCode);
  LoadLines(W.game(), "Sitter", kSitterCode);
  Press(W.frm(), W.frm().TournamentButtonRect);
  return W.session().ResultShown && !W.session().Running &&
         !Control<QTimer>(W.frm(), "tmrMain")->isActive() && !Control<QTimer>(W.frm(), "tmrTime")->isActive();
}

}  // namespace

class TMouseCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(QApplication::overrideCursor() == nullptr); }

  // Any press while the result box shows only dismisses it; a visible match
  // then plays on with its victory check off, a tournament's result only
  // goes away.
  void resultBoxSwallowsPress_data() {
    QTest::addColumn<bool>("tournament");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("at");
    QTest::newRow("match, left on clear") << false << Qt::LeftButton << QPoint(80, 448);
    QTest::newRow("match, right on start") << false << Qt::RightButton << QPoint(112, 432);
    QTest::newRow("match, middle on pause") << false << Qt::MiddleButton << QPoint(288, 464);
    QTest::newRow("match, left on speed 2") << false << Qt::LeftButton << QPoint(224, 448);
    QTest::newRow("match, left on the box") << false << Qt::LeftButton << QPoint(358, 266);
    QTest::newRow("tournament, left on the tournament square")
        << true << Qt::LeftButton << QPoint(176, 448);
    QTest::newRow("tournament, right on open") << true << Qt::RightButton << QPoint(16, 432);
    QTest::newRow("tournament, left on clear") << true << Qt::LeftButton << QPoint(64, 464);
  }
  void resultBoxSwallowsPress() {
    QFETCH(bool, tournament);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, at);
    TWindowFixture w;
    w.frm().FixedSeed = 5;
    QVERIFY(tournament ? ShowTournamentResult(w) : ShowVisibleResult(w));

    const TGameState& S = w.game();

    const TSession& SW = w.session();
    const int running = SW.Running, programs = S.ProgramCount, cycles = S.CycleCount;
    const int winner = S.Winner;
    const auto owners = ArenaOwners(S);
    MarkBackBuffer(w.frm());
    Press(w.frm(), at, button);

    QCOMPARE(SW.ResultShown, 0);
    QCOMPARE(SW.ResultAcknowledged, 1);
    QVERIFY2(!BackBufferMarked(w.frm()), "the dismissal redraws the window");
    // Nothing else happened: no clear, start, pause, speed, picker or tournament.
    QCOMPARE(SW.Running, running);
    QCOMPARE(S.ProgramCount, programs);
    QCOMPARE(S.CycleCount, cycles);
    QCOMPARE(S.Winner, winner);
    QCOMPARE(SW.PickerShown, 0);
    QVERIFY(ArenaOwners(S) == owners);
    QCOMPARE(Control<QTimer>(w.frm(), "tmrMain")->interval(), 200);
    QVERIFY(PickerControlsVisible(w.frm(), false));
    // The cycle timer runs again for a visible match; the seconds timer
    // keeps what it had.
    QCOMPARE(Control<QTimer>(w.frm(), "tmrMain")->isActive(), !tournament);
    QCOMPARE(Control<QTimer>(w.frm(), "tmrTime")->isActive(), !tournament);
    if (tournament) return;

    // Its only program is left on every cycle, and no box comes again.
    Tick(w.frm(), 5);
    QCOMPARE(S.CycleCount, cycles + 5);
    QCOMPARE(SW.ResultShown, 0);
    QVERIFY(Control<QTimer>(w.frm(), "tmrMain")->isActive());
  }

  // The result box keeps its figures for as long as it shows, whatever
  // redraws it: the seconds of a visible match go on under it, and a
  // tournament starts its counters over as it ends.
  void resultFiguresStayWhileShown_data() {
    QTest::addColumn<bool>("tournament");
    QTest::newRow("visible match") << false;
    QTest::newRow("tournament") << true;
  }
  void resultFiguresStayWhileShown() {
    QFETCH(bool, tournament);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    frm.FixedSeed = 3;
    if (tournament) {
      QVERIFY(ShowTournamentResult(w));
    } else {
      QVERIFY(ShowVisibleResult(w));
    }
    const QRect box(frm.BufferWidth / 2 - 200, frm.BufferHeight / 2 - 100, 400, 200);
    const QImage shown = frm.BackBuffer.copy(box);

    frm.tmrTimeTimer();
    frm.DrawScene();
    QVERIFY(frm.BackBuffer.copy(box) == shown);
    frm.repaint();
    QVERIFY(frm.BackBuffer.copy(box) == shown);
    if (tournament) {
      // Choosing the arena size it already has, as scrolling the list does.
      emit Control<QComboBox>(frm, "cboGameType")
          ->activated(Control<QComboBox>(frm, "cboGameType")->currentIndex());
      QVERIFY(frm.BackBuffer.copy(box) == shown);
    }
  }

  void clearWhileResultShownNeedsSecondPress() {
    TWindowFixture w;
    QVERIFY(ShowVisibleResult(w));
    Press(w.frm(), w.frm().ClearButtonRect);
    QCOMPARE(w.session().ResultShown, 0);
    QCOMPARE(w.session().Running, 1);
    QVERIFY(Control<QTimer>(w.frm(), "tmrMain")->isActive());

    Press(w.frm(), w.frm().ClearButtonRect);
    QCOMPARE(w.session().Running, 0);
    QCOMPARE(w.game().ProgramCount, 1);  // a match existed: the programs stay
    QCOMPARE(MachinesOf(w.game()), 0);
    QVERIFY(!Control<QTimer>(w.frm(), "tmrMain")->isActive());
    QVERIFY(!Control<QTimer>(w.frm(), "tmrTime")->isActive());
  }

  // All four edges belong to the open button.
  void openButtonCorners_data() {
    QTest::addColumn<QPoint>("at");
    QTest::newRow("top left") << QPoint(16, 432);
    QTest::newRow("top right") << QPoint(48, 432);
    QTest::newRow("bottom left") << QPoint(16, 464);
    QTest::newRow("bottom right") << QPoint(48, 464);
  }
  void openButtonCorners() {
    QFETCH(QPoint, at);
    TWindowFixture w;
    MarkBackBuffer(w.frm());
    Press(w.frm(), at);
    QCOMPARE(w.session().PickerShown, 1);
    QVERIFY(PickerControlsVisible(w.frm(), true));
    QVERIFY(!BackBufferMarked(w.frm()));
    Press(w.frm(), at);
    QCOMPARE(w.session().PickerShown, 0);
    QVERIFY(PickerControlsVisible(w.frm(), false));
  }

  // Presses that reach no command change nothing and draw nothing.
  void pressesThatDoNothing_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("programs");
    QTest::newRow("right of open") << QPoint(49, 464) << 0;
    QTest::newRow("below open") << QPoint(48, 465) << 0;
    QTest::newRow("left of open") << QPoint(15, 432) << 0;
    QTest::newRow("above open") << QPoint(16, 431) << 0;
    QTest::newRow("between open and clear") << QPoint(56, 448) << 0;
    QTest::newRow("start with no program") << QPoint(112, 432) << 0;
    QTest::newRow("start's far corner, no program") << QPoint(144, 464) << 0;
    QTest::newRow("tournament with one program") << QPoint(176, 448) << 1;
    QTest::newRow("pause without a match") << QPoint(272, 436) << 2;
    QTest::newRow("the arena") << QPoint(200, 200) << 2;
  }
  void pressesThatDoNothing() {
    QFETCH(QPoint, at);
    QFETCH(int, programs);
    TWindowFixture w;
    for (int k = 1; k <= programs; ++k) LoadLines(w.game(), "Sitter", kSitterCode);
    MarkBackBuffer(w.frm());
    Press(w.frm(), at);
    QVERIFY2(BackBufferMarked(w.frm()), "nothing may be drawn");
    const TGameState& S = w.game();
    const TSession& SW = w.session();
    QCOMPARE(SW.PickerShown, 0);
    QCOMPARE(SW.Running, 0);
    QCOMPARE(SW.ResultShown, 0);
    QCOMPARE(S.ProgramCount, programs);
    QVERIFY(!Control<QTimer>(w.frm(), "tmrMain")->isActive());
    QVERIFY(!Control<QTimer>(w.frm(), "tmrTime")->isActive());
    QCOMPARE(Control<QTimer>(w.frm(), "tmrMain")->interval(), 200);
  }

  // The button of the mouse plays no part.
  void everyButtonActsAlike_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QString>("command");
    for (const auto& [button, name] : {std::pair{Qt::RightButton, "right"},
                                       std::pair{Qt::MiddleButton, "middle"}}) {
      for (const char* command : {"open", "start", "pause", "speed 2", "clear"}) {
        QTest::addRow("%s on %s", name, command) << button << QString::fromLatin1(command);
      }
    }
  }
  void everyButtonActsAlike() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(QString, command);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const TSession& SW = w.session();
    LoadLines(w.game(), "Sitter", kSitterCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    if (command == "open") {
      Press(frm, Centre(frm.OpenButtonRect), button);
      QCOMPARE(SW.PickerShown, 1);
    } else if (command == "start") {
      Press(frm, Centre(frm.StartButtonRect), button);
      QCOMPARE(SW.Running, 1);
      QVERIFY(Control<QTimer>(frm, "tmrMain")->isActive());
    } else {
      Press(frm, frm.StartButtonRect);
      if (command == "pause") {
        Press(frm, Centre(frm.PauseButtonRect), button);
        QVERIFY(!Control<QTimer>(frm, "tmrMain")->isActive());
        QVERIFY(!Control<QTimer>(frm, "tmrTime")->isActive());
      } else if (command == "speed 2") {
        Press(frm, Centre(frm.Speed2ButtonRect), button);
        QCOMPARE(Control<QTimer>(frm, "tmrMain")->interval(), 10);
      } else {
        Press(frm, Centre(frm.ClearButtonRect), button);
        QCOMPARE(SW.Running, 0);
      }
    }
  }

  // A double click is a press, then a double-click event; each toggles the
  // picker.
  void doubleClickOnOpenOpensAndCloses() {
    TWindowFixture w;
    struct TReleaseWatcher : QObject {
      const TSession* S = nullptr;
      QList<int> PickerAtRelease;
      bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::MouseButtonRelease) PickerAtRelease << S->PickerShown;
        return false;
      }
    } watcher;
    watcher.S = &w.session();
    w.frm().installEventFilter(&watcher);
    // Through the window system, which turns the second press into the
    // double click.
    QTest::mouseDClick(w.frm().windowHandle(), Qt::LeftButton, {}, QPoint(32, 448));
    w.frm().removeEventFilter(&watcher);
    QCOMPARE(watcher.PickerAtRelease, (QList<int>{1, 0}));
    QCOMPARE(w.session().PickerShown, 0);
    QVERIFY(PickerControlsVisible(w.frm(), false));
  }

  // Start during a match begins a new one: new places, counters from zero,
  // both timers running and the victory check on again.
  void startDuringMatchStartsOver_data() {
    QTest::addColumn<QString>("state");
    QTest::newRow("ticking") << "ticking";
    QTest::newRow("paused") << "paused";
    QTest::newRow("playing on after its result") << "free play";
  }
  void startDuringMatchStartsOver() {
    QFETCH(QString, state);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const TGameState& S = w.game();
    const TSession& SW = w.session();
    const bool freePlay = state == "free play";
    LoadLines(w.game(), "Flood", kFloodCode);
    if (!freePlay) LoadLines(w.game(), "Sitter", kSitterCode);
    frm.FixedSeed = 1;
    Press(frm, frm.StartButtonRect);
    const auto firstPlaces = ArenaOwners(S);
    Tick(frm);
    if (freePlay) {
      QVERIFY(SW.ResultShown);
      Press(frm, frm.StartButtonRect);  // dismisses only
      QCOMPARE(SW.ResultAcknowledged, 1);
    }
    Tick(frm, 20);
    frm.tmrTimeTimer();
    QVERIFY(MachinesOf(S) > S.ProgramCount);
    if (state == "paused") {
      Press(frm, frm.PauseButtonRect);
      QVERIFY(!Control<QTimer>(frm, "tmrMain")->isActive());
    }

    frm.FixedSeed = 2;
    Press(frm, frm.StartButtonRect);
    QCOMPARE(SW.Running, 1);
    QVERIFY(Control<QTimer>(frm, "tmrMain")->isActive());
    QVERIFY(Control<QTimer>(frm, "tmrTime")->isActive());
    QCOMPARE(S.CycleCount, 0);
    QCOMPARE(SW.ElapsedSeconds, 0);
    QCOMPARE(SW.ResultAcknowledged, 0);
    QCOMPARE(MachinesOf(S), int(S.ProgramCount));
    for (int k = 1; k <= S.ProgramCount; ++k) {
      QCOMPARE(S.LiveCount[k], 1);
      QCOMPARE(MachinesOf(S, k), 1);
    }
    QVERIFY2(ArenaOwners(S) != firstPlaces, "placed anew");
    if (freePlay) {
      Tick(frm);
      QCOMPARE(SW.ResultShown, 1);  // the victory check looks again
    }
  }

  void openDoesNothingDuringMatch_data() {
    QTest::addColumn<bool>("paused");
    QTest::newRow("ticking") << false;
    QTest::newRow("paused") << true;
  }
  void openDoesNothingDuringMatch() {
    QFETCH(bool, paused);
    TWindowFixture w;
    LoadLines(w.game(), "Sitter", kSitterCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    Press(w.frm(), w.frm().StartButtonRect);
    if (paused) Press(w.frm(), w.frm().PauseButtonRect);
    MarkBackBuffer(w.frm());
    Press(w.frm(), w.frm().OpenButtonRect);
    QCOMPARE(w.session().PickerShown, 0);
    QVERIFY(PickerControlsVisible(w.frm(), false));
    QVERIFY(BackBufferMarked(w.frm()));
    QCOMPARE(Control<QTimer>(w.frm(), "tmrMain")->isActive(), !paused);
  }

  // The speed buttons set the cycle timer's interval and nothing else: a
  // paused match stays paused, and the speed outlives the match.
  void speedWhilePausedAndAfter() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    LoadLines(w.game(), "Sitter", kSitterCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    Press(frm, frm.StartButtonRect);
    Press(frm, frm.PauseButtonRect);
    Press(frm, frm.Speed2ButtonRect);
    QCOMPARE(Control<QTimer>(frm, "tmrMain")->interval(), 10);
    QVERIFY(!Control<QTimer>(frm, "tmrMain")->isActive());
    QVERIFY(!Control<QTimer>(frm, "tmrTime")->isActive());
    QCOMPARE(w.session().Running, 1);

    Press(frm, frm.PauseButtonRect);
    QVERIFY(Control<QTimer>(frm, "tmrMain")->isActive());
    QVERIFY(Control<QTimer>(frm, "tmrTime")->isActive());
    QCOMPARE(Control<QTimer>(frm, "tmrMain")->interval(), 10);

    Press(frm, frm.StartButtonRect);
    QCOMPARE(Control<QTimer>(frm, "tmrMain")->interval(), 10);
    Press(frm, frm.ClearButtonRect);
    Press(frm, frm.StartButtonRect);
    QVERIFY(Control<QTimer>(frm, "tmrMain")->isActive());
    QCOMPARE(Control<QTimer>(frm, "tmrMain")->interval(), 10);
    QCOMPARE(Control<QTimer>(frm, "tmrTime")->interval(), 1000);

    Press(frm, frm.Speed1ButtonRect);
    QCOMPARE(Control<QTimer>(frm, "tmrMain")->interval(), 200);
    QVERIFY(Control<QTimer>(frm, "tmrMain")->isActive());
    QCOMPARE(Control<QTimer>(frm, "tmrTime")->interval(), 1000);
  }

  // Speed 1 at speed 1 leaves the running timer alone.
  void speed1AtSpeed1KeepsTimer() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    LoadLines(w.game(), "Sitter", kSitterCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    Press(frm, frm.StartButtonRect);
    Tick(frm, 3);
    Press(frm, frm.Speed1ButtonRect);
    QCOMPARE(Control<QTimer>(frm, "tmrMain")->interval(), 200);
    QVERIFY(Control<QTimer>(frm, "tmrMain")->isActive());
    QVERIFY(Control<QTimer>(frm, "tmrTime")->isActive());
    QCOMPARE(w.game().CycleCount, 3);
  }

  // The square at 160..192 is the tournament button without a match and the
  // speed-1 button during one.
  void sharedSquare_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QPoint>("at");
    QTest::newRow("no match, centre") << "idle" << QPoint(176, 448);
    QTest::newRow("no match, far corner") << "idle" << QPoint(192, 464);
    QTest::newRow("ticking match") << "ticking" << QPoint(160, 432);
    QTest::newRow("paused match") << "paused" << QPoint(192, 464);
  }
  void sharedSquare() {
    QFETCH(QString, state);
    QFETCH(QPoint, at);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const TGameState& S = w.game();
    const TSession& SW = w.session();
    frm.FixedSeed = 3;
    LoadLines(w.game(), "Phalanx", kPhalanxCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    // Full speed first, so that a change to 200 ms shows.
    Press(frm, frm.StartButtonRect);
    Press(frm, frm.Speed2ButtonRect);
    Tick(frm, 3);
    if (state == "idle") Press(frm, frm.ClearButtonRect);
    if (state == "paused") Press(frm, frm.PauseButtonRect);
    const auto owners = ArenaOwners(S);
    const int cycles = S.CycleCount;

    Press(frm, at);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    if (state == "idle") {
      QCOMPARE(SW.ResultShown, 1);  // the tournament ran to its end
      QCOMPARE(SW.Running, 0);
      QCOMPARE(SW.TournamentMode, 0);
      QCOMPARE(Control<QTimer>(frm, "tmrMain")->interval(), 10);
      QVERIFY(!Control<QTimer>(frm, "tmrMain")->isActive());
      QVERIFY(!Control<QTimer>(frm, "tmrTime")->isActive());
    } else {
      QCOMPARE(Control<QTimer>(frm, "tmrMain")->interval(), 200);
      QCOMPARE(Control<QTimer>(frm, "tmrMain")->isActive(), state == "ticking");
      QCOMPARE(SW.Running, 1);
      QCOMPARE(SW.ResultShown, 0);
      QCOMPARE(S.CycleCount, cycles);
      QVERIFY2(ArenaOwners(S) == owners, "no tournament played in the match's arena");
    }
  }

  // The first clear stops a match and keeps the programs; the next one
  // empties the chosen list as well.
  void clearTwice() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const TGameState& S = w.game();
    const TSession& SW = w.session();
    QVERIFY(w.Write("a.prg", "Alpha", kSitterCode));
    QVERIFY(w.Write("b.prg", "Beta", kFloodCode));
    QVERIFY(ChooseAndAccept(frm, w.Dir.path(), {"a.prg", "b.prg"}));
    Press(frm, frm.StartButtonRect);
    Tick(frm, 4);
    frm.tmrTimeTimer();
    QVERIFY(!Control<QComboBox>(frm, "cboGameType")->isVisible());

    Press(frm, frm.ClearButtonRect);
    QCOMPARE(SW.Running, 0);
    QCOMPARE(S.ProgramCount, 2);
    QCOMPARE(SW.PathCount, 2);
    QCOMPARE(Control<QListWidget>(frm, "lstProgs")->count(), 2);
    QCOMPARE(MachinesOf(S), 0);
    QCOMPARE(S.CycleCount, 0);
    QCOMPARE(SW.ElapsedSeconds, 0);
    QVERIFY(!Control<QTimer>(frm, "tmrMain")->isActive());
    QVERIFY(!Control<QTimer>(frm, "tmrTime")->isActive());
    QVERIFY(Control<QComboBox>(frm, "cboGameType")->isVisible());

    Press(frm, frm.ClearButtonRect);
    QCOMPARE(S.ProgramCount, 0);
    QCOMPARE(SW.PathCount, 0);
    QCOMPARE(Control<QListWidget>(frm, "lstProgs")->count(), 0);
    Press(frm, frm.StartButtonRect);
    QCOMPARE(SW.Running, 0);
  }

  // The player's choice in the list sets the arena size and redraws at
  // once; a selection made from code does not.
  void arenaSizeByPlayer() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const TGameState& S = w.game();
    const TSession& SW = w.session();
    Control<QComboBox>(frm, "cboGameType")->setCurrentIndex(0);
    QCOMPARE(S.GridSize, 40);

    Control<QComboBox>(frm, "cboGameType")->setCurrentIndex(1);
    Control<QComboBox>(frm, "cboGameType")->setFocus();
    MarkBackBuffer(frm);
    QTest::keyClick(Control<QComboBox>(frm, "cboGameType"), Qt::Key_Up);
    QCOMPARE(Control<QComboBox>(frm, "cboGameType")->currentText(), QStringLiteral("Маленький"));
    QCOMPARE(S.GridSize, 20);
    QCOMPARE(SW.CellSize, 20);
    QCOMPARE(SW.ArenaStyle, 1);
    QVERIFY(!BackBufferMarked(frm));
    QVERIFY2(ShowsLattice(frm), "the 20 x 20 lattice is drawn at once");

    QTest::keyClick(Control<QComboBox>(frm, "cboGameType"), Qt::Key_Down);
    QCOMPARE(S.GridSize, 40);
    QCOMPARE(SW.CellSize, 10);
    QCOMPARE(SW.ArenaStyle, 2);
    QVERIFY(!ShowsLattice(frm));

    // The same choice made with the mouse arrives as an activation.
    Control<QComboBox>(frm, "cboGameType")->setCurrentIndex(0);
    emit Control<QComboBox>(frm, "cboGameType")->activated(0);
    QCOMPARE(S.GridSize, 20);
    LoadLines(w.game(), "Sitter", kSitterCode);
    Press(frm, frm.StartButtonRect);
    for (int Y = 1; Y <= 40; ++Y) {
      for (int X = 1; X <= 40; ++X) {
        if (X > 20 || Y > 20) QVERIFY(S.Arena(X, Y).Free);
      }
    }
    QCOMPARE(MachinesOf(S), 1);
  }

  // The list can be reached only while no visible match exists.
  void arenaSizeListFollowsMatch() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const TGameState& S = w.game();
    const TSession& SW = w.session();
    frm.FixedSeed = 9;
    LoadLines(w.game(), "Phalanx", kPhalanxCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    QVERIFY(Control<QComboBox>(frm, "cboGameType")->isVisible());
    Press(frm, frm.StartButtonRect);
    QVERIFY(!Control<QComboBox>(frm, "cboGameType")->isVisible());
    Press(frm, frm.PauseButtonRect);
    QVERIFY(!Control<QComboBox>(frm, "cboGameType")->isVisible());
    Press(frm, frm.ClearButtonRect);
    QVERIFY(Control<QComboBox>(frm, "cboGameType")->isVisible());

    Press(frm, frm.TournamentButtonRect);
    QCOMPARE(SW.ResultShown, 1);
    QVERIFY(Control<QComboBox>(frm, "cboGameType")->isVisible());
    QTest::keyClick(Control<QComboBox>(frm, "cboGameType"), Qt::Key_Up);
    QCOMPARE(S.GridSize, 20);
    QCOMPARE(SW.ArenaStyle, 1);
  }
};

QTEST_MAIN(TMouseCommandsTest)
#include "mouse_commands_qtest.moc"
