#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tavik::cli {

// What one run of tavik-cli printed and its exit status: 0 with the output,
// 1 with the output when check --strict found warnings, or 2 with one line
// on Err and nothing on Out.
struct TToolRun {
  int Status = 0;
  std::string Out;
  std::string Err;
};

// Runs tavik-cli's command line in this process (main() and the fuzzer both
// call it). progress, when given, receives a progress line now and then
// during long runs, meant for a terminal.
TToolRun RunTool(int argc, const char* const* argv,
                 const std::function<void(std::string_view)>& progress = {});

// The most threads a match may use: a few per core. More only cost memory
// and time.
unsigned MaxThreads();

}  // namespace tavik::cli
