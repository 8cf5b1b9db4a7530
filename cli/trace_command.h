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
  std::vector<std::string> Programs;  // one slot each, in order
  std::vector<std::string> Machines;  // "K,X,Y,DIR"
  bool Json = false;
};

// Loads the programs, places their machines (at random, or exactly where
// --machine says), runs the cycles and shows every program and machine. The
// victory check runs as in a visible match whose result is dismissed at once.
std::string RunTrace(const TTraceOptions& options);

}  // namespace tavik::cli
