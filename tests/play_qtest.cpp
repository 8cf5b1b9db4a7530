// Whole games through the window: a visible match from the picker to its
// result and on, tournaments from the toolbar, and a long random session that
// checks after every step what must always hold.
#include <QElapsedTimer>
#include <QtTest>
#include <functional>
#include <random>

#include "window_fixture.h"

using namespace tavik;
using namespace tavik::testing;

namespace {

const QString kExamples = QStringLiteral(TAVIK_SOURCE_DIR "/examples");

// The game keeps colours as red + 256 * green + 65536 * blue.
QRgb FromGameColor(std::uint32_t Color) {
  return qRgb(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

// The result box is 400 x 200 pixels in the middle of the back buffer, in a
// white frame, with the winner's colour in a small square at its top left.
bool ShowsResultFrame(const TfrmMain& Frm) {
  const int cx = Frm.BufferWidth / 2, top = Frm.BufferHeight / 2 - 100;
  for (int x = cx - 200; x < cx + 200; ++x) {
    if (Frm.BackBuffer.pixel(x, top) != qRgb(255, 255, 255)) return false;
  }
  return true;
}
QRgb WinnerSquare(const TfrmMain& Frm) {
  return Frm.BackBuffer.pixel(Frm.BufferWidth / 2 - 185, Frm.BufferHeight / 2 - 83);
}

// While a visible match runs, each program's live count is the number of
// its machines in the arena.
QString LiveCountMismatch(const TGameState& S) {
  int counted = 0;
  for (int k = 1; k <= S.ProgramCount; ++k) {
    const int machines = MachinesOf(S, k);
    if (S.LiveCount[k] != machines) {
      return QStringLiteral("program %1: LiveCount %2, %3 machines")
          .arg(k)
          .arg(S.LiveCount[k])
          .arg(machines);
    }
    counted += machines;
  }
  if (MachinesOf(S) != counted) return QStringLiteral("a machine of no loaded program");
  return {};
}

// Records the override cursor at every paint, which in a tournament is the
// one that shows its result.
struct TPaintCursorWatcher : QObject {
  QList<Qt::CursorShape> Shapes;
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) {
      const QCursor* cursor = QApplication::overrideCursor();
      Shapes << (cursor ? cursor->shape() : Qt::ArrowCursor);
    }
    return false;
  }
};

}  // namespace

class TPlayTest : public QObject {
  Q_OBJECT

