#pragma once

// Eight cells of the board at a time, with AVX2 where the processor has it:
// a row of eight cells loaded as three words and taken apart into one lane
// a cell, and their current entries set into the lanes. Shared by the turns
// of a quiet arena (core/quiet_turns.h) and step 1 of the grouped turns
// (core/grouped_turns.h).

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/turn.h"
#include "core/turn_ways.h"

namespace tavik::turn {

// Whether this processor can give wide turns, and the game may (TAVIK_SIMD).
inline bool CanGiveWide() {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 && TurnWays().Simd;
#else
  return false;
#endif
}

#if defined(__x86_64__)

// Eight cells in a row, as 96 bytes from one of the first one's fields on
// (From, LoadBlock). From Acted, as the quiet turns read them: in dwords,
// cell k's [Acted, Owner, Dir, IP] at 3k and [Wait, and three bytes no turn
// here changes] at 3k + 1; such a block reads and writes back up to the next
// cell's Free: past the last cell, the first byte of Handles, written back
// as it was read. From Free: cell k's [Free, Acted, Owner, Dir] at 3k and
// [IP, Wait, Machine] at 3k + 1, the eight cells exactly.
struct TWideBlock {
  __m256i Words[3];
};
static_assert(sizeof(TCell) == 12 && offsetof(TCell, Acted) == 1 && offsetof(TCell, Owner) == 2 &&
              offsetof(TCell, Dir) == 3 && offsetof(TCell, IP) == 4 && offsetof(TCell, Wait) == 5);
static_assert(offsetof(TArena, Handles) == sizeof(TArena::Cells) && offsetof(TArena, Cells) == 0);

template <std::size_t From>
__attribute__((target("avx2"))) inline TWideBlock LoadBlock(const TCell* cells) {
  const auto* from = reinterpret_cast<const __m256i*>(reinterpret_cast<const char*>(cells) + From);
  return {{_mm256_loadu_si256(from), _mm256_loadu_si256(from + 1), _mm256_loadu_si256(from + 2)}};
}
template <std::size_t From>
__attribute__((target("avx2"))) inline void StoreBlock(TCell* cells, const TWideBlock& block) {
  auto* to = reinterpret_cast<__m256i*>(reinterpret_cast<char*>(cells) + From);
  for (int k = 0; k < 3; ++k) _mm256_storeu_si256(to + k, block.Words[k]);
}

// The dword at 3k + Offset (0 or 1) of the block, for each cell k in lane k.
template <int Offset>
__attribute__((target("avx2"))) inline __m256i LanesOf(const TWideBlock& block) {
  const __m256i* w = block.Words;
  if constexpr (Offset == 0) {
    const __m256i p0 = _mm256_permutevar8x32_epi32(w[0], _mm256_setr_epi32(0, 3, 6, 0, 0, 0, 0, 0));
    const __m256i p1 = _mm256_permutevar8x32_epi32(w[1], _mm256_setr_epi32(0, 0, 0, 1, 4, 7, 0, 0));
    const __m256i p2 = _mm256_permutevar8x32_epi32(w[2], _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 2, 5));
    return _mm256_blend_epi32(_mm256_blend_epi32(p0, p1, 0b00111000), p2, 0b11000000);
  } else {
    const __m256i p0 = _mm256_permutevar8x32_epi32(w[0], _mm256_setr_epi32(1, 4, 7, 0, 0, 0, 0, 0));
    const __m256i p1 = _mm256_permutevar8x32_epi32(w[1], _mm256_setr_epi32(0, 0, 0, 2, 5, 0, 0, 0));
    const __m256i p2 = _mm256_permutevar8x32_epi32(w[2], _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 3, 6));
    return _mm256_blend_epi32(_mm256_blend_epi32(p0, p1, 0b00011000), p2, 0b11100000);
  }
}

// Puts lanes back at 3k + Offset (0 or 1) of the block: Order names the
// lane for each dword of a word, Mask the dwords it goes to.
template <int Mask>
__attribute__((target("avx2"))) inline __m256i Put(__m256i word, __m256i lanes, __m256i order) {
  return _mm256_blend_epi32(word, _mm256_permutevar8x32_epi32(lanes, order), Mask);
}
template <int Offset>
__attribute__((target("avx2"))) inline void PutLanes(TWideBlock& block, __m256i lanes) {
  __m256i* w = block.Words;
  if constexpr (Offset == 0) {
    w[0] = Put<0b01001001>(w[0], lanes, _mm256_setr_epi32(0, 0, 0, 1, 0, 0, 2, 0));
    w[1] = Put<0b10010010>(w[1], lanes, _mm256_setr_epi32(0, 3, 0, 0, 4, 0, 0, 5));
    w[2] = Put<0b00100100>(w[2], lanes, _mm256_setr_epi32(0, 0, 6, 0, 0, 7, 0, 0));
  } else {
    w[0] = Put<0b10010010>(w[0], lanes, _mm256_setr_epi32(0, 0, 0, 0, 1, 0, 0, 2));
    w[1] = Put<0b00100100>(w[1], lanes, _mm256_setr_epi32(0, 0, 3, 0, 0, 4, 0, 0));
    w[2] = Put<0b01001001>(w[2], lanes, _mm256_setr_epi32(5, 0, 0, 6, 0, 0, 7, 0));
  }
}

// The current entries of the eight cells from cell `first` on, from their
// decoded rows (TCodePool::Turns) by the cells' IPs: [kind, A, B, flags] in
// each lane. Eight loads one by one, set into the lanes: quicker than a
// gather of the eight on the processors measured.
__attribute__((target("avx2"))) inline __m256i EntriesAt(const TArena& arena, int first) {
  static_assert(sizeof(TTurnEntry) == 4 && TCodePool::kTurnRow == 256);
  const TTurnEntry* const rows = arena.Pool.Turns(0);
  std::int32_t at[8];
  for (int k = 0; k < 8; ++k)
    std::memcpy(&at[k], &rows[std::size_t{arena.Handles[first + k]} * TCodePool::kTurnRow + arena.Cells[first + k].IP],
                sizeof at[k]);
  return _mm256_setr_epi32(at[0], at[1], at[2], at[3], at[4], at[5], at[6], at[7]);
}

#endif

}  // namespace tavik::turn
