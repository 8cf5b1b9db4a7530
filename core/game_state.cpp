/*
 * Sets a game's starting state and empties or resizes its arena, where machines are recorded
 * twice: by each cell's Free flag, and by the Taken bits with their count. Free is what the bits
 * are rebuilt from, so it has to be right before a grid is selected. Vacating leaves what a cell
 * carried, such as its code table and registers, in place.
 */
#include "core/game_state.h"

#include <algorithm>
#include <cassert>
#include <iterator>

namespace tavik {

const TTable<std::uint32_t, kMaxPrograms> kPalette = {{
    RGB(255, 0, 0),     RGB(24, 40, 194),   RGB(255, 159, 159), RGB(127, 131, 163),
    RGB(204, 230, 31),  RGB(111, 7, 159),   RGB(142, 144, 79),  RGB(189, 17, 204),
    RGB(65, 177, 26),   RGB(202, 15, 121),  RGB(134, 180, 119), RGB(0, 0, 0),
    RGB(28, 119, 173),  RGB(183, 112, 0),   RGB(116, 150, 145), RGB(255, 126, 0),
    RGB(48, 93, 0),     RGB(110, 110, 110), RGB(2, 91, 142),    RGB(172, 121, 96),
    RGB(122, 0, 49),    RGB(133, 0, 0),     RGB(156, 188, 100), RGB(0, 255, 156),
    RGB(108, 0, 255),   RGB(0, 156, 255),   RGB(255, 0, 246),   RGB(255, 0, 96),
    RGB(198, 255, 0),   RGB(58, 87, 76),
}};

void ApplyStartupDefaults(TGameState& S) {
  S.Winner = 0;
  S.ProgramCount = 0;
  // Must come before SelectGrid, which reads Free: in a zero-filled state every Free is 0, so all
  // 1,600 cells would count as machines.
  S.Arena.VacateAll();
  S.Palette = kPalette;
  SelectGrid(S, kLargeGrid);
  for (auto& delay : S.OpcodeDelay.Items) delay = 0;
}

void TArena::ForgetTaken() {
  std::fill(std::begin(Taken), std::end(Taken), 0);
  TakenCount = 0;
}

void TArena::VacateAll() {
  for (TCell& cell : Cells) cell.Free = 1;
  ForgetTaken();
}

void TArena::FindTaken(int gridSize) {
  // Take adds to TakenCount without looking at the bit, so counting has to start from zero.
  ForgetTaken();
  // Rows stay 40 cells apart on the small grid too: X 1, Y 2 is index 40, bit 40 of word 0.
  for (int Y = 1; Y <= gridSize; ++Y)
    for (int X = 1; X <= gridSize; ++X)
      if (!(*this)(X, Y).Free) Take(Index(X, Y));
}

void SelectGrid(TGameState& S, int gridSize) {
  assert(gridSize == kLargeGrid || gridSize == kSmallGrid);
  // Going from 40 to 20 drops machines outside the smaller square from Taken but leaves their Free
  // at 0, so selecting 40 again finds them.
  S.Arena.FindTaken(gridSize);
  S.GridSize = gridSize;
}

void ClearArena(TGameState& S) {
  for (int Y = 1; Y <= S.GridSize; ++Y)
    for (int X = 1; X <= S.GridSize; ++X) S.Arena(X, Y).Free = 1;
  S.Arena.ForgetTaken();  // no cell outside the active square is ever taken
}

}  // namespace tavik
