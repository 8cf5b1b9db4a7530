// The machine inspector: a press on a machine opens it on that cell; it
// shows exactly what trace --json tells of the cell, follows the cell as the
// match runs, says "free" with what a free cell still holds, moves with the
// arrows, and shows the machine's code with IP and jumps marked.
#include <QtTest>

#include "cli_oracle.h"
#include "game_fixture.h"
#include "view/texts.h"
#include "window/inspector.h"
#include "window_fixture.h"

using namespace tavik;
using namespace tavik::testing;

namespace {

const QString kExamples = QStringLiteral(TAVIK_SOURCE_DIR "/examples");

QList<QByteArray> Bytes(const QStringList& Paths) {
  QList<QByteArray> bytes;
  for (const QString& p : Paths) bytes << QFile::encodeName(p);
  return bytes;
}

// The number a value label starts with ("3 (right)" is 3).
int Number(const QLabel* Label) { return Label->text().section(u' ', 0, 0).toInt(); }

QRgb FromGameColor(std::uint32_t Color) {
  return qRgb(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

// Where the inspector's view of its cell and a machine of trace --json
// differ; empty when they agree.
QString DifferenceFrom(const TInspector& I, const QJsonObject& Machine, const QString& Name,
                       std::uint32_t Color) {
  if (I.lblCell->text() != QStringLiteral("%1, %2").arg(Machine["x"].toInt()).arg(Machine["y"].toInt()))
    return "cell " + I.lblCell->text();
  if (!I.lblFree->text().isEmpty() || !I.Fields->isEnabled()) return QStringLiteral("shown free");
  if (I.lblProgram->text() != QStringLiteral("%1: %2").arg(Machine["owner"].toInt()).arg(Name))
    return "program " + I.lblProgram->text();
  if (I.lblColor->palette().color(QPalette::Base).rgb() != FromGameColor(Color)) return QStringLiteral("colour");
  const struct {
    const char* Field;
    const QLabel* Label;
  } fields[] = {{"dir", I.lblDir}, {"ip", I.lblIP}, {"wait", I.lblWait}, {"generation", I.lblGeneration}};
  for (const auto& f : fields) {
    if (Number(f.Label) != Machine[f.Field].toInt())
      return QStringLiteral("%1 %2, trace %3").arg(f.Field, f.Label->text()).arg(Machine[f.Field].toInt());
  }
  const QJsonArray regs = Machine["regs"].toArray();
  for (int r = 1; r <= 12; ++r) {
    if (Number(I.lblRegs[r - 1]) != regs[r - 1].toInt()) return QStringLiteral("register %1").arg(r);
  }
  return {};
}

// The row of the code list for an entry.
QListWidgetItem* Row(const TInspector& I, int Entry) { return I.lstCode->item(Entry - 1); }
bool Highlighted(const TInspector& I, int Entry) {
  return Row(I, Entry)->background().color() == I.lstCode->palette().color(QPalette::Highlight) &&
         Row(I, Entry)->background().style() != Qt::NoBrush;
}

// The pixels of the ring's yellow inside Box.
int RingPixels(const QImage& Image, const QRect& Box) {
  int n = 0;
  for (int y = Box.top(); y <= Box.bottom(); ++y) {
    for (int x = Box.left(); x <= Box.right(); ++x) n += Image.pixel(x, y) == qRgb(255, 230, 0);
  }
  return n;
}

// The pixels a ring round a cell may take: 4 beyond the cell on each side.
QRect RingBoxOf(const TSession& S, QPoint Cell) {
  const int x0 = 10 + (Cell.x() - 1) * S.CellSize, y0 = 10 + (Cell.y() - 1) * S.CellSize;
  return QRect(QPoint(x0 - 4, y0 - 4), QPoint(x0 + S.CellSize + 3, y0 + S.CellSize + 3));
}

// Starts a visible match in the window with these machines placed by hand.
void StartWithMachines(TWindowFixture& W, std::initializer_list<TPlacement> Machines) {
  W.frm().StartPlaced(std::vector<TPlacement>(Machines));
  W.frm().DrawScene();
}

}  // namespace

class TInspectorTest : public QObject {
  Q_OBJECT

 private slots:
  // For every cell of the arena, after some cycles of a real fight, the
  // inspector shows the fields trace --json gives for that cell, and "free"
  // for every cell where trace lists no machine.
  void showsWhatTheTraceShows_data() {
    QTest::addColumn<int>("grid");
    QTest::addColumn<int>("seed");
    QTest::addColumn<int>("cycles");
    QTest::newRow("large, at the start") << 40 << 11 << 0;
    QTest::newRow("large, 150 cycles") << 40 << 11 << 150;
    QTest::newRow("small, 90 cycles") << 20 << 5 << 90;
  }
  void showsWhatTheTraceShows() {
    QFETCH(int, grid);
    QFETCH(int, seed);
    QFETCH(int, cycles);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const QStringList programs = {kExamples + "/hunter.prg", kExamples + "/breeder.prg",
                                  kExamples + "/phalanx.prg"};
    QStringList args = {"trace", "--json", "--grid", QString::number(grid), "--seed", QString::number(seed),
                        "--cycles", QString::number(cycles)};
    const QJsonObject trace = QJsonDocument::fromJson(RunCli(args + ProgramArgs(programs), w.Dir.path())).object();
    QVERIFY(!trace.isEmpty());
    QHash<int, QString> names;
    for (const QJsonValue& p : trace["programs"].toArray())
      names[p["slot"].toInt()] = p["name"].toString();
    QCOMPARE(trace["winner"].toInt(), 0);  // still a fight

    frm.ChooseAndLoad(Bytes(programs));
    if (grid == 20) {
      Control<QComboBox>(frm, "cboGameType")->setCurrentIndex(0);
      emit Control<QComboBox>(frm, "cboGameType")->activated(0);
    }
    frm.FixedSeed = seed;
    Press(frm, frm.StartButtonRect);
    Press(frm, frm.PauseButtonRect);  // only the test's ticks run it
    for (int i = 0; i < cycles; ++i) frm.tmrMainTimer();

    const auto machines = MachinesByCell(trace);
    QVERIFY(!machines.isEmpty());
    // The first machine by a press on it, as a player opens the inspector.
    const QPoint first = machines.begin().key();
    Press(frm, QPoint(10 + (first.x() - 1) * w.session().CellSize + 3, 10 + (first.y() - 1) * w.session().CellSize + 3));
    QVERIFY(frm.Inspector && frm.Inspector->isVisible());
    TInspector& inspector = *frm.Inspector;
    QCOMPARE(QPoint(inspector.CellX(), inspector.CellY()), first);
    for (int Y = 1; Y <= grid; ++Y) {
      for (int X = 1; X <= grid; ++X) {
        inspector.ShowCell(X, Y);
        if (!machines.contains(QPoint(X, Y))) {
          QVERIFY2(inspector.lblFree->text() == TWindowTexts::FreeCell() && !inspector.Fields->isEnabled(),
                   qPrintable(QStringLiteral("(%1, %2) is free").arg(X).arg(Y)));
          continue;
        }
        const QJsonObject m = machines[QPoint(X, Y)];
        const QString difference =
            DifferenceFrom(inspector, m, names[m["owner"].toInt()], w.game().Palette[m["owner"].toInt()]);
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("(%1, %2): %3").arg(X).arg(Y).arg(difference)));
      }
    }
  }

