#pragma once

// A cycle's turns given grouped by kind, so that most turns need no jump on
// their opcode. Where the machines of a crowded arena stand at every point of
// their loops, the opcodes met along the visiting order follow no pattern, the
// jump on the opcode is mispredicted on most turns, and that is most of the
// cost of a turn. Included only by the machine cycle (core/cycle.cpp).
//
// 1. Read every machine's turn off the board as the cycle starts. What a
//    machine does on its turn cannot change before the turn: only its own
//    turn changes its IP, Wait, code and registers, a machine that moves or
//    is made during the cycle has already acted, and a destroyed one gets no
//    turn.
// 2. Give, grouped by kind, the turns that come out the same wherever they
//    fall in the cycle: those that change nothing but their own machine
//    (trn, jmp, cmp, set, add, waiting, stalling; and mov, crt and scn
//    toward the edge or toward a machine that stays put all cycle), of
//    machines that no kll faces this cycle, so that nobody destroys them
//    first or looks at their direction. A machine in front stays put when
//    it is not about to mov and no kll faces it.
//    The turns among these that change no register (all but set, add and
//    scn) are given here even where a kll faces the machine, with its
//    direction, IP and wait as they were kept beside it: a kll before it in
//    visiting order sees the direction kept, and, when it destroys the
//    machine, puts back what the turn changed, so that the machine never
//    had it. A kll after it sees the turn done, as it should.
// 3. Give every other turn in visiting order, row by row from the top, each
//    row from the left, skipping machines destroyed meanwhile. The rnd
//    turns of machines that no kll faces are the same wherever they fall but
//    for the order of the numbers drawn: they are given in visiting order
//    among themselves, on their own, each just before the next rnd turn of
//    this step that draws after it.
//
// A quiet arena, full and without a kll anywhere, has nothing but settled
// turns: the cycle gives them in a single pass instead (core/quiet_turns.h).
//
// Each list is a set of cells, a bit per cell by storage index, whose order
// is the visiting order: step 1 notes each machine's list beside its kind
// and entry, the sets are read off those notes sixteen cells at a time, and
// step 3 merges its lists by or-ing their words.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/turn.h"
#include "core/wide_cells.h"

namespace tavik::turn {

// The groups of step 2, then step 3's two lists: the kll and the rnd turns.
// kNoList: a cell without a machine.
enum : std::uint8_t { kIdle, kTurns, kJumps, kWrites, kMoves, kCreates, kScans, kGroups, kStrikes = kGroups, kDraws, kLists };
constexpr std::uint8_t kNoList = 0xFF;

// Each kind's list; 16 long, so that a byte shuffle looks it up too.
static_assert(kWaits < 16);
constexpr std::array<std::uint8_t, 16> kListOf = [] {
  std::array<std::uint8_t, 16> t{};
  t[KindOf(TOpcode::None)] = kIdle;
  t[kWaits] = kIdle;
  t[KindOf(TOpcode::trn)] = kTurns;
  t[KindOf(TOpcode::jmp)] = kJumps;
  t[KindOf(TOpcode::cmp)] = kJumps;
  t[KindOf(TOpcode::mov)] = kMoves;
  t[KindOf(TOpcode::crt)] = kCreates;
  t[KindOf(TOpcode::scn)] = kScans;
  t[KindOf(TOpcode::set)] = kWrites;
  t[KindOf(TOpcode::add)] = kWrites;
  t[KindOf(TOpcode::kll)] = kStrikes;
  t[KindOf(TOpcode::rnd)] = kDraws;
  return t;
}();

constexpr int kWords = kCells / 64;
static_assert(kCells % 64 == 0);
using TCellSet = std::uint64_t[kWords];

// Calls visit(i) for every cell i of the set, in visiting order, over its
// first `words` words.
template <class F>
[[gnu::always_inline]] inline void ForEachIn(const TCellSet& set, int words, F&& visit) {
  for (int w = 0; w < words; ++w)
    for (std::uint64_t m = set[w]; m != 0; m &= m - 1) visit(w * 64 + std::countr_zero(m));
}

// What a turn given early may change of its machine, as it was before: the
// four bytes of the cell from Dir on (Dir, IP, Wait and a byte that no turn
// changes), kept by one copy.
struct TBefore {
  std::uint8_t Dir, IP, Wait, Unchanged;
};
static_assert(offsetof(TCell, IP) == offsetof(TCell, Dir) + 1 && offsetof(TCell, Wait) == offsetof(TCell, Dir) + 2);

// What the cycle knows of a cell: its current entry, with the kind of its
// turn (kWaits where the machine waits on it), for a cell occupied as the
// cycle starts; and, for a cell that a kll faces, the cell as it starts
// (read for those in Early). Side by side, so that the one cache line holds
// both.
struct TCellWork {
  TTurnEntry Entry;
  TBefore Before;
};
static_assert(sizeof(TCellWork) == 8);

// Work space of one cycle; nothing in it outlives the cycle.
struct TCycleWork {
  alignas(16) std::uint8_t Lists[kCells];  // each cell's list, kNoList where no machine is
  TCellWork Cells[kCells];
  TCellSet Members[kLists];
  TCellSet Faced;     // a kll faces the cell this cycle
  TCellSet Stays;     // a machine is there that is not about to mov and that no kll faces
  TCellSet Deferred;  // step 2's turns that must wait for step 3
  TCellSet Early;     // step 2's turns given though a kll faces the machine
  bool Kills;
};

// What the kll turns of step 3 see of a machine whose turn step 2 gave
// early: a kll before it in visiting order sees it as it was before, and
// destroying it undoes the turn, and takes it off the count of turns given.
struct TGivenEarly {
  TCycleWork& w;
  std::uint64_t& turns;
  // 1 when the kll that looked last comes before a turn given early in the
  // cell it looked at.
  unsigned LooksBefore = 0;

