#pragma once

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <optional>

#include "core/cycle.h"
#include "core/game_state.h"
#include "view/session.h"
#include "window/tool_window.h"

namespace tavik {

// A small window of its own that shows one machine: its cell, the owner's
// slot, its program's name and the machine's colour, Dir, IP, Wait,
// Generation, what it did in the last cycle, the cell in front of it and
// what stands there, the twelve registers (those the last cycle changed
// highlighted) and the machine's own copy of the code (empty entries greyed,
// the entry at IP highlighted, where each literal jmp lands).
//
// It follows the machine, not the cell: as the machine moves, so does the
// inspector. When the machine is destroyed, the inspector says so (in which
// cycle, and by which program) and keeps its last state, dimmed, with a
// button to show its cell. A cell without a machine is shown "free", and
// nothing else of it: no program, registers or code; a machine that comes
// to it is followed from then on. The arena rings the cell shown while the
// inspector is open.
//
// It reads the game and never changes it; it reads it only when told to
// (ShowCell, Follow), so it costs nothing while it is closed.
class TInspector : public TToolWindow {
 public:
  TInspector(const TGameState& Game, const TSession& Session, QWidget* Parent);

  // Shows cell (X, Y) from now on, and follows the machine there, if any.
  void ShowCell(int X, int Y);
  // Notes the registers of the machine followed, before a cycle runs.
  void BeforeStep();
  // Reads the game again; the main window calls it on every redraw, after
  // every cycle of a visible match. Log, when given, is what every machine
  // did in the cycle just run.
  void Follow(const TTurnLog* Log = nullptr);
  int CellX() const { return X; }
  int CellY() const { return Y; }
  // The cell shown, while the window is open: the machine followed, the
  // cell where it was destroyed, or a free cell.
  std::optional<QPoint> Marked() const;

  std::function<void()> OnPopulation;  // the population button
  std::function<void()> OnMoved;       // the player moved to another cell (arrows, "show the cell")

  // Controls, each value in a label of its own.
  QLabel* lblCell = nullptr;        // "X, Y"
  QLabel* lblFree = nullptr;        // "free", or nothing
  QLabel* lblLost = nullptr;        // when and by whom the machine was destroyed
  QPushButton* btnShowCell = nullptr;  // shows the destroyed machine's cell
  QWidget* Fields = nullptr;        // everything the cell holds; dimmed when free
  QLabel* lblColor = nullptr;       // the owner's colour
  QLabel* lblProgram = nullptr;     // "slot: name"
  QLabel* lblDir = nullptr;         // "Dir (its name)"
  QLabel* lblIP = nullptr;
  QLabel* lblWait = nullptr;
  QLabel* lblGeneration = nullptr;
  QLabel* lblDid = nullptr;         // as trace names it: an opcode, wait, stall, none
  QLabel* lblFront = nullptr;       // the cell in front and what is there
  QLabel* lblRegs[12] = {};         // registers 1 to 12
  QListWidget* lstCode = nullptr;   // entries 1 to 100
  QPushButton* btnPopulation = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void MoveTo(int CellX, int CellY);
  void ShowFields(const TTurnLog* Log);
  void ShowNoMachine();
  void ShowCode(const TCode& Code, int IP);
  // The machine followed is gone in the cycle just run: where and by whom.
  void Lose(const TTurnLog* Log);
  QString ProgramText(int Slot, const TName& Name) const;

  const TGameState& Game;
  const TSession& Session;
  int X = 1, Y = 1;
  std::optional<std::uint16_t> Followed;  // TCell::Machine of the machine followed
  std::uint8_t FollowedDir = 0;           // its Dir when last seen
  bool Destroyed = false;
  // The registers before the last cycle, to mark what it changed.
  std::optional<TTable<std::int8_t, 12>> RegsBefore;
  // What the code list shows, so an unchanged machine costs no update.
  TTable<TInstruction, 100> ShownCode{};
  int ShownIP = -1;
};

// An entry as the machine holds it: its opcode as written, then the
// operands the instruction reads ("#n" for a register); "" when empty.
QString InstructionText(const TInstruction& Entry);

}  // namespace tavik
