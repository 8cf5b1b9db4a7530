#pragma once

// What each instruction makes of its operands and where it sends a machine,
// said once: the machine's turn, the kill analysis, the window's inspector,
// the checks of tavik-cli and the assembler all ask here, so that they
// cannot come to disagree.

#include <algorithm>
#include <bitset>
#include <vector>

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

// Where machines may go through a code of count entries (count at most
// kCodeEntries), following the code alone from the entries given: a jmp by
// a number to where it lands when that is within the code (one landing
// outside goes to no entry of it), a cmp to either of the next two
// entries, an entry that is no instruction nowhere, any other to the next.
// at(j) is the instruction at entry j, 1..count. The check of a crt slice
// (does a copy run past its end?) and the tidying of bred programs (which
// entries can never run?) both ask here.
struct TReach {
  std::bitset<kCodeEntries + 1> Entries;  // those reached, of 1..count
  bool PastEnd = false;                   // a machine falls through past entry count
  bool Anywhere = false;                  // a jmp by a register was reached: it may land on any entry
};
template <class At>
TReach Reach(int count, const At& at, const std::vector<int>& from) {
  TReach reach;
  std::vector<int> todo = from;
  while (!todo.empty()) {
    const int j = todo.back();
    todo.pop_back();
    if (j > count) {
      reach.PastEnd = true;  // only a fall through gets here: jumps are followed within the code
      continue;
    }
    if (j < 1 || reach.Entries[static_cast<std::size_t>(j)]) continue;
    reach.Entries.set(static_cast<std::size_t>(j));
    const TInstruction& e = at(j);
    switch (e.Op.Opcode()) {
      case TOpcode::None:
        break;  // it stops here for good
      case TOpcode::jmp:
        if (e.AIsReg) {
          reach.Anywhere = true;
        } else if (const int to = JumpTarget(j, e.A); to >= 1 && to <= count) {
          todo.push_back(to);
        }
        break;
      case TOpcode::cmp:
        todo.push_back(j + 2);
        todo.push_back(j + 1);
        break;
      default:
        todo.push_back(j + 1);
    }
  }
  return reach;
}

// The entries of a program of count instructions that a machine of it may
// ever run: those reached from entry 1, and from the first entry of the
// slice of every crt reached, since the new machine runs its copy from
// there along the same offsets. Every entry, when a jmp by a register or a
// crt whose slice starts at a register is reached.
template <class At>
std::bitset<kCodeEntries + 1> RunnableEntries(int count, const At& at) {
  std::vector<int> starts = {1};
  for (;;) {
    const TReach reach = Reach(count, at, starts);
    std::bitset<kCodeEntries + 1> all;
    for (int j = 1; j <= count; ++j) all.set(static_cast<std::size_t>(j));
    if (reach.Anywhere) return all;
    const std::size_t known = starts.size();
    for (int j = 1; j <= count; ++j) {
      const TInstruction& e = at(j);
      if (!reach.Entries[static_cast<std::size_t>(j)] || e.Op.Opcode() != TOpcode::crt) continue;
      if (e.AIsReg) return all;
      const int start = j + e.A;
      if (start >= 1 && start <= count && std::find(starts.begin(), starts.end(), start) == starts.end())
        starts.push_back(start);
    }
    if (starts.size() == known) return reach.Entries;
  }
}

}  // namespace tavik
