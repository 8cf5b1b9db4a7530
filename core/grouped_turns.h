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
//    row from the left, skipping machines destroyed meanwhile; but first
//    the kll turns that no other turn of this step can come between
//    (FindStrikesAlone), which then come out the same in any order. The rnd
//    turns of machines that no kll faces are the same wherever they fall but
//    for the order of the numbers drawn: they are given in visiting order
//    among themselves, on their own, each just before the next rnd turn of
//    this step that draws after it.
//
// A quiet arena, full and without a kll anywhere, has nothing but settled
// turns: the cycle gives them in a single pass instead (core/quiet_turns.h).
//
// Each list is a set of cells, a bit per cell by storage index, whose order
// is the visiting order (core/cell_sets.h): step 1 notes each machine's
// list beside its kind and entry, and its direction, the sets are read off
// those notes 32 cells at a time where the processor has AVX2, who faces
// whom is worked out a direction and 64 cells at a time, and step 3 merges
// its lists by or-ing their words.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/cell_sets.h"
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

// What a turn given early may change of its machine, as it was before: the
// four bytes of the cell from Dir on (Dir, IP, Wait and a byte that no turn
// changes), kept by one copy.
struct TBefore {
  std::uint8_t Dir, IP, Wait, Unchanged;
};
static_assert(offsetof(TCell, IP) == offsetof(TCell, Dir) + 1 && offsetof(TCell, Wait) == offsetof(TCell, Dir) + 2);

// What the cycle knows of a cell occupied as the cycle starts: its current
// entry, with the kind of its turn (kWaits where the machine waits on it),
// and the cell as it starts (read for those in Early). Side by side, so that
// the one cache line holds both.
struct TCellWork {
  TTurnEntry Entry;
  TBefore Before;
};
static_assert(sizeof(TCellWork) == 8);

// Work space of one cycle; nothing in it outlives the cycle.
struct TCycleWork {
  alignas(32) std::uint8_t Lists[kCells];  // each cell's list, kNoList where no machine is
  alignas(32) std::uint8_t Dirs[kCells];   // each machine's direction as the cycle starts
  TCellWork Cells[kCells];
  TCellSet Members[kLists];
  TCellSet Facing[4];    // the machines that face direction d, at d - 1
  TCellSet Faced;            // a kll faces the cell this cycle
  TCellSet FacedFromBefore;  // by a kll that comes before it in visiting order
  TCellSet LookedFrom[4];    // a kll, mov, crt or scn facing direction d faces the cell, at d - 1
  TCellSet Stays;        // a machine is there that is not about to mov and that no kll faces
  TCellSet Deferred;     // step 2's turns that must wait for step 3
  TCellSet Early;        // step 2's turns given though a kll faces the machine
  bool Kills;
  std::uint16_t Struck[kCells];  // the machines that the kll turns standing alone destroy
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

// Sets Members from Lists and Facing from Dirs over the first `words` words.
inline void PutSets(TCycleWork& w, int k, const std::uint64_t (&lists)[kLists], const std::uint64_t (&dirs)[4]) {
  for (int list = 0; list < kLists; ++list) w.Members[list][k] = lists[list];
  for (int d = 0; d < 4; ++d) w.Facing[d][k] = dirs[d];
}
#if defined(__x86_64__)
__attribute__((target("avx2"))) inline void GatherSetsWide(TCycleWork& w, int words) {
  for (int k = 0; k < words; ++k) {
    std::uint64_t lists[kLists], dirs[4];
    BitsOfBytesWide(w.Lists + 64 * k, 0, lists);
    BitsOfBytesWide(w.Dirs + 64 * k, 1, dirs);
    PutSets(w, k, lists, dirs);
  }
}
#endif
inline void GatherSets(TCycleWork& w, int words) {
#if defined(__x86_64__)
  if (CanGiveWide()) return GatherSetsWide(w, words);
#endif
  for (int k = 0; k < words; ++k) {
    std::uint64_t lists[kLists], dirs[4];
#if defined(__wasm_simd128__)
    BitsOfBytesWasm(w.Lists + 64 * k, 0, lists);
    BitsOfBytesWasm(w.Dirs + 64 * k, 1, dirs);
#else
    BitsOfBytesPlain(w.Lists + 64 * k, 0, lists);
    BitsOfBytesPlain(w.Dirs + 64 * k, 1, dirs);
#endif
    PutSets(w, k, lists, dirs);
  }
}

#if defined(__x86_64__)
// Stores the first byte of each of the eight lanes as eight bytes from `to` on.
__attribute__((target("avx2"))) inline void StoreFirstBytes(std::uint8_t* to, __m256i lanes) {
  // The first byte of each lane, to the first four bytes of each half.
  const __m256i firstBytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                              0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256i packed =
      _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(lanes, firstBytes), _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm256_castsi256_si128(packed));
}

