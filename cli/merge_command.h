#pragma once

#include <string>
#include <vector>

#include "play/records_replay.h"

namespace tavik::cli {

struct TMergeOptions {
  std::vector<std::string> Files;  // round records of the shards of one run
  bool Json = false;
  bool Force = false;  // merge shards that different versions of the tool wrote
  play::TVerify Verify;  // how much of each shard is played again
};

// Reads the round records that the shards of one run wrote (match --shard
// I/N --rounds-out FILE) and returns what the whole run prints. Every file
// must describe the same run, and every round must be there exactly once;
// a sample of each shard's rounds (options.Verify) is played again, with
// the program files the header names, and must end as recorded. Anything
// else is a play::TPlayError naming the file and line.
std::string RunMerge(const TMergeOptions& options);

}  // namespace tavik::cli
