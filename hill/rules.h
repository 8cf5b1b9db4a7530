#pragma once

#include <cstdint>
#include <stdexcept>

#include "base/store_error.h"
#include "core/game_state.h"

namespace tavik::hill {

// What goes wrong with a hill, in one line for the player: the file named,
// the problem said. The hill is left as it was. The error of every store the
// tool keeps in SQLite, so that the statements beneath them are shared.
using THillError = TStoreError;

// The rules of a hill, fixed when it is made and stored in it: every pair
// (or, on a melee hill, every field) is played by them for as long as the
// hill lasts, so results played years apart stay comparable.
struct THillRules {
  bool Melee = false;  // every member in one arena, instead of every pair
  int Size = 20;       // members it holds
  int Rounds = 100;    // per pair, or per field on a melee hill
  int Grid = kLargeGrid;
  std::int32_t CycleLimit = kTournamentCycleLimit;
  TOpcodeDelays Delays{};
  std::uint64_t Seed = 0;
  // A melee hill made from version 2 on scores each round by survival: 3
  // times the share of the others a program outlasted. One made before
  // keeps its rule: 3 to the winner, 1 to each survivor of a draw.
  bool Survival = false;
  int PerAuthor = 0;  // members one author may hold; 0: no cap
};

// A melee field shares one arena: the members and the challenger.
inline constexpr int kMaxMeleeSize = kMaxPrograms - 1;

// The bounds hill new sets on the rules, which a stored hill is read by too.
inline constexpr int kMinHillSize = 2, kMaxHillSize = 1000;
inline constexpr int kMaxHillRounds = 1'000'000;

}  // namespace tavik::hill
