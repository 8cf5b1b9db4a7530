#pragma once

// Sets of cells, a bit per cell by storage index, so that bit order is
// visiting order: what the grouped turns (core/grouped_turns.h) work out
// for a whole board at once, word by word, instead of cell by cell. Included
// only by the machine cycle.

#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "core/turn.h"

namespace tavik::turn {

constexpr int kWords = kCells / 64;
static_assert(kCells % 64 == 0);
using TCellSet = std::uint64_t[kWords];

// Calls visit(i) for every cell i of the set, in visiting order, over its
// first `words` words.
template <class F>
[[gnu::always_inline]] inline void ForEachIn(const TCellSet& set, int words, F&& visit) {
  for (int w = 0; w < words; ++w)
    for (std::uint64_t m = set[w]; m != 0; m &= m - 1) visit(w * 64 + std::countr_zero(m));
}

// Calls f(std::integral_constant<int, d>{}) for each direction d, so that
// f knows the direction at compile time.
template <class F>
[[gnu::always_inline]] inline void ForEachDirection(F&& f) {
  f(std::integral_constant<int, kDirLeft>{});
  f(std::integral_constant<int, kDirUp>{});
  f(std::integral_constant<int, kDirRight>{});
  f(std::integral_constant<int, kDirDown>{});
}

// The cells of the N x N active square whose front in direction dir is the
// edge: kEdge<N>[dir - 1].
template <int N>
constexpr std::array<std::array<std::uint64_t, kWords>, 4> kEdge = [] {
  std::array<std::array<std::uint64_t, kWords>, 4> edge{};
  for (int i = 0; i < kCells; ++i)
    for (int dir = 1; dir <= 4; ++dir)
      if (kBlocked<N>[i] >> dir & 1) edge[dir - 1][i / 64] |= std::uint64_t{1} << (i % 64);
  return edge;
}();

// to := the cells that the cells of `from` face in direction dir, over the
// first `words` words: bit i + kStep[dir] for every bit i. The cells of
// `from` that face the edge are the caller's to leave out; a row's last
// cell facing right lands on the next row's first.
template <int Dir>
inline void FrontsOf(const TCellSet& from, int words, TCellSet& to) {
  static_assert(Dir >= 1 && Dir <= 4);
  // Forward: to the higher bits, by kStep[Dir] > 0; back, to the lower.
  constexpr int kShift = Dir == kDirLeft || Dir == kDirRight ? 1 : kSide;
  constexpr bool kForward = Dir == kDirRight || Dir == kDirDown;
  for (int k = 0; k < words; ++k) {
    if constexpr (kForward) {
      to[k] = from[k] << kShift | (k > 0 ? from[k - 1] >> (64 - kShift) : 0);
    } else {
      to[k] = from[k] >> kShift | (k + 1 < words ? from[k + 1] << (64 - kShift) : 0);
    }
  }
}

// The bits of 64 bytes that equal each of Count values, from the value
// `first` on: bits[v][b] is set where bytes[b] == first + v.
template <int Count>
inline void BitsOfBytesPlain(const std::uint8_t* bytes, std::uint8_t first, std::uint64_t (&bits)[Count]) {
  for (int v = 0; v < Count; ++v) {
    std::uint64_t m = 0;
    for (int b = 0; b < 64; ++b) m |= std::uint64_t{bytes[b] == first + v} << b;
    bits[v] = m;
  }
}

#if defined(__wasm_simd128__)
// The same with WebAssembly's 16-byte lanes (the browser player): a compare
// and a bit mask a quarter of the bytes at a time.
template <int Count>
inline void BitsOfBytesWasm(const std::uint8_t* bytes, std::uint8_t first, std::uint64_t (&bits)[Count]) {
  v128_t quarters[4];
  for (int q = 0; q < 4; ++q) quarters[q] = wasm_v128_load(bytes + 16 * q);
  for (int v = 0; v < Count; ++v) {
    const v128_t wanted = wasm_i8x16_splat(static_cast<std::int8_t>(first + v));
    std::uint64_t m = 0;
    for (int q = 0; q < 4; ++q)
      m |= std::uint64_t{static_cast<std::uint16_t>(wasm_i8x16_bitmask(wasm_i8x16_eq(quarters[q], wanted)))} << (16 * q);
    bits[v] = m;
  }
}
#endif

#if defined(__x86_64__)
template <int Count>
__attribute__((target("avx2"))) inline void BitsOfBytesWide(const std::uint8_t* bytes, std::uint8_t first,
                                                            std::uint64_t (&bits)[Count]) {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
  for (int v = 0; v < Count; ++v) {
    const __m256i wanted = _mm256_set1_epi8(static_cast<char>(first + v));
    bits[v] = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted))) |
              std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)))} << 32;
  }
}
#endif

}  // namespace tavik::turn
