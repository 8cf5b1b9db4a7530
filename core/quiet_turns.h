#pragma once

// The turns of a quiet arena, eight machines at a time. An arena is quiet
// when every cell of the active square holds a machine and no code table
// held has a kll: no cell is free or comes free, so nothing moves and
// nothing is made, and each turn changes its own machine alone. Its turns
// form one group that the order cannot touch, and they are worked out side
// by side with AVX2, where the processor has it: eight cells read at once,
// their entries set into lanes from their decoded rows, and the common kinds
// (stalls, trn, jmp, cmp, and mov and crt, which meet the edge or a machine
// and only go on) worked out without a jump on the opcode. The other kinds
// (set, add, scn, rnd) are given one by one at the end, in visiting order,
// so that rnd turns still draw in order. Without delays only, where no
// machine waits. Included only by the machine cycle (core/cycle.cpp), which
// gives a quiet arena so in place of grouped turns.

#include <cstddef>
#include <cstdint>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/turn.h"
#include "core/wide_cells.h"

namespace tavik::turn {

// The kinds worked out side by side: bit k for kind k.
constexpr std::uint32_t kWideKinds = 1u << KindOf(TOpcode::None) | 1u << KindOf(TOpcode::mov) |
                                     1u << KindOf(TOpcode::trn) | 1u << KindOf(TOpcode::jmp) |
                                     1u << KindOf(TOpcode::crt) | 1u << KindOf(TOpcode::cmp);

#if defined(__x86_64__)

// The operand in each lane of `number` (a byte, sign and all), or, where
// reads is set, register `number` (1..12) of the lane's machine. regs
// points at the registers of the block's first cell; the last register of
// the last cell is read with the three bytes after it, which lie in Names.
__attribute__((target("avx2"))) inline __m256i WideOperand(__m256i number, __m256i reads, const char* regs) {
  const __m256i at = _mm256_add_epi32(
      _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(sizeof(TRegs))),
      _mm256_sub_epi32(number, _mm256_set1_epi32(1)));
  // Four bytes read from the register's own: the first is the register.
  const __m256i word = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(regs), at,
                                                   reads, 1);
  const __m256i read = _mm256_srai_epi32(_mm256_slli_epi32(word, 24), 24);
  return _mm256_blendv_epi8(number, read, reads);
}
static_assert(offsetof(TArena, Names) == offsetof(TArena, CellRegs) + sizeof(TArena::CellRegs));

// Whether any cell of the block has waited: only where a game with delays
// left a wait behind.
__attribute__((target("avx2"))) inline bool AnyWait(const TWideBlock& block) {
  const __m256i* w = block.Words;
  const __m256i any = _mm256_or_si256(
      _mm256_and_si256(w[0], _mm256_setr_epi32(0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF)),
      _mm256_or_si256(_mm256_and_si256(w[1], _mm256_setr_epi32(0, 0, 0xFF, 0, 0, 0xFF, 0, 0)),
                      _mm256_and_si256(w[2], _mm256_setr_epi32(0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0))));
  return !_mm256_testz_si256(any, any);
}

// All ones in the lanes whose kind is op.
__attribute__((target("avx2"))) inline __m256i IsKind(__m256i kind, TOpcode op) {
  return _mm256_cmpeq_epi32(kind, _mm256_set1_epi32(KindOf(op)));
}

#if defined(__x86_64__)
// The IP rules of core/turn.h in lanes, for the kinds given wide: jmp (Jmp)
// lands at IP + a, wrapping in 8 bits; cmp (Cmp) goes on by two when a and
// b differ, by one when not; trn, mov and crt (Advance) by one; a stall
// (acts 0 in its lane, all ones in the others) stays.
// TurnRulesTest.IpLanesAgreeWithJmpCmpAndAdvance holds them to the rules.
__attribute__((target("avx2"))) inline __m256i IpLanes(__m256i ip, __m256i a, __m256i b, __m256i acts,
                                                       __m256i compares, __m256i jumps) {
  const __m256i skips = _mm256_andnot_si256(_mm256_cmpeq_epi32(a, b), compares);
  const __m256i on = _mm256_sub_epi32(_mm256_setzero_si256(), _mm256_add_epi32(acts, skips));
  return _mm256_and_si256(_mm256_add_epi32(ip, _mm256_blendv_epi8(on, a, jumps)), _mm256_set1_epi32(0xFF));
}

// The trn rule of core/turn.h (Trn) in lanes: each lane's direction (1..4)
// after its machine's turn, where turns marks the lanes of a trn with
// operand a: 1 clockwise, 0 anticlockwise, anything else no turn (the
// direction after dir, or two on from it). Lanes not marked keep dir.
// TurnRulesTest.TrnLanesAgreeWithTrn holds it to Trn.
__attribute__((target("avx2"))) inline __m256i TrnLanes(__m256i dir, __m256i a, __m256i turns) {
  const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
  const __m256i anticlockwise = _mm256_and_si256(turns, _mm256_cmpeq_epi32(a, zero));
  const __m256i turning = _mm256_or_si256(anticlockwise, _mm256_and_si256(turns, _mm256_cmpeq_epi32(a, one)));
  const __m256i turned = _mm256_add_epi32(
      _mm256_and_si256(_mm256_add_epi32(dir, _mm256_and_si256(anticlockwise, _mm256_set1_epi32(2))),
                       _mm256_set1_epi32(3)),
      one);
  return _mm256_blendv_epi8(dir, turned, turning);
}
#endif

