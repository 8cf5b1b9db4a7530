#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/cycle.h"
#include "core/match.h"
#include "files/instruction_parser.h"
#include "game_fixture.h"
#include "program_writer.h"

namespace tavik {
namespace {

using testing::LoadLines;
using testing::TProgramWriter;

// The rules that hold after every cycle of a match: the live counts match
// the machines on the board, the cells the cycle visits are those machines,
// every machine has a loaded owner and a real direction, and no machine is
// of a later generation than its program's record. Returns the first rule
// found broken, or nothing.
std::string BrokenRule(const TGameState& S) {
  std::array<int, kMaxPrograms + 1> machines{};
  std::array<std::uint64_t, TArena::kWords> taken{};
  for (int Y = 1; Y <= S.GridSize; ++Y) {
    for (int X = 1; X <= S.GridSize; ++X) {
      const TCell& c = S.Arena(X, Y);
      if (c.Free) continue;
      const int i = TArena::Index(X, Y);
      taken[static_cast<std::size_t>(i / 64)] |= std::uint64_t{1} << (i % 64);
      std::ostringstream where;
      where << "machine at (" << X << "," << Y << ") of program " << int{c.Owner};
      if (c.Owner < 1 || c.Owner > S.ProgramCount) return where.str() + ": no such program";
      if (c.Dir < 1 || c.Dir > 4) return where.str() + ": direction " + std::to_string(c.Dir);
      if (c.Generation < 1 || c.Generation > S.Programs[c.Owner].MaxGeneration) {
        return where.str() + ": generation " + std::to_string(c.Generation) +
               " against the program's highest " +
               std::to_string(S.Programs[c.Owner].MaxGeneration);
      }
      ++machines[c.Owner];
    }
  }
  if (!std::equal(taken.begin(), taken.end(), S.Arena.Taken) ||
      S.Arena.TakenCount != std::accumulate(machines.begin(), machines.end(), 0))
    return "the cells taken are not the machines";
  for (int k = 1; k <= S.ProgramCount; ++k) {
    if (machines[k] != S.LiveCount[k]) {
      return "program " + std::to_string(k) + " has " + std::to_string(machines[k]) +
             " machines but a live count of " + std::to_string(S.LiveCount[k]);
    }
  }
  return {};
}

// Snapshot of the cells outside the small arena, which no match on it may touch.
struct TOutsideSmallArena {
  explicit TOutsideSmallArena(const TGameState& S) {
    for (int Y = 1; Y <= TArena::Side; ++Y)
      for (int X = 1; X <= TArena::Side; ++X)
        if (X > kSmallGrid || Y > kSmallGrid) Cells.push_back(Bytes(S, X, Y));
  }
  static std::string Bytes(const TGameState& S, int X, int Y) {
    const auto* c = reinterpret_cast<const char*>(&S.Arena(X, Y));
    const TArena& a = S.Arena;
    const auto bytes = [](const auto& field) {
      return std::string(reinterpret_cast<const char*>(&field), sizeof field);
    };
    return std::string(c, sizeof(TCell)) + bytes(a.Code(X, Y)) + bytes(a.Regs(X, Y)) + bytes(a.Name(X, Y)) +
           bytes(a.Color(X, Y));
  }
  bool operator==(const TOutsideSmallArena&) const = default;
  std::vector<std::string> Cells;
};

TEST(CycleProperty, RandomMatchesKeepCountsOwnersDirectionsAndGenerations) {
  constexpr int kSeeds = 8;
  constexpr int kCycles = 2000;
  std::int32_t highestGeneration = 0;
  int destructions = 0, stalledForGood = 0;

  for (std::uint32_t seed = 1; seed <= kSeeds; ++seed) {
    TProgramWriter writer(seed);
    const int grid = seed % 2 ? kSmallGrid : kLargeGrid;
    auto S = testing::NewGame(grid);
    for (std::uint8_t& delay : S->OpcodeDelay.Items)
      delay = static_cast<std::uint8_t>(writer.Pick(0, 3));
    const int programs = writer.Pick(2, 30);
    for (int k = 1; k <= programs; ++k) LoadLines(*S, writer.Program());
    SCOPED_TRACE(::testing::Message()
                 << "seed " << seed << ", grid " << grid << ", " << programs << " programs");

    // A short match on the large arena first leaves machines and code in the
    // cells outside the small one, so that a stray move or copy would show.
    if (grid == kSmallGrid) {
      SelectGrid(*S, kLargeGrid);
      const std::uint64_t fill = seed + 1000;
      StartMatch(*S, fill);
      for (int i = 0; i < 50; ++i) StepCycle(*S);
      SelectGrid(*S, kSmallGrid);
    }
    const TOutsideSmallArena outsideBefore(*S);

    const std::uint64_t host = seed;
    StartMatch(*S, host);
    ASSERT_EQ(BrokenRule(*S), "") << "at the start";
    std::vector<std::int32_t> lastCounts(programs + 1);
    for (int k = 1; k <= programs; ++k) lastCounts[k] = S->LiveCount[k];

    for (int cycle = 1; cycle <= kCycles; ++cycle) {
      StepCycle(*S);
      const std::string broken = BrokenRule(*S);
      ASSERT_EQ(broken, "") << "after cycle " << cycle;
      for (int k = 1; k <= programs; ++k) {
        if (S->LiveCount[k] < lastCounts[k]) destructions += lastCounts[k] - S->LiveCount[k];
        lastCounts[k] = S->LiveCount[k];
      }
    }
    for (int k = 1; k <= programs; ++k)
      highestGeneration = std::max(highestGeneration, S->Programs[k].MaxGeneration);
    for (int Y = 1; Y <= grid; ++Y)
      for (int X = 1; X <= grid; ++X)
        if (!S->Arena(X, Y).Free && (S->Arena(X, Y).IP == 0 || S->Arena(X, Y).IP > 100))
          ++stalledForGood;
    if (grid == kSmallGrid) {
      EXPECT_TRUE(TOutsideSmallArena(*S) == outsideBefore)
          << "a cell outside the small arena changed";
    }
  }

  // The random programs really did breed, kill and jump off their tables;
  // otherwise the rules above were checked on a quiet board only.
  EXPECT_GT(highestGeneration, 5);
  EXPECT_GT(destructions, 0);
  EXPECT_GT(stalledForGood, 0);
}

}  // namespace
}  // namespace tavik
