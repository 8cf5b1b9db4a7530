#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/records.h"
#include "core/table.h"

namespace tavik {

// A machine's code table: entries 1..100.
using TCode = TTable<TInstruction, 100>;
// A machine's twelve registers.
using TRegs = TTable<std::int8_t, 12>;

// A code entry as a turn reads it, worked out once per table: the opcode's
// number, and the operands with a register operand outside 1..12 made the
// plain 0 that it reads as, so that a register operand reads its register
// without a check. Four bytes, so that the cycle keeps beside each a few
// bytes of its own in one word.
struct TTurnEntry {
  static constexpr std::uint8_t kReadsA = 1, kReadsB = 2, kCopiesWhole = 4;

  std::uint8_t Kind;  // TOpcode
  std::int8_t A, B;   // a number, or the register 1..12 that an operand reads
  std::uint8_t Flags;

  bool ReadsA() const { return Flags & kReadsA; }
  bool ReadsB() const { return Flags & kReadsB; }
  // A crt whose slice is the whole table whatever the registers hold.
  bool CopiesWhole() const { return Flags & kCopiesWhole; }
};
static_assert(sizeof(TTurnEntry) == 4);

// The code tables of an arena's cells, each content stored once. A crowded
// arena holds a few dozen different tables in 1,600 cells: a mov carries its
// table along and a crt mostly copies one whole, so a cell refers to a table
// by a handle, and a turn reaches into tables that stay in the nearest
// caches. Tables are never written in place: a new content is looked up by
// its hash and shared when it exists. Every cell holds one reference; a
// table no cell refers to is free for the next new content.
//
// Handle 0 is the all-zero table that a cell never used holds. A new pool
// is an empty one in which every cell may hold it.
class TCodePool {
 public:
  using THandle = std::uint16_t;
  static constexpr int kCellCount = 40 * 40;
  // Each cell holds one table, and a write makes the new table before it
  // lets the old one go: one slot more, and the zero table's.
  static constexpr int kCapacity = kCellCount + 2;
  // A row of turn entries for every IP, so that reading one needs no check.
  static constexpr std::size_t kTurnRow = 256;

  TCodePool();
  // A copy takes the tables given out so far, not the whole capacity: a
  // round starts as a copy of a fresh game, whose pool holds none.
  TCodePool(const TCodePool& other) : TCodePool() { *this = other; }
  TCodePool& operator=(const TCodePool& other);

  const TCode& operator[](THandle h) const { return Tables[h]; }
  // The entries of table h as turns read them, by IP: 1..100 the entries,
  // every other IP no instruction.
  const TTurnEntry* Turns(THandle h) const { return TurnRows.get() + kTurnRow * h; }

  // The handle of a table with this content, with one more reference.
  THandle Intern(const TCode& code);
  void Hold(THandle h) {
    ++Refs[h];
    StrikerRefs += Strikes[h];
  }
  // Drops a reference; the zero table stays whatever its count says.
  void Release(THandle h) {
    StrikerRefs -= Strikes[h];
    if (--Refs[h] == 0 && h != 0) Free(h);
  }

  // How many tables are held now, the zero table not counted.
  int Live() const { return Used - FreeCount; }
  // Whether any reference held is to a table with a kll entry: without,
  // no machine can destroy another.
  bool AnyStriker() const { return StrikerRefs != 0; }

 private:
  static constexpr int kBuckets = 4096;
  void Free(THandle h);

  TCode Tables[kCapacity];  // each written when given out, the zero table's by the constructor
  // The turn entries of table h at row h; a row is written when its table
  // is made, so the memory of rows never used is never touched.
  std::unique_ptr<TTurnEntry[]> TurnRows;
  std::int32_t Refs[kCapacity]{};
  std::uint64_t Hashes[kCapacity]{};
  THandle Next[kCapacity]{};  // the next table in the same bucket, 0 for none
  THandle Buckets[kBuckets]{};
  THandle FreeList[kCapacity]{};
  std::uint8_t Strikes[kCapacity]{};  // 1: the table has a kll entry
  int FreeCount = 0;
  int Used = 0;         // slots given out so far, after slot 0
  int StrikerRefs = 0;  // references held to tables with a kll entry
};

}  // namespace tavik