// Gives every turn of the quiet N x N arena of S; returns the number of
// turns given.
template <int N>
__attribute__((target("avx2"))) std::uint64_t GiveQuietTurnsWide(TGameState& S) {
  TCell* const cells = S.Arena.Cells;
  TRegs* const regs = S.Arena.CellRegs;
  static_assert(TTurnEntry::kReadsA == 1 && TTurnEntry::kReadsB == 2);  // bits 24 and 25 of a lane
  const __m256i byte = _mm256_set1_epi32(0xFF), one = _mm256_set1_epi32(1);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  static_assert(kSide % 8 == 0);  // a block of eight lies in one word of others
  std::uint64_t others[kTakenWords<N>] = {};
  for (int row = 0; row < N; ++row) {
    // A row whole, five blocks at most: the blocks of a row overlap better
    // unrolled.
#pragma GCC unroll 5
    for (int col = 0; col < N; col += 8) {
      const int first = row * kSide + col, count = N - col < 8 ? N - col : 8;
      // Past the active square in a short block, cells that are read and
      // written back as they were.
      TWideBlock block = LoadBlock<offsetof(TCell, Acted)>(cells + first);
      const __m256i front = LanesOf<0>(block);
      const __m256i dir = _mm256_and_si256(_mm256_srli_epi32(front, 16), byte);
      const __m256i ip = _mm256_srli_epi32(front, 24);
      const __m256i read = EntriesAt(S.Arena, first);
      const __m256i kind = _mm256_and_si256(read, byte);
      // All ones where the entry reads A, or B, from a register.
      const __m256i aIsReg = _mm256_srai_epi32(_mm256_slli_epi32(read, 7), 31);
      const __m256i bIsReg = _mm256_srai_epi32(_mm256_slli_epi32(read, 6), 31);
      const char* const blockRegs = reinterpret_cast<const char*>(regs + first);
      __m256i a = _mm256_srai_epi32(_mm256_slli_epi32(read, 16), 24);
      __m256i b = _mm256_srai_epi32(_mm256_slli_epi32(read, 8), 24);
      if (!_mm256_testz_si256(aIsReg, aIsReg)) a = WideOperand(a, aIsReg, blockRegs);
      // Of the kinds given here, only cmp reads B.
      const __m256i compares = IsKind(kind, TOpcode::cmp);
      if (const __m256i readsB = _mm256_and_si256(compares, bIsReg); !_mm256_testz_si256(readsB, readsB))
        b = WideOperand(b, readsB, blockRegs);

      const __m256i wide =
          _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_srlv_epi32(_mm256_set1_epi32(kWideKinds), kind), one), one);
      const __m256i acts = _mm256_andnot_si256(IsKind(kind, TOpcode::None), _mm256_set1_epi32(-1));
      const __m256i newIP = IpLanes(ip, a, b, acts, compares, IsKind(kind, TOpcode::jmp));
      const __m256i newDir = TrnLanes(dir, a, IsKind(kind, TOpcode::trn));
      // A machine that acts has waited 0 turns on its next entry; a stall
      // changes nothing. The other kinds, and cells past the active square,
      // stay as they were.
      const __m256i acted = _mm256_and_si256(acts, one);
      const __m256i newFront = _mm256_or_si256(
          _mm256_or_si256(acted, _mm256_and_si256(front, _mm256_set1_epi32(0xFF00))),
          _mm256_or_si256(_mm256_slli_epi32(newDir, 16), _mm256_slli_epi32(newIP, 24)));
      const __m256i given = _mm256_and_si256(wide, _mm256_cmpgt_epi32(_mm256_set1_epi32(count), lanes));
      PutLanes<0>(block, _mm256_blendv_epi8(front, newFront, given));
      if (AnyWait(block)) [[unlikely]] {
        const __m256i back = LanesOf<1>(block);
        PutLanes<1>(block, _mm256_andnot_si256(_mm256_and_si256(_mm256_and_si256(acts, given), byte), back));
      }
      StoreBlock<offsetof(TCell, Acted)>(cells + first, block);
      // The other kinds wait for the end of the pass.
      others[first >> 6] |= std::uint64_t{~static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(wide))) &
                                          ((1u << count) - 1u)}
                            << (first & 63);
    }
  }
  // The other kinds, one by one in visiting order: they touch nothing the
  // pass touched but their own machines, and rnd turns draw in order.
  for (int k = 0; k < kTakenWords<N>; ++k) {
    for (std::uint64_t m = others[k]; m != 0; m &= m - 1) {
      const int i = 64 * k + std::countr_zero(m);
      TCell& c = cells[i];
      c.Acted = 0;
      TTurnEntry e;
      const TKind kind = ReadTurn<false>(S, i, e);
      Turn<N>(S, cells, regs, i, kind, e);
    }
  }
  return static_cast<std::uint64_t>(N) * N;
}

#endif

// Gives the turns of the N x N arena of S wide, and sets turns to their
// number, when it is quiet, without delays, on a processor that can; returns
// whether it did.
template <int N>
bool TryGiveWide([[maybe_unused]] TGameState& S, [[maybe_unused]] std::uint64_t& turns) {
#if defined(__x86_64__)
  if (S.Arena.TakenCount == N * N && !S.Arena.Pool.AnyStriker() && !AnyDelay(S) && CanGiveWide()) {
    turns = GiveQuietTurnsWide<N>(S);
    return true;
  }
#endif
  return false;
}

}  // namespace tavik::turn
