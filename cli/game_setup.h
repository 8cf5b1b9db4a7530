#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/game_state.h"
#include "files/file_error.h"
#include "files/program_input.h"
#include "files/source_assembler.h"

namespace tavik::cli {

// Where a command puts its output, piece by piece.
using TEmit = std::function<void(std::string_view)>;

// Bad input to the tool: one line for standard error, exit status 2.
class TUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What every command that plays needs: the arena size and where the delays
// come from (an explicit settings file, or tavik.ini here when present).
struct TGameOptions {
  int Grid = kLargeGrid;
  std::optional<std::string> SettingsPath;
};

// A fresh game, as the window has it right after start-up: defaults, the
// chosen arena size and the delays of the settings file. settingsRead, when
// given, receives the settings file's path, or stays empty without one.
std::unique_ptr<TGameState> NewGame(const TGameOptions& options, std::string* settingsRead = nullptr);

// The delays a game plays with, for the output: "" when all are 0, else
// "delays (from FILE): mov 3, trn 1, ..." naming only those that are not 0.
std::string DelaysLine(const TOpcodeDelays& delays, const std::string& settingsRead);

// Runs read() and turns a file-system error it throws into a usage error
// that names the file.
template <class Read>
decltype(auto) FileErrorsAsUsage(Read&& read) {
  try {
    return read();
  } catch (const TFileError& e) {
    throw TUsageError(e.Path() + ": " + e.what());
  }
}

// Reads the program or source at path as every command takes it
// (ReadProgramOrSource). A file-system failure is a usage error naming the
// file; a source that does not assemble throws TSourceErrors.
std::unique_ptr<TProgramInput> ReadProgramInput(const std::string& path);

}  // namespace tavik::cli
