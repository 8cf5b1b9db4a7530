#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "core/code_pool.h"
#include "core/instruction_facts.h"
#include "core/random.h"
#include "core/records.h"
#include "core/table.h"
#include "core/turn_order.h"

namespace tavik {

// The arena: 40 x 40 cells, addressed by column X and row Y from 1. Only the
// active square (1..GridSize) is ever visited. The cells are stored row by row,
// which is the order in which a cycle visits them. What a machine carries
// beside its cell lies in parallel tables by the same index: its code table,
// shared with every cell of the same code (Pool), its registers, its name
// and its colour.
struct TArena {
  static constexpr int Side = 40;

  static constexpr int kWords = Side * Side / 64;

  TCell Cells[Side * Side];
  TCodePool::THandle Handles[Side * Side];  // of each cell's table in Pool
  TRegs CellRegs[Side * Side];
  TName Names[Side * Side];
  std::uint32_t Colors[Side * Side];  // red + 256 * green + 65536 * blue
  TCodePool Pool;
  // The cells of the active square that hold a machine, bit i % 64 of word
  // i / 64 for storage index i: the cells a cycle visits, so that a sparse
  // arena costs what its machines cost. Whatever in the game places, moves
  // or destroys a machine keeps it in step with Free, through Take and
  // Vacate; FindTaken reads it off Free afresh.
  std::uint64_t Taken[kWords];
  int TakenCount;  // of bits in Taken, kept beside them: counting costs a call per word on plain x86-64
  // Bumped whenever the game writes a code table of the active square (a
  // crt fills one, a mov copies one, a match start empties them): while it
  // stands still, every table stands as it was.
  std::uint64_t CodeWrites;
  // The number the next machine placed or made gets (TCell::Machine).
  std::uint16_t NextMachine;

  static constexpr int Index(int X, int Y) { return (Y - 1) * Side + (X - 1); }

  // A machine comes to the free cell i, or leaves the taken cell i.
  void Take(int i) {
    Cells[i].Free = 0;
    Taken[i >> 6] |= std::uint64_t{1} << (i & 63);
    ++TakenCount;
  }
  void Vacate(int i) { VacateIf(i, 1); }
  // Vacate(i) when yes is 1, nothing when it is 0: without a jump.
  void VacateIf(int i, unsigned yes) {
    Cells[i].Free = static_cast<std::uint8_t>(Cells[i].Free | yes);
    Taken[i >> 6] &= ~(std::uint64_t{yes} << (i & 63));
    TakenCount -= static_cast<int>(yes);
  }
  // Takes no cell, leaving Free as it is.
  void ForgetTaken();
  // Marks every cell free and takes nothing.
  void VacateAll();
  // Taken as Free says, over the active square 1..gridSize.
  void FindTaken(int gridSize);

  TCell& operator()(int X, int Y) { return Cells[Index(X, Y)]; }
  const TCell& operator()(int X, int Y) const { return Cells[Index(X, Y)]; }

  // What the machine in a cell carries (or what a freed cell kept).
  const TCode& Code(int i) const { return Pool[Handles[i]]; }
  const TCode& Code(int X, int Y) const { return Code(Index(X, Y)); }
  TRegs& Regs(int X, int Y) { return CellRegs[Index(X, Y)]; }
  const TRegs& Regs(int X, int Y) const { return CellRegs[Index(X, Y)]; }
  TName& Name(int X, int Y) { return Names[Index(X, Y)]; }
  const TName& Name(int X, int Y) const { return Names[Index(X, Y)]; }
  std::uint32_t& Color(int X, int Y) { return Colors[Index(X, Y)]; }
  std::uint32_t Color(int X, int Y) const { return Colors[Index(X, Y)]; }

