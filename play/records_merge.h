#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "play/round_records.h"
#include "play/tally.h"

namespace tavik::play {

// A set of round numbers that takes memory only for the rounds in it (in
// pages of 1,024 bits), whatever the run's count claims.
class TRoundSet {
 public:
  // False when index was in the set already.
  bool Insert(std::uint64_t index);
  std::uint64_t Size() const { return Count; }
  // The least index below limit not in the set, or none.
  std::optional<std::uint64_t> FirstMissing(std::uint64_t limit) const;

 private:
  static constexpr std::uint64_t kPage = 1024;
  std::unordered_map<std::uint64_t, std::bitset<kPage>> Pages;
  std::uint64_t Count = 0;
};

// The round records of a run's shards, checked and added up into what the
// whole run tallies. Each file gives its header, then its rounds. Every
// error is a TPlayError saying what is wrong; the caller names the file and
// line.
class TRecordsMerge {
 public:
  // force: merge shards that different versions of the tool wrote.
  explicit TRecordsMerge(bool force = false) : Force(force) {}

  // The header of the next file (named file, for messages): the same run as
  // every file before, and, unless forced, the same version of the tool.
  void AddHeader(const Json& line, const std::string& file);

  // A round of the file whose header came last: possible in the run, one of
  // that file's shard, the round the run plays under its number (slots and
  // seed), and not there before. Returns the record as read.
  TRoundRecord AddRound(const Json& line);

  // Every round of the run is there; throws naming the first missing shard
  // or round.
  void Finish() const;

  // The run as a whole (shard 1 of 1), and its tallies.
  TRunHeader Run() const;
  const TTotals& Totals() const { return *Tallies; }

 private:
  bool Force;
  std::optional<TRunHeader> First, Current;
  std::string FirstFile;
  std::optional<TTotals> Tallies;
  TRoundSet Seen;
  std::map<int, std::string> ShardFiles;  // the shards given, with a file of each
  std::vector<int> Players;
};

}  // namespace tavik::play
