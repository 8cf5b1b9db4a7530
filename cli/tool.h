#pragma once

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavik::cli {

// Standard output could not be written (a full disk, a closed pipe): the
// run ends with status 2 and this message.
class TOutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a run talks to besides its arguments.
struct TToolIo {
  // Receives standard output piece by piece as it is made, or, when not set,
  // the run collects it in TToolRun::Out. Throws TOutputError when it cannot
  // write.
  std::function<void(std::string_view)> Write;
  // Receives a progress line now and then during long runs, for a terminal.
  std::function<void(std::string_view)> Progress;
  // Set (by Ctrl-C) to stop a long match early: the rounds being played are
  // cut short within moments, and the standings of the rounds played to the
  // end are shown, marked partial.
  const std::atomic<bool>* Stop = nullptr;
};

// How a run of tavik-cli ended: status 0 with the output; 1 with the output
// when check --strict found warnings; 130 with the partial standings of a
// match stopped by Ctrl-C; or 2 with one line on Err (and no output, unless
// writing the output failed after it had begun).
struct TToolRun {
  int Status = 0;
  std::string Out;
  std::string Err;
};

// Runs tavik-cli's command line in this process (main() and the fuzzer both
// call it).
TToolRun RunTool(int argc, const char* const* argv, const TToolIo& io = {});

// The most threads a match may use: a few per core. More only cost memory
// and time.
unsigned MaxThreads();

}  // namespace tavik::cli