  // One window, reused: a press on another machine shows that one; presses
  // on a free cell or off the arena, or without a match, leave it as it is.
  void pressesOnTheArena() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    LoadLines(w.game(), "Sitter", kSitterCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    Press(frm, QPoint(15, 15));
    QVERIFY2(frm.Inspector == nullptr, "no match: the arena shows no machine");

    StartWithMachines(w, {{1, 1, 1, 3}, {2, 40, 40, 1}});
    Press(frm, QPoint(409, 409), Qt::RightButton);  // the last pixel of cell (40, 40)
    QVERIFY(frm.Inspector && frm.Inspector->isVisible());
    TInspector* inspector = frm.Inspector;
    QCOMPARE(QPoint(inspector->CellX(), inspector->CellY()), QPoint(40, 40));
    Press(frm, QPoint(10, 10));  // the first pixel of cell (1, 1)
    QCOMPARE(frm.Inspector, inspector);
    QCOMPARE(QPoint(inspector->CellX(), inspector->CellY()), QPoint(1, 1));
    for (const QPoint at : {QPoint(25, 15), QPoint(410, 405), QPoint(9, 12), QPoint(200, 420)}) {
      Press(frm, at);  // a free cell, the arena's edges, below the arena
      QCOMPARE(QPoint(inspector->CellX(), inspector->CellY()), QPoint(1, 1));
    }
    inspector->close();
    Press(frm, QPoint(15, 15));
    QVERIFY2(inspector->isVisible(), "opens again");
  }