  // Chosen without a jump, which would follow no pattern.
  std::uint8_t DirSeen(const TCell& c, int f, int i) {
    LooksBefore = static_cast<unsigned>(w.Early[f >> 6] >> (f & 63) & 1) & unsigned{f > i};
    return static_cast<std::uint8_t>(c.Dir ^ ((c.Dir ^ w.Cells[f].Before.Dir) & -LooksBefore));
  }
  // After the DirSeen of the same kll, so f is the cell it looked at where
  // yes is 1. Without a jump: which strikes undo a turn follows no pattern.
  void Destroyed(TCell& c, int f, int /*i*/, unsigned yes) {
    const unsigned undo = yes & LooksBefore;
    const std::uint32_t keep = undo - 1u;  // all ones, or none where the turn is undone
    std::uint32_t now, before;
    std::memcpy(&now, &c.Dir, sizeof now);
    std::memcpy(&before, &w.Cells[f].Before, sizeof before);
    now = (now & keep) | (before & ~keep);
    std::memcpy(&c.Dir, &now, sizeof now);
    c.Acted = static_cast<std::uint8_t>(c.Acted & keep);
    turns -= undo;
    // Whatever comes to the cell now is another machine.
    w.Early[f >> 6] &= ~(std::uint64_t{yes} << (f & 63));
  }
};

// Sets Members from Lists over the first `words` words.
inline void GatherLists(TCycleWork& w, int words) {
  for (int k = 0; k < words; ++k) {
#if defined(__SSE2__)
    const std::uint8_t* lists = w.Lists + 64 * k;
    __m128i quarter[4];
    for (int q = 0; q < 4; ++q) quarter[q] = _mm_load_si128(reinterpret_cast<const __m128i*>(lists + 16 * q));
    for (int list = 0; list < kLists; ++list) {
      const __m128i wanted = _mm_set1_epi8(static_cast<char>(list));
      std::uint64_t bits = 0;
      for (int q = 0; q < 4; ++q)
        bits |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(quarter[q], wanted))))
                << (16 * q);
      w.Members[list][k] = bits;
    }
#else
    for (int list = 0; list < kLists; ++list) {
      std::uint64_t bits = 0;
      for (int b = 0; b < 64; ++b) bits |= std::uint64_t{w.Lists[64 * k + b] == list} << b;
      w.Members[list][k] = bits;
    }
#endif
  }
}

