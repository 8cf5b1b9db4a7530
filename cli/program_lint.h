#pragma once

#include <string>
#include <vector>

#include "core/records.h"

namespace tavik::cli {

// The lines of a program file as the game reads them (line ends, byte 26),
// kept for checking: the name line, up to 100 instruction lines, and whether
// more follow. Each line is kept up to kKeptLength bytes; no line that long
// holds anything a check could say more about.
struct TProgramText {
  static constexpr std::size_t kKeptLength = 4096;
  std::string Name;
  std::vector<std::string> Lines;  // instruction lines, entry 1 first
  bool MoreLines = false;          // a line after entry 100, which is ignored
};

// Reads the file at path; a file-system failure throws TFileError.
TProgramText ReadProgramText(const std::string& path);

// One place where a line is read differently from what it evidently means.
struct TLintWarning {
  int Entry = 0;   // the entry (1..100); 0 for the name line or a line past entry 100
  int Line = 0;    // the file's own line: the name is line 1, entry n is line n + 1
  int Column = 1;  // from 1, in bytes of the line
  std::string Code;
  std::string Message;  // UTF-8
};

// Every warning about a program, in the order of its lines. code is what
// the game made of text (ParseInstruction of each line).
std::vector<TLintWarning> LintProgram(const TProgramText& text, const TProgram& code, int instructions);

// What the listing adds to an entry: where a literal jmp lands ("-> 7"),
// which entries a literal crt copies where ("3..9 -> 1..7", "copies
// nothing"); empty for anything else.
std::string EntryNote(const TProgram& code, int entry);

}  // namespace tavik::cli
