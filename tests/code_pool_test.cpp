#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/cycle.h"
#include "core/match.h"
#include "game_fixture.h"
#include "program_writer.h"

namespace tavik {
namespace {

using testing::LoadLines;
using testing::TProgramWriter;

// Whether the turn entries of table h say what its code says, at every IP:
// the opcode of entry IP within 1..100 and none outside, and each operand
// as a turn reads it, a register outside 1..12 as the number 0.
bool TurnsAgree(const TCodePool& pool, TCodePool::THandle h) {
  const auto operand = [](int value, bool isReg, int turnValue, bool turnIsReg) {
    const bool reads = isReg && value >= 1 && value <= 12;
    return turnIsReg == reads && turnValue == (isReg && !reads ? 0 : value);
  };
  for (int ip = 0; ip < static_cast<int>(TCodePool::kTurnRow); ++ip) {
    const TTurnEntry& t = pool.Turns(h)[ip];
    const TInstruction e = ip >= 1 && ip <= 100 ? pool[h][ip] : TInstruction{};
    if (t.Kind != static_cast<int>(e.Op.Opcode()) || !operand(e.A, e.AIsReg, t.A, t.ReadsA()) ||
        !operand(e.B, e.BIsReg, t.B, t.ReadsB()))
      return false;
  }
  return true;
}

// The pool's promises, over the whole arena: one handle per content, no
// table kept that no cell holds, a striker held exactly while some cell
// holds a table with a kll, and turns that read each table as it is.
// Returns the first broken, or nothing.
std::string BrokenPromise(const TArena& arena) {
  std::map<std::string, TCodePool::THandle> handleOf;
  std::set<TCodePool::THandle> held;
  bool striker = false;
  for (int i = 0; i < TArena::Side * TArena::Side; ++i) {
    const TCodePool::THandle h = arena.Handles[i];
    if (!TurnsAgree(arena.Pool, h)) return "cell " + std::to_string(i) + ": turns read another table than handle " + std::to_string(h);
    for (const TInstruction& e : arena.Code(i)) striker |= e.Op.Opcode() == TOpcode::kll;
    const auto* bytes = reinterpret_cast<const char*>(arena.Code(i).Items);
    const auto [at, added] = handleOf.emplace(std::string(bytes, sizeof(TCode)), h);
    if (!added && at->second != h)
      return "cell " + std::to_string(i) + ": equal tables under handles " + std::to_string(at->second) + " and " +
             std::to_string(h);
    if (h != 0) held.insert(h);
  }
  if (arena.Pool.Live() != static_cast<int>(held.size()))
    return std::to_string(arena.Pool.Live()) + " tables kept, " + std::to_string(held.size()) + " held by cells";
  if (arena.Pool.AnyStriker() != striker) return striker ? "a kll held unnoticed" : "a striker noted that no cell holds";
  return {};
}

// Random programs breed with slices of every size, move, kill and leave
// their tables behind; match after match on one game, so that tables freed
// by one match are taken again by the next.
TEST(CodePool, SharesEqualTablesAndKeepsNoneThatNoCellHolds) {
  int mostTables = 0;
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    TProgramWriter writer(seed);
    auto S = testing::NewGame(seed % 2 ? kSmallGrid : kLargeGrid);
    const int programs = writer.Pick(2, 30);
    for (int k = 1; k <= programs; ++k) LoadLines(*S, writer.Program());
    const std::uint64_t host = seed;
    for (int match = 1; match <= 3; ++match) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << ", match " << match);
      StartMatch(*S, host);
      ASSERT_EQ(BrokenPromise(S->Arena), "") << "at the start";
      for (int cycle = 1; cycle <= 400; ++cycle) {
        StepCycle(*S);
        if (cycle % 20 == 0) {
          ASSERT_EQ(BrokenPromise(S->Arena), "") << "after cycle " << cycle;
        }
        mostTables = std::max(mostTables, S->Arena.Pool.Live());
      }
    }
    // A round starts as a copy of a game: the copy reads the same tables.
    const auto copy = std::make_unique<TGameState>(*S);
    EXPECT_EQ(BrokenPromise(copy->Arena), "") << "a copy, seed " << seed;
  }
  // The programs really made tables of their own, not only copies.
  EXPECT_GT(mostTables, 50);
}

// A table written whole by hand goes to the same handle as an equal one,
// and the last cell to let go of a table frees it for the next content.
TEST(CodePool, WritingACellTakesTheSharedTableAndFreesTheOldOne) {
  auto S = testing::NewGame();
  TArena& arena = S->Arena;
  TCode code{};
  ParseInstruction("trn 1", code[1]);
  arena.SetCode(TArena::Index(1, 1), code);
  arena.SetCode(TArena::Index(2, 1), code);
  EXPECT_EQ(arena.Handles[TArena::Index(1, 1)], arena.Handles[TArena::Index(2, 1)]);
  EXPECT_EQ(arena.Pool.Live(), 1);

  arena.SetCode(TArena::Index(1, 1), TCode{});
  EXPECT_EQ(arena.Handles[TArena::Index(1, 1)], 0) << "the empty table is the never-used cell's";
  EXPECT_EQ(arena.Pool.Live(), 1) << "(2, 1) still holds the trn";
  arena.SetCode(TArena::Index(2, 1), TCode{});
  EXPECT_EQ(arena.Pool.Live(), 0);
  EXPECT_EQ(arena.Code(2, 1)[1].Op.View(), "");

  ParseInstruction("jmp 0", code[1]);
  arena.SetCode(TArena::Index(3, 1), code);
  EXPECT_EQ(arena.Pool.Live(), 1);
  EXPECT_EQ(arena.Code(3, 1)[1].Op.View(), "jmp") << "a freed slot holds the new content";

  // A table with a kll is a striker's while any cell holds it.
  EXPECT_FALSE(arena.Pool.AnyStriker());
  ParseInstruction("kll", code[2]);
  arena.SetCode(TArena::Index(4, 1), code);
  arena.CopyCarried(TArena::Index(4, 1), TArena::Index(5, 1));
  EXPECT_TRUE(arena.Pool.AnyStriker());
  arena.SetCode(TArena::Index(4, 1), TCode{});
  EXPECT_TRUE(arena.Pool.AnyStriker()) << "(5, 1) still holds the kll";
  arena.SetCode(TArena::Index(5, 1), TCode{});
  EXPECT_FALSE(arena.Pool.AnyStriker());
}

}  // namespace
}  // namespace tavik
