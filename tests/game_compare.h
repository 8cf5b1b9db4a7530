#pragma once

// Compares two games field by field and names the first difference, so that
// a test or a fuzzer that plays the same game two ways can say where they
// parted.

#include <cstring>
#include <string>

#include "core/game_state.h"

namespace tavik::testing {

namespace detail {

inline std::string At(int X, int Y) { return "(" + std::to_string(X) + "," + std::to_string(Y) + ")"; }

inline std::string CellDifference(const TCell& a, const TCell& b) {
  if (a.Free != b.Free) return "Free";
  if (!a.Free && a.Acted != b.Acted) return "Acted";  // a free cell's is never read again
  if (a.Owner != b.Owner) return "Owner";
  if (a.Dir != b.Dir) return "Dir";
  if (a.IP != b.IP) return "IP";
  if (a.Wait != b.Wait) return "Wait";
  if (a.Generation != b.Generation) return "Generation";
  return {};
}

// What the cells carry, compared by content: two games that share tables
// differently are the same game.
inline std::string CarriedDifference(const TArena& a, const TArena& b, int X, int Y, bool withCode) {
  if (std::memcmp(a.Regs(X, Y).Items, b.Regs(X, Y).Items, sizeof(TRegs)) != 0) return "Regs";
  if (!withCode) return {};
  for (int k = 1; k <= 100; ++k)
    if (std::memcmp(&a.Code(X, Y)[k], &b.Code(X, Y)[k], sizeof(TInstruction)) != 0)
      return "Code[" + std::to_string(k) + "]";
  if (a.Name(X, Y).View() != b.Name(X, Y).View()) return "Name";
  if (a.Color(X, Y) != b.Color(X, Y)) return "Color";
  return {};
}

}  // namespace detail

// The first difference between two games, or "" when they agree. Every cell
// of the arena is compared with its registers; with withCode, also every
// cell's code, name and colour, which only a creation or a move can change.
inline std::string GameDifference(const TGameState& a, const TGameState& b, bool withCode = true) {
  using detail::At;
#define TAVIK_SAME(field) \
  if (!(a.field == b.field)) return #field
  TAVIK_SAME(GridSize);
  TAVIK_SAME(ProgramCount);
  TAVIK_SAME(CycleCount);
  TAVIK_SAME(Winner);
  TAVIK_SAME(IsDraw);
  TAVIK_SAME(Rng);
  TAVIK_SAME(Stats.MachineTurns);
#undef TAVIK_SAME
  for (int k = 1; k <= kMaxPrograms; ++k) {
    if (a.LiveCount[k] != b.LiveCount[k]) return "LiveCount[" + std::to_string(k) + "]";
    if (a.Programs[k].MaxGeneration != b.Programs[k].MaxGeneration)
      return "Programs[" + std::to_string(k) + "].MaxGeneration";
  }
  for (int Y = 1; Y <= TArena::Side; ++Y) {
    for (int X = 1; X <= TArena::Side; ++X) {
      std::string d = detail::CellDifference(a.Arena(X, Y), b.Arena(X, Y));
      if (d.empty()) d = detail::CarriedDifference(a.Arena, b.Arena, X, Y, withCode);
      if (!d.empty()) return "cell " + At(X, Y) + " " + d;
    }
  }
  return {};
}

}  // namespace tavik::testing