#if defined(__x86_64__)
// Step 1's reading of every cell of the large arena, where no opcode has a
// delay, eight cells at a time: their bytes from Free on as three words, the
// current entries fetched together. Each entry goes to its TCellWork with a
// Before of zeros, which the rest of step 1 writes where it is read.
// noipa: Debian 12's GCC at -O3 has been seen to drop a call to a function
// like this one (AVX2, no result, writes through its arguments alone) as if
// it wrote nothing; the attribute keeps the call as written.
__attribute__((target("avx2"), noipa)) inline void ReadCellsWide(TGameState& S, TCycleWork& w) {
  static_assert(offsetof(TCell, Free) == 0 && offsetof(TCell, IP) == 4 && sizeof(TCellWork) == 8 &&
                offsetof(TCellWork, Entry) == 0);
  const __m256i byte = _mm256_set1_epi32(0xFF), zero = _mm256_setzero_si256();
  const __m256i listOf =
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kListOf.data())));
  // The first byte of each lane, to the first four bytes of each half.
  const __m256i firstBytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                              0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  for (int first = 0; first < kCells; first += 8) {
    TWideBlock block = LoadBlock<offsetof(TCell, Free)>(S.Arena.Cells + first);
    const __m256i head = LanesOf<0>(block);
    const __m256i free = _mm256_cmpgt_epi32(_mm256_and_si256(head, byte), zero);  // all ones where free
    // Acted := 0 where a machine is.
    PutLanes<0>(block, _mm256_andnot_si256(_mm256_andnot_si256(free, _mm256_set1_epi32(0xFF00)), head));
    StoreBlock<offsetof(TCell, Free)>(S.Arena.Cells + first, block);

    const __m256i entries = EntriesAt(S.Arena, first, _mm256_and_si256(LanesOf<1>(block), byte));
    auto* const work = reinterpret_cast<__m256i*>(w.Cells + first);
    _mm256_storeu_si256(work, _mm256_cvtepu32_epi64(_mm256_castsi256_si128(entries)));
    _mm256_storeu_si256(work + 1, _mm256_cvtepu32_epi64(_mm256_extracti128_si256(entries, 1)));

    const __m256i lists =
        _mm256_or_si256(_mm256_shuffle_epi8(listOf, _mm256_and_si256(entries, byte)), _mm256_and_si256(free, byte));
    const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(lists, firstBytes),
                                                       _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(w.Lists + first), _mm256_castsi256_si128(packed));
  }
}
#endif

// Step 1, and the start of every cycle: Acted := 0 for every machine. Delays says
// whether any opcode has a delay; without, no machine ever waits.
template <int N, bool Delays>
void ReadTurns(TGameState& S, TCell* const cells, TCycleWork& w) {
  // The cells that plain order visits (VisitsOf): a crowded arena's free
  // cells too. Every list is written but where a cell is not read.
  const TVisits visits = VisitsOf<N>(S.Arena);
#if defined(__x86_64__)
  if (N == kSide && !Delays && visits.Crowded && CanGiveWide()) {
    ReadCellsWide(S, w);
  } else
#endif
  {
    if (!visits.Crowded || N < kSide) std::memset(w.Lists, kNoList, 64 * kTakenWords<N>);
    // Reads the turn of cell i, free or taken: a free cell goes on no list
    // and keeps its Acted, without a jump.
    ForEachTaken<N>(S.Arena, visits, [&](int i) __attribute__((always_inline)) {
      TCell& c = cells[i];
      const std::uint8_t free = static_cast<std::uint8_t>(-static_cast<int>(c.Free != 0));  // all ones where free
      c.Acted &= free;
      TTurnEntry& e = w.Cells[i].Entry;
      e.Kind = ReadTurn<Delays>(S, i, e);
      w.Lists[i] = kListOf[e.Kind] | free;
    });
  }
  GatherLists(w, kTakenWords<N>);

  // The cells a kll faces: the machines there may be destroyed, and have
  // their direction looked at, during the cycle. What a turn given early in
  // step 2 changes is kept for each of them now, before any turn.
  std::memset(w.Faced, 0, sizeof w.Faced);
  w.Kills = false;
  ForEachIn(w.Members[kStrikes], kTakenWords<N>, [&](int i) {
    w.Kills = true;
    const int f = Front<N>(i, cells[i].Dir);
    if (f < 0) return;
    w.Faced[f >> 6] |= std::uint64_t{1} << (f & 63);
    std::memcpy(&w.Cells[f].Before, &cells[f].Dir, sizeof(TBefore));
  });
  for (int k = 0; k < kTakenWords<N>; ++k) w.Stays[k] = S.Arena.Taken[k] & ~w.Faced[k] & ~w.Members[kMoves][k];
}

