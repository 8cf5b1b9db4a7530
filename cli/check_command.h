#pragma once

#include <string>
#include <vector>

namespace tavik::cli {

struct TCheckOptions {
  std::vector<std::string> Files;
  bool Json = false;
  bool Strict = false;  // any warning makes the exit status 1
};

struct TCheckResult {
  std::string Output;
  bool Warned = false;
};

// Shows what the game reads from each program file (its name, every entry,
// where literal jumps land and what literal crt copies) and warns, as
// compilers do, about every line read otherwise than it evidently means;
// for a file ending in ".ini", the ten delays of a settings file. With JSON,
// one object per file, one per line.
TCheckResult RunCheck(const TCheckOptions& options);

}  // namespace tavik::cli
