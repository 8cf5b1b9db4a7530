#pragma once

#include <string>
#include <vector>

#include "cli/game_setup.h"

namespace tavik::cli {

struct TCheckOptions {
  std::vector<std::string> Files;
  bool Json = false;
  bool Strict = false;  // any warning makes the exit status 1
};

// Shows what the game reads from each program file (its name, every entry,
// where literal jumps land and what literal crt copies) and warns, as
// compilers do, about every line read otherwise than it evidently means;
// for a file ending in ".ini", the ten delays of a settings file. With JSON,
// one object per file, one per line. Each file's listing goes to emit as soon
// as it is made, so many files cost the memory of one. True when any warning
// was given.
bool RunCheck(const TCheckOptions& options, const TEmit& emit);

}  // namespace tavik::cli
