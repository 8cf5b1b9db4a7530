#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/game_setup.h"

namespace tavik::cli {

struct TMatchOptions {
  TGameOptions Game;
  std::optional<std::uint64_t> Seed;
  int Rounds = 1;
  std::int32_t CycleLimit = kTournamentCycleLimit;
  std::optional<int> Threads;  // all cores when not given
  bool Pairs = false;
  bool Json = false;
  std::vector<std::string> Files;
  // Called now and then from the playing threads with the rounds done so
  // far and the rounds in all, for a progress line.
  std::function<void(std::uint64_t done, std::uint64_t total)> Progress;
};

// Plays rounds of tournaments (all programs at once, or every pair with
// Pairs) on all cores and tallies wins, draws and losses per program.
std::string RunMatch(const TMatchOptions& options);

}  // namespace tavik::cli
