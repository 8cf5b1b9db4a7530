#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output_text.h"
#include "core/game_state.h"

namespace tavik::cli {

// The rounds of a run, numbered from 0: every line-up (all programs, or
// each pair in order) plays Rounds rounds in a row. A round's players are
// worked out from its number alone, so a run of any length costs no memory
// for rounds not yet played, and its number alone seeds it.
class TRoundPlan {
 public:
  TRoundPlan(int programs, int rounds, bool pairs)
      : Programs(programs), Rounds(static_cast<std::uint64_t>(rounds)), Pairs(pairs) {}

  // The rounds in all; 0 when there are more than 64 bits can count.
  std::uint64_t Count() const {
    const auto n = static_cast<std::uint64_t>(Programs);
    std::uint64_t count = 0;
    return __builtin_mul_overflow(Pairs ? n * (n - 1) / 2 : 1, Rounds, &count) ? 0 : count;
  }

  // The file indices that take game slots 1, 2, ... in round index.
  void Players(std::uint64_t index, std::vector<int>& players) const {
    players.clear();
    if (!Pairs) {
      for (int i = 0; i < Programs; ++i) players.push_back(i);
      return;
    }
    std::uint64_t lineUp = index / Rounds;
    int a = 0;
    for (auto rest = static_cast<std::uint64_t>(Programs - 1); lineUp >= rest; lineUp -= rest--) ++a;
    players = {a, a + 1 + static_cast<int>(lineUp)};
  }

 private:
  int Programs;
  std::uint64_t Rounds;
  bool Pairs;
};

// How one round of a match ended, as its record line says it
// (match --rounds-out): the run's program slots in game-slot order, the
// winning run slot or 0 for a draw, and the run slots with machines left.
struct TRoundRecord {
  std::uint64_t Round = 0;  // from 1 over the whole run
  std::uint64_t Seed = 0;   // of the round's game generator
  std::vector<int> Slots;
  int Winner = 0;
  std::vector<int> Alive;
  TRunStats Stats{};

  Json ToJson() const;
  // Throws TUsageError naming what is wrong with the line.
  static TRoundRecord FromJson(const Json& line, std::size_t programs);
};

// How a file of round records begins: with its header's first key.
inline constexpr std::string_view kRecordsStart = "{\"tavik_match\":";

// What a match has to say about its run, whatever played it: the run's
// first line of round records, and the standings.
struct TRunHeader {
  std::uint64_t Seed = 0;
  int Rounds = 1;
  bool Pairs = false;
  int Grid = kLargeGrid;
  std::int32_t CycleLimit = kTournamentCycleLimit;
  TOpcodeDelays Delays{};
  std::string Settings;  // the settings file read, or empty
  std::vector<std::string> Files;   // as given
  std::vector<std::string> Names;   // decoded
  std::vector<std::string> Digests;  // SHA-256 of each file's bytes
  int Shard = 1, Shards = 1;

  Json ToJson() const;
  static TRunHeader FromJson(const Json& line);  // throws TUsageError
  // The same run, whichever shard: everything but the shard number.
  bool SameRun(const TRunHeader& other) const;
};

struct TTally {
  std::int64_t Wins = 0, Draws = 0, Losses = 0;
  std::int64_t Score() const { return 3 * Wins + Draws; }
};

// Two programs against each other: the wins of the first, the draws, the
// wins of the second.
struct TPairTally {
  std::int64_t AWins = 0, Draws = 0, BWins = 0;
};

// The standings of the rounds played so far.
class TTotals {
 public:
  TTotals(std::size_t programs, bool pairs)
      : Programs(programs), Tally(programs), Pairs(pairs ? programs * programs : 0) {}

  void Add(const TRoundRecord& round);
  void Add(const TTotals& other);

  std::size_t Programs;
  std::vector<TTally> Tally;       // per run slot - 1
  std::vector<TPairTally> Pairs;   // [a * Programs + b] for a < b (slots - 1), with pairs only
  TRunStats Stats{};
  std::uint64_t Rounds = 0;
};

// The output of a match, as a table or as JSON. Planned is the number of
// rounds the run was to play; fewer played makes the standings partial.
std::string FormatStandings(const TRunHeader& run, const TTotals& totals, std::uint64_t planned, double seconds,
                            bool json);

// The SHA-256 of a file's bytes, in hex; throws TFileError.
std::string FileDigest(const std::string& path);

}  // namespace tavik::cli