// Step 1's reading of every cell of the large arena, where no opcode has a
// delay, eight cells at a time: their bytes from Free on as three words, the
// current entries set into the lanes. Each entry goes to its TCellWork with
// the cell's Before, and each direction to Dirs.
// noipa: Debian 12's GCC at -O3 has been seen to drop a call to a function
// like this one (AVX2, no result, writes through its arguments alone) as if
// it wrote nothing; the attribute keeps the call as written.
__attribute__((target("avx2"), noipa)) inline void ReadCellsWide(TGameState& S, TCycleWork& w) {
  static_assert(offsetof(TCell, Free) == 0 && offsetof(TCell, IP) == 4 && sizeof(TCellWork) == 8 &&
                offsetof(TCellWork, Entry) == 0);
  const __m256i byte = _mm256_set1_epi32(0xFF), zero = _mm256_setzero_si256();
  const __m256i listOf =
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kListOf.data())));
  // All ones but at each cell's Acted, in the three words of a block.
  __m256i notActed[3];
  {
    alignas(32) std::uint8_t bytes[3 * 32];
    std::memset(bytes, 0xFF, sizeof bytes);
    for (int k = 0; k < 8; ++k) bytes[k * sizeof(TCell) + offsetof(TCell, Acted)] = 0;
    for (int k = 0; k < 3; ++k) notActed[k] = _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes + 32 * k));
  }
  for (int first = 0; first < kCells; first += 8) {
    TWideBlock block = LoadBlock<offsetof(TCell, Free)>(S.Arena.Cells + first);
    const __m256i head = LanesOf<0>(block);
    const __m256i free = _mm256_cmpgt_epi32(_mm256_and_si256(head, byte), zero);  // all ones where free
    // Acted := 0, in every cell: what a free cell holds there is never read.
    TWideBlock reset = block;
    for (int k = 0; k < 3; ++k) reset.Words[k] = _mm256_and_si256(reset.Words[k], notActed[k]);
    StoreBlock<offsetof(TCell, Free)>(S.Arena.Cells + first, reset);

    const __m256i tail = LanesOf<1>(block);  // [IP, Wait, Machine]
    const __m256i entries = EntriesAt(S.Arena, first);
    // [Dir, IP, Wait, and the first byte of Machine]: the cell's TBefore.
    const __m256i dirs = _mm256_srli_epi32(head, 24);
    const __m256i before = _mm256_or_si256(dirs, _mm256_slli_epi32(tail, 8));
    const __m256i low = _mm256_unpacklo_epi32(entries, before), high = _mm256_unpackhi_epi32(entries, before);
    auto* const work = reinterpret_cast<__m256i*>(w.Cells + first);
    _mm256_storeu_si256(work, _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_storeu_si256(work + 1, _mm256_permute2x128_si256(low, high, 0x31));

    const __m256i lists =
        _mm256_or_si256(_mm256_shuffle_epi8(listOf, _mm256_and_si256(entries, byte)), _mm256_and_si256(free, byte));
    StoreFirstBytes(w.Lists + first, lists);
    StoreFirstBytes(w.Dirs + first, dirs);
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
    if (!visits.Crowded || N < kSide) {
      std::memset(w.Lists, kNoList, 64 * kTakenWords<N>);
      std::memset(w.Dirs, 0, 64 * kTakenWords<N>);
    }
    // Reads the turn of cell i, free or taken: a free cell goes on no list,
    // without a jump. Acted := 0, free or not: what a free cell holds there
    // is never read.
    ForEachTaken<N>(S.Arena, visits, [&](int i) __attribute__((always_inline)) {
      TCell& c = cells[i];
      const std::uint8_t free = static_cast<std::uint8_t>(-static_cast<int>(c.Free != 0));  // all ones where free
      c.Acted = 0;
      TCellWork& work = w.Cells[i];
      work.Entry.Kind = ReadTurn<Delays>(S, i, work.Entry);
      std::memcpy(&work.Before, &c.Dir, sizeof(TBefore));
      w.Lists[i] = kListOf[work.Entry.Kind] | free;
      w.Dirs[i] = c.Dir;
    });
  }
  GatherSets(w, kTakenWords<N>);

  // The cells a kll faces: the machines there may be destroyed, and have
  // their direction looked at, during the cycle; and, for each direction,
  // the cells that a machine facing it looks at, with a kll or with a turn
  // that reaches into the cell in front (mov, crt, scn). Worked out for a
  // whole direction at a time: the machines facing it, but for those at the
  // edge, moved onto the cells they face.
  constexpr int kUsed = kTakenWords<N>;
  std::uint64_t strikes = 0;
  for (int k = 0; k < kUsed; ++k) strikes |= w.Members[kStrikes][k];
  w.Kills = strikes != 0;
  std::memset(w.Faced, 0, sizeof w.Faced);
  if (w.Kills) {
    std::memset(w.FacedFromBefore, 0, sizeof w.FacedFromBefore);
    const auto faceAll = [&](auto dir) {
      constexpr int d = decltype(dir)::value;
      // Facing right or down, a machine comes before the cell it faces.
      constexpr bool kBefore = d == kDirRight || d == kDirDown;
      TCellSet strikers, reachers, fronts;
      for (int k = 0; k < kUsed; ++k) {
        const std::uint64_t facing = w.Facing[d - 1][k] & ~kEdge<N>[d - 1][k];
        strikers[k] = w.Members[kStrikes][k] & facing;
        reachers[k] = (w.Members[kMoves][k] | w.Members[kCreates][k] | w.Members[kScans][k]) & facing;
      }
      TCellSet& looked = w.LookedFrom[d - 1];
      FrontsOf<d>(strikers, kUsed, looked);
      FrontsOf<d>(reachers, kUsed, fronts);
      for (int k = 0; k < kUsed; ++k) {
        w.Faced[k] |= looked[k];
        if (kBefore) w.FacedFromBefore[k] |= looked[k];
        looked[k] |= fronts[k];
      }
    };
    ForEachDirection(faceAll);
  }
  for (int k = 0; k < kUsed; ++k) w.Stays[k] = S.Arena.Taken[k] & ~w.Faced[k] & ~w.Members[kMoves][k];
  // A kll reads the cell in front as it started, empty or not; a sparse
  // arena's empty cells were not read.
  if (!visits.Crowded) {
    TCellSet emptyFaced;
    for (int k = 0; k < kUsed; ++k) emptyFaced[k] = w.Faced[k] & ~S.Arena.Taken[k];
    ForEachIn(emptyFaced, kUsed, [&](int f) { std::memcpy(&w.Cells[f].Before, &cells[f].Dir, sizeof(TBefore)); });
  }
}

