#include "files/instruction_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_files.h"

namespace tavik {
namespace {

using testing::Visible;

struct ParseCase {
  std::string Line;
  std::string Op;
  int A;
  int B;
  int AIsReg;
  int BIsReg;
};

void ExpectParses(const ParseCase& c) {
  SCOPED_TRACE(Visible(c.Line));
  // Start from a filled record: parsing must write every field.
  TInstruction I{TOpText("zzz"), 99, 99, 1, 1};
  ParseInstruction(c.Line, I);
  EXPECT_EQ(I.Op.View(), c.Op);
  EXPECT_EQ(I.Op.Opcode(), DecodeOpcode(c.Op));
  EXPECT_EQ(I.A, c.A);
  EXPECT_EQ(I.B, c.B);
  EXPECT_EQ(I.AIsReg, c.AIsReg);
  EXPECT_EQ(I.BIsReg, c.BIsReg);
}

// Columns 1-3 are the opcode as written, column 4 is skipped whatever it is,
// and only the very first character of each operand's text is looked at for
// "#" (and, for the first operand, "$").
TEST(ParseInstruction, SingleLines) {
  const ParseCase cases[] = {
      // line             Op     A  B  #A #B
      {"MOV 1",           "MOV", 1, 0, 0, 0},
      {"mov",             "mov", 0, 0, 0, 0},
      {"mo",              "mo",  0, 0, 0, 0},
      {"",                "",    0, 0, 0, 0},
      {"mov ",            "mov", 0, 0, 0, 0},
      {"mov#5",           "mov", 5, 0, 0, 0},
      {"mov\t5",          "mov", 5, 0, 0, 0},
      {"mov7-5",          "mov", -5, 0, 0, 0},
      {"mov \t5",         "mov", 0, 0, 0, 0},
      {"mov  5",          "mov", 5, 0, 0, 0},
      {"mov  #5",         "mov", 0, 0, 0, 0},
      {"add 5, 3",        "add", 5, 3, 0, 0},
      {"add 5, #3",       "add", 5, 0, 0, 0},
      {"set 1,2,3",       "set", 1, 2, 0, 0},
      {"jmp #",           "jmp", 0, 0, 1, 0},
      {"jmp $",           "jmp", 0, 0, 0, 0},
      {"mov ,5",          "mov", 0, 5, 0, 0},
      {"add 5,",          "add", 5, 0, 0, 0},
      {"add 5,#",         "add", 5, 0, 0, 1},
      {"cmp #1,#2",       "cmp", 1, 2, 1, 1},
      {"kll #300",        "kll", 44, 0, 1, 0},
      {"add #-3,-129",    "add", -3, 127, 1, 0},
      {"add #,#",         "add", 0, 0, 1, 1},
      {"a\tb c",          "a\tb", 0, 0, 0, 0},
  };
  for (const ParseCase& c : cases) ExpectParses(c);
}

// A "$" in front of the first operand is dropped before the number is read,
// so the digits are decimal there; in front of the second operand it stays
// and makes them hexadecimal. "x" and "0x" are hexadecimal in either place.
TEST(ParseInstruction, HexPrefixesInFirstAndSecondOperand) {
  const ParseCase cases[] = {
      {"mov $10",       "mov", 10, 0, 0, 0},
      {"add 0,$10",     "add", 0, 16, 0, 0},
      {"mov $1F",       "mov", 1, 0, 0, 0},  // decimal 1, stopped at the F
      {"add 0,$1F",     "add", 0, 31, 0, 0},
      {"mov x1F",       "mov", 31, 0, 0, 0},
      {"add 0,x1F",     "add", 0, 31, 0, 0},
      {"mov 0x1f",      "mov", 31, 0, 0, 0},
      {"add 0,0x1f",    "add", 0, 31, 0, 0},
      {"mov $$10",      "mov", 16, 0, 0, 0},  // only one "$" is dropped
      {"mov #$10",      "mov", 16, 0, 1, 0},  // after "#" a "$" is the rule's prefix
      {"mov $#5",       "mov", 0, 0, 0, 0},   // after "$" a "#" is just a stray character
      {"mov $-5",       "mov", -5, 0, 0, 0},  // after "$" the operand's own "-" still counts
      {"add 0,#$10",    "add", 0, 16, 0, 1},
      {"add 0,-$10",    "add", 0, -16, 0, 0},
  };
  for (const ParseCase& c : cases) ExpectParses(c);
}

}  // namespace
}  // namespace tavik