  // The press that dismisses a result box does nothing else, even on a
  // machine.
  void pressOnResultOnlyDismisses() {
    TWindowFixture w;
    LoadLines(w.game(), "Sitter", kSitterCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    StartWithMachines(w, {{1, 1, 1, 3}});  // the second has no machine: the first wins
    w.frm().tmrMainTimer();
    QVERIFY(w.session().ResultShown);
    Press(w.frm(), QPoint(15, 15));
    QVERIFY(!w.session().ResultShown);
    QVERIFY(w.frm().Inspector == nullptr);
    Press(w.frm(), QPoint(15, 15));
    QVERIFY(w.frm().Inspector && w.frm().Inspector->isVisible());
  }

  // When the machine followed is destroyed, the inspector says in which
  // cycle and by which program, keeps its last state (the cell's, dimmed)
  // and stays on it through later cycles; the button shows its cell again,
  // free now.
  void saysWhenItsMachineIsDestroyed() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    LoadLines(w.game(), "Killer", {"kll", "jmp -1"});
    LoadLines(w.game(), "Victim", {"set 3,7", "trn 1", "jmp -1"});
    // The victim, in the row above, acts first; then the killer below it,
    // facing up at its side, destroys it.
    StartWithMachines(w, {{1, 5, 5, 2}, {2, 5, 4, 3}});
    frm.InspectCell(5, 4);
    TInspector& inspector = *frm.Inspector;
    QVERIFY(inspector.lblFree->text().isEmpty());
    QVERIFY(!inspector.lblLost->isVisible());
    QCOMPARE(inspector.lblProgram->text(), QStringLiteral("2: Victim"));
    QCOMPARE(Number(inspector.lblIP), 1);
    QCOMPARE(Number(inspector.lblRegs[2]), 0);
    QVERIFY(Highlighted(inspector, 1));
    QCOMPARE(inspector.Marked(), std::optional<QPoint>(QPoint(5, 4)));

    frm.tmrMainTimer();
    QCOMPARE(w.game().CycleCount, 1);
    QVERIFY(w.game().Arena(5, 4).Free);
    QVERIFY(inspector.lblLost->isVisible());
    QCOMPARE(inspector.lblLost->text(), TWindowTexts::DestroyedBy(1, QStringLiteral("1: Killer")));
    QVERIFY(inspector.btnShowCell->isVisible());
    QVERIFY(!inspector.Fields->isEnabled());
    QCOMPARE(inspector.lblProgram->text(), QStringLiteral("2: Victim"));
    QCOMPARE(Number(inspector.lblRegs[2]), 7);
    QCOMPARE(Number(inspector.lblIP), 2);
    QCOMPARE(inspector.lblDid->text(), QStringLiteral("set"));
    QVERIFY(Row(inspector, 2)->text().contains("trn 1"));
    QVERIFY2(!Highlighted(inspector, 2), "a destroyed machine has no entry to run");
    QCOMPARE(QPoint(inspector.CellX(), inspector.CellY()), QPoint(5, 4));
    // The ring stays on the cell where it went.
    QCOMPARE(inspector.Marked(), std::optional<QPoint>(QPoint(5, 4)));
    QVERIFY(RingPixels(frm.BackBuffer, RingBoxOf(w.session(), {5, 4})) > 0);
    QCOMPARE(RingPixels(frm.BackBuffer, frm.BackBuffer.rect()),
             RingPixels(frm.BackBuffer, RingBoxOf(w.session(), {5, 4})));

    frm.tmrMainTimer();  // the news stays
    QCOMPARE(inspector.lblLost->text(), TWindowTexts::DestroyedBy(1, QStringLiteral("1: Killer")));
    ClickButton(inspector.btnShowCell);
    QVERIFY(!inspector.lblLost->isVisible());
    // Free now, and shown as free: nothing of the machine that was there.
    QCOMPARE(inspector.lblFree->text(), TWindowTexts::FreeCell());
    for (const QLabel* value : {inspector.lblProgram, inspector.lblDir, inspector.lblIP, inspector.lblWait,
                                inspector.lblGeneration, inspector.lblDid, inspector.lblFront})
      QCOMPARE(value->text(), QStringLiteral("-"));
    for (const QLabel* reg : inspector.lblRegs) QCOMPARE(reg->text(), QStringLiteral("-"));
    for (int entry = 1; entry <= 100; ++entry) {
      QVERIFY2(Row(inspector, entry)->text().trimmed() == QString::number(entry), qPrintable(Row(inspector, entry)->text()));
      QVERIFY(!Highlighted(inspector, entry));
    }
    QCOMPARE(inspector.Marked(), std::optional<QPoint>(QPoint(5, 4)));
    QVERIFY(RingPixels(frm.BackBuffer, RingBoxOf(w.session(), {5, 4})) > 0);

    // Cleared, or after a tournament, nothing is said destroyed.
    frm.InspectCell(5, 5);
    QVERIFY(w.session().ResultShown);  // the killer won
    Press(frm, frm.ClearButtonRect);  // dismissed
    Press(frm, frm.ClearButtonRect);
    QVERIFY(!w.session().Running);
    QVERIFY(!inspector.lblLost->isVisible());
    QCOMPARE(inspector.lblFree->text(), TWindowTexts::FreeCell());
    frm.InspectCell(5, 5);
    Press(frm, frm.TournamentButtonRect);
    QVERIFY(w.session().ResultShown);
    QVERIFY(!inspector.lblLost->isVisible());
    QCOMPARE(inspector.Marked(), std::optional<QPoint>(QPoint(5, 5)));
  }