// Step 2. Returns the number of turns given; the turns that cannot be given
// out of order go to w.Deferred, word by word, without a jump on each: those
// of machines a kll faces whose turns write a register, and those that reach
// toward a cell that may not stay as it is. The other turns of machines a
// kll faces are given early (w.Early). Kills says whether any kll faces a
// cell this cycle.
template <int N, bool Kills>
std::uint64_t GiveSettledTurns(TCell* const cells, TRegs* const regs, TCycleWork& w) {
  std::uint64_t turns = 0;
  // Gives the turns of a group, turn(i, cell, registers, entry, kind) for
  // each. The turns of machines that a kll faces wait, unless early is set:
  // then they are given, what they change kept by step 1. A group that
  // reaches into the cell in front gives only the turns of the machines in
  // `reaching`, whose front stays put.
  const auto give = [&](int group, auto early, auto&& turn, const std::uint64_t* reaching = nullptr) {
    for (int k = 0; k < kTakenWords<N>; ++k) {
      const std::uint64_t members = w.Members[group][k];
      const std::uint64_t faced = Kills ? members & w.Faced[k] : 0;
      std::uint64_t waiting = early ? 0 : faced;
      if (reaching) waiting |= members & ~reaching[k];
      for (std::uint64_t m = members & ~waiting; m != 0; m &= m - 1) {
        const int i = 64 * k + std::countr_zero(m);
        const TTurnEntry& e = w.Cells[i].Entry;
        turn(i, cells[i], regs[i], e, e.Kind);
        ++turns;
      }
      w.Deferred[k] |= waiting;
      if (early) w.Early[k] |= faced & ~waiting;
    }
  };
  constexpr std::bool_constant<Kills> kEarly;  // nothing is faced without a kll
  constexpr std::false_type kWaitsWhenFaced;
  // The machines whose front stays as it is all cycle: the edge, or a
  // machine that is not about to mov and that no kll faces. Worked out a
  // direction at a time, for every cell: whether a kll faces the cell in
  // front follows no pattern, and a jump on it would be mispredicted.
  TCellSet frontStays{};
  const auto stayingAhead = [&](auto dir) {
    constexpr int d = decltype(dir)::value;
    TCellSet ahead;  // bit i: the cell in front of i stays
    FrontsOf<OppositeDir(d)>(w.Stays, kTakenWords<N>, ahead);
    for (int k = 0; k < kTakenWords<N>; ++k) frontStays[k] |= w.Facing[d - 1][k] & (kEdge<N>[d - 1][k] | ahead[k]);
  };
  ForEachDirection(stayingAhead);

  give(kIdle, kEarly, [](int, TCell& c, TRegs&, const TTurnEntry&, TKind kind) {
    c.Wait = static_cast<std::uint8_t>(c.Wait + (kind == kWaits));
  });
  give(kTurns, kEarly, [](int, TCell& c, TRegs& p, const TTurnEntry& e, TKind) {
    c.Wait = 0;
    Trn(c, OperandA(p, e));
  });
  give(kWrites, kWaitsWhenFaced, [](int, TCell& c, TRegs& p, const TTurnEntry& e, TKind kind) {
    c.Wait = 0;
    const int a = OperandA(p, e), b = OperandB(p, e);
    if (kind == KindOf(TOpcode::set)) Set(c, p, a, b);
    else Add(c, p, a, b);
  });
  give(kJumps, kEarly, [](int, TCell& c, TRegs& p, const TTurnEntry& e, TKind kind) {
    c.Wait = 0;
    if (kind == KindOf(TOpcode::jmp)) Jmp(c, OperandA(p, e));
    else Cmp(c, OperandA(p, e), OperandB(p, e));
  });
  // mov and crt toward the edge or a machine that stays put: nothing but IP.
  const auto reach = [](int, TCell& c, TRegs&, const TTurnEntry&, TKind) {
    c.Wait = 0;
    Advance(c);
  };
  give(kMoves, kEarly, reach, frontStays);
  give(kCreates, kEarly, reach, frontStays);
  const auto scan = [&](int i, TCell& c, TRegs& p, const TTurnEntry&, TKind) {
    c.Wait = 0;
    Scn(c, p, cells, Front<N>(i, c.Dir));
  };
  give(kScans, kWaitsWhenFaced, scan, frontStays);
  return turns;
}

