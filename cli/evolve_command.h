#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/game_setup.h"

namespace tavik::cli {

struct TEvolveOptions {
  std::vector<std::string> Against;  // the field: program files or sources
  std::optional<std::string> Hill;   // or a hill's members
  std::vector<std::string> From;     // programs to start from, instead of random ones
  std::string Out;                   // where the best programs go
  std::optional<std::string> State;  // default: OUT/evolve.db
  std::optional<std::string> Report; // write the report page of State, and nothing else
  // The run's own options: stored with its state at the start, and when
  // given again, they must be the same.
  std::optional<int> Population, Rounds;
  std::optional<std::uint64_t> Seed;
  std::optional<std::int32_t> CycleLimit;
  TGameOptions Game;
  // How long this time: generations in all, or minutes from now.
  std::optional<int> Generations;
  std::optional<double> Minutes;
  std::optional<int> Threads;
  bool Json = false;
  std::function<void(std::string_view)> Progress;
  const std::atomic<bool>* Stop = nullptr;
};

// Breeds programs against the field, a generation at a time, each written
// to the state as it finishes; or writes the report page of a state. Every
// error is a TUsageError. True when stopped by Ctrl-C.
bool RunEvolve(const TEvolveOptions& options, const TEmit& emit);

}  // namespace tavik::cli
