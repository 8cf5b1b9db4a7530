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

struct TMatchOptions {
  TGameOptions Game;
  std::optional<std::uint64_t> Seed;
  int Rounds = 1;
  std::int32_t CycleLimit = kTournamentCycleLimit;
  std::optional<int> Threads;  // all cores when not given
  bool Pairs = false;
  bool Json = false;
  std::vector<std::string> Files;
  std::optional<std::string> RoundsOut;  // a JSON line per round goes there
  int Shard = 1, Shards = 1;             // play only the rounds r with (r - 1) mod Shards = Shard - 1
  // Called now and then from the playing threads with a progress line.
  std::function<void(std::string_view)> Progress;
  // When set, no further round starts and those being played are cut
  // short; the standings are those of the rounds played to the end.
  const std::atomic<bool>* Stop = nullptr;
};

struct TMatchResult {
  std::string Output;
  bool Partial = false;  // stopped before every round was played
};

// Plays rounds of tournaments (all programs at once, or every pair with
// Pairs) on all cores and tallies wins, draws and losses per program, and,
// with Pairs, per pair.
TMatchResult RunMatch(const TMatchOptions& options);

}  // namespace tavik::cli