// The kll turns of step 3 that no other turn of the step can come between:
// given first, before the rest, they come out as in visiting order. A kll
// stands alone when no kll before it faces its machine, which therefore has
// its turn, and the cell in front is the edge, or a cell that no machine
// before it looks at with a kll, mov, crt or scn (so that it holds the same
// machine, or stays empty, until the kll) and that, where it comes first in
// visiting order, holds no turn of step 3 (which would come before the
// kll). What it sees there is what the kll in visiting order sees: the
// machine's direction before or after its own turn, as TGivenEarly keeps
// it. Whatever looks at the cells later, in the rest of step 3, sees them
// as it left them. Two such klls never face the same cell, and a kll that
// faces another's machine comes after it.
template <int N>
void FindStrikesAlone(const TCycleWork& w, const TCellSet& ordered, TCellSet& alone) {
  constexpr int kUsed = kTakenWords<N>;
  std::memset(alone, 0, sizeof alone);
  const auto lookedFrom = [&](int d, int k) { return w.LookedFrom[d - 1][k]; };
  const auto direction = [&](auto dir) {
    constexpr int d = decltype(dir)::value;
    // Bit f: something that comes before the kll behind f in direction d
    // looks at f, or has its turn there. Of f's other neighbours, those
    // before the kll in visiting order are, for a kll facing right, the one
    // above f; facing down, none; facing left, those left of and above f;
    // facing up, those left of, right of and above f.
    TCellSet spoilt, spoiltInFront;
    for (int k = 0; k < kUsed; ++k) {
      if constexpr (d == kDirRight) spoilt[k] = lookedFrom(kDirDown, k);
      if constexpr (d == kDirDown) spoilt[k] = 0;
      if constexpr (d == kDirLeft) spoilt[k] = lookedFrom(kDirRight, k) | lookedFrom(kDirDown, k) | ordered[k];
      if constexpr (d == kDirUp)
        spoilt[k] = lookedFrom(kDirRight, k) | lookedFrom(kDirLeft, k) | lookedFrom(kDirDown, k) | ordered[k];
    }
    FrontsOf<OppositeDir(d)>(spoilt, kUsed, spoiltInFront);  // bit i: the cell in front of i is spoilt
    for (int k = 0; k < kUsed; ++k) {
      const std::uint64_t strikers = w.Members[kStrikes][k] & ~w.FacedFromBefore[k] & w.Facing[d - 1][k];
      alone[k] |= strikers & (kEdge<N>[d - 1][k] | ~spoiltInFront[k]);
    }
  };
  ForEachDirection(direction);
}

