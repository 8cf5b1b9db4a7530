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
#include "play/records_replay.h"

namespace tavik::cli {

struct THillOptions {
  std::string Verb;  // new, add, score, show, history, export, site, withdraw, programs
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
  int PerAuthor = 0;  // members an author may hold; 0: no cap
  // withdraw
  std::string Member;  // by name or digest
  // add, score
  std::string Author;
  std::optional<int> Threads;
  int Shard = 0, Shards = 0;                // add --shard I/N: play a share only
  std::optional<std::string> RoundsOut;     // where the share's records go
  std::vector<std::string> Records;         // add --records: enter from shares
  std::optional<play::TVerify> Verify;      // with --records: how much of each share is played again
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
