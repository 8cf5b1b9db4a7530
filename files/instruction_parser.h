#pragma once

#include <string_view>

#include "core/records.h"
#include "files/number_reader.h"

namespace tavik {

// Turns one instruction line into a TInstruction, one character at a time:
// columns 1 to 3 are the opcode as written, column 4 is skipped whatever it
// holds, and the rest is "[#|$]first[,[#]second]". Every line gives an
// instruction; text that is no number reads as the number rule makes it.
class TInstructionReader {
 public:
  void Feed(char ch);
  TInstruction Finish() const;
  // True once the rest of the line cannot change the instruction: the
  // second operand has been read to a character that ends it.
  bool Settled() const { return Stage == EStage::Second && Second.Settled(); }

 private:
  enum class EStage : unsigned char { Op, Separator, RestStart, First, SecondStart, Second };

  EStage Stage = EStage::Op;
  char OpBytes[3] = {};
  int OpLength = 0;
  bool AIsReg = false;
  bool BIsReg = false;
  bool HasSecond = false;
  TOperandReader First;
  TOperandReader Second;
};

// Parses one instruction line, given without its line end.
void ParseInstruction(std::string_view Line, TInstruction& Instruction);

}  // namespace tavik
