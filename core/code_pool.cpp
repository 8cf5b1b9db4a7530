#include "core/code_pool.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <cstring>

#include "core/instruction_facts.h"

namespace tavik {

namespace {

// Four independent lanes, so that the multiplications overlap: hashing a
// table costs about what copying it costs.
std::uint64_t HashOf(const TCode& code) {
  static_assert(sizeof code.Items == 100 * 8);
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  std::uint64_t lane[4] = {1, 2, 3, 4};
  for (int k = 0; k < 100; k += 4) {
    for (int j = 0; j < 4; ++j) {
      std::uint64_t word;
      std::memcpy(&word, &code.Items[k + j], sizeof word);
      lane[j] = (lane[j] ^ word) * kMul;
      lane[j] ^= lane[j] >> 29;
    }
  }
  return (lane[0] ^ (lane[1] << 1) ^ (lane[2] << 2) ^ (lane[3] << 3)) * kMul;
}

bool Same(const TCode& a, const TCode& b) { return std::memcmp(a.Items, b.Items, sizeof a.Items) == 0; }

bool HasKll(const TCode& code) {
  return std::any_of(code.begin(), code.end(), [](const TInstruction& e) { return e.Op.Opcode() == TOpcode::kll; });
}

// What a turn reads of each entry of code, a row of TCodePool::kTurnRow:
// entry k at k, no instruction at every other IP.
void DecodeTurns(const TCode& code, TTurnEntry* turns) {
  // The operand as a turn reads it, and whether it reads a register.
  const auto operand = [](std::int8_t value, std::uint8_t isReg, std::int8_t& out) {
    const bool reads = isReg && value >= 1 && value <= 12;
    out = isReg && !reads ? std::int8_t{0} : value;
    return reads;
  };
  std::fill_n(turns, TCodePool::kTurnRow, TTurnEntry{});
  for (int k = 1; k <= kCodeEntries; ++k) {
    const TInstruction& e = code[k];
    TTurnEntry& t = turns[k];
    t.Kind = static_cast<std::uint8_t>(e.Op.Opcode());
    const bool readsA = operand(e.A, e.AIsReg, t.A), readsB = operand(e.B, e.BIsReg, t.B);
    const bool whole = e.Op.Opcode() == TOpcode::crt && !readsA && !readsB && CrtSlice(k, t.A, t.B).Count() == kCodeEntries;
    t.Flags = static_cast<std::uint8_t>((readsA ? TTurnEntry::kReadsA : 0) | (readsB ? TTurnEntry::kReadsB : 0) |
                                        (whole ? TTurnEntry::kCopiesWhole : 0));
  }
}

}  // namespace

// The tables and their rows are left as they come, all but the zero
// table's: each is written before it is read.
TCodePool::TCodePool() : TurnRows(new TTurnEntry[kTurnRow * kCapacity]) {
  Tables[0] = TCode{};
  DecodeTurns(Tables[0], TurnRows.get());
}

TCodePool::THandle TCodePool::Intern(const TCode& code) {
  const std::uint64_t hash = HashOf(code);
  static const std::uint64_t kZeroHash = HashOf(TCode{});
  if (hash == kZeroHash && Same(code, Tables[0])) {
    ++Refs[0];
    return 0;
  }
  THandle& bucket = Buckets[hash % kBuckets];
  for (THandle h = bucket; h != 0; h = Next[h]) {
    if (Hashes[h] == hash && Same(Tables[h], code)) {
      Hold(h);
      return h;
    }
  }
  THandle h;
  if (FreeCount > 0) {
    h = FreeList[--FreeCount];
  } else {
    assert(Used + 1 < kCapacity);
    h = static_cast<THandle>(++Used);
  }
  Tables[h] = code;
  DecodeTurns(code, TurnRows.get() + kTurnRow * h);
  Refs[h] = 1;
  Strikes[h] = HasKll(code);
  StrikerRefs += Strikes[h];
  Hashes[h] = hash;
  Next[h] = bucket;
  bucket = h;
  return h;
}

TCodePool& TCodePool::operator=(const TCodePool& other) {
  if (this == &other) return *this;
  // Slots past Used are never read before Intern writes them.
  std::copy(other.Tables, other.Tables + other.Used + 1, Tables);
  std::copy_n(other.TurnRows.get(), kTurnRow * (other.Used + 1), TurnRows.get());
  std::copy(std::begin(other.Refs), std::end(other.Refs), Refs);
  std::copy(std::begin(other.Hashes), std::end(other.Hashes), Hashes);
  std::copy(std::begin(other.Next), std::end(other.Next), Next);
  std::copy(std::begin(other.Buckets), std::end(other.Buckets), Buckets);
  std::copy(std::begin(other.FreeList), std::end(other.FreeList), FreeList);
  std::copy(std::begin(other.Strikes), std::end(other.Strikes), Strikes);
  FreeCount = other.FreeCount;
  Used = other.Used;
  StrikerRefs = other.StrikerRefs;
  return *this;
}

void TCodePool::Free(THandle h) {
  THandle* link = &Buckets[Hashes[h] % kBuckets];
  while (*link != h) link = &Next[*link];
  *link = Next[h];
  FreeList[FreeCount++] = h;
}

}  // namespace tavik
