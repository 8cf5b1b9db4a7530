#pragma once

#include <memory>

#include "game_fixture.h"
#include "view/session.h"

namespace tavik::testing {

// A match and the window's session beside it in one object, for the tests of
// the picture: it is either, wherever the picture takes one.
struct TShownGame : TGameState, TSession {};

// A match as a new game has it, with a new window's session in the look of
// its arena.
inline std::unique_ptr<TShownGame> NewShownGame(int grid = kLargeGrid) {
  auto S = std::make_unique<TShownGame>();
  ApplyStartupDefaults(*S);
  SelectGrid(*S, grid);
  SelectLook(*S, grid);
  return S;
}

}  // namespace tavik::testing
