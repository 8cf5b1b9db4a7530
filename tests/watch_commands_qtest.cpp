// Watching a match from the keyboard: a step runs one cycle of a paused
// match exactly as a tick does, Space pauses as the pause button does, G
// opens the population window; and nothing that watches a match changes the
// match or the picture of the main window.
#include <QtTest>

#include "cli_oracle.h"
#include "window/inspector.h"
#include "window/population_window.h"
#include "window_fixture.h"

using namespace tavik;
using namespace tavik::testing;

namespace {

const QString kExamples = QStringLiteral(TAVIK_SOURCE_DIR "/examples");

// Two programs that move, turn, draw random numbers, breed and fight.
QStringList Fighters() { return {kExamples + "/hunter.prg", kExamples + "/breeder.prg"}; }

QList<QByteArray> Bytes(const QStringList& Paths) {
  QList<QByteArray> bytes;
  for (const QString& p : Paths) bytes << QFile::encodeName(p);
  return bytes;
}

// A key as the player presses it: through the window system, to whatever
// in the window has the keyboard.
void Key(QWidget& Window, Qt::Key K) { QTest::keyClick(Window.windowHandle(), K); }

QRgb FromGameColor(std::uint32_t Color) {
  return qRgb(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

// Where the game and a trace of the same seed differ: the cycle, the winner,
// the live counts, and every machine with all its fields; empty when they
// agree.
QString DifferenceFrom(const TGameState& S, const QJsonObject& State) {
  if (State.isEmpty()) return QStringLiteral("no trace");
  if (S.CycleCount != State["cycle_count"].toInt()) return QStringLiteral("cycle count");
  if (S.Winner != State["winner"].toInt()) return QStringLiteral("winner");
  for (const QJsonValue& p : State["programs"].toArray()) {
    const QJsonObject program = p.toObject();
    if (S.LiveCount[program["slot"].toInt()] != program["live"].toInt())
      return QStringLiteral("live count of %1").arg(program["slot"].toInt());
  }
  const auto machines = MachinesByCell(State);
  for (int Y = 1; Y <= S.GridSize; ++Y) {
    for (int X = 1; X <= S.GridSize; ++X) {
      const TCell& c = S.Arena(X, Y);
      const QString where = QStringLiteral("(%1, %2): ").arg(X).arg(Y);
      if (!machines.contains(QPoint(X, Y))) {
        if (!c.Free) return where + "a machine the trace does not have";
        continue;
      }
      const QJsonObject m = machines[QPoint(X, Y)];
      if (c.Free) return where + "no machine";
      if (c.Owner != m["owner"].toInt() || c.Dir != m["dir"].toInt() || c.IP != m["ip"].toInt() ||
          c.Wait != m["wait"].toInt() || c.Generation != m["generation"].toInt())
        return where + "owner, dir, ip, wait or generation";
      for (int r = 1; r <= 12; ++r) {
        if (S.Arena.Regs(X, Y)[r] != m["regs"].toArray()[r - 1].toInt())
          return where + QStringLiteral("register %1").arg(r);
      }
    }
  }
  return {};
}

// Where the picture of the large arena and a trace differ: each machine of
// the trace is a disc of its program's colour with its one white mark, and
// every other cell shows the arena's dark blue; empty when they agree.
QString PictureDifference(const TfrmMain& Frm, const QJsonObject& State) {
  const QPoint marks[] = {{2, 4}, {4, 2}, {7, 4}, {4, 7}};  // directions 1 to 4
  const auto machines = MachinesByCell(State);
  for (int Y = 1; Y <= 40; ++Y) {
    for (int X = 1; X <= 40; ++X) {
      const int x0 = 10 + (X - 1) * 10, y0 = 10 + (Y - 1) * 10;
      const QString where = QStringLiteral("(%1, %2): ").arg(X).arg(Y);
      const QRgb middle = Frm.BackBuffer.pixel(x0 + 5, y0 + 5);
      if (!machines.contains(QPoint(X, Y))) {
        if (middle != qRgb(23, 52, 79)) return where + "not the empty arena";
        continue;
      }
      const QJsonObject m = machines[QPoint(X, Y)];
      if (middle != FromGameColor(Frm.Game().Palette[m["owner"].toInt()])) return where + "not its colour";
      const QPoint mark = marks[m["dir"].toInt() - 1];
      if (Frm.BackBuffer.pixel(x0 + mark.x(), y0 + mark.y()) != qRgb(255, 255, 255))
        return where + "no mark for its direction";
    }
  }
  return {};
}

// The result box's white frame along its top edge.
bool ShowsResultFrame(const TfrmMain& Frm) {
  const int cx = Frm.BufferWidth / 2, top = Frm.BufferHeight / 2 - 100;
  for (int x = cx - 200; x < cx + 200; ++x) {
    if (Frm.BackBuffer.pixel(x, top) != qRgb(255, 255, 255)) return false;
  }
  return true;
}

// Whether two windows hold the same match: counters, flags, counts and every
// cell with its machine's registers and code.
bool SameGame(const TfrmMain& FA, const TfrmMain& FB) {
  const TGameState &A = FA.Game(), &B = FB.Game();
  const TSession &WA = FA.Session(), &WB = FB.Session();
  if (A.CycleCount != B.CycleCount || WA.ElapsedSeconds != WB.ElapsedSeconds || A.Winner != B.Winner ||
      WA.Running != WB.Running || WA.ResultShown != WB.ResultShown || WA.ResultAcknowledged != WB.ResultAcknowledged)
    return false;
  for (int k = 1; k <= kMaxPrograms; ++k) {
    if (A.LiveCount[k] != B.LiveCount[k] || A.Programs[k].MaxGeneration != B.Programs[k].MaxGeneration)
      return false;
  }
  for (int Y = 1; Y <= TArena::Side; ++Y) {
    for (int X = 1; X <= TArena::Side; ++X) {
      const TCell &a = A.Arena(X, Y), &b = B.Arena(X, Y);
      if (a.Free != b.Free || a.Owner != b.Owner || a.Dir != b.Dir || a.IP != b.IP || a.Wait != b.Wait ||
          a.Generation != b.Generation || a.Acted != b.Acted)
        return false;
      if (std::memcmp(&A.Arena.Regs(X, Y), &B.Arena.Regs(X, Y), sizeof(TRegs)) != 0 ||
          std::memcmp(&A.Arena.Code(X, Y), &B.Arena.Code(X, Y), sizeof(TCode)) != 0)
        return false;
    }
  }
  return true;
}

// The first occupied cell, row by row, and its centre on the window.
QPoint FirstMachine(const TGameState& S) {
  for (int Y = 1; Y <= S.GridSize; ++Y) {
    for (int X = 1; X <= S.GridSize; ++X) {
      if (!S.Arena(X, Y).Free) return {X, Y};
    }
  }
  return {};
}
QPoint CentreOf(const TSession& SW, QPoint Cell) {
  return {10 + (Cell.x() - 1) * SW.CellSize + SW.CellSize / 2, 10 + (Cell.y() - 1) * SW.CellSize + SW.CellSize / 2};
}

// The smallest box that holds every pixel where two pictures differ.
QRect Difference(const QImage& A, const QImage& B) {
  QRect box;
  for (int y = 0; y < A.height(); ++y) {
    for (int x = 0; x < A.width(); ++x) {
      if (A.pixel(x, y) != B.pixel(x, y)) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// The pixels a ring round a cell may take: 4 beyond the cell on each side.
QRect RingBox(const TSession& SW, QPoint Cell) {
  const int x0 = 10 + (Cell.x() - 1) * SW.CellSize, y0 = 10 + (Cell.y() - 1) * SW.CellSize;
  return QRect(QPoint(x0 - 4, y0 - 4), QPoint(x0 + SW.CellSize + 3, y0 + SW.CellSize + 3));
}

}  // namespace

class TWatchCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  // Paused, each step (Right or '.') runs exactly one cycle: the state is the
  // trace's of the same seed at that cycle, the picture shows it, and the
  // match stays paused.
  void stepsFollowTheTrace() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const TGameState& S = w.game();
    frm.ChooseAndLoad(Bytes(Fighters()));
    QCOMPARE(LoadedNames(S), (QStringList{"Hunter", "Breeder"}));
    constexpr std::uint64_t kSeed = 424242;
    constexpr int kSteps = 60;
    const QList<QJsonObject> trace = TraceEveryCycle(kSeed, kSteps, Fighters(), w.Dir.path());
    QCOMPARE(trace.size(), kSteps);

    frm.FixedSeed = kSeed;
    Press(frm, frm.StartButtonRect);
    Key(frm, Qt::Key_Space);
    QVERIFY(!Control<QTimer>(frm, "tmrMain")->isActive());
    QVERIFY(!Control<QTimer>(frm, "tmrTime")->isActive());
    for (int n = 1; n <= kSteps; ++n) {
      const int before = S.CycleCount;
      MarkBackBuffer(frm);
      Key(frm, n % 2 ? Qt::Key_Right : Qt::Key_Period);
      QCOMPARE(S.CycleCount, before + 1);
      QVERIFY2(!BackBufferMarked(frm), "a step redraws");
      const QString state = DifferenceFrom(S, trace[n - 1]);
      QVERIFY2(state.isEmpty(), qPrintable(QStringLiteral("cycle %1: %2").arg(n).arg(state)));
      const QString picture = PictureDifference(frm, trace[n - 1]);
      QVERIFY2(picture.isEmpty(), qPrintable(QStringLiteral("cycle %1: %2").arg(n).arg(picture)));
      QVERIFY(!Control<QTimer>(frm, "tmrMain")->isActive());
      QVERIFY(!Control<QTimer>(frm, "tmrTime")->isActive());
    }
    QVERIFY2(MachinesOf(S) > 2, "the breeder has bred");
  }

  // The match keys act only on a visible match whose result is not on show;
  // a step only while it is paused. Otherwise they change nothing and draw
  // nothing.
  void matchKeysThatDoNothing_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("key");
    for (const char* state : {"no programs", "idle", "ticking", "result shown", "tournament result",
                              "cleared after a match"}) {
      for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Period, Qt::Key_Space, Qt::Key_Left, Qt::Key_X}) {
        if (QByteArray(state) == "ticking" && key == Qt::Key_Space) continue;  // that pauses
        QTest::addRow("%s, %s", state, qPrintable(QKeySequence(key).toString())) << state << int(key);
      }
    }
  }
  void matchKeysThatDoNothing() {
    QFETCH(QString, state);
    QFETCH(int, key);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const TGameState& S = w.game();
    const TSession& SW = w.session();
    frm.FixedSeed = 8;
    if (state != "no programs") {
      LoadLines(w.game(), "Phalanx", kPhalanxCode);
      if (state != "result shown") LoadLines(w.game(), "Sitter", kSitterCode);
    }
    if (state == "ticking" || state == "result shown" || state == "cleared after a match") {
      Press(frm, frm.StartButtonRect);
      frm.tmrMainTimer();
    }
    if (state == "cleared after a match") Press(frm, frm.ClearButtonRect);
    if (state == "tournament result") Press(frm, frm.TournamentButtonRect);
    QCOMPARE(bool(SW.ResultShown), state.endsWith("result shown") || state == "tournament result");

    const int cycles = S.CycleCount, running = SW.Running, shown = SW.ResultShown;
    const bool cycleTimer = Control<QTimer>(frm, "tmrMain")->isActive(),
               secondsTimer = Control<QTimer>(frm, "tmrTime")->isActive();
    const auto owners = ArenaOwners(S);
    MarkBackBuffer(frm);
    // To the window itself: without a match the arena-size list, which has
    // keys of its own, may hold the keyboard.
    QTest::keyClick(&frm, Qt::Key(key));
    QCOMPARE(S.CycleCount, cycles);
    QCOMPARE(int(SW.Running), running);
    QCOMPARE(int(SW.ResultShown), shown);
    QCOMPARE(Control<QTimer>(frm, "tmrMain")->isActive(), cycleTimer);
    QCOMPARE(Control<QTimer>(frm, "tmrTime")->isActive(), secondsTimer);
    QVERIFY(ArenaOwners(S) == owners);
    QVERIFY2(BackBufferMarked(frm), "nothing may be drawn");
  }

