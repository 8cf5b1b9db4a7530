#pragma once

#include <string>
#include <vector>

namespace tavik::cli {

struct TMergeOptions {
  std::vector<std::string> Files;  // round records of the shards of one run
  bool Json = false;
  bool Force = false;  // merge shards that different versions of the tool wrote
};

// Reads the round records that the shards of one run wrote (match --shard
// I/N --rounds-out FILE) and returns what the whole run prints. Every file
// must describe the same run, and every round must be there exactly once;
// anything else is a play::TPlayError naming the file and line.
std::string RunMerge(const TMergeOptions& options);

}  // namespace tavik::cli
