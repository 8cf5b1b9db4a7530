#pragma once

#include <string>
#include <vector>

namespace tavik::serve {

// What a command said and how it ended.
struct TChildResult {
  int Status = -1;  // its exit status; -1 when it could not be started or was killed by a signal
  std::string Out;  // its standard output
  std::string Err;  // its standard error, or why it could not be started
};

// Runs a program with an argument vector (never a shell: no argument is ever
// read as a command), its standard input empty, and waits for it. The
// program is found on PATH when it names no folder.
TChildResult RunChild(const std::vector<std::string>& argv);

}  // namespace tavik::serve
