#include "core/turn_ways.h"

#include <cstdlib>
#include <string_view>

namespace tavik {

namespace {

TTurnWays& Current() {
  // Read from the environment when first asked for, which is at start-up
  // or the first cycle; a bad value leaves the default (the caller that
  // reads the environment itself says what is wrong).
  static TTurnWays ways = [] {
    const TTurnWaysRead read = TurnWaysFromEnvironment();
    return read.Error ? TTurnWays{} : read.Ways;
  }();
  return ways;
}

}  // namespace

const TTurnWays& TurnWays() { return Current(); }

void SetTurnWays(const TTurnWays& Ways) { Current() = Ways; }

TTurnWaysRead ReadTurnWays(const char* Turns, const char* Simd) {
  TTurnWaysRead read;
  const std::string_view turns = Turns ? Turns : "", simd = Simd ? Simd : "";
  if (turns.empty() || turns == "auto") {
    read.Ways.Turns = ETurnsForced::Auto;
  } else if (turns == "order") {
    read.Ways.Turns = ETurnsForced::Order;
  } else if (turns == "grouped") {
    read.Ways.Turns = ETurnsForced::Grouped;
  } else if (turns == "wide") {
    read.Ways.Turns = ETurnsForced::Wide;
  } else {
    read.Error = "TAVIK_TURNS: \"" + std::string(turns) + "\" is none of order, grouped, wide, auto";
    return read;
  }
  if (simd.empty() || simd == "on") {
    read.Ways.Simd = true;
  } else if (simd == "off") {
    read.Ways.Simd = false;
  } else {
    read.Error = "TAVIK_SIMD: \"" + std::string(simd) + "\" is neither off nor on";
  }
  return read;
}

TTurnWaysRead TurnWaysFromEnvironment() { return ReadTurnWays(std::getenv("TAVIK_TURNS"), std::getenv("TAVIK_SIMD")); }

}  // namespace tavik