// Gives the kll turns that stand alone (FindStrikesAlone); returns the
// number of turns given. None of them sees what another does, so they are
// given in two passes, each without a jump or a wait on the one before:
// the first reads every strike off the board as step 2 left it and notes
// the machines destroyed, the second destroys them.
template <int N>
std::uint64_t GiveStrikesAlone(TGameState& S, TCycleWork& w, const TCellSet& alone) {
  TCell* const cells = S.Arena.Cells;
  // A machine destroyed: its cell, and kUndo where the turn it had early
  // is undone.
  constexpr std::uint16_t kUndo = 0x8000;
  static_assert(kCells <= kUndo);
  std::uint16_t* const struck = w.Struck;
  int count = 0;
  std::uint64_t turns = 0;
  ForEachIn(alone, kTakenWords<N>, [&](int i) __attribute__((always_inline)) {
    TCell& c = cells[i];
    const int f = Front<N>(i, c.Dir);
    TGivenEarly seen{w, turns};
    const unsigned kills = KllDestroys(cells, i, f, c.Dir, seen);  // the rule of core/turn.h
    const int g = f < 0 ? i : f;  // noted even when nothing is destroyed, and never read then
    struck[count] = static_cast<std::uint16_t>(g | (kills & seen.LooksBefore) << 15);
    count += static_cast<int>(kills);
    c.Wait = 0;
    Advance(c);
    ++turns;
  });
  for (int k = 0; k < count; ++k) {
    const int f = struck[k] & ~kUndo;
    S.Arena.Vacate(f);
    --S.LiveCount[cells[f].Owner];
    TGivenEarly seen{w, turns};
    seen.LooksBefore = struck[k] >> 15;
    seen.Destroyed(cells[f], f, -1, 1);
  }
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
  // The kll turns that stand alone come first, out of the merge.
  if (w.Kills) {
    TCellSet alone;
    FindStrikesAlone<N>(w, ordered, alone);
    for (int k = 0; k < kTakenWords<N>; ++k) ordered[k] &= ~alone[k];
    turns += GiveStrikesAlone<N>(S, w, alone);
  }
  int drawn = 0;  // the draws up to this cell are given
  const auto drawUpTo = [&](int end) {
    // The generator's state in a register while it draws: in the game
    // state, every draw would wait for the last to be written back, as the
    // cells written between them might be the same bytes for all the
    // compiler knows.
    TRandom rng = S.Rng;
    for (; drawn < end; drawn = (drawn & ~63) + 64) {
      std::uint64_t m = draws[drawn >> 6] >> (drawn & 63) << (drawn & 63);  // from cell `drawn` on
      if (end - (drawn & ~63) < 64) m &= (std::uint64_t{1} << (end & 63)) - 1;  // before cell `end`
      for (; m != 0; m &= m - 1) {
        const int i = (drawn & ~63) + std::countr_zero(m);
        cells[i].Wait = 0;
        Rnd(rng, cells[i], regs[i], w.Cells[i].Entry);
        ++turns;
      }
    }
    S.Rng = rng;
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