// Step 2. Returns the number of turns given; the turns that cannot be given
// out of order after all go to w.Deferred. Kills says whether any kll faces
// a cell this cycle. The machines a kll faces whose turns write a register
// are set to wait for step 3 word by word, without a jump on each; the
// others are given early (w.Early); those that reach toward a machine that
// may not stay put wait cell by cell.
template <int N, bool Kills>
std::uint64_t GiveSettledTurns(TCell* const cells, TRegs* const regs, TCycleWork& w) {
  std::uint64_t turns = 0;
  // Gives the turns of a group; turn returns whether the turn was given (1),
  // or must wait after all (0). The turns of machines that a kll faces wait
  // too, unless early is set: then they are given, what they change kept by
  // step 1. The waiting turns of a word are gathered in a register and
  // stored once: a store per turn to the same word would make each turn
  // wait for the one before.
  const auto give = [&](int group, auto early, auto&& turn) {
    for (int k = 0; k < kTakenWords<N>; ++k) {
      const std::uint64_t members = w.Members[group][k];
      const std::uint64_t faced = Kills ? members & w.Faced[k] : 0;
      std::uint64_t waiting = early ? 0 : faced;
      for (std::uint64_t m = members & ~waiting; m != 0; m &= m - 1) {
        const int b = std::countr_zero(m), i = 64 * k + b;
        const TTurnEntry& e = w.Cells[i].Entry;
        const unsigned given = turn(i, cells[i], regs[i], e, e.Kind);
        turns += given;
        waiting |= std::uint64_t{given ^ 1u} << b;
      }
      w.Deferred[k] |= waiting;
      if (early) w.Early[k] |= faced & ~waiting;
    }
  };
  constexpr std::bool_constant<Kills> kEarly;  // nothing is faced without a kll
  constexpr std::false_type kWaitsWhenFaced;
  // 1 when what lies in front of cell i stays as it is all cycle: the edge,
  // or a machine that is not about to mov and that no kll faces. Worked out
  // without a jump: whether a kll faces the cell in front follows no pattern.
  const auto frontStays = [&](int i, int f) -> unsigned {
    const int g = f < 0 ? i : f;  // a cell to read either way
    return unsigned{f < 0} | static_cast<unsigned>(w.Stays[g >> 6] >> (g & 63) & 1);
  };

  give(kIdle, kEarly, [](int, TCell& c, TRegs&, const TTurnEntry&, TKind kind) {
    c.Wait = static_cast<std::uint8_t>(c.Wait + (kind == kWaits));
    return 1u;
  });
  give(kTurns, kEarly, [](int, TCell& c, TRegs& p, const TTurnEntry& e, TKind) {
    c.Wait = 0;
    Trn(c, OperandA(p, e));
    return 1u;
  });
  give(kWrites, kWaitsWhenFaced, [](int, TCell& c, TRegs& p, const TTurnEntry& e, TKind kind) {
    c.Wait = 0;
    const int a = OperandA(p, e), b = OperandB(p, e);
    if (kind == KindOf(TOpcode::set)) Set(c, p, a, b);
    else Add(c, p, a, b);
    return 1u;
  });
  give(kJumps, kEarly, [](int, TCell& c, TRegs& p, const TTurnEntry& e, TKind kind) {
    c.Wait = 0;
    if (kind == KindOf(TOpcode::jmp)) Jmp(c, OperandA(p, e));
    else Cmp(c, OperandA(p, e), OperandB(p, e));
    return 1u;
  });
  // mov and crt toward the edge or a machine that stays put: nothing but IP.
  // Where a kll may face the cell in front, a turn that must wait after all
  // leaves the machine as it was without a jump; where none does, the jump
  // follows the board and costs less.
  const auto reach = [&](int i, TCell& c, TRegs&, const TTurnEntry&, TKind) {
    const unsigned given = frontStays(i, Front<N>(i, c.Dir));
    if constexpr (Kills) {
      c.Wait = static_cast<std::uint8_t>(c.Wait & (given - 1u));
      c.IP = static_cast<std::uint8_t>(c.IP + given);
      c.Acted = static_cast<std::uint8_t>(given);
      return given;
    } else {
      if (!given) return 0u;
      c.Wait = 0;
      Advance(c);
      return 1u;
    }
  };
  give(kMoves, kEarly, reach);
  give(kCreates, kEarly, reach);
  give(kScans, kWaitsWhenFaced, [&](int i, TCell& c, TRegs& p, const TTurnEntry&, TKind) {
    const int f = Front<N>(i, c.Dir);
    if (!frontStays(i, f)) return 0u;
    c.Wait = 0;
    Scn(c, p, cells, f);
    return 1u;
  });
  return turns;
}

