#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"

namespace tavik {

// The lines of a program file as the game reads them (line ends, byte 26),
// kept whole for checking: the name line, up to 100 instruction lines, and
// whether more follow. The game reads a line to its end, however long, and
// so does the check; a program file is at most 16 MiB (kMaxProgramFileSize).
struct TProgramText {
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
  // The whole line as it should be written, when the warning offers a fix
  // (the message then ends "(write '...')"); empty otherwise. A fix is
  // offered only when the game reads the fixed line otherwise than this one
  // and the fixed line draws no warning about its reading that this one did
  // not: it never breaks a line that does what it says.
  std::string Fix;
};

// Every warning about a program, in the order of its lines. code is what
// the game made of text (ParseInstruction of each line).
std::vector<TLintWarning> LintProgram(const TProgramText& text, const TProgram& code, int instructions);

// A text of a line as a warning shows it: in quotes, with bytes that are no
// UTF-8 escaped, and a long one cut short (at a character's start) with its
// length, so that a line of megabytes gives a message of one line.
std::string Quoted(std::string_view text);

// How the number rule went through a text: the value it gave and where it
// stopped. Stop is the text's length when it read to the end.
struct TReading {
  std::uint32_t Value = 0;
  std::size_t Stop = 0;
  bool AnyDigit = false;
  bool MinusDropped = false;  // the rule took a minus sign and then did not apply it
  bool TooLong = false;       // stopped before a further digit, the number being too large
};

// The number rule over text, with the game's own reader watched character
// by character to see where it stops; with operand, the operand value rule
// (a leading "-" negates what the number rule reads from the rest).
TReading WatchNumber(std::string_view text, bool operand);

// What the listing adds to an entry: where a literal jmp lands ("-> 7"),
// which entries a literal crt copies where ("3..9 -> 1..7", "copies
// nothing"); empty for anything else.
std::string EntryNote(const TProgram& code, int entry);

}  // namespace tavik
