#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"

namespace tavik {

// Comments for a disassembled source, each placed where it belongs: before
// the name, before an entry, or at the end. Each is one line of text.
struct TSourceNotes {
  std::vector<std::string> BeforeName;
  std::map<int, std::vector<std::string>> BeforeEntry;
  std::vector<std::string> AtEnd;
};

// Writes a program as a source that assembles back to a program the game
// reads identically: the same name, and every entry the same as it is read
// (opcode text, operands and their register flags). Every literal jmp target
// and crt bound that lies on an entry of the program gets a label (L7 names
// entry 7); an entry that no instruction of a source can write (no opcode
// the game knows, an operand the instruction does not take, a register
// outside 1..12) becomes a .raw line. nameLine is the program file's first
// line, of which the game keeps the first 10 bytes.
std::string DisassembleProgram(std::string_view nameLine, const TProgram& program, int instructions,
                               const TSourceNotes& notes = {});

// Text in double quotes as a source writes it: \" and \\, and \xHH for every
// byte that is no part of UTF-8 or of a control character (IsControlCharacter:
// C0, DEL, C1, bidi controls, U+2028 and U+2029), so that what it writes is
// printed unchanged by the tool's text output and read back by asm.
std::string QuotedSourceText(std::string_view bytes);

}  // namespace tavik