 private slots:
  // From the picker to the result box and on: the rover cannot destroy
  // anything, so the phalanx is the one left.
  void visibleMatchToItsResultAndOn() {
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const TGameState& S = w.game();
    const TSession& SW = w.session();
    QVERIFY(OpenPicker(frm));
    frm.SetPickerDirectory(kExamples);
    QVERIFY(ClickItem(Control<QListWidget>(frm, "fileBox"),
                      RowOf(Control<QListWidget>(frm, "fileBox"), "phalanx.prg")));
    ClickButton(Control(frm, "imgBtnAdd"));
    QVERIFY(DoubleClickItem(Control<QListWidget>(frm, "fileBox"),
                            RowOf(Control<QListWidget>(frm, "fileBox"), "rover.prg")));
    ClickButton(Control(frm, "imgBtnOk"));
    QCOMPARE(SW.PickerShown, 0);
    QCOMPARE(LoadedNames(S), (QStringList{"Phalanx", "Rover"}));

    frm.FixedSeed = 2024;
    Press(frm, frm.StartButtonRect);
    QCOMPARE(SW.Running, 1);
    int ticks = 0;
    for (; ticks < 20000 && !SW.ResultShown; ++ticks) {
      frm.tmrMainTimer();
      if (ticks % 5 == 4) frm.tmrTimeTimer();
      const QString mismatch = LiveCountMismatch(S);
      QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
    QVERIFY2(SW.ResultShown, "the match ended");
    QCOMPARE(S.Winner, 1);
    QCOMPARE(S.IsDraw, 0);
    QCOMPARE(MachinesOf(S, 2), 0);
    QVERIFY(MachinesOf(S, 1) > 0);
    QVERIFY(!Control<QTimer>(frm, "tmrMain")->isActive());
    QVERIFY(Control<QTimer>(frm, "tmrTime")->isActive());
    QVERIFY(ShowsResultFrame(frm));
    QCOMPARE(WinnerSquare(frm), FromGameColor(S.Programs[1].Color));

    // The seconds go on under the box; a press dismisses it and the phalanx
    // plays on.
    const int seconds = SW.ElapsedSeconds;
    frm.tmrTimeTimer();
    QCOMPARE(SW.ElapsedSeconds, seconds + 1);
    Press(frm, QPoint(200, 200));
    QCOMPARE(SW.ResultShown, 0);
    QVERIFY(!ShowsResultFrame(frm));
    QVERIFY(Control<QTimer>(frm, "tmrMain")->isActive());
    const int cycles = S.CycleCount;
    for (int i = 0; i < 30; ++i) frm.tmrMainTimer();
    QCOMPARE(S.CycleCount, cycles + 30);
    QCOMPARE(SW.ResultShown, 0);
    QCOMPARE(SW.Running, 1);

    Press(frm, frm.ClearButtonRect);
    QCOMPARE(SW.Running, 0);
    QCOMPARE(MachinesOf(S), 0);
    QCOMPARE(S.ProgramCount, 2);
    QCOMPARE(Control<QListWidget>(frm, "lstProgs")->count(), 2);
    QVERIFY(!Control<QTimer>(frm, "tmrMain")->isActive());
    QVERIFY(!Control<QTimer>(frm, "tmrTime")->isActive());
  }

  // A press on the tournament button plays a whole match inside the press,
  // under the wait cursor, to a win or to a draw.
  void tournamentByPress_data() {
    QTest::addColumn<bool>("examples");  // or the test's own directory
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("draw");
    QTest::newRow("win") << true << QStringList{"phalanx.prg", "rover.prg"} << false;
    QTest::newRow("draw") << false << QStringList{"sitter.prg", "sitter.prg"} << true;
  }
  void tournamentByPress() {
    QFETCH(bool, examples);
    QFETCH(QStringList, files);
    QFETCH(bool, draw);
    TWindowFixture w;
    TfrmMain& frm = w.frm();
    const TGameState& S = w.game();
    const TSession& SW = w.session();
    QVERIFY(w.Write("sitter.prg", "Sitter", kSitterCode));
    QVERIFY(ChooseAndAccept(frm, examples ? kExamples : w.Dir.path(), files));
    QCOMPARE(S.ProgramCount, 2);

    frm.FixedSeed = 77;
    TPaintCursorWatcher watcher;
    frm.installEventFilter(&watcher);
    Press(frm, QPoint(160, 432));
    frm.removeEventFilter(&watcher);

    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY2(!watcher.Shapes.isEmpty(), "the result is drawn");
    QCOMPARE(watcher.Shapes, QList<Qt::CursorShape>(watcher.Shapes.size(), Qt::WaitCursor));
    QCOMPARE(SW.ResultShown, 1);
    QCOMPARE(S.IsDraw, draw ? 1 : 0);
    if (!draw) QCOMPARE(S.Winner, 1);
    QCOMPARE(SW.Running, 0);
    QCOMPARE(SW.TournamentMode, 0);
    QCOMPARE(S.CycleCount, 0);
    QCOMPARE(SW.ElapsedSeconds, 0);
    QCOMPARE(MachinesOf(S), 0);
    QVERIFY(!Control<QTimer>(frm, "tmrMain")->isActive());
    QVERIFY(!Control<QTimer>(frm, "tmrTime")->isActive());
    QVERIFY(ShowsResultFrame(frm));

    Press(frm, QPoint(160, 432));  // dismisses only
    QCOMPARE(SW.ResultShown, 0);
    QCOMPARE(SW.Running, 0);
    QVERIFY(!Control<QTimer>(frm, "tmrMain")->isActive());
    QVERIFY(!Control<QTimer>(frm, "tmrTime")->isActive());
    QVERIFY(Control<QComboBox>(frm, "cboGameType")->isVisible());
  }

  void monkey();
};

namespace {

// A random session: presses in and around the toolbar and anywhere in the
// window, every picker control, timer ticks, arena sizes and the odd
// tournament, in a small directory tree of short programs. Only the phalanx
// fights and fills the arena, and no tournament is played with two of them,
// so the tournaments that end in a draw stay cheap.
class TMonkey {
 public:
  // Another session can be tried with TAVIK_MONKEY_SEED=n.
  static constexpr std::uint64_t kSeed = 20240611;
  static constexpr int kActions = 4000;

  TMonkey() : Seed(qEnvironmentVariableIsSet("TAVIK_MONKEY_SEED")
                       ? qEnvironmentVariable("TAVIK_MONKEY_SEED").toULongLong()
                       : kSeed),
              Rng(Seed) {}

  const std::uint64_t Seed;