  // While paused, each arrow moves the ring at once, on a machine or on a
  // free cell, with no cycle run.
  void ringFollowsTheArrowsWhilePaused() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    LoadLines(w.game(), "Sitter", kSitterCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    StartWithMachines(w, {{1, 5, 5, 1}, {2, 20, 20, 1}});
    Press(frm, frm.PauseButtonRect);
    frm.InspectCell(5, 5);
    const struct {
      Qt::Key Key;
      QPoint To;
    } moves[] = {{Qt::Key_Right, {6, 5}}, {Qt::Key_Down, {6, 6}}, {Qt::Key_Left, {5, 6}}, {Qt::Key_Up, {5, 5}}};
    for (const auto& move : moves) {
      QTest::keyClick(frm.Inspector, move.Key);
      const QString where = QStringLiteral("(%1, %2)").arg(move.To.x()).arg(move.To.y());
      QCOMPARE(frm.Inspector->Marked(), std::optional<QPoint>(move.To));
      QVERIFY2(RingPixels(frm.BackBuffer, RingBoxOf(w.session(), move.To)) > 0, qPrintable(where));
      QVERIFY2(RingPixels(frm.BackBuffer, frm.BackBuffer.rect()) ==
                   RingPixels(frm.BackBuffer, RingBoxOf(w.session(), move.To)),
               qPrintable(where));
      // A free cell shows as free, the machine's cell as the machine.
      QCOMPARE(frm.Inspector->lblProgram->text(),
               move.To == QPoint(5, 5) ? QStringLiteral("1: Sitter") : QStringLiteral("-"));
    }
    QCOMPARE(w.game().CycleCount, 0);
    QVERIFY(!frm.CycleTimerEnabled());
  }

  // The inspector follows its machine as it moves, cycle by cycle where
  // trace --json finds it, with what it did as trace names it, the
  // registers the cycle changed highlighted, and the cell in front; the
  // arena rings it while the inspector is open, and only then.
  void followsTheMachine() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const QStringList walker = {"set 2,9", "mov", "mov", "mov", "trn 1", "mov", "jmp -6"};
    QVERIFY(w.Write("walker.prg", "Walker", walker));
    QVERIFY(w.Write("sitter.prg", "Sitter", kSitterCode));
    const QStringList programs = {w.PathOf("walker.prg"), w.PathOf("sitter.prg")};
    frm.ChooseAndLoad(Bytes(programs));
    StartWithMachines(w, {{1, 5, 5, 3}, {2, 8, 5, 2}});
    Press(frm, frm.PauseButtonRect);
    frm.InspectCell(5, 5);
    TInspector& inspector = *frm.Inspector;
    QCOMPARE(inspector.lblFront->text(), QStringLiteral("6, 5: ") + TWindowTexts::FreeCell());

