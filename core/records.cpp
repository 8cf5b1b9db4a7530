/*
 * Translates opcode texts to opcodes and back through one name table, and fills fixed-size text
 * fields, cutting whatever does not fit.
 */
#include "core/records.h"

#include <algorithm>
#include <array>

namespace tavik {

namespace {

// Indexed by the value of TOpcode, so the order must match the enum.
constexpr std::array<std::string_view, kOpcodeCount + 1> kNames = {
    "", "mov", "trn", "jmp", "scn", "crt", "cmp", "set", "add", "kll", "rnd"};

}  // namespace

std::string_view OpcodeName(TOpcode op) { return kNames[static_cast<std::size_t>(op)]; }

TOpcode DecodeOpcode(std::string_view text) {
  for (int i = 1; i <= kOpcodeCount; ++i) {
    if (kNames[i] == text) return static_cast<TOpcode>(i);
  }
  return TOpcode::None;
}

void TOpText::Assign(std::string_view text) {
  text = text.substr(0, 3);
  Bytes[0] = Bytes[1] = Bytes[2] = 0;
  std::copy(text.begin(), text.end(), Bytes);
  // For "jmp", length 3 and opcode 3 pack to 3 | (3 << 2) = 15.
  Meta = static_cast<std::uint8_t>(text.size() | (static_cast<unsigned>(DecodeOpcode(text)) << 2));
}

void TName::Assign(std::string_view text) {
  text = text.substr(0, sizeof Bytes);
  std::copy(text.begin(), text.end(), Bytes);
  // Bytes past Length keep what they held; View stops before them.
  Length = static_cast<std::uint8_t>(text.size());
}

}  // namespace tavik
