#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/game_setup.h"

namespace tavik::cli {

struct TTraceOptions {
  TGameOptions Game;
  std::optional<std::uint64_t> Seed;
  int Cycles = 1;
  std::optional<int> Every;  // also show the state after every N-th cycle
  bool Map = false;          // draw the arena as text
  std::vector<std::string> Programs;  // one slot each, in order
  std::vector<std::string> Machines;  // "K,X,Y,DIR"
  bool Json = false;
};

// Loads the programs, places their machines (at random, or exactly where
// --machine says), runs the cycles and shows every program and machine, at
// the end and, with Every, after every Every-th cycle. The victory check runs
// as in a visible match whose result is dismissed at once.
void RunTrace(const TTraceOptions& options, const TEmit& emit);

}  // namespace tavik::cli
