#pragma once

#include <string>

namespace tavik::cli {

struct TCheckOptions {
  std::string File;
  bool Json = false;
};

// Shows what the game reads from a program file (its name, every entry, and
// a warning for each entry on which a machine would stall), or, for a file
// ending in ".ini", the ten delays of a settings file. Returns the output.
std::string RunCheck(const TCheckOptions& options);

}  // namespace tavik::cli
