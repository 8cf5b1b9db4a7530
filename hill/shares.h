#pragma once

#include <string>
#include <vector>

#include "hill/challenge.h"
#include "play/records_replay.h"

namespace tavik::hill {

// A large challenge played on many machines: each plays a share of its
// rounds (those numbered r with (r - 1) mod N = I - 1, as match --shard
// shares a match) and writes their records; the shares are then checked
// against the hill and entered as if the rounds had been played here.

// Plays share I of N of the challenge's rounds and writes their records to
// out: a header naming the hill's rules, the challenger and every line-up,
// then a line per round. Returns no results, so the hill is not changed;
// played says whether the share was written.
TLineUpPlayer ShareWriter(const std::string& challengerDigest, int shard, int shards, const std::string& out,
                          const TPlayControl& control, bool& played);

// The results of the challenge from the shares' records: each file's header
// names the challenge the hill would play now (rules, challenger,
// line-ups), every round is there once, with the seed and programs of its
// number, and possible in the game; a sample of each share's rounds
// (verify) is played again on threads and must end as recorded. Throws
// THillError naming the file and line.
TLineUpPlayer ShareReader(const std::vector<std::string>& files, const std::string& challengerDigest,
                          const play::TVerify& verify = {}, int threads = 0);

}  // namespace tavik::hill