  // Space is the pause button: both timers stop and start together, while
  // the match ticks and after its result has been dismissed.
  void spacePausesAsTheButtonDoes() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const TSession& SW = w.session();
    frm.FixedSeed = 4;
    LoadLines(w.game(), "Flood", kFloodCode);
    Press(frm, frm.StartButtonRect);
    for (int round = 0; round < 2; ++round) {
      Key(frm, Qt::Key_Space);
      QVERIFY(!Control<QTimer>(frm, "tmrMain")->isActive());
      QVERIFY(!Control<QTimer>(frm, "tmrTime")->isActive());
      Key(frm, Qt::Key_Space);
      QVERIFY(Control<QTimer>(frm, "tmrMain")->isActive());
      QVERIFY(Control<QTimer>(frm, "tmrTime")->isActive());
      if (round == 0) {
        frm.tmrMainTimer();  // its only program wins at once
        QVERIFY(SW.ResultShown);
        Press(frm, QPoint(300, 300));
        QCOMPARE(SW.ResultAcknowledged, 1);
      }
    }
    QCOMPARE(SW.Running, 1);
  }

  // A win found by a step shows its result box as a tick's win does: the
  // cycle counted, the box drawn, the seconds running on under it; the
  // dismissal plays on with both timers, and stepping needs a pause again.
  void stepThatWinsShowsTheResult() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const TGameState& S = w.game();
    const TSession& SW = w.session();
    LoadLines(w.game(), "Sitter", kSitterCode);
    Press(frm, frm.StartButtonRect);
    Key(frm, Qt::Key_Space);
    Key(frm, Qt::Key_Period);
    QCOMPARE(S.CycleCount, 1);
    QCOMPARE(SW.ResultShown, 1);
    QCOMPARE(S.Winner, 1);
    QVERIFY(ShowsResultFrame(frm));
    QVERIFY(!Control<QTimer>(frm, "tmrMain")->isActive());
    QVERIFY(Control<QTimer>(frm, "tmrTime")->isActive());

    Key(frm, Qt::Key_Period);  // the box is read first
    QCOMPARE(S.CycleCount, 1);
    Press(frm, QPoint(300, 300));
    QCOMPARE(SW.ResultShown, 0);
    QVERIFY(Control<QTimer>(frm, "tmrMain")->isActive());
    QVERIFY(Control<QTimer>(frm, "tmrTime")->isActive());
    Key(frm, Qt::Key_Right);  // ticking: no step
    QCOMPARE(S.CycleCount, 1);
    Key(frm, Qt::Key_Space);
    Key(frm, Qt::Key_Right);
    QCOMPARE(S.CycleCount, 2);
    QCOMPARE(SW.ResultShown, 0);  // free play: no second result
  }

  // G opens the population window, with or without a match, and again the
  // same one; the windows that watch pass the game's keys on.
  void populationByKey() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    QVERIFY(frm.PopulationWindow == nullptr);
    QTest::keyClick(&frm, Qt::Key_G);  // without a match the arena-size list may have the keyboard
    QVERIFY(frm.PopulationWindow != nullptr);
    QVERIFY(frm.PopulationWindow->isVisible());
    TPopulationWindow* first = frm.PopulationWindow;
    frm.PopulationWindow->close();
    LoadLines(w.game(), "Flood", kFloodCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    Press(frm, frm.StartButtonRect);
    Key(frm, Qt::Key_G);
    QCOMPARE(frm.PopulationWindow, first);
    QVERIFY(first->isVisible());

    // Space and a step reach the match from the population window.
    QTest::keyClick(first, Qt::Key_Space);
    QVERIFY(!Control<QTimer>(frm, "tmrMain")->isActive());
    QTest::keyClick(first, Qt::Key_Period);
    QCOMPARE(w.game().CycleCount, 1);
  }

  // A window with the inspector and the population open plays exactly as
  // one without them: the same game after every tick, step, pause and
  // press, and the same picture but for the ring round the machine the
  // inspector follows, which goes when the inspector closes. Both matches
  // are paused first, so only the test's own ticks and steps run them.
  void watchersLeaveTheMatchAlone() {
    TWindowFixture watched, plain;
    auto both = [&](const std::function<void(TfrmMain&)>& Do) {
      Do(watched.frm());
      Do(plain.frm());
    };
    both([](TfrmMain& f) {
      f.FixedSeed = 99;
      f.ChooseAndLoad(Bytes(Fighters()));
      Press(f, f.StartButtonRect);
      Key(f, Qt::Key_Space);
    });
    TfrmMain& frm = watched.frm();
    MarkBackBuffer(frm);
    const QPoint cell = FirstMachine(watched.game());
    Press(frm, CentreOf(watched.session(), cell));
    QVERIFY(frm.Inspector && frm.Inspector->isVisible());
    QCOMPARE(QPoint(frm.Inspector->CellX(), frm.Inspector->CellY()), cell);
    QVERIFY2(!BackBufferMarked(frm), "the press draws the ring");
    QVERIFY(RingBox(watched.session(), cell).contains(Difference(frm.BackBuffer, plain.frm().BackBuffer)));
    Key(frm, Qt::Key_G);
    QVERIFY(frm.PopulationWindow && frm.PopulationWindow->isVisible());

    for (int i = 0; i < 120; ++i) {
      if (i >= 40 && i < 80) {
        both([](TfrmMain& f) { Key(f, Qt::Key_Right); });
      } else {
        both([](TfrmMain& f) { f.tmrMainTimer(); });
      }
      if (i == 60) {
        both([](TfrmMain& f) {
          Key(f, Qt::Key_Space);
          Key(f, Qt::Key_Space);
        });
      }
      if (i % 30 == 0) frm.InspectCell(1 + i % 40, 1 + (i * 7) % 40);
      QVERIFY2(SameGame(watched.frm(), plain.frm()), qPrintable(QStringLiteral("after %1").arg(i)));
      const QRect difference = Difference(watched.frm().BackBuffer, plain.frm().BackBuffer);
      const std::optional<QPoint> ringed = frm.Inspector->Marked();
      QVERIFY2(difference.isEmpty() || (ringed && RingBox(watched.session(), *ringed).contains(difference)),
               qPrintable(QStringLiteral("after %1").arg(i)));
    }
    QCOMPARE(watched.game().CycleCount, 120);
    QTest::keyClick(frm.Inspector, Qt::Key_Escape);
    QVERIFY(!frm.Inspector->isVisible());
    QCOMPARE(watched.frm().BackBuffer, plain.frm().BackBuffer);
  }
};

QTEST_MAIN(TWatchCommandsTest)
#include "watch_commands_qtest.moc"
