/*
 * Edits programs as lists of instructions and turns them into program text and back.
 * MakeInstruction puts operands into canonical form, and GenomeOf passes a loaded program's
 * entries through it. ProgramText writes the file text, which FillProgram gives to the loader's
 * own reader. InsertBlock and DeleteBlock change the list together with a parallel list of old
 * entry numbers, from which Retarget then works out the literal offsets anew. WithoutDeadCode is
 * built on DeleteBlock, so its deletions keep offsets in step too.
 */
#include "evolve/genome.h"

#include <algorithm>

#include "core/instruction_facts.h"
#include "files/program_loader.h"
#include "files/source_assembler.h"

namespace tavik::evolve {

namespace {

// Pins a value to the ends of the operand's range instead of letting it wrap: 130 becomes 127, not
// -126.
std::int8_t Byte(int value) { return static_cast<std::int8_t>(std::clamp(value, -128, 127)); }

// Moves every literal offset of the genome's instructions from the entry
// numbering before a change to the one after: entry e (or the target t) is
// now at moved(e) (moved(t)), and a slice's last entry at movedLast(t).
template <class Moved, class MovedLast>
void Retarget(TGenome& genome, const std::vector<int>& oldEntry, Moved moved, MovedLast movedLast) {
  // oldEntry runs parallel to the genome as it is after the change. With two entries put in before
  // entry 3, a jmp at entry 1 with offset 3 named entry 4; moved(4) is 6, so its offset becomes 6
  // - 1 = 5.
  for (std::size_t k = 0; k < genome.size(); ++k) {
    const int before = oldEntry[k];
    if (before == 0) continue;  // a newly put instruction keeps its own offsets
    TInstruction& i = genome[k];
    const int now = static_cast<int>(k) + 1;
    if (OffsetA(i)) i.A = Byte(moved(before + i.A) - now);
    if (OffsetB(i)) i.B = Byte(movedLast(before + i.B) - now);
  }
}

}  // namespace

TInstruction MakeInstruction(TOpcode op, int a, bool aIsReg, int b, bool bIsReg) {
  const TOperandUse use = OperandsOf(op);
  TInstruction i{};
  i.Op.Assign(OpcodeName(op));
  i.A = use.A ? Byte(a) : 0;
  i.AIsReg = use.A && aIsReg ? 1 : 0;
  i.B = use.B ? Byte(b) : 0;
  i.BIsReg = use.B && bIsReg ? 1 : 0;
  // A register operand outside 1 to 12 goes to the nearer end, so 0 becomes 1 and 15 becomes 12.
  if (i.AIsReg) i.A = static_cast<std::int8_t>(std::clamp<int>(i.A, 1, 12));
  if (i.BIsReg) i.B = static_cast<std::int8_t>(std::clamp<int>(i.B, 1, 12));
  return i;
}

std::string ProgramText(const std::string& name, const TGenome& genome) {
  std::string text = name + "\n";
  for (const TInstruction& i : genome) {
    const TOpcode op = i.Op.Opcode();
    text += InstructionLine(op, OperandsOf(op).Count(), i.A, i.AIsReg != 0, i.B, i.BIsReg != 0) + "\n";
  }
  return text;
}

TGenome GenomeOf(const TProgram& program, int instructions) {
  TGenome genome;
  // Code is read from index 1, while the genome is filled from index 0: entry e ends up at
  // genome[e - 1].
  for (int e = 1; e <= std::min(instructions, kCodeEntries); ++e) {
    const TInstruction& i = program.Code[e];
    const TOpcode op = i.Op.Opcode();
    if (op == TOpcode::None) genome.push_back(MakeInstruction(TOpcode::trn, 2));
    else genome.push_back(MakeInstruction(op, i.A, i.AIsReg != 0, i.B, i.BIsReg != 0));
  }
  return genome;
}

void FillProgram(const std::string& name, const TGenome& genome, TProgram& program) {
  // Clears what the caller's object held before, so that nothing of an earlier program stays
  // behind the new one.
  program = TProgram{};
  ReadProgramBytes(ProgramText(name, genome), program);
}

bool OffsetA(const TInstruction& i) { return TakesOffsetA(i.Op.Opcode()) && i.AIsReg == 0; }
bool OffsetB(const TInstruction& i) { return TakesOffsetB(i.Op.Opcode()) && i.BIsReg == 0; }

void InsertBlock(TGenome& genome, int at, const TGenome& block) {
  const int k = static_cast<int>(block.size());
  std::vector<int> oldEntry(genome.size());
  for (std::size_t e = 0; e < genome.size(); ++e) oldEntry[e] = static_cast<int>(e) + 1;
  genome.insert(genome.begin() + (at - 1), block.begin(), block.end());
  // The zeros mark the block's entries as new, which makes Retarget pass over them.
  oldEntry.insert(oldEntry.begin() + (at - 1), static_cast<std::size_t>(k), 0);
  // With at = 3 and a block of 2, target 3 becomes 5 and target 2 stays: a jump to the old entry 3
  // still reaches that instruction, not the block.
  const auto moved = [&](int t) { return t >= at ? t + k : t; };
  Retarget(genome, oldEntry, moved, moved);
}

// Entries at to at + count - 1 must all exist, since both erase calls take that range unchecked.
void DeleteBlock(TGenome& genome, int at, int count) {
  std::vector<int> oldEntry(genome.size());
  for (std::size_t e = 0; e < genome.size(); ++e) oldEntry[e] = static_cast<int>(e) + 1;
  genome.erase(genome.begin() + (at - 1), genome.begin() + (at - 1 + count));
  oldEntry.erase(oldEntry.begin() + (at - 1), oldEntry.begin() + (at - 1 + count));
  const int end = at + count;  // the first entry after the deleted ones
  // With at = 3 and count = 2, end is 5: target 6 becomes 4, the deleted 3 and 4 become 3, and 2
  // stays. As a slice's last entry, 3 and 4 become 2 instead.
  const auto moved = [&](int t) { return t >= end ? t - count : t >= at ? at : t; };
  const auto movedLast = [&](int t) { return t >= end ? t - count : t >= at ? at - 1 : t; };
  Retarget(genome, oldEntry, moved, movedLast);
}

TGenome WithoutDeadCode(const TGenome& genome) {
  const auto at = [&](int j) -> const TInstruction& { return genome[static_cast<std::size_t>(j - 1)]; };
  // Worked out once, on the untouched genome, and indexed by its entry numbers from 1; the
  // deletions are made in the copy g.
  const auto runnable = RunnableEntries(static_cast<int>(genome.size()), at);
  TGenome g = genome;
  // From the last entry back, so that the entries still to look at keep
  // their numbers.
  for (int e = static_cast<int>(genome.size()); e >= 1; --e)
    if (!runnable[static_cast<std::size_t>(e)]) DeleteBlock(g, e, 1);
  return g;
}

}  // namespace tavik::evolve
