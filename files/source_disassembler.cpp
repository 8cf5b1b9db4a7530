#include "files/source_disassembler.h"

#include <set>

#include "core/instruction_facts.h"
#include "core/name_text.h"

namespace tavik {

namespace {

// The high four bits pick the first digit and the low four the second: byte 27 gives 1 and 11, so
// \x1B.
std::string Hex(unsigned char ch) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {'\\', 'x', kDigits[ch >> 4], kDigits[ch & 15]};
}

bool IsRegister(int n) { return n >= 1 && n <= 12; }

// Whether a source can write the entry as an instruction: an opcode the game
// knows, registers in 1..12, and nothing in an operand it does not take.
bool Writable(const TInstruction& e) {
  const TOpcode op = e.Op.Opcode();
  if (op == TOpcode::None) return false;
  const TOperandUse use = OperandsOf(op);
  if (!use.A && (e.A != 0 || e.AIsReg)) return false;
  if (!use.B && (e.B != 0 || e.BIsReg)) return false;
  // An opcode that writes to its first operand needs a register number there even when the
  // register flag is off.
  if (use.A && (e.AIsReg || WritesRegisterA(op)) && !IsRegister(e.A)) return false;
  if (use.B && e.BIsReg && !IsRegister(e.B)) return false;
  return true;
}

// The line of a program file that the game reads as the entry.
std::string RawLine(const TInstruction& e) {
  std::string line(e.Op.View());
  // Operands that are all zero and unflagged are left out. If only B is set, A is still written to
  // hold its place, as in "cmp 0,5".
  if (line.size() < 3 || (e.A == 0 && !e.AIsReg && e.B == 0 && !e.BIsReg)) return line;
  line += std::string(" ") + (e.AIsReg ? "#" : "") + std::to_string(e.A);
  if (e.B != 0 || e.BIsReg) line += std::string(",") + (e.BIsReg ? "#" : "") + std::to_string(e.B);
  return line;
}

// A name that reads back as it stands after .name: UTF-8 without control
// characters (which text output would show escaped, and so change), comments,
// or blanks at either end.
bool PlainName(std::string_view name) {
  return !name.empty() && IsPrintableText(name) && name.front() != '"' && name.front() != ' ' && name.back() != ' ' &&
         name.find(';') == std::string_view::npos;
}

}  // namespace

std::string QuotedSourceText(std::string_view bytes) {
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char ch = static_cast<unsigned char>(bytes[i]);
    const TUtf8Step step = Utf8StepAt(bytes, i);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += bytes[i++];
    } else if (!step.Complete) {
      out += Hex(ch);
      ++i;
    } else if (IsControlCharacter(CodePointAt(bytes, i, step.Length))) {
      // Every byte of it, so that the source holds only what text output
      // shows as it is: the tool prints it unchanged, and asm reads it back.
      for (const std::size_t end = i + step.Length; i < end; ++i) out += Hex(static_cast<unsigned char>(bytes[i]));
    } else {
      out += bytes.substr(i, step.Length);
      i += step.Length;
    }
  }
  return out + "\"";
}

std::string DisassembleProgram(std::string_view nameLine, const TProgram& program, int instructions,
                               const TSourceNotes& notes) {
  const int n = std::min(instructions, kCodeEntries);
  std::set<int> labelled;
  const auto target = [&](int entry, int offset) {
    // From entry 3 an offset of -2 gives entry 1. From entry 1 an offset of -1 gives 0, which
    // means no label, and the number is kept.
    const int to = entry + offset;
    return to >= 1 && to <= n ? to : 0;
  };
  // Labels must be known before any text is written, because a jump may point back to an earlier
  // entry.
  for (int j = 1; j <= n; ++j) {
    const TInstruction& e = program.Code[j];
    if (!Writable(e)) continue;
    const TOpcode op = e.Op.Opcode();
    if (TakesOffsetA(op) && !e.AIsReg && target(j, e.A)) labelled.insert(target(j, e.A));
    if (TakesOffsetB(op) && !e.BIsReg && target(j, e.B)) labelled.insert(target(j, e.B));
  }
  const auto operand = [&](int entry, int value, bool isReg, bool offset) {
    if (isReg) return "#" + std::to_string(value);
    if (offset && target(entry, value)) return "L" + std::to_string(target(entry, value));
    return std::to_string(value);
  };

  std::string out;
  const auto comments = [&out](const std::vector<std::string>& lines, std::string_view indent) {
    // A note must not hold a line feed: only its first line would get the semicolon.
    for (const std::string& line : lines) out += std::string(indent) + "; " + line + "\n";
  };
  comments(notes.BeforeName, "");
  out += ".name " + (PlainName(nameLine) ? std::string(nameLine) : QuotedSourceText(nameLine)) + "\n\n";
  for (int j = 1; j <= n; ++j) {
    const TInstruction& e = program.Code[j];
    if (labelled.count(j)) out += "L" + std::to_string(j) + ":\n";
    if (const auto found = notes.BeforeEntry.find(j); found != notes.BeforeEntry.end()) comments(found->second, "    ");
    if (!Writable(e)) {
      out += "    .raw " + QuotedSourceText(RawLine(e)) + "\n";
      continue;
    }
    const TOpcode op = e.Op.Opcode();
    const TOperandUse use = OperandsOf(op);
    out += "    " + std::string(OpcodeName(op));
    if (use.A) out += " " + operand(j, e.A, e.AIsReg, TakesOffsetA(op));
    if (use.B) out += ", " + operand(j, e.B, e.BIsReg, TakesOffsetB(op));
    out += "\n";
  }
  if (!notes.AtEnd.empty()) out += "\n";
  comments(notes.AtEnd, "");
  return out;
}

}  // namespace tavik
