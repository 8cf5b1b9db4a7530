/*
 * Seeds a match from the clock, unless a headless host holds a fixed seed, which may be zero.
 */
#include "core/host.h"

#include <chrono>

namespace tavik {

std::uint64_t ClockSeed() {
  return static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

std::uint64_t TGameHost::MatchSeed() { return ClockSeed(); }

std::uint64_t THeadlessHost::MatchSeed() { return FixedSeed ? *FixedSeed : ClockSeed(); }

}  // namespace tavik
