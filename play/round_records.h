#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_state.h"

namespace tavik::play {

using Json = nlohmann::ordered_json;

// The version of the tool that writes records (the project's version).
std::string_view ToolVersion();

// The delays as the records and the tool's JSON give them: {"mov": n, ...}.
Json DelaysJson(const TOpcodeDelays& delays);

// How a file of round records begins: with its header's first key.
inline constexpr std::string_view kRecordsStart = "{\"tavik_match\":";

// What a run is, whatever played it: the first line of its round records.
struct TRunHeader {
  std::string Version{ToolVersion()};  // of the tool that wrote it
  std::uint64_t Seed = 0;
  int Rounds = 1;
  bool Pairs = false;
  int Grid = kLargeGrid;
  std::int32_t CycleLimit = kTournamentCycleLimit;
  TOpcodeDelays Delays{};
  std::string Settings;              // the settings file read, or empty
  std::vector<std::string> Files;    // as given
  std::vector<std::string> Names;    // decoded
  std::vector<std::string> Digests;  // FileDigest of each file
  int Shard = 1, Shards = 1;

  Json ToJson() const;
  // Reads a header as match writes it, every field of its type and within
  // what match could have written; throws TPlayError naming the field.
  static TRunHeader FromJson(const Json& line);
  // The same run, whichever shard and whichever version of the tool wrote
  // it: everything else agrees.
  bool SameRun(const TRunHeader& other) const;
  // The rounds of the whole run (all shards); never 0 for a header read.
  std::uint64_t RoundCount() const;
};

// How one round ended, as its record line says it: the run's program slots
// (index + 1) in game-slot order, the winning run slot or 0 for a draw, and
// the run slots with machines left.
struct TRoundRecord {
  std::uint64_t Round = 0;  // from 1 over the whole run
  std::uint64_t Seed = 0;   // of the round's game generator
  std::vector<int> Slots;
  int Winner = 0;
  std::vector<int> Alive;
  // When asked for (TRoundSetup::ExitCycles): per slot of Slots, the cycle
  // its last machine went, 0 for one that still had machines at the end.
  // Written as "out", and read when there.
  std::vector<std::int64_t> Out;
  TRunStats Stats{};

  Json ToJson() const;
  // Reads a record line, every field of its type, and refuses a round that
  // could not have ended so in run: slots of the run, none twice; a winner
  // among them, the only one alive (or none alive: game slot 1 takes a
  // round that leaves nobody); a draw with two or more alive after exactly
  // the cycle limit; a win within the limit, nothing skipped; turns no more
  // than the arena holds machines. Its number and seed are the merge's to
  // check. Throws TPlayError.
  static TRoundRecord FromJson(const Json& line, const TRunHeader& run);
};

}  // namespace tavik::play
