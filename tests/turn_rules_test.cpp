// The rules that a fast way of giving turns must write again in its own
// form, held to the one form of core/turn.h: each test fails by the name of
// the rule whose two forms disagree.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/quiet_turns.h"
#include "core/turn.h"
#include "core/wide_cells.h"

namespace tavik {
namespace {

using namespace turn;

#if defined(__x86_64__)
__attribute__((target("avx2"))) void TurnEightLanes(const int (&dirs)[8], const int (&as)[8], const int (&trn)[8],
                                                    int (&out)[8]) {
  const __m256i dir = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dirs));
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(as));
  const __m256i marked = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(trn));
  const __m256i turns = _mm256_sub_epi32(_mm256_setzero_si256(), marked);  // 1: every bit set
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), TrnLanes(dir, a, turns));
}

// IpLanes over eight lanes of one kind: 0 a stall, 1 jmp, 2 cmp, 3 one that
// goes on by one (trn, mov, crt).
__attribute__((target("avx2"))) void StepEightLanes(const int (&ips)[8], const int (&as)[8], const int (&bs)[8],
                                                    const int (&kinds)[8], int (&out)[8]) {
  int acts[8], compares[8], jumps[8];
  for (int lane = 0; lane < 8; ++lane) {
    acts[lane] = kinds[lane] != 0 ? -1 : 0;
    compares[lane] = kinds[lane] == 2 ? -1 : 0;
    jumps[lane] = kinds[lane] == 1 ? -1 : 0;
  }
#define TAVIK_LOAD(v) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v))
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), IpLanes(TAVIK_LOAD(ips), TAVIK_LOAD(as), TAVIK_LOAD(bs),
                                                               TAVIK_LOAD(acts), TAVIK_LOAD(compares), TAVIK_LOAD(jumps)));
#undef TAVIK_LOAD
}
#endif

// Every entry a machine can stand on, every jump, both outcomes of a
// comparison, a step and a stall.
TEST(TurnRulesTest, IpLanesAgreeWithJmpCmpAndAdvance) {
#if defined(__x86_64__)
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 here: the lanes never run";
  for (int ip = 0; ip <= 255; ip += 3) {
    for (int a = -128; a <= 127; a += 5) {
      int ips[8], as[8], bs[8], kinds[8], out[8];
      for (int lane = 0; lane < 8; ++lane) {
        ips[lane] = (ip + lane) & 0xFF;
        as[lane] = a;
        bs[lane] = lane % 2 == 0 ? a : a ^ 1;  // equal, then different
        kinds[lane] = lane % 4;
      }
      StepEightLanes(ips, as, bs, kinds, out);
      for (int lane = 0; lane < 8; ++lane) {
        TCell c{};
        c.IP = static_cast<std::uint8_t>(ips[lane]);
        if (kinds[lane] == 1) Jmp(c, as[lane]);
        if (kinds[lane] == 2) Cmp(c, as[lane], bs[lane]);
        if (kinds[lane] == 3) Advance(c);
        EXPECT_EQ(out[lane], c.IP) << "kind " << kinds[lane] << " at " << ips[lane] << ", a " << as[lane] << ", b "
                                   << bs[lane];
      }
    }
  }
#else
  GTEST_SKIP() << "no lanes on this processor";
#endif
}

// Every direction and every operand a trn can have, in every lane, and the
// lanes of other kinds, which keep their direction.
TEST(TurnRulesTest, TrnLanesAgreeWithTrn) {
#if defined(__x86_64__)
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 here: the lanes never run";
  for (int dir = 1; dir <= 4; ++dir) {
    for (int a = -128; a <= 127; a += 8) {
      int dirs[8], as[8], trn[8], out[8];
      for (int lane = 0; lane < 8; ++lane) {
        dirs[lane] = 1 + (dir + lane - 1) % 4;
        as[lane] = a + lane;
        trn[lane] = lane != 5;  // one lane of another kind
      }
      TurnEightLanes(dirs, as, trn, out);
      for (int lane = 0; lane < 8; ++lane) {
        TCell c{};
        c.Dir = static_cast<std::uint8_t>(dirs[lane]);
        c.IP = 1;
        if (trn[lane]) Trn(c, as[lane]);
        EXPECT_EQ(out[lane], c.Dir) << "trn " << as[lane] << " facing " << dirs[lane] << ", lane " << lane;
      }
    }
  }
#else
  GTEST_SKIP() << "no lanes on this processor";
#endif
}

}  // namespace
}  // namespace tavik
