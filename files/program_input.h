#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "core/game_state.h"
#include "files/source_assembler.h"

namespace tavik {

// A program as everything that takes one reads it, the tool, the hill, the
// server and the browser player alike: a program file read as the game reads
// it, or a source (.tas) assembled in memory; or a source's messages, when it
// does not assemble.
struct TProgramInput {
  TProgram Program{};
  int Instructions = 0;
  std::optional<TAssembly> Source;  // a source's, as assembled (its errors too)
  // A source that does not assemble: its errors as compilers print them
  // (SourceErrorText), one a line; Program is then empty. Empty when read.
  std::string Errors;

  bool Ok() const { return Errors.empty(); }
};

// A source (.tas) that does not assemble, thrown where a caller cannot go on
// without the program: its errors as compilers print them,
// "FILE:LINE:COL: error: MESSAGE", one a line (tavik-cli: exit status 2).
// Text() is the whole of them: an error may quote a NUL from the source,
// where what() would end.
class TSourceErrors : public std::runtime_error {
 public:
  explicit TSourceErrors(std::string text) : std::runtime_error(text), Lines(std::move(text)) {}
  const std::string& Text() const { return Lines; }

 private:
  std::string Lines;
};

// Reads the program or source at path (a source by its name, IsSourcePath).
// A file-system failure throws TFileError; a source that does not assemble
// gives its Errors.
std::unique_ptr<TProgramInput> ReadProgramOrSource(const std::string& path);

// The same for a file's bytes already in hand (sent to a hill's server,
// opened in the browser), as if read from a file at path: by the same rules,
// and a source without .name named after path.
std::unique_ptr<TProgramInput> ReadProgramOrSourceBytes(const std::string& path, std::string_view bytes);

}  // namespace tavik
