#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "play/round_player.h"
#include "play/round_records.h"

namespace tavik::play {

// Round records are results another machine played, and a record is easy
// to edit: merge and hill add --records play a sample of every shard's
// rounds again and refuse the shard when one of them ends otherwise.

// How much of each shard is played again: a fraction of its rounds (0 for
// none, 1 for all); any fraction above 0 takes at least one round of a
// shard that has rounds.
struct TVerify {
  double Fraction = 0.01;
};

// A round picked to be played again, and where its record was read.
struct TReplayPick {
  std::string File;
  std::uint64_t Line = 0;
  TRoundRecord Record;
  std::vector<int> Players;  // the run's program indices (from 0) in game-slot order
};

// Picks the sample of one shard file, record by record as they are read.
// The draw is seeded from the run's seed and the SHA-256 of the file's
// bytes: a shard's writer cannot tell from the run alone which rounds will
// be played again, and any change to the file draws another sample. A round
// is taken when its draw falls below the fraction; when none did, the round
// of the least draw is taken, so that only rounds read are ever kept.
class TShardSample {
 public:
  TShardSample(const TVerify& verify, std::uint64_t runSeed, const std::string& fileDigest, std::string file);

  // A round read at line (checked as possible in the run), whose game slots
  // hold the run's programs players (indices from 0).
  void Offer(const TRoundRecord& record, std::uint64_t line);
  // The file is read: its picks are added to picks.
  void Close(std::vector<TReplayPick>& picks);

 private:
  std::uint64_t Key, Threshold;
  bool All, None;
  std::string File;
  std::vector<TReplayPick> Taken;
  std::optional<TReplayPick> Least;
  std::uint64_t LeastDraw = 0;
};

// Plays every pick again (on threads, as PlayRounds plays) and throws
// TPlayError for the first of them, in the order given, that does not end
// exactly as its record says: "FILE:LINE: round R does not replay as
// recorded: winner 2, played again 4".
void ReplayPicks(const std::vector<TReplayPick>& picks, const TRoundSetup& setup,
                 const std::vector<TProgram>& programs, unsigned threads = 0);

}  // namespace tavik::play
