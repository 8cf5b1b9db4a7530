#pragma once

// Random machine programs for tests that play many matches: every
// instruction and every operand form, loops that breed, jumps and slices
// that leave the code table.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "files/instruction_parser.h"

namespace tavik::testing {

// Random machine programs that use every instruction and every operand form:
// numbers over the whole signed 8-bit range, registers in and out of 1..12,
// jumps that leave the code table, crt slices that leave it, upper-case,
// misspelt and empty entries.
class TProgramWriter {
 public:
  explicit TProgramWriter(std::uint32_t seed) : Rng(seed) {}

  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(Rng); }
  bool Chance(int percent) { return Pick(1, 100) <= percent; }

  std::vector<std::string> Program() {
    // Mostly short programs, many of them loops that breed; now and then a
    // full table, whose last entry sends the machine on to entry 101.
    const int length = Chance(15) ? 100 : Pick(1, 30);
    std::vector<std::string> lines;
    for (int i = 1; i <= length; ++i) lines.push_back(Line(i, length));
    if (length < 100 && Chance(70)) lines.push_back("jmp " + std::to_string(-length));
    return lines;
  }

 private:
  std::string Number(int usualLo, int usualHi) {
    return std::to_string(Chance(70) ? Pick(usualLo, usualHi) : Pick(-128, 127));
  }

  std::string Register() {
    static constexpr int kOutside[] = {0, 13, -5, 127, -128};
    return "#" + std::to_string(Chance(80) ? Pick(1, 12) : kOutside[Pick(0, 4)]);
  }

  std::string Operand(int usualLo, int usualHi) {
    return Chance(25) ? Register() : Number(usualLo, usualHi);
  }

  // Entry i of a program of the given length.
  std::string Line(int i, int length) {
    static constexpr const char* kOps[] = {"mov", "trn", "jmp", "scn", "crt",
                                           "cmp", "set", "add", "kll", "rnd"};
    static constexpr const char* kNoOps[] = {"MOV", "Crt", "xyz", "mo"};
    const int roll = Pick(1, 100);
    if (roll <= 3) return "";
    if (roll <= 7) return std::string(kNoOps[Pick(0, 3)]) + " " + Operand(-3, 3);

    const std::string op = roll <= 20 ? "crt" : kOps[Pick(0, 9)];
    std::string a, b;
    if (op == "trn") {
      a = Operand(0, 1);
      b = Operand(-3, 3);
    } else if (op == "jmp") {
      // Usually somewhere inside the program, otherwise anywhere at all.
      a = Chance(70) ? std::to_string(Pick(1, length) - i) : Operand(-128, 127);
      b = Operand(-3, 3);
    } else if (op == "crt") {
      // Usually the whole program, so that the new machine breeds too;
      // otherwise any slice: b < a, starts before entry 1, ends after
      // entry 100 and slices of up to 256 entries all occur.
      a = Chance(60) ? std::to_string(1 - i) : Operand(-128, 127);
      b = Chance(60) ? std::to_string(length + 1 - i) : Operand(-128, 127);
    } else {
      a = Operand(-2, 13);
      b = Operand(-4, 12);
    }
    return op + " " + a + "," + b;
  }

  std::mt19937 Rng;
};

// Loads the next program slot from instruction lines, as a program file would.
inline void LoadLines(TGameState& S, const std::vector<std::string>& lines) {
  const int k = ++S.ProgramCount;
  TProgram& p = S.Programs[k];
  p.Name.Assign("random");
  int n = 0;
  for (const std::string& line : lines) ParseInstruction(line, p.Code[++n]);
  for (int j = n + 1; j <= 100; ++j) p.Code[j] = TInstruction{};
  p.Color = S.Palette[k];
  S.LiveCount[k] = 0;
}

}  // namespace tavik::testing