  bool SetUp() {
    const QDir top(Tree.path());
    if (!top.mkpath("arena/deep") || !top.mkpath("empty")) return false;
    const struct {
      const char* File;
      const char* Name;
      QStringList Code;
    } programs[] = {
        {"phalanx.prg", "Phalanx", kPhalanxCode},
        {"sitter.prg", "Sitter", kSitterCode},
        {"mover.prg", "Mover", {"mov"}},
        {"arena/turn.prg", "Turner", {"trn 1", "mov", "jmp -2"}},
        {"arena/deep/twin.prg", "Twin", {"crt 1,2", "trn 1", "jmp -1"}},  // one child
    };
    for (const auto& p : programs) {
      const QString path = top.filePath(p.File);
      if (!WriteProgram(path, p.Name, p.Code)) return false;
      NameOf[path] = p.Name;
    }
    W = std::make_unique<TWindowFixture>(Tree.path());
    return true;
  }

  // Runs the session; an empty text when every step kept every rule.
  QString Run() {
    for (int i = 0; i < kActions; ++i) {
      W->frm().FixedSeed = Rng();
      const QString action = Step();
      Log << action;
      if (Log.size() > 12) Log.removeFirst();
      const QString broken = Check(action);
      if (!broken.isEmpty()) {
        return QStringLiteral("seed %5, after action %1 (%2): %3\nlast actions: %4")
            .arg(i)
            .arg(action, broken, Log.join(QStringLiteral("; ")))
            .arg(Seed);
      }
    }
    return {};
  }

  int Tournaments = 0, Results = 0, Accepts = 0, Ticks = 0;

 private:
  int Below(int n) { return static_cast<int>(Rng() % static_cast<std::uint64_t>(n)); }
  bool OneIn(int n) { return Below(n) == 0; }

  TfrmMain& frm() { return W->frm(); }
  const TGameState& S() { return W->game(); }
  const TSession& Shown() { return W->session(); }

  // Whether a press at P would start a tournament.
  bool StartsTournament(QPoint P) {
    return !Shown().ResultShown && !Shown().Running && S().ProgramCount >= 2 &&
           frm().TournamentButtonRect.Contains(P.x(), P.y());
  }

  bool CheapTournament() { return LoadedNames(S()).count(QStringLiteral("Phalanx")) <= 1; }

  // A press where a control lies goes to that control, as on the screen.
  QString PressAt(QPoint P, Qt::MouseButton Button) {
    QWidget* child = frm().childAt(P);
    if (!child) {
      if (StartsTournament(P)) ++Tournaments;
      Press(frm(), P, Button);
      return QStringLiteral("press %1,%2 button %3").arg(P.x()).arg(P.y()).arg(int(Button));
    }
    if (qobject_cast<QComboBox*>(child) || qobject_cast<QComboBox*>(child->parentWidget())) {
      return QStringLiteral("press on a drop-down list, left alone");
    }
    if (child == Control(frm(), "imgBtnOk")) WasAccept = true;
    QTest::mouseClick(child, Qt::LeftButton, {}, child->mapFrom(&frm(), P));
    return QStringLiteral("click %1,%2 on a control").arg(P.x()).arg(P.y());
  }

  QString RandomPress() {
    static constexpr Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::LeftButton,
                                                  Qt::RightButton, Qt::MiddleButton};
    const Qt::MouseButton button = buttons[Below(4)];
    for (;;) {
      const QPoint p = OneIn(6) ? QPoint(Below(TfrmMain::kClientWidth), Below(TfrmMain::kClientHeight))
                                : QPoint(Below(320), 410 + Below(80));
      // A tournament runs to its end inside the press: keep them rare, and
      // without two phalanxes, which fill the arena and fight to a draw.
      if (StartsTournament(p) && (!OneIn(8) || !CheapTournament())) continue;
      return PressAt(p, button);
    }
  }

  QString PressButton(const TButtonRect& R, const char* Name) {
    const QPoint p(R.Left + Below(R.Right - R.Left + 1), R.Top + Below(R.Bottom - R.Top + 1));
    if (StartsTournament(p)) ++Tournaments;
    Press(frm(), p);
    return QStringLiteral("%1 at %2,%3").arg(QLatin1String(Name)).arg(p.x()).arg(p.y());
  }

  QString ClickRandomItem(QListWidget* List, const char* Name, bool Double) {
    if (!List->isVisible() || List->count() == 0) return {};
    const int row = Below(List->count());
    if (Double) {
      DoubleClickItem(List, row);
    } else {
      ClickItem(List, row, OneIn(6) ? Qt::ControlModifier : Qt::NoModifier);
    }
    return QStringLiteral("%1 %2 row %3").arg(Double ? "double click" : "click", Name).arg(row);
  }

