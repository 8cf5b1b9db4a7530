/*
 * Parses an instruction line with a state machine: Feed takes each character to the part it
 * belongs to, and Finish packs the parts into a TInstruction, whatever the line holds.
 */
#include "files/instruction_parser.h"

namespace tavik {

void TInstructionReader::Feed(char ch) {
  switch (Stage) {
    case EStage::Op:
      OpBytes[OpLength++] = ch;
      if (OpLength == 3) Stage = EStage::Separator;
      return;
    case EStage::Separator:
      Stage = EStage::RestStart;
      return;
    case EStage::RestStart:
      Stage = EStage::First;
      if (ch == '#') AIsReg = true;
      if (ch == '#' || ch == '$') return;
      // A character that is no mark already belongs to the operand; a comma here leaves the first
      // operand empty.
      [[fallthrough]];
    case EStage::First:
      if (ch == ',') {
        HasSecond = true;
        Stage = EStage::SecondStart;
      } else {
        First.Feed(ch);
      }
      return;
    case EStage::SecondStart:
      Stage = EStage::Second;
      if (ch == '#') {
        BIsReg = true;
        return;
      }
      [[fallthrough]];
    case EStage::Second:
      Second.Feed(ch);
      return;
  }
}

TInstruction TInstructionReader::Finish() const {
  TInstruction result{};
  result.Op.Assign(std::string_view(OpBytes, static_cast<std::size_t>(OpLength)));
  // Just the low 8 bits are kept, read as signed: 200 becomes -56 and 300 becomes 44.
  result.A = static_cast<std::int8_t>(First.Finish() & 0xFF);
  result.B = static_cast<std::int8_t>(HasSecond ? Second.Finish() & 0xFF : 0);
  result.AIsReg = AIsReg;
  result.BIsReg = BIsReg;
  return result;
}

void ParseInstruction(std::string_view Line, TInstruction& Instruction) {
  TInstructionReader reader;
  for (const char ch : Line) reader.Feed(ch);
  Instruction = reader.Finish();
}

}  // namespace tavik
