#pragma once

// A window under test and the small steps a player takes with it: presses on
// the toolbar, clicks and double clicks on list items, program files written
// for the test. The window runs in a directory of its own, so its picker
// starts there and no settings file of the machine it runs on is read.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/instruction_parser.h"
#include "files/program_loader.h"
#include "window/untMain.h"

namespace tavik::testing {

// The helpers below that can fail return false, with a message, so a test
// stops with QVERIFY(Helper(...)) where the failure happened.

// Writes a program file: its name on line 1, then one instruction a line.
inline bool WriteProgram(const QString& Path, const QString& Name, const QStringList& Lines) {
  QFile file(Path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    qWarning("cannot write %s", qPrintable(Path));
    return false;
  }
  file.write((QStringList{Name} + Lines).join(u'\n').toUtf8() + '\n');
  return true;
}

// Loads the next program slot from instruction lines, as accept loads a file.
inline int LoadLines(TGameState& S, const QString& Name, const QStringList& Lines) {
  TProgram p{};
  p.Name.Assign(Name.toStdString());
  int n = 0;
  for (const QString& line : Lines) ParseInstruction(line.toStdString(), p.Code[++n]);
  AddProgram(S, p);
  return S.ProgramCount;
}

// Code for the tests' own programs. The sitter turns on its cell forever and
// destroys nothing; the flood fills the arena with copies; the phalanx, as in
// examples/phalanx.prg, spreads and destroys every foe it finds.
inline const QStringList kSitterCode = {"trn 1", "jmp -1"};
inline const QStringList kFloodCode = {"crt 0,2", "trn 1", "jmp -2"};
inline const QStringList kPhalanxCode = {"scn",   "cmp #1,2", "jmp 5",   "cmp #1,0",
                                         "jmp 5", "trn 1",    "jmp -6",  "kll",
                                         "jmp -8", "crt -9,1", "jmp -10"};

class TWindowFixture {
 public:
  // Opens the window with its current directory set to Start, or to a fresh
  // empty directory of the fixture's own.
  explicit TWindowFixture(const QString& Start = {}) {
    const QString before = QDir::currentPath();
    QDir::setCurrent(Start.isEmpty() ? Dir.path() : Start);
    Window = std::make_unique<TfrmMain>(
        [this](QWidget*, const QString& Message) { Errors << Message; });
    QDir::setCurrent(before);
    Window->OpenInEditor = [this](const QByteArray& Path) {
      Opened << QFile::decodeName(Path);
      OpenedBytes << Path;
      return EditorFound;
    };
    Window->show();
    // Focus questions are only answered for the active window.
    QApplication::setActiveWindow(Window.get());
    // The window system's report that the window can be seen, which lets
    // repaints through; no timer runs yet, so no tick can slip in.
    QCoreApplication::processEvents();
  }

  TfrmMain& frm() { return *Window; }
  TGameState& game() { return Window->Game(); }
  TSession& session() { return Window->Session(); }

  // A file in the fixture's directory.
  QString PathOf(const QString& Name) const { return Dir.filePath(Name); }
  bool Write(const QString& Name, const QString& ProgramName, const QStringList& Lines) {
    return WriteProgram(PathOf(Name), ProgramName, Lines);
  }