    const int kCycles = 7;
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
      QTest::keyClick(&frm, Qt::Key_Period);
      QCOMPARE(w.game().CycleCount, cycle);
      const QJsonObject trace = QJsonDocument::fromJson(
          RunCli(QStringList{"trace", "--json", "--machine", "1,5,5,3", "--machine", "2,8,5,2", "--cycles",
                             QString::number(cycle)} + ProgramArgs(programs), w.Dir.path())).object();
      QJsonObject mine;
      for (const QJsonValue& m : trace["machines"].toArray()) {
        if (m["owner"].toInt() == 1) mine = m.toObject();
      }
      QVERIFY(!mine.isEmpty());
      const QPoint at(mine["x"].toInt(), mine["y"].toInt());
      const QString where = QStringLiteral("cycle %1").arg(cycle);
      QVERIFY2(QPoint(inspector.CellX(), inspector.CellY()) == at, qPrintable(where));
      QVERIFY2(DifferenceFrom(inspector, mine, "Walker", w.game().Palette[1]).isEmpty(), qPrintable(where));
      QCOMPARE(inspector.lblDid->text(), mine["did"].toString());
      QCOMPARE(inspector.Marked(), std::optional<QPoint>(at));
      // Only the set of cycle 1 changes a register.
      for (int r = 1; r <= 12; ++r) {
        QVERIFY2((inspector.lblRegs[r - 1]->backgroundRole() == QPalette::Highlight) == (cycle == 1 && r == 2),
                 qPrintable(QStringLiteral("%1, register %2").arg(where).arg(r)));
      }
      // The ring, round the machine where it is now.
      QVERIFY2(RingPixels(frm.BackBuffer, RingBoxOf(w.session(), at)) > 0, qPrintable(where));
      QCOMPARE(RingPixels(frm.BackBuffer, frm.BackBuffer.rect()), RingPixels(frm.BackBuffer, RingBoxOf(w.session(), at)));
      if (cycle == 3) {  // stopped by the sitter in front
        QCOMPARE(at, QPoint(7, 5));
        QCOMPARE(inspector.lblFront->text(), QStringLiteral("8, 5: 2: Sitter"));
      }
    }
    QVERIFY(QPoint(inspector.CellX(), inspector.CellY()) != QPoint(7, 5));  // it went on after turning

    // Closed, the inspector takes its ring with it.
    QTest::keyClick(&inspector, Qt::Key_Escape);
    QVERIFY(!inspector.isVisible());
    QCOMPARE(RingPixels(frm.BackBuffer, frm.BackBuffer.rect()), 0);
  }

  // With the keyboard, the arrows move to the neighbouring cell and stop
  // at the arena's edges; other keys go to the game.
  void arrowsMoveAmongCells_data() {
    QTest::addColumn<int>("grid");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::newRow("right and down") << 40 << "RRD" << QPoint(1, 1) << QPoint(3, 2);
    QTest::newRow("left and up") << 40 << "LUU" << QPoint(10, 10) << QPoint(9, 8);
    QTest::newRow("top left corner") << 40 << "LU" << QPoint(1, 1) << QPoint(1, 1);
    QTest::newRow("bottom right corner") << 40 << "RD" << QPoint(40, 40) << QPoint(40, 40);
    QTest::newRow("small arena's edge") << 20 << "RRD" << QPoint(19, 20) << QPoint(20, 20);
  }
  void arrowsMoveAmongCells() {
    QFETCH(int, grid);
    QFETCH(QString, keys);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    if (grid == 20) {
      Control<QComboBox>(frm, "cboGameType")->setCurrentIndex(0);
      emit Control<QComboBox>(frm, "cboGameType")->activated(0);
    }
    LoadLines(w.game(), "Sitter", kSitterCode);
    LoadLines(w.game(), "Sitter", kSitterCode);
    StartWithMachines(w, {{1, from.x(), from.y(), 1}, {2, to == from ? 2 : to.x(), to == from ? 2 : to.y(), 1}});
    frm.InspectCell(from.x(), from.y());
    const QHash<QChar, Qt::Key> arrows = {{'L', Qt::Key_Left}, {'R', Qt::Key_Right}, {'U', Qt::Key_Up},
                                          {'D', Qt::Key_Down}};
    for (const QChar k : keys) QTest::keyClick(frm.Inspector, arrows[k]);
    QCOMPARE(QPoint(frm.Inspector->CellX(), frm.Inspector->CellY()), to);
    QCOMPARE(frm.Inspector->lblCell->text(), QStringLiteral("%1, %2").arg(to.x()).arg(to.y()));
    QVERIFY(frm.Inspector->lblFree->text().isEmpty());  // the machine placed there
    QCOMPARE(w.game().CycleCount, 0);  // none of them stepped the match

    // Other keys are the game's: a pause, then a step.
    QTest::keyClick(frm.Inspector, Qt::Key_Space);
    QVERIFY(!Control<QTimer>(frm, "tmrMain")->isActive());
    QTest::keyClick(frm.Inspector, Qt::Key_Period);
    QCOMPARE(w.game().CycleCount, 1);
  }

  // The machine's own code: the entry at IP highlighted, empty entries
  // greyed, each literal jmp with where it lands, and the landing of the
  // jmp at IP marked.
  void codeRows() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    LoadLines(w.game(), "Turner", {"trn 1", "jmp -1", "jmp #2", "crt -9,1", "MOV 1,2"});
    LoadLines(w.game(), "Sitter", kSitterCode);
    StartWithMachines(w, {{1, 3, 3, 1}, {2, 30, 30, 1}});
    frm.InspectCell(3, 3);
    const TInspector& inspector = *frm.Inspector;
    QCOMPARE(inspector.lstCode->count(), 100);
    const QStringList shown = {"trn 1", "jmp -1  \u2192 1", "jmp #2", "crt -9,1", "MOV 1,2"};
    for (int entry = 1; entry <= 5; ++entry)
      QVERIFY2(Row(inspector, entry)->text().endsWith(shown[entry - 1]), qPrintable(Row(inspector, entry)->text()));
    const QColor grey = inspector.lstCode->palette().color(QPalette::Disabled, QPalette::Text);
    for (int entry = 6; entry <= 100; ++entry) {
      QVERIFY(Row(inspector, entry)->foreground().color() == grey);
      QVERIFY(Row(inspector, entry)->foreground().style() != Qt::NoBrush);
    }
    QVERIFY(Row(inspector, 1)->foreground().style() == Qt::NoBrush ||
            Row(inspector, 1)->foreground().color() != grey);

    // IP 1, then on the jmp, whose landing is marked, then back on 1.
    const QList<int> ips = {1, 2, 1};
    for (int i = 0; i < ips.size(); ++i) {
      if (i > 0) frm.tmrMainTimer();
      QCOMPARE(Number(inspector.lblIP), ips[i]);
      for (int entry = 1; entry <= 100; ++entry)
        QCOMPARE(Highlighted(inspector, entry), entry == ips[i]);
      const bool onJump = ips[i] == 2;
      QCOMPARE(Row(inspector, 1)->text().startsWith(u'*'), onJump);
      QCOMPARE(Row(inspector, 1)->font().bold(), onJump);
      QCOMPARE(Row(inspector, ips[i])->text().startsWith(u'>'), true);
    }
  }

  // How an entry is written: the operands the instruction reads, "#n" for
  // a register, an unknown opcode as written with both operands.
  void instructionText_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("text");
    QTest::newRow("no operands") << "mov" << "mov";
    QTest::newRow("unread operands") << "scn 5,6" << "scn";
    QTest::newRow("one operand") << "trn -1" << "trn -1";
    QTest::newRow("registers") << "set #1,#12" << "set #1,#12";
    QTest::newRow("two numbers") << "crt -9,1" << "crt -9,1";
    QTest::newRow("upper case") << "KLL" << "KLL 0,0";
    QTest::newRow("misspelt") << "mvo 3" << "mvo 3,0";
    QTest::newRow("empty") << "" << "";
  }
  void instructionText() {
    QFETCH(QString, line);
    QFETCH(QString, text);
    TInstruction entry{};
    ParseInstruction(line.toStdString(), entry);
    QCOMPARE(InstructionText(entry), text);
  }
};

QTEST_MAIN(TInspectorTest)
#include "inspector_qtest.moc"
