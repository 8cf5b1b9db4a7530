#pragma once

#include <cstdint>
#include <string_view>

#include "core/table.h"

namespace tavik {

// The ten instructions, in the order in which their delays are listed in
// tavik.ini. None is every text that is no instruction: an empty entry, a
// misspelt or an upper-case name. A machine that reaches it stalls.
enum class TOpcode : std::uint8_t {
  None = 0,
  mov, trn, jmp, scn, crt, cmp, set, add, kll, rnd,
};

inline constexpr int kOpcodeCount = 10;

// Every instruction, in the order in which tavik.ini lists their delays.
inline constexpr TOpcode kAllOpcodes[kOpcodeCount] = {
    TOpcode::mov, TOpcode::trn, TOpcode::jmp, TOpcode::scn, TOpcode::crt,
    TOpcode::cmp, TOpcode::set, TOpcode::add, TOpcode::kll, TOpcode::rnd};

// The name of an opcode as a program writes it ("" for None).
std::string_view OpcodeName(TOpcode op);

// Decodes an opcode text: same length, same bytes, case counts.
TOpcode DecodeOpcode(std::string_view text);

// The opcode text of an instruction exactly as the program file wrote it
// (0 to 3 bytes, any bytes), with its decoded opcode packed beside it so that
// decoding happens once, when the line is read, and travels with every copy.
// All-zero is the empty entry.
class TOpText {
 public:
  TOpText() = default;
  explicit TOpText(std::string_view text) { Assign(text); }

  // Keeps the first 3 bytes of text and decodes them.
  void Assign(std::string_view text);
  void Clear() { *this = TOpText(); }

  std::string_view View() const { return {Bytes, static_cast<std::size_t>(Meta & 3)}; }
  bool Empty() const { return (Meta & 3) == 0; }
  TOpcode Opcode() const { return static_cast<TOpcode>(Meta >> 2); }

  friend bool operator==(const TOpText& l, std::string_view r) { return l.View() == r; }

 private:
  char Bytes[3];
  std::uint8_t Meta;  // bits 0-1: length; bits 2-5: the decoded opcode
};

// One instruction of a machine program.
struct TInstruction {
  TOpText Op;
  std::int8_t A;        // first operand: a number, or a register index when AIsReg
  std::int8_t B;        // second operand: a number, or a register index when BIsReg
  std::uint8_t AIsReg;  // 1 when A was written "#n"
  std::uint8_t BIsReg;  // 1 when B was written "#n"
};
static_assert(sizeof(TInstruction) == 8);

// A program's name: the first 10 characters of its file's first line, as
// stored. A line that is UTF-8 gives 10 code points, of up to 4 bytes each;
// any other line gives its first 10 bytes (ProgramNameOf).
inline constexpr std::size_t kNameLength = 10;
inline constexpr std::size_t kNameBytes = 4 * kNameLength;
struct TName {
  char Bytes[kNameBytes];
  std::uint8_t Length;

  std::string_view View() const { return {Bytes, Length}; }
  void Assign(std::string_view text);
};

// A loaded program: what a machine placed at a match start carries (the
// arena keeps each part per cell, the code table shared, TArena::Place).
struct alignas(64) TProgram {
  TTable<TInstruction, 100> Code;  // empty Op after the file's last line
  TTable<std::int8_t, 12> Regs;
  TName Name;
  std::uint32_t Color;             // red + 256 * green + 65536 * blue
  std::int32_t MaxGeneration;      // highest generation reached this match
};
static_assert(sizeof(TProgram) == 896);

// The per-machine fields that every turn touches. What the machine carries
// (code table, registers, name, colour) lies beside it in the arena, so that
// a cycle walks a small, dense array of these and reaches into a code table
// only for the one entry it executes. A freed cell keeps everything but Free: a machine later made there
// inherits what crt does not set.
struct TCell {
  std::uint8_t Free;     // 1 = no machine here
  std::uint8_t Acted;    // 1 = the machine has had its turn this cycle
  std::uint8_t Owner;    // program slot 1..30
  std::uint8_t Dir;      // 1 left, 2 up, 3 right, 4 down
  std::uint8_t IP;       // entry of Prog.Code to run next; wraps in 8 bits
  std::uint8_t Wait;     // turns already spent waiting on the current entry
  // Which machine this is, so the window can follow one as it moves: given
  // when a machine is placed or made, carried by a mov with the rest of the
  // cell. Numbers come round again after 65,536 machines, far more than a
  // cycle can make, so a machine is known from one cycle to the next. It
  // fills the bytes before Generation, so a cell stays 12 bytes.
  std::uint16_t Machine;
  std::int32_t Generation;
};
static_assert(sizeof(TCell) == 12);

// Directions as the machines use them.
inline constexpr std::uint8_t kDirLeft = 1, kDirUp = 2, kDirRight = 3, kDirDown = 4;

// The opposite of a direction: 1 and 3, 2 and 4.
constexpr std::uint8_t OppositeDir(std::uint8_t dir) {
  return static_cast<std::uint8_t>(((dir + 1) & 3) + 1);
}

}  // namespace tavik
