#pragma once

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "core/game_state.h"

namespace tavik {

// A small window of its own that shows one cell of the arena: its column and
// row, the owner's slot, its program's name and the machine's colour, Dir,
// IP, Wait, Generation, the
// twelve registers and the machine's own copy of the code (empty entries
// greyed, the entry at IP highlighted, where each literal jmp lands). It
// follows the cell, not the machine: when the machine is gone the cell is
// shown "free", with what it still holds for a later crt dimmed.
//
// It reads the game and never changes it; it reads it only when told to
// (ShowCell, Follow), so it costs nothing while it is closed.
class TInspector : public QWidget {
 public:
  TInspector(const TGameState& Game, QWidget* Parent);

  // Shows cell (X, Y) from now on.
  void ShowCell(int X, int Y);
  // Reads the cell again; the main window calls it after every redraw.
  void Follow();
  int CellX() const { return X; }
  int CellY() const { return Y; }

  std::function<void()> OnPopulation;  // the population button
  // Keys this window has no use for go to the game (step, pause...).
  std::function<void(int Key)> OnGameKey;

  // Controls, each value in a label of its own.
  QLabel* lblCell = nullptr;        // "X, Y"
  QLabel* lblFree = nullptr;        // "free", or nothing
  QWidget* Fields = nullptr;        // everything the cell holds; dimmed when free
  QLabel* lblColor = nullptr;       // the owner's colour
  QLabel* lblProgram = nullptr;     // "slot: name"
  QLabel* lblDir = nullptr;         // "Dir (its name)"
  QLabel* lblIP = nullptr;
  QLabel* lblWait = nullptr;
  QLabel* lblGeneration = nullptr;
  QLabel* lblRegs[12] = {};         // registers 1 to 12
  QListWidget* lstCode = nullptr;   // entries 1 to 100
  QPushButton* btnPopulation = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void ShowCode(const TProgram& Program, int IP);

  const TGameState& Game;
  int X = 1, Y = 1;
  // What the code list shows, so an unchanged machine costs no update.
  TTable<TInstruction, 100> ShownCode{};
  int ShownIP = -1;
};

// An entry as the machine holds it: its opcode as written, then the
// operands the instruction reads ("#n" for a register); "" when empty.
QString InstructionText(const TInstruction& Entry);

}  // namespace tavik