  // Directory changes stay inside the tree.
  QString ChangeDirectory() {
    if (!Control<QListWidget>(frm(), "dirList")->isVisible()) return {};
    QList<int> rows;
    for (int row = 0; row < Control<QListWidget>(frm(), "dirList")->count(); ++row) {
      if (Control<QListWidget>(frm(), "dirList")
              ->item(row)
              ->data(Qt::UserRole)
              .toString()
              .startsWith(Tree.path())) {
        rows << row;
      }
    }
    if (rows.isEmpty()) return {};
    const int row = rows[Below(static_cast<int>(rows.size()))];
    DoubleClickItem(Control<QListWidget>(frm(), "dirList"), row);
    return QStringLiteral("open directory %1").arg(frm().PickerDirectory());
  }

  QString ClickPicture(QWidget* Button, const char* Name) {
    if (!Button->isVisible()) return {};
    if (Button == Control(frm(), "imgBtnOk")) WasAccept = true;
    ClickButton(Button);
    return QString::fromLatin1(Name);
  }

  // One action; an empty text when the chosen one does not apply now. The
  // weights keep programs loaded and matches running much of the time.
  QString TryStep() {
    TfrmMain& f = frm();
    const std::pair<int, std::function<QString()>> actions[] = {
        {12, [&] { return RandomPress(); }},
        {4, [&] { return PressButton(f.OpenButtonRect, "open"); }},
        {5, [&] { return PressButton(f.StartButtonRect, "start"); }},
        {1, [&] {
           return StartsTournament(Centre(f.TournamentButtonRect)) && CheapTournament()
                      ? PressButton(f.TournamentButtonRect, "tournament")
                      : QString();
         }},
        {1, [&] { return PressButton(f.ClearButtonRect, "clear"); }},
        {2, [&] { return Shown().Running ? PressButton(f.PauseButtonRect, "pause") : QString(); }},
        {1, [&] { return Shown().Running ? PressButton(f.Speed2ButtonRect, "speed 2") : QString(); }},
        {1, [&] { return Shown().Running ? PressButton(f.Speed1ButtonRect, "speed 1") : QString(); }},
        {20, [&] {
           if (!Control<QTimer>(f, "tmrMain")->isActive()) return QString();
           ++Ticks;
           f.tmrMainTimer();
           if (Shown().ResultShown) ++Results;
           return QStringLiteral("cycle tick");
         }},
        {4, [&] {
           if (!Control<QTimer>(f, "tmrTime")->isActive()) return QString();
           f.tmrTimeTimer();
           return QStringLiteral("seconds tick");
         }},
        {2, [&] {
           if (!Control<QComboBox>(f, "cboGameType")->isVisible()) return QString();
           QTest::keyClick(Control<QComboBox>(f, "cboGameType"), OneIn(2) ? Qt::Key_Up : Qt::Key_Down);
           return QStringLiteral("arena size %1").arg(Control<QComboBox>(f, "cboGameType")->currentText());
         }},
        {8, [&] { return ClickPicture(Control(f, "imgBtnAdd"), "add"); }},
        {2, [&] { return ClickPicture(Control(f, "imgBtnDel"), "remove"); }},
        {3, [&] { return ClickPicture(Control(f, "imgBtnOk"), "accept"); }},
        {1, [&] { return OneIn(2) ? ClickPicture(Control(f, "imgBtnDelAll"), "clear all") : QString(); }},
        {1, [&] { return ClickPicture(Control(f, "imgBtnEdit"), "edit"); }},
        {6, [&] { return ClickRandomItem(Control<QListWidget>(f, "fileBox"), "file list", false); }},
        {2, [&] { return ClickRandomItem(Control<QListWidget>(f, "fileBox"), "file list", true); }},
        {4, [&] { return ClickRandomItem(Control<QListWidget>(f, "lstProgs"), "chosen list", false); }},
        {2, [&] { return ChangeDirectory(); }},
        {1, [&] { return ClickRandomItem(Control<QListWidget>(f, "dirList"), "directory list", false); }},
    };
    int total = 0;
    for (const auto& action : actions) total += action.first;
    int roll = Below(total);
    for (const auto& [weight, run] : actions) {
      if (roll < weight) return run();
      roll -= weight;
    }
    return {};
  }

  QString Step() {
    WasAccept = false;
    Before = LoadedNames(S());
    for (;;) {
      const QString action = TryStep();
      if (!action.isEmpty()) return action;
    }
  }

