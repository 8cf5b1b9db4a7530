#include "core/repetition.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace tavik {

namespace {

constexpr int kCells = TArena::Side * TArena::Side;

// The fields of a cell that decide what happens next, in one word: all of
// them for a machine, Free and Wait for a free cell (Owner, Dir and IP of a
// free cell are never read again: a crt there sets them, a mov overwrites
// the whole cell).
std::uint64_t CellWord(const TCell& c) {
  const std::uint64_t word = c.Free | std::uint64_t{c.Wait} << 8;
  return c.Free ? word : word | std::uint64_t{c.Owner} << 16 | std::uint64_t{c.Dir} << 24 | std::uint64_t{c.IP} << 32;
}

// The twelve registers, compared in two loads a side rather than by a call.
bool SameRegs(const TTable<std::int8_t, 12>& a, const TTable<std::int8_t, 12>& b) {
  static_assert(sizeof a.Items == 12);
  std::uint64_t a8, b8;
  std::uint32_t a4, b4;
  std::memcpy(&a8, a.Items, 8);
  std::memcpy(&b8, b.Items, 8);
  std::memcpy(&a4, a.Items + 8, 4);
  std::memcpy(&b4, b.Items + 8, 4);
  return ((a8 ^ b8) | (a4 ^ b4)) == 0;
}

template <class F>
void ForEachActiveCell(const TGameState& S, F&& f) {
  for (int Y = 1; Y <= S.GridSize; ++Y)
    for (int X = 1; X <= S.GridSize; ++X) f(TArena::Index(X, Y));
}

}  // namespace

struct TRepetitionWatch::TSnapshot {
  TRandom Rng;
  TTable<std::int32_t, kMaxPrograms> LiveCount;
  std::vector<std::uint16_t> Machines;  // the occupied cells, compared first
  std::uint64_t Words[kCells];
  TTable<std::int8_t, 12> Regs[kCells];
  std::uint64_t CodeWrites;  // the arena's count when remembered
  bool HasCode;              // Code holds the tables as they were then
  std::unique_ptr<TTable<TInstruction, 100>[]> Code;  // made the first time it is needed
};

TRepetitionWatch::TRepetitionWatch() = default;
TRepetitionWatch::~TRepetitionWatch() = default;

void TRepetitionWatch::Remember(const TGameState& S, bool withCode) {
  // The tables of numbers are filled below; the vector and the pointer
  // begin empty all the same. (new without braces leaves the tables
  // unfilled, as make_unique_for_overwrite does, which the C++ library of
  // the browser build lacks.)
  if (!Last) Last = std::unique_ptr<TSnapshot>(new TSnapshot);
  TSnapshot& s = *Last;
  s.Rng = S.Rng;
  s.LiveCount = S.LiveCount;
  s.Machines.clear();
  ForEachActiveCell(S, [&](int i) {
    const TCell& c = S.Arena.Cells[i];
    if (!c.Free) s.Machines.push_back(static_cast<std::uint16_t>(i));
    s.Words[i] = CellWord(c);
    s.Regs[i] = S.Arena.CellRegs[i];
  });
  s.CodeWrites = S.Arena.CodeWrites;
  s.HasCode = withCode;
  if (!withCode) return;
  if (!s.Code) s.Code = std::unique_ptr<TTable<TInstruction, 100>[]>(new TTable<TInstruction, 100>[kCells]);
  ForEachActiveCell(S, [&](int i) { s.Code[i] = S.Arena.Code(i); });
}

bool TRepetitionWatch::Repeats(const TGameState& S) {
  if (!Last) return false;
  const TSnapshot& s = *Last;
  // Cheapest and likeliest to differ first: a match that draws random
  // numbers never repeats, and the machines move on every turn.
  if (!(s.Rng == S.Rng)) return false;
  for (int k = 1; k <= S.ProgramCount; ++k)
    if (s.LiveCount[k] != S.LiveCount[k]) return false;
  for (const std::uint16_t i : s.Machines)
    if (CellWord(S.Arena.Cells[i]) != s.Words[i] || !SameRegs(s.Regs[i], S.Arena.CellRegs[i])) return false;
  bool same = true;
  ForEachActiveCell(S, [&](int i) {
    same = same && CellWord(S.Arena.Cells[i]) == s.Words[i] && SameRegs(s.Regs[i], S.Arena.CellRegs[i]);
  });
  if (!same) return false;
  // No table written since: every one stands as it stood.
  if (S.Arena.CodeWrites == s.CodeWrites) return true;
  if (!s.HasCode) {
    // All but the tables stands as before, and the tables were not kept:
    // keep them now, so that the match found here again is told.
    Remember(S, true);
    return false;
  }
  ForEachActiveCell(S, [&](int i) {
    same = same && std::memcmp(&s.Code[i], &S.Arena.Code(i), sizeof s.Code[i]) == 0;
  });
  return same;
}

}  // namespace tavik