  // Gives cell i a table of this content. CodeWrites is the caller's to bump.
  void SetCode(int i, const TCode& code) {
    const TCodePool::THandle old = Handles[i];
    Handles[i] = Pool.Intern(code);
    Pool.Release(old);
  }
  // Cell `to` carries what cell `from` carries: table, registers, name and
  // colour (a mov; the cell itself is the caller's).
  void CopyCarried(int from, int to) {
    Pool.Hold(Handles[from]);
    Pool.Release(Handles[to]);
    Handles[to] = Handles[from];
    CellRegs[to] = CellRegs[from];
    Names[to] = Names[from];
    Colors[to] = Colors[from];
  }
  // Cell i carries a fresh copy of a loaded program.
  void Place(int i, const TProgram& program) {
    SetCode(i, program.Code);
    CellRegs[i] = program.Regs;
    Names[i] = program.Name;
    Colors[i] = program.Color;
  }
  // What crt writes into cell `to`: the slice of cell `from`'s table that
  // CrtSlice(ip, a, b) names over `to`'s own, which keeps every other entry.
  void WriteSlice(int from, int ip, int a, int b, int to);
  // The same for a slice of the whole table: cell `to` takes `from`'s table.
  void WriteWhole(int from, int to) {
    const TCodePool::THandle source = Handles[from];
    if (source == Handles[to]) return;  // most often so: a machine made where its kin died
    Pool.Hold(source);
    Pool.Release(Handles[to]);
    Handles[to] = source;
  }
};

inline void TArena::WriteSlice(int from, int ip, int a, int b, int to) {
  const TCrtSlice slice = CrtSlice(ip, a, b);
  if (slice.Empty()) return;
  if (slice.Count() == kCodeEntries) return WriteWhole(from, to);  // entry for entry, the creator's own
  const TCodePool::THandle source = Handles[from], old = Handles[to];
  const TInstruction* copied = &Pool[source][slice.FirstSource(ip)];
  const std::size_t bytes = static_cast<std::size_t>(slice.Count()) * sizeof(TInstruction);
  if (std::memcmp(&Pool[old][slice.FirstDestination()], copied, bytes) == 0) return;  // already so
  TCode code = Pool[old];
  std::memcpy(&code[slice.FirstDestination()], copied, bytes);
  Handles[to] = Pool.Intern(code);
  Pool.Release(old);
}

// One delay per opcode, indexed by the opcode; 0 to 255 cycles.
struct TOpcodeDelays {
  std::uint8_t Items[kOpcodeCount + 1];  // Items[0] belongs to no opcode

  std::uint8_t& operator[](TOpcode op) { return Items[static_cast<int>(op)]; }
  std::uint8_t operator[](TOpcode op) const { return Items[static_cast<int>(op)]; }
};

// Work done by a game since it was created, for the statistics of the
// command-line tool and the benchmarks.
struct TRunStats {
  std::uint64_t Cycles;         // every cycle the matches counted, the winning ones included
  std::uint64_t MachineTurns;   // every turn given: waiting, stalled or executing
  std::uint64_t CyclesSkipped;  // of Cycles, those a draw decided early did not run
  // Of the cycles run, those whose turns were given each way: in visiting
  // order, grouped by kind, wide (eight cells at a time). By ETurnWay, then wide.
  std::uint64_t CyclesGiven[3];

  std::uint64_t CyclesRun() const { return Cycles - CyclesSkipped; }
};
inline constexpr int kGivenWide = 2;  // CyclesGiven's index for wide cycles

inline constexpr int kMaxPrograms = 30;
inline constexpr int kLargeGrid = 40;
inline constexpr int kSmallGrid = 20;
inline constexpr std::int32_t kTournamentCycleLimit = 50000;

// The whole state of one match: what the rules read and change, and nothing
// of whoever shows it (the window keeps its own session beside it). A
// value-initialised object is the zero-filled state a game starts from;
// ApplyStartupDefaults then sets what a new game has. The window owns one;
// the command-line tool, the hill and the evolver one per match or thread.
// Its arena has room for 1,600 different code tables, so keep it on the heap.
struct TGameState {
  TArena Arena;
  TTable<TProgram, kMaxPrograms> Programs;     // 1..ProgramCount are loaded
  TTable<std::int32_t, kMaxPrograms> LiveCount;
  TTable<std::uint32_t, kMaxPrograms> Palette;
  TOpcodeDelays OpcodeDelay;

  std::int32_t GridSize;      // 40 or 20
  std::uint8_t ProgramCount;  // 0..30
  std::uint8_t Winner;        // 0 = none
  std::int32_t CycleCount;
  std::uint8_t IsDraw;

  TRandom Rng;
  TRunStats Stats;
  TTurnOrder TurnOrder;
};

// RGB(r, g, b) as the game stores colours.
constexpr std::uint32_t RGB(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return r + 256 * g + 65536 * b;
}

// The colour of each program slot, 1 to 30.
extern const TTable<std::uint32_t, kMaxPrograms> kPalette;

// The defaults of a new game: no result, no programs, every cell free, the
// palette, the large arena, all delays 0.
void ApplyStartupDefaults(TGameState& S);

// Selects the arena size, 40 or 20 (the window picks the look that goes with it).
void SelectGrid(TGameState& S, int gridSize);

// Marks every cell of the active square free and changes nothing else.
void ClearArena(TGameState& S);

}  // namespace tavik
