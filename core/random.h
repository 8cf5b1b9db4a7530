#pragma once

#include <chrono>
#include <cstdint>

namespace tavik {

// The game's pseudo-random generator: PCG32 (permuted congruential generator,
// XSH-RR output on a 64-bit LCG state) with Lemire's unbiased bounded draw.
// Small, fast and well studied; one instance per game, reseeded at every match.
class TRandom {
 public:
  void Seed(std::uint64_t seed) {
    State = 0;
    Increment = (seed << 1) | 1u;
    Next();
    State += seed ^ 0x853c49e6748fea9bULL;
    Next();
  }

  std::uint32_t Next() {
    const std::uint64_t old = State;
    State = old * 6364136223846793005ULL + Increment;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<std::uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
  }

  // Two generators that will draw the same numbers from here on.
  bool operator==(const TRandom&) const = default;

  // A uniform whole number from 0 to n - 1; 0 when n is 0.
  std::uint32_t Below(std::uint32_t n) {
    std::uint64_t m = static_cast<std::uint64_t>(Next()) * n;
    auto low = static_cast<std::uint32_t>(m);
    if (low < n) {
      const std::uint32_t threshold = (0u - n) % n;
      while (low < threshold) {
        m = static_cast<std::uint64_t>(Next()) * n;
        low = static_cast<std::uint32_t>(m);
      }
    }
    return static_cast<std::uint32_t>(m >> 32);
  }

 private:
  std::uint64_t State;
  std::uint64_t Increment;
};

// Mixes a run's seed with a number (a round, say) into an independent seed
// (SplitMix64's finaliser).
constexpr std::uint64_t MixSeed(std::uint64_t seed, std::uint64_t n) {
  std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL * (n + 1);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// A fast-changing clock reading, as the seed of a match nobody chose one for.
inline std::uint64_t ClockSeed() {
  return static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

}  // namespace tavik