// Gives every machine of the active square its turn, grouped; returns the
// number of turns given.
template <int N>
std::uint64_t GiveTurnsGrouped(TGameState& S) {
  TCell* const cells = S.Arena.Cells;
  TRegs* const regs = S.Arena.CellRegs;
  TCycleWork w;
  if (AnyDelay(S)) ReadTurns<N, true>(S, cells, w);
  else ReadTurns<N, false>(S, cells, w);
  std::memset(w.Deferred, 0, sizeof w.Deferred);
  std::memset(w.Early, 0, sizeof w.Early);
  std::uint64_t turns = w.Kills ? GiveSettledTurns<N, true>(cells, regs, w) : GiveSettledTurns<N, false>(cells, regs, w);

  // Step 3: the kll turns, the rnd turns of machines a kll faces and the
  // deferred ones, merged in visiting order; the other rnd turns drawn on
  // their own, in visiting order, up to each rnd turn of the merge.
  TCellSet ordered, draws;
  for (int k = 0; k < kTakenWords<N>; ++k) {
    const std::uint64_t faced = w.Kills ? w.Faced[k] : 0;
    ordered[k] = w.Members[kStrikes][k] | (w.Members[kDraws][k] & faced) | w.Deferred[k];
    draws[k] = w.Members[kDraws][k] & ~faced;
  }
  int drawn = 0;  // the draws up to this cell are given
  const auto drawUpTo = [&](int end) {
    for (; drawn < end; drawn = (drawn & ~63) + 64) {
      std::uint64_t m = draws[drawn >> 6] >> (drawn & 63) << (drawn & 63);  // from cell `drawn` on
      if (end - (drawn & ~63) < 64) m &= (std::uint64_t{1} << (end & 63)) - 1;  // before cell `end`
      for (; m != 0; m &= m - 1) {
        const int i = (drawn & ~63) + std::countr_zero(m);
        cells[i].Wait = 0;
        Rnd(S.Rng, cells[i], regs[i], w.Cells[i].Entry);
        ++turns;
      }
    }
    drawn = end;
  };
  ForEachIn(ordered, kTakenWords<N>, [&](int i) __attribute__((always_inline)) {
    // Destroyed, or another machine moved in: Free or Acted, the first two bytes.
    std::uint16_t gone;
    std::memcpy(&gone, &cells[i], sizeof gone);
    if (gone != 0) return;
    ++turns;
    // The kll turns, most of this step's, are told apart first: the jump on
    // one kind is foreseen more often than the jump on every kind.
    const TTurnEntry& e = w.Cells[i].Entry;
    const TKind kind = e.Kind;
    if (kind == KindOf(TOpcode::kll)) {
      Turn<N>(S, cells, regs, i, KindOf(TOpcode::kll), e, TGivenEarly{w, turns});
      return;
    }
    if (kind == KindOf(TOpcode::rnd)) drawUpTo(i);
    Turn<N>(S, cells, regs, i, kind, e, TGivenEarly{w, turns});
  });
  drawUpTo(64 * kTakenWords<N>);
  return turns;
}

}  // namespace tavik::turn