  QTemporaryDir Dir;
  QStringList Errors;  // messages the error box would have shown
  QStringList Opened;           // paths the editor would have opened
  QList<QByteArray> OpenedBytes;  // the same, as the bytes handed over
  bool EditorFound = true;        // whether the desktop has an application for them
  std::unique_ptr<TfrmMain> Window;
};

// Turns the event loop until the window has read the round records it
// opened (it reads them off its own thread) and done what follows.
inline bool RecordsDone(TfrmMain& Frm) {
  if (QTest::qWaitFor([&] { return !Frm.RecordsLoad; }, 120000)) return true;
  qWarning("the round records are still being read");
  return false;
}

// The centre of a button rectangle.
inline QPoint Centre(const TButtonRect& R) {
  return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
}

// A press of a mouse button on the window, and its release.
inline void Press(TfrmMain& Frm, QPoint At, Qt::MouseButton Button = Qt::LeftButton) {
  QTest::mousePress(&Frm, Button, {}, At);
  QTest::mouseRelease(&Frm, Button, {}, At);
}
inline void Press(TfrmMain& Frm, const TButtonRect& R) { Press(Frm, Centre(R)); }

// Clicks on a list's item as a player does: scrolled into view, on its middle.
inline bool ClickItem(QListWidget* List, int Row, Qt::KeyboardModifiers Modifiers = {}) {
  QListWidgetItem* item = List->item(Row);
  if (!item) {
    qWarning("no row %d in %s", Row, qPrintable(List->objectName()));
    return false;
  }
  List->scrollToItem(item);
  QTest::mouseClick(List->viewport(), Qt::LeftButton, Modifiers,
                    List->visualItemRect(item).center());
  return true;
}

// A double click as the widgets receive it: press, release, double click,
// release.
inline bool DoubleClickItem(QListWidget* List, int Row) {
  QListWidgetItem* item = List->item(Row);
  if (!item) {
    qWarning("no row %d in %s", Row, qPrintable(List->objectName()));
    return false;
  }
  List->scrollToItem(item);
  const QPoint at = List->visualItemRect(item).center();
  QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(List->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(List->viewport(), Qt::LeftButton, {}, at);
  return true;
}

inline int RowOf(const QListWidget* List, const QString& Text) {
  for (int row = 0; row < List->count(); ++row) {
    if (List->item(row)->text() == Text) return row;
  }
  return -1;
}

inline QStringList Texts(const QListWidget* List) {
  QStringList texts;
  for (int row = 0; row < List->count(); ++row) texts << List->item(row)->text();
  return texts;
}

// The directory-list entry that leads to Path, or -1.
inline int DirRowOf(const QListWidget* List, const QString& Path) {
  for (int row = 0; row < List->count(); ++row) {
    if (QDir(List->item(row)->data(Qt::UserRole).toString()) == QDir(Path)) return row;
  }
  return -1;
}

inline void ClickButton(QWidget* Button) { QTest::mouseClick(Button, Qt::LeftButton); }

// A control of the window (or a timer, or the picker's watcher), found by
// its name as a user's tool finds it; null when the window has none of that
// name and kind.
template <class T = QWidget>
T* Control(const TfrmMain& Frm, const char* Name) {
  return Frm.findChild<T*>(QString::fromLatin1(Name));
}

// Opens the picker with the open button, unless it is open.
inline bool OpenPicker(TfrmMain& Frm) {
  if (!Frm.Session().PickerShown) Press(Frm, Frm.OpenButtonRect);
  return Frm.Session().PickerShown == 1;
}

// Adds the named files of Directory to the chosen list: each one selected
// with a click in the file list, then added with the add button. The lists
// are taken to Directory first, and read from the disk there, so the test
// need not hand the window the news of the files it has just written.
inline bool Choose(TfrmMain& Frm, const QString& Directory, const QStringList& Names) {
  if (!OpenPicker(Frm)) return false;
  Frm.SetPickerDirectory(Directory);  // lists the files as they are now
  for (const QString& name : Names) {
    QListWidget* const files = Control<QListWidget>(Frm, "fileBox");
    const int row = RowOf(files, name);
    if (row < 0) {
      qWarning("%s is not in the file list", qPrintable(name));
      return false;
    }
    if (!ClickItem(files, row)) return false;
    ClickButton(Control(Frm, "imgBtnAdd"));
  }
  return true;
}

// Chooses the files and accepts them; true when the panel closed.
inline bool ChooseAndAccept(TfrmMain& Frm, const QString& Directory, const QStringList& Names) {
  if (!Choose(Frm, Directory, Names)) return false;
  ClickButton(Control(Frm, "imgBtnOk"));
  return Frm.Session().PickerShown == 0;
}

// The chosen paths, 1..PathCount, as the window keeps them.
inline QStringList ChosenPaths(const TSession& S) {
  QStringList paths;
  for (int n = 1; n <= S.PathCount; ++n) paths << QFile::decodeName(S.ProgramPaths[n].c_str());
  return paths;
}

// The loaded programs' names, 1..ProgramCount.
inline QStringList LoadedNames(const TGameState& S) {
  QStringList names;
  for (int k = 1; k <= S.ProgramCount; ++k) {
    const std::string_view name = S.Programs[k].Name.View();
    names << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  }
  return names;
}

// Machines of program K in the active square; K = 0 counts them all.
inline int MachinesOf(const TGameState& S, int K = 0) {
  int count = 0;
  for (int Y = 1; Y <= S.GridSize; ++Y) {
    for (int X = 1; X <= S.GridSize; ++X) {
      const TCell& cell = S.Arena(X, Y);
      if (!cell.Free && (K == 0 || cell.Owner == K)) ++count;
    }
  }
  return count;
}

// Where the machines stand and whose they are, to tell one match from another.
inline std::vector<int> ArenaOwners(const TGameState& S) {
  std::vector<int> owners;
  for (int Y = 1; Y <= S.GridSize; ++Y) {
    for (int X = 1; X <= S.GridSize; ++X) {
      const TCell& cell = S.Arena(X, Y);
      owners.push_back(cell.Free ? 0 : cell.Owner);
    }
  }
  return owners;
}

// The picker's controls, which show and hide together, found by name; a
// name the window does not have fails the test that asks.
inline std::vector<QWidget*> PickerControls(TfrmMain& Frm) {
  std::vector<QWidget*> controls;
  for (const char* name :
       {"drvBox", "dirList", "fileBox", "lstProgs", "imgBtnAdd", "imgBtnDel", "imgBtnEdit", "imgBtnOk", "imgBtnDelAll"}) {
    QWidget* const control = Control(Frm, name);
    if (!control) qFatal("the window has no control named %s", name);
    controls.push_back(control);
  }
  return controls;
}

inline bool PickerControlsVisible(TfrmMain& Frm, bool Visible) {
  for (QWidget* w : PickerControls(Frm)) {
    if (w->isVisible() != Visible) return false;
  }
  return true;
}

// Paints the whole back buffer one colour no picture of the game uses, so a
// test can see whether anything was drawn since.
inline constexpr QRgb kMarker = qRgb(1, 254, 3);
inline void MarkBackBuffer(TfrmMain& Frm) { Frm.BackBuffer.fill(kMarker); }
inline bool BackBufferMarked(const TfrmMain& Frm) {
  QImage marked(Frm.BackBuffer.size(), Frm.BackBuffer.format());
  marked.fill(kMarker);
  return Frm.BackBuffer == marked;
}

// The round lines of a records file, by round number.
inline QMap<int, QJsonObject> RoundsOf(const QString& Path) {
  QFile file(Path);
  QMap<int, QJsonObject> rounds;
  if (!file.open(QIODevice::ReadOnly)) return rounds;
  while (!file.atEnd()) {
    const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
    if (line.contains("round")) rounds[line["round"].toInt()] = line;
  }
  return rounds;
}

// The first cell, row by row, that holds a machine.
inline std::optional<QPoint> FirstMachineCell(const TGameState& Game) {
  for (int Y = 1; Y <= Game.GridSize; ++Y)
    for (int X = 1; X <= Game.GridSize; ++X)
      if (!Game.Arena(X, Y).Free) return QPoint(X, Y);
  return std::nullopt;
}

// A replayed round, already started in w's window, played to its result:
// its game, cycles and winner (a run's slot, 0 for a draw) as record says.
// Returns the winner.
inline int PlayToRecordedResult(TWindowFixture& w, const QJsonObject& record, const QString& where) {
  TfrmMain& frm = w.frm();
  const QJsonArray gameSlots = record["slots"].toArray();
  [&] { QCOMPARE(int(w.game().ProgramCount), int(gameSlots.size())); }();
  [&] { QVERIFY(frm.windowTitle().contains(QString::number(record["seed"].toInteger()))); }();
  for (int i = 0; i < 5000 && !w.session().ResultShown; ++i) frm.tmrMainTimer();
  [&] { QVERIFY2(w.session().ResultShown, qPrintable(where)); }();
  [&] { QCOMPARE(w.game().CycleCount, record["cycles"].toInt()); }();
  const int winner = w.game().IsDraw ? 0 : gameSlots[w.game().Winner - 1].toInt();
  [&] { QVERIFY2(winner == record["winner"].toInt(), qPrintable(where)); }();
  return winner;
}

}  // namespace tavik::testing