  // What must hold after every action.
  QString Check(const QString& Action) {
    const TGameState& s = S();
    const TSession& sw = Shown();
    TfrmMain& f = frm();
    if (QApplication::overrideCursor()) return "the wait cursor stayed";
    if (!W->Errors.isEmpty()) return "an error box: " + W->Errors.join(u'|');
    for (const QString& path : W->Opened) {
      if (!NameOf.contains(path)) return "the editor got " + path;
    }

    // The chosen list and the paths behind it.
    if (sw.PathCount > kMaxPrograms) return "more than 30 paths";
    if (Control<QListWidget>(f, "lstProgs")->count() != sw.PathCount) return "lstProgs and PathCount differ";
    for (int n = 1; n <= sw.PathCount; ++n) {
      const QString path = QFile::decodeName(sw.ProgramPaths[n].c_str());
      if (!NameOf.contains(path)) return "an unknown path " + path;
      if (Control<QListWidget>(f, "lstProgs")->item(n - 1)->text() != QFileInfo(path).fileName()) {
        return QStringLiteral("entry %1 does not name its path").arg(n);
      }
    }

    // The loaded programs change only by accept, which loads the whole
    // list, and by a clear with no match, which empties list and programs.
    const QStringList loaded = LoadedNames(s);
    if (WasAccept && !sw.PickerShown) {
      ++Accepts;
      QStringList expected;
      for (const QString& path : ChosenPaths(sw)) expected << NameOf[path];
      if (loaded != expected) return "accept loaded " + loaded.join(u',');
    } else if (WasAccept) {
      return "accept left the panel open";
    } else if (loaded != Before && !(s.ProgramCount == 0 && sw.PathCount == 0)) {
      return "the programs changed without accept";
    }
    for (int k = 1; k <= s.ProgramCount; ++k) {
      if (s.Programs[k].Color != s.Palette[k]) return QStringLiteral("colour of %1").arg(k);
    }

    // Timers, lists and the match.
    const bool cycle = Control<QTimer>(f, "tmrMain")->isActive(),
               seconds = Control<QTimer>(f, "tmrTime")->isActive();
    if (sw.TournamentMode) return "a tournament did not end";
    if (!sw.Running && (cycle || seconds)) return "a timer runs without a match";
    if (sw.ResultShown && cycle) return "the cycle timer runs under the result box";
    if (sw.Running && !sw.ResultShown && cycle != seconds) return "one timer runs without the other";
    if (sw.Running && s.ProgramCount == 0) return "a match without programs";
    if (Control<QComboBox>(f, "cboGameType")->isVisible() != !sw.Running) return "arena-size list visibility";
    if (!PickerControlsVisible(f, sw.PickerShown)) return "picker controls visibility";
    if (sw.PickerShown && sw.Running) return "the picker is open during a match";
    const bool large = Control<QComboBox>(f, "cboGameType")->currentIndex() == 1;
    if (s.GridSize != (large ? 40 : 20) || sw.CellSize != (large ? 10 : 20) ||
        sw.ArenaStyle != (large ? 2 : 1)) {
      return "arena size and list differ";
    }
    if (sw.Running) {
      const QString mismatch = LiveCountMismatch(s);
      if (!mismatch.isEmpty()) return mismatch;
    } else if (MachinesOf(s) != 0 || s.CycleCount != 0 || sw.ElapsedSeconds != 0) {
      return "an idle arena with machines or counters";
    }
    Q_UNUSED(Action);
    return {};
  }

  std::mt19937_64 Rng;
  QTemporaryDir Tree;
  QHash<QString, QString> NameOf;  // path -> program name
  std::unique_ptr<TWindowFixture> W;
  QStringList Log;
  QStringList Before;
  bool WasAccept = false;
};

}  // namespace

void TPlayTest::monkey() {
  TMonkey monkey;
  QVERIFY(monkey.SetUp());
  QElapsedTimer clock;
  clock.start();
  const QString broken = monkey.Run();
  QVERIFY2(broken.isEmpty(), qPrintable(broken));
  qInfo("seed %llu: %d actions, %d cycle ticks, %d results, %d accepts, %d tournaments, %lld ms",
        static_cast<unsigned long long>(monkey.Seed), TMonkey::kActions, monkey.Ticks,
        monkey.Results, monkey.Accepts, monkey.Tournaments, static_cast<long long>(clock.elapsed()));
  // The session must have reached what it is meant to exercise.
  QVERIFY(monkey.Accepts > 0);
  QVERIFY(monkey.Results > 0);
  QVERIFY(monkey.Tournaments > 0);
}

QTEST_MAIN(TPlayTest)
#include "play_qtest.moc"
