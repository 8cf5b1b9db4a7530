#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/game_setup.h"
#include "hill/challenge.h"

namespace tavik::cli {

struct THillOptions {
  std::string Verb;  // new, add, score, show, history, export, site
  std::string Hill;
  std::vector<std::string> Files;
  std::string Dir;
  // new
  bool Melee = false;
  int Size = 20;
  int Rounds = 100;
  TGameOptions Game;
  std::int32_t CycleLimit = kTournamentCycleLimit;
  std::optional<std::uint64_t> Seed;
  // add, score
  std::string Author;
  std::optional<int> Threads;
  int Shard = 0, Shards = 0;                // add --shard I/N: play a share only
  std::optional<std::string> RoundsOut;     // where the share's records go
  std::vector<std::string> Records;         // add --records: enter from shares
  bool Json = false;
  std::function<void(std::string_view)> Progress;
  const std::atomic<bool>* Stop = nullptr;
};

struct THillResult {
  std::string Output;
  bool Stopped = false;  // Ctrl-C: the challenge under way was not entered
};

// What hill add prints for one challenge entered, as text and as --json.
std::pair<std::string, std::string> AddReport(const hill::TChallengeOutcome& outcome, const hill::TChallenger& challenger,
                                              double seconds);

// Runs a hill command. Every error is a TUsageError: one line, and the hill
// as it was.
THillResult RunHill(const THillOptions& options, const TEmit& emit);

}  // namespace tavik::cli
