#pragma once

#include "core/random.h"
#include "evolve/genome.h"

namespace tavik::evolve {

// Variation that knows the language. Every genome made here is one the
// game runs: instructions it knows, operands in their ranges, registers
// 1..12, at most 100 entries. Jumps and crt slices made afresh land on
// entries of the program, and a slice prefers to end in a jmp, so that a
// new machine loops in its own code instead of running past it.

// A plausible program to start from: looks (scn), decides (cmp #1 with
// what scn reports, then jmp), strikes (kll), builds (crt), turns and
// walks, and loops back to its start.
TGenome RandomGenome(TRandom& random);

// One or a few small changes: an opcode or an operand within its range, a
// register operand for a number or back, a jump or slice retargeted, an
// instruction inserted or deleted (labels kept), a block copied within.
TGenome Mutate(TRandom& random, const TGenome& parent);

// A block of the second parent (preferably ending in a jump) put in place
// of a block of the first, labels of both kept.
TGenome Crossover(TRandom& random, const TGenome& first, const TGenome& second);

}  // namespace tavik::evolve
