#pragma once

#include <string>
#include <vector>

#include "core/records.h"

namespace tavik::evolve {

// What the evolver breeds: a program's code, entry 1 first, 1 to 100
// instructions that the game knows, each with the operands it takes in
// their ranges (registers 1..12) and the operands it ignores left 0, so
// that the program file written from it reads back as the same genome.
using TGenome = std::vector<TInstruction>;

// An instruction with the operands it takes; those it ignores are left 0.
TInstruction MakeInstruction(TOpcode op, int a = 0, bool aIsReg = false, int b = 0, bool bIsReg = false);

// The program file of a genome under a name: the name line, then a line per
// entry.
std::string ProgramText(const std::string& name, const TGenome& genome);

// The genome of a loaded program's first `instructions` entries, each made
// canonical (MakeInstruction); an entry that is no instruction becomes the
// machine's "do nothing" turn, a trn with an operand that turns nowhere.
TGenome GenomeOf(const TProgram& program, int instructions);

// The program a genome stands for, as the game reads its file.
void FillProgram(const std::string& name, const TGenome& genome, TProgram& program);

// Whether the instruction's first (second) operand is a literal offset from
// the instruction itself: a jmp's target, a crt slice's first (last) entry.
bool OffsetA(const TInstruction& i);
bool OffsetB(const TInstruction& i);

// Insertion and deletion as an assembler with labels would see them: every
// literal jmp target and crt bound elsewhere in the genome keeps naming the
// instruction it named, wherever that moves. Entries count from 1.
//
// InsertBlock puts block before entry `at` (1..size + 1); the block's own
// offsets are kept as they are, so a block that jumps within itself still
// does. A target that is deleted passes to the next instruction, as a label
// above a deleted line would, except for a slice's last entry, which passes
// to the entry before, so that the slice does not grow. The caller keeps the
// genome within 100 entries.
void InsertBlock(TGenome& genome, int at, const TGenome& block);
void DeleteBlock(TGenome& genome, int at, int count);

// The genome without the entries that no machine of it can ever run
// (RunnableEntries), deleted as DeleteBlock deletes, labels kept: what every
// machine of it does is unchanged, and a check of the program it writes
// warns of nothing in code that never runs.
TGenome WithoutDeadCode(const TGenome& genome);

}  // namespace tavik::evolve
