#pragma once

// Small helpers for tests that set up a game by hand: programs from lines of
// text and machines placed where the test wants them.

#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "core/game_state.h"
#include "core/host.h"
#include "core/match.h"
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

// Starts a visible match with exactly these machines.
inline void StartWith(TGameState& S, TGameHost& host, std::initializer_list<TPlacement> machines) {
  const std::vector<TPlacement> list(machines);
  StartMatchAt(S, host, list);
}

}  // namespace tavik::testing
