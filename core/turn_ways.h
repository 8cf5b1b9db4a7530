#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavik {

// Which way a cycle's turns may be given: as StepCycle chooses (by the
// board and by timing both ways), or one way forced for every cycle. A
// matter of speed only, never of the game; forcing one makes a test, a
// fuzzer's run or a bug report give every cycle the same way, whatever the
// clock says.
enum class ETurnsForced : std::uint8_t {
  Auto,     // wide where the board is quiet, else the quicker of in order and grouped
  Order,    // every cycle in visiting order, one machine at a time
  Grouped,  // every cycle grouped by kind
  Wide,     // eight cells at a time where the board allows it, else in visiting order
};

struct TTurnWays {
  ETurnsForced Turns = ETurnsForced::Auto;
  // The processor's vector instructions (AVX2) where it has them; off, the
  // plain code runs, as on a processor without them.
  bool Simd = true;
};

// The ways the game gives turns, as set last (by default, by the
// environment at start-up). Read once per cycle; changing it is for a
// thread that runs no match at the time (start-up, a fuzzer's input).
const TTurnWays& TurnWays();
void SetTurnWays(const TTurnWays& Ways);

// The ways named by TAVIK_TURNS (order, grouped, wide or auto; auto when
// unset or empty) and TAVIK_SIMD (off, or on; on when unset or empty), or
// the one line that says what is wrong with them.
struct TTurnWaysRead {
  TTurnWays Ways;
  std::optional<std::string> Error;
};
TTurnWaysRead ReadTurnWays(const char* Turns, const char* Simd);
// The same from the environment; the error, if any, is also the caller's to
// show (the ways stay the default then).
TTurnWaysRead TurnWaysFromEnvironment();

}  // namespace tavik
