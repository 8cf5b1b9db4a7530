#pragma once

// What each instruction makes of its operands and where it sends a machine,
// said once: the machine's turn, the kill analysis, the window's inspector,
// the checks of tavik-cli and the assembler all ask here, so that they
// cannot come to disagree.

#include <algorithm>

#include "core/records.h"

namespace tavik {

// The code table's entries are 1..kCodeEntries.
inline constexpr int kCodeEntries = 100;

// Which operands an instruction takes as a program writes it: none for mov,
// kll and scn, the first for trn and jmp, both for the rest. An entry that
// is no instruction takes none.
struct TOperandUse {
  bool A = false, B = false;
  constexpr int Count() const { return int{A} + int{B}; }
};
constexpr TOperandUse OperandsOf(TOpcode op) {
  switch (op) {
    case TOpcode::None:
    case TOpcode::mov:
    case TOpcode::kll:
    case TOpcode::scn:
      return {false, false};
    case TOpcode::trn:
    case TOpcode::jmp:
      return {true, false};
    default:
      return {true, true};
  }
}

// set, add and rnd write the register that their first operand names.
constexpr bool WritesRegisterA(TOpcode op) {
  return op == TOpcode::set || op == TOpcode::add || op == TOpcode::rnd;
}

// Whose first operand, written as a plain number, is an offset from the
// instruction itself: where jmp lands, where a crt slice starts; and whose
// second is one too: where a crt slice ends. A source may name these by a
// label.
constexpr bool TakesOffsetA(TOpcode op) { return op == TOpcode::jmp || op == TOpcode::crt; }
constexpr bool TakesOffsetB(TOpcode op) { return op == TOpcode::crt; }

// Where a jmp at entry lands: IP + a, wrapping in 8 bits as IP does.
constexpr int JumpTarget(int entry, int a) { return (entry + a) & 0xFF; }

// The furthest entry after `entry` that an instruction other than jmp may
// send a machine to: cmp skips one entry when its operands differ, every
// other goes on to the next.
constexpr int FurthestNext(TOpcode op, int entry) { return entry + (op == TOpcode::cmp ? 2 : 1); }

// What a crt at entry `entry` with operands a, b copies: for each k from Low
// to High, entry + k of the creator lands at entry k - a + 1 of the new
// machine. A slice asks for every k from a to b; only the k whose source and
// destination both lie in 1..100 are copied, so b < a, or a slice wholly
// outside the table, copies nothing.
struct TCrtSlice {
  int Low = 0, High = -1;  // the k copied
  int A = 0;
  constexpr bool Empty() const { return Low > High; }
  constexpr int Count() const { return Empty() ? 0 : High - Low + 1; }
  constexpr int FirstSource(int entry) const { return entry + Low; }
  constexpr int LastSource(int entry) const { return entry + High; }
  constexpr int FirstDestination() const { return Low - A + 1; }
  constexpr int LastDestination() const { return High - A + 1; }
};
constexpr TCrtSlice CrtSlice(int entry, int a, int b) {
  return {std::max(a, 1 - entry), std::min({b, kCodeEntries - entry, a + kCodeEntries - 1}), a};
}

}  // namespace tavik
