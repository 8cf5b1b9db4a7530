#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_state.h"

namespace tavik {

// Program sources (.tas): the language of program files with what an
// assembler gives, so that nobody counts relative offsets by hand:
//
//   .name Hunter          ; the program's name, before the first instruction
//   loop:  scn            ; a label names the next instruction
//          cmp #1, 2
//          jmp loop       ; a label stands for its offset from here: -2
//          .raw "MOV 1"   ; an entry exactly as a program file line holds it
//
// One instruction per line, in any spacing and case; ";" starts a comment;
// registers are #1..#12 and numbers -128..127. A label may stand wherever an
// operand is an offset from the instruction itself: the target of jmp, both
// bounds of a crt slice. A label after the last instruction names the entry
// after it. Text in double quotes (.name, .raw) takes \" \\ and \xHH.

// A mistake in a source: its line and column (from 1, in bytes) and what is
// wrong (UTF-8).
struct TSourceError {
  int Line = 0;
  int Column = 0;
  std::string Message;
};

// Where an entry was written in its source: the line, and the columns of
// its opcode and of its operands (0 for an operand not written); for a .raw
// line, of the directive and of its opening quote.
struct TSourcePlace {
  int Line = 0;
  int Column = 0;
  int ColumnA = 0;
  int ColumnB = 0;
  bool Raw = false;
};

// A source assembled: the program file it stands for, line by line, and
// where each line came from; or the errors that kept it from assembling.
struct TAssembly {
  static constexpr int kMaxErrors = 20;  // then it stops, as compilers do

  std::string NameLine;                 // line 1 of the program file
  int NameSourceLine = 0;               // the line of .name, 0 without one
  std::vector<std::string> Lines;       // entry 1 first
  std::vector<TSourcePlace> Places;     // where each entry was written
  std::vector<TSourceError> Errors;     // in the order of the lines; empty when assembled
  bool TooManyErrors = false;           // more than kMaxErrors; the rest were not looked for

  bool Ok() const { return Errors.empty(); }
  // The program file, exactly: the name line, then one line per entry, each
  // ended by a line feed.
  std::string ProgramText() const;
  // Reads it as the game reads the program file (the name as ProgramNameOf
  // takes it from the name line: 10 characters of UTF-8, else 10 bytes; each
  // line through ParseInstruction, empty entries after the last);
  // returns the number of entries.
  int Fill(TProgram& program) const;
};

// The line a program file holds for an instruction with count operands
// written (0, 1 or 2): "cmp #1,2", read back by the game exactly as given.
std::string InstructionLine(TOpcode op, int count, int a, bool aIsReg, int b, bool bIsReg);

// Assembles a source given line by line (each without its line end).
class TSourceAssembler {
 public:
  // The name of a program whose source gives no .name.
  explicit TSourceAssembler(std::string defaultName = {});

  void AddLine(std::string_view line);
  TAssembly Finish();

  // No line of a source is longer: the rest of a longer one is an error.
  static constexpr std::size_t kMaxLineLength = 4096;

 private:
  struct TLabelUse {
    std::string Label;
    int Entry;   // the instruction that uses it, 1..
    bool IsA;    // the first operand, else the second
    int Line, Column;
  };
  struct TLabel {
    int Entry, Line;
  };

  void Error(int column, std::string message);
  void Statement(std::string_view line, std::size_t at);
  void Directive(std::string_view line, std::size_t at);
  void Instruction(std::string_view line, std::size_t at, std::size_t end);

  TAssembly Result;
  bool NameGiven = false;
  int LineNumber = 0;
  int Entries = 0;  // instructions met, also past 100
  std::map<std::string, TLabel, std::less<>> Labels;
  std::vector<TLabelUse> Uses;
  // Per entry, the operands as read: a label use is filled in at Finish.
  struct TOperands {
    TOpcode Op = TOpcode::None;
    int A = 0, B = 0;
    bool AIsReg = false, BIsReg = false;
    int Count = 0;
    bool Raw = false;
  };
  std::vector<TOperands> Operands;
};

// Reads and assembles the source file at path with the game's line rules (a
// line feed ends a line, carriage returns are dropped, byte 26 ends a line
// or the file). Without .name the program is named after the file (its name
// without ".tas"). A file-system failure throws TFileError.
TAssembly AssembleSourceFile(const std::string& path);

// Assembles a source held in memory (one sent to a hill's server) as if read
// from a file at path, by the same rules.
TAssembly AssembleSourceText(const std::string& path, std::string_view bytes);

// A source's errors as compilers print them, "PATH:LINE:COL: error: MESSAGE",
// one a line.
std::string SourceErrorText(const std::string& path, const TAssembly& assembly);

// Assembles the source at path into the next slot, as LoadProgram loads a
// program file into it. A source that does not assemble throws TFileError
// with its errors (SourceErrorText), as does a file-system failure; the slot
// is then not taken.
void LoadSource(TGameState& S, const std::string& path);

// Whether a path names a source rather than a program file: it ends in
// ".tas" (in any case).
bool IsSourcePath(std::string_view path);

}  // namespace tavik
