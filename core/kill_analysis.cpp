#include "core/kill_analysis.h"

#include <array>
#include <bitset>

#include "core/instruction_facts.h"

namespace tavik {

namespace {

constexpr int kEntries = kCodeEntries;

// What may stand at one entry of a code table, in terms that do not depend
// on the entry's place, so that it can be copied to another entry as crt
// copies: which ways it sends the IP on (relative, modulo 256), whether it is
// a kll, and where the slices of the crt entries among it start (relative).
struct TEntrySummary {
  std::bitset<256> Steps;   // IP := IP + step, modulo 256
  std::bitset<256> Starts;  // crt a,b: a + 128; the slice is taken to run to the table's end
  bool AnyStep = false;     // a jmp by a register: anywhere at all
  bool AnyStart = false;    // a crt whose slice starts at a register: anywhere
  bool Creates = false;     // a crt, whose new machine starts at entry 1
  bool Kill = false;

  // Adds everything of other; returns whether anything was new.
  bool Merge(const TEntrySummary& other) {
    const TEntrySummary before = *this;
    Steps |= other.Steps;
    Starts |= other.Starts;
    AnyStep |= other.AnyStep;
    AnyStart |= other.AnyStart;
    Creates |= other.Creates;
    Kill |= other.Kill;
    return Steps != before.Steps || Starts != before.Starts || AnyStep != before.AnyStep ||
           AnyStart != before.AnyStart || Creates != before.Creates || Kill != before.Kill;
  }
};

void Add(TEntrySummary& s, const TInstruction& e) {
  const TOpcode op = e.Op.Opcode();
  if (op == TOpcode::None) return;  // the machine stalls there for good
  if (op == TOpcode::jmp) {
    if (e.AIsReg) s.AnyStep = true;
    else s.Steps.set(static_cast<std::uint8_t>(JumpTarget(0, e.A)));
    return;
  }
  for (int step = 1; step <= FurthestNext(op, 0); ++step) s.Steps.set(static_cast<std::size_t>(step));
  s.Kill |= op == TOpcode::kll;
  if (op != TOpcode::crt) return;
  s.Creates = true;
  if (e.AIsReg) s.AnyStart = true;
  else if (e.BIsReg || e.B >= e.A) s.Starts.set(static_cast<std::size_t>(e.A + 128));
}

// The distance a crt moves the entries it copies, down the table: a crt at
// entry j whose slice starts at a copies entry j + a + m to entry 1 + m,
// a shift of j + a - 1. Shifts run from -128 to 226.
constexpr int kLeastShift = -128, kShifts = 355;

}  // namespace

struct TKillAnalysis::TTables {
  std::array<TEntrySummary, kEntries + 1> At;  // At[j] for entry j, 1..100
};

TKillAnalysis::TKillAnalysis() = default;
TKillAnalysis::~TKillAnalysis() = default;

void TKillAnalysis::SumUpTables(const TGameState& S) {
  std::array<TEntrySummary, kEntries + 1>& at = Tables->At;
  at = {};
  // Cells of equal code share one table in the arena's pool: each table is
  // summed up once however many cells hold it.
  std::bitset<TCodePool::kCapacity> seen;
  for (int Y = 1; Y <= S.GridSize; ++Y) {
    for (int X = 1; X <= S.GridSize; ++X) {
      const TCodePool::THandle h = S.Arena.Handles[TArena::Index(X, Y)];
      if (seen[h]) continue;
      seen.set(h);
      const TCode& code = S.Arena.Pool[h];
      for (int j = 1; j <= kEntries; ++j) Add(at[j], code[j]);
    }
  }
}

bool TKillAnalysis::Possible(const TGameState& S) {
  if (!Tables || SummedGame != &S || SummedAt != S.Arena.CodeWrites || SummedGrid != S.GridSize) {
    if (!Tables) Tables = std::make_unique<TTables>();
    SumUpTables(S);
    SummedGame = &S;
    SummedAt = S.Arena.CodeWrites;
    SummedGrid = S.GridSize;
  }
  std::array<TEntrySummary, kEntries + 1> at = Tables->At;
  std::bitset<kEntries + 1> reached;
  for (int Y = 1; Y <= S.GridSize; ++Y) {
    for (int X = 1; X <= S.GridSize; ++X) {
      const TCell& c = S.Arena(X, Y);
      if (!c.Free && c.IP >= 1 && c.IP <= kEntries) reached.set(c.IP);
    }
  }

  // Grow both to a fixed point: the entries an IP may reach, and what may
  // stand at each entry through the copies of reachable crt entries.
  std::bitset<kShifts> shifts;
  for (bool grew = true; grew;) {
    grew = false;
    bool anyStart = false;
    for (int j = 1; j <= kEntries; ++j) {
      if (!reached[j]) continue;
      const TEntrySummary& s = at[j];
      if (s.AnyStep && reached.count() < kEntries) {
        for (int to = 1; to <= kEntries; ++to) reached.set(to);
        grew = true;
      }
      for (int step = 0; step < 256; ++step) {
        const int to = (j + step) & 0xFF;
        if (s.Steps[step] && to >= 1 && to <= kEntries && !reached[to]) {
          reached.set(to);
          grew = true;
        }
      }
      if (s.Creates && !reached[1]) {
        reached.set(1);
        grew = true;
      }
      anyStart |= s.AnyStart;
      for (int start = 0; start < 256; ++start)
        if (s.Starts[start]) shifts.set(static_cast<std::size_t>(j + (start - 128) - 1 - kLeastShift));
    }
    if (anyStart) {  // a slice from anywhere: every entry may come to hold anything
      TEntrySummary all;
      for (int j = 1; j <= kEntries; ++j) all.Merge(at[j]);
      for (int j = 1; j <= kEntries; ++j) grew |= at[j].Merge(all);
    }
    for (int k = 0; k < kShifts; ++k) {
      const int shift = k + kLeastShift;
      if (!shifts[static_cast<std::size_t>(k)] || shift == 0) continue;
      for (int from = 1; from <= kEntries; ++from) {
        const int to = from - shift;
        if (from >= shift + 1 && to >= 1 && to <= kEntries) grew |= at[to].Merge(at[from]);
      }
    }
  }

  for (int j = 1; j <= kEntries; ++j)
    if (reached[j] && at[j].Kill) return true;
  return false;
}

}  // namespace tavik
