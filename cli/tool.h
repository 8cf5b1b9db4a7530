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

// How a run of tavik-cli ended: status 0 with the output (asm puts the
// warnings about a source on Err); 1 with the output when check --strict
// found warnings; 130 with the partial standings of a match stopped by
// Ctrl-C; or 2 with one line on Err, or a source's errors one a line (and no
// output, unless the run failed after the output had begun: writing it, or a
// file that changed while check was reading it). Out holds what was not
// handed to TToolIo::Write: all of it without one; help and the version with
// one, which main() then writes.
struct TToolRun {
  int Status = 0;
  std::string Out;
  std::string Err;
};

// How a run ends when its output cannot be written: status 2 and one line.
TToolRun OutputFailure(const TOutputError& error);

// Runs tavik-cli's command line in this process (main() and the fuzzer both
// call it).
TToolRun RunTool(int argc, const char* const* argv, const TToolIo& io = {});

// The most threads a match may use: a few per core. More only cost memory
// and time.
unsigned MaxThreads();

}  // namespace tavik::cli
