#pragma once

// Small helpers for tests that set up a game by hand: programs from lines of
// text and machines placed where the test wants them.

#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "core/game_state.h"
#include "core/match.h"
#include "core/turn_ways.h"
#include "files/instruction_parser.h"
#include "files/program_loader.h"

namespace tavik::testing {

// A fresh game as a new window has it.
inline std::unique_ptr<TGameState> NewGame(int grid = kLargeGrid) {
  auto S = std::make_unique<TGameState>();
  ApplyStartupDefaults(*S);
  SelectGrid(*S, grid);
  return S;
}

// Loads the next program slot from instruction lines, as a file would.
inline int AddProgram(TGameState& S, std::initializer_list<std::string_view> lines,
                      std::string_view name = "test") {
  TProgram p{};
  p.Name.Assign(name);
  int n = 0;
  for (const std::string_view line : lines) ParseInstruction(line, p.Code[++n]);
  tavik::AddProgram(S, p);
  return S.ProgramCount;
}

// What the cell (X, Y) carries, gathered into one program record: its code
// table, registers, name and colour (MaxGeneration 0).
inline TProgram CarriedBy(const TGameState& S, int X, int Y) {
  TProgram p{};
  p.Code = S.Arena.Code(X, Y);
  p.Regs = S.Arena.Regs(X, Y);
  p.Name = S.Arena.Name(X, Y);
  p.Color = S.Arena.Color(X, Y);
  return p;
}

// Changes the code table of the cell (X, Y) by edit(TCode&), as the game
// writes one: a new table in place of the shared one.
template <class F>
void EditCode(TGameState& S, int X, int Y, F&& edit) {
  TCode code = S.Arena.Code(X, Y);
  edit(code);
  S.Arena.SetCode(TArena::Index(X, Y), code);
}

// Forces the ways of giving turns for as long as it lives, then puts back
// what was there (TAVIK_TURNS, TAVIK_SIMD or another test's).
class TForcedWays {
 public:
  explicit TForcedWays(TTurnWays ways) : Before(TurnWays()) { SetTurnWays(ways); }
  ~TForcedWays() { SetTurnWays(Before); }
  TForcedWays(const TForcedWays&) = delete;
  TForcedWays& operator=(const TForcedWays&) = delete;

 private:
  TTurnWays Before;
};

// Starts a match on Seed with exactly these machines.
inline void StartWith(TGameState& S, std::uint64_t Seed, std::initializer_list<TPlacement> machines) {
  const std::vector<TPlacement> list(machines);
  StartMatchAt(S, Seed, list);
}

}  // namespace tavik::testing
