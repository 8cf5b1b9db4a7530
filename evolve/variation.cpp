#include "evolve/variation.h"

#include <algorithm>
#include <iterator>

#include "core/instruction_facts.h"

namespace tavik::evolve {

namespace {

int Pick(TRandom& random, int low, int high) {  // low..high, both included
  return low + static_cast<int>(random.Below(static_cast<std::uint32_t>(high - low + 1)));
}

bool Chance(TRandom& random, int percent) { return static_cast<int>(random.Below(100)) < percent; }

int Size(const TGenome& g) { return static_cast<int>(g.size()); }

// The opcodes of new instructions, as often as programs that win use them:
// looking and deciding most, then acting.
TOpcode RandomOpcode(TRandom& random) {
  static constexpr TOpcode kWeighted[] = {
      TOpcode::scn, TOpcode::scn, TOpcode::scn, TOpcode::cmp, TOpcode::cmp, TOpcode::cmp, TOpcode::cmp,
      TOpcode::jmp, TOpcode::jmp, TOpcode::jmp, TOpcode::jmp, TOpcode::kll, TOpcode::kll, TOpcode::kll,
      TOpcode::crt, TOpcode::crt, TOpcode::trn, TOpcode::trn, TOpcode::trn, TOpcode::mov, TOpcode::mov,
      TOpcode::set, TOpcode::add, TOpcode::rnd};
  return kWeighted[random.Below(std::size(kWeighted))];
}

// An entry of the genome that holds a jmp, or any entry when none does.
int JumpEntry(TRandom& random, const TGenome& g, int from) {
  std::vector<int> jumps;
  for (int e = from; e <= Size(g); ++e)
    if (g[static_cast<std::size_t>(e - 1)].Op.Opcode() == TOpcode::jmp) jumps.push_back(e);
  if (jumps.empty()) return Pick(random, from, Size(g));
  return jumps[random.Below(static_cast<std::uint32_t>(jumps.size()))];
}

// Points the jmp or crt at entry e (1-based) at entries of the genome; a
// slice ends in a jmp when it can.
void Aim(TRandom& random, TGenome& g, int e) {
  TInstruction& i = g[static_cast<std::size_t>(e - 1)];
  const int n = Size(g);
  if (i.Op.Opcode() == TOpcode::jmp) {
    int target = Pick(random, 1, n);
    if (target == e && n > 1) target = target == n ? 1 : target + 1;  // jmp 0 freezes the machine
    i = MakeInstruction(TOpcode::jmp, target - e);
  } else if (i.Op.Opcode() == TOpcode::crt) {
    const int first = Chance(random, 60) ? 1 : Pick(random, 1, n);
    const int last = Chance(random, 80) ? JumpEntry(random, g, first) : Pick(random, first, n);
    i = MakeInstruction(TOpcode::crt, first - e, false, std::max(first, last) - e, false);
  }
}

// A register a program keeps its own values in (scn writes register 1).
int OwnRegister(TRandom& random) { return Pick(random, 2, 12); }

// An instruction of opcode op at entry e of the genome, its operands drawn
// from the values that make sense for it.
TInstruction RandomInstruction(TRandom& random, TOpcode op) {
  switch (op) {
    case TOpcode::trn:
      return Chance(random, 85) ? MakeInstruction(op, Pick(random, 0, 1)) : MakeInstruction(op, OwnRegister(random), true);
    case TOpcode::cmp:
      // Most often: what scn saw against one of its answers.
      if (Chance(random, 75)) return MakeInstruction(op, 1, true, Pick(random, 0, 3));
      return MakeInstruction(op, OwnRegister(random), true, Pick(random, -4, 8), Chance(random, 20));
    case TOpcode::set:
      return MakeInstruction(op, OwnRegister(random), false, Pick(random, -4, 8), Chance(random, 20));
    case TOpcode::add:
      return MakeInstruction(op, OwnRegister(random), false, Chance(random, 70) ? Pick(random, -1, 1) : Pick(random, -8, 8));
    case TOpcode::rnd:
      return MakeInstruction(op, OwnRegister(random), false, Pick(random, 2, 4));
    default:
      return MakeInstruction(op);  // jmp and crt are aimed once they stand in the genome
  }
}

void InsertRandom(TRandom& random, TGenome& g) {
  const int at = Pick(random, 1, Size(g) + 1);
  const TOpcode op = RandomOpcode(random);
  InsertBlock(g, at, {RandomInstruction(random, op)});
  Aim(random, g, at);
}

// A number operand nudged or drawn afresh, a register operand moved to
// another register, or one turned into the other.
void ChangeOperand(TRandom& random, TInstruction& i, bool first) {
  const TOpcode op = i.Op.Opcode();
  int value = first ? i.A : i.B;
  bool reg = (first ? i.AIsReg : i.BIsReg) != 0;
  const bool names = first && WritesRegisterA(op);  // set 3,x writes register 3: a number names it
  if (Chance(random, 15) && !(first && TakesOffsetA(op)) && !(!first && TakesOffsetB(op))) {
    reg = !reg;
    value = reg || names ? Pick(random, 1, 12) : Pick(random, -2, 4);
  } else if (reg || names) {
    value = Pick(random, 1, 12);
  } else if (Chance(random, 70)) {
    value += Chance(random, 50) ? 1 : -1;
  } else {
    value = Pick(random, -128, 127);
  }
  i = first ? MakeInstruction(op, value, reg, i.B, i.BIsReg != 0) : MakeInstruction(op, i.A, i.AIsReg != 0, value, reg);
}

void MutateOnce(TRandom& random, TGenome& g) {
  const int n = Size(g);
  const int e = Pick(random, 1, n);
  TInstruction& i = g[static_cast<std::size_t>(e - 1)];
  const TOpcode op = i.Op.Opcode();
  switch (random.Below(8)) {
    case 0:  // a new opcode, with operands that suit it
      i = RandomInstruction(random, RandomOpcode(random));
      Aim(random, g, e);
      break;
    case 1:
    case 2:
      if (OperandsOf(op).Count() == 0) {
        i = RandomInstruction(random, RandomOpcode(random));
        Aim(random, g, e);
      } else if (TakesOffsetA(op) && Chance(random, 50)) {
        Aim(random, g, e);
      } else {
        ChangeOperand(random, i, !OperandsOf(op).B || Chance(random, 50));
      }
      break;
    case 3:
    case 4:
      if (n < kCodeEntries) InsertRandom(random, g);
      break;
    case 5:
      if (n > 1) DeleteBlock(g, e, 1);
      break;
    case 6: {  // a block copied elsewhere in the program
      const int last = Chance(random, 60) ? JumpEntry(random, g, e) : Pick(random, e, std::min(n, e + 5));
      const int count = last - e + 1;
      if (n + count > kCodeEntries) break;
      const TGenome block(g.begin() + (e - 1), g.begin() + last);
      InsertBlock(g, Pick(random, 1, n + 1), block);
      break;
    }
    default: {  // two neighbours swap places (offsets kept as written)
      if (e < n) std::swap(g[static_cast<std::size_t>(e - 1)], g[static_cast<std::size_t>(e)]);
      break;
    }
  }
}

}  // namespace

TGenome RandomGenome(TRandom& random) {
  const int n = Pick(random, 6, 16);
  TGenome g;
  g.push_back(MakeInstruction(TOpcode::scn));
  while (Size(g) < n - 1) g.push_back(RandomInstruction(random, RandomOpcode(random)));
  // Every program can look, decide, strike, build and turn: what it lacks
  // goes in among the rest.
  for (const TOpcode op : {TOpcode::cmp, TOpcode::kll, TOpcode::crt, TOpcode::trn}) {
    const bool has = std::any_of(g.begin(), g.end(), [&](const TInstruction& i) { return i.Op.Opcode() == op; });
    if (!has) g.insert(g.begin() + Pick(random, 1, Size(g)), RandomInstruction(random, op));
  }
  // And it loops back to the start.
  g.push_back(MakeInstruction(TOpcode::jmp, 1 - (Size(g) + 1)));
  for (int e = 1; e < Size(g); ++e) Aim(random, g, e);
  return g;
}

TGenome Mutate(TRandom& random, const TGenome& parent) {
  TGenome g = parent;
  const int changes = 1 + (Chance(random, 35) ? 1 : 0) + (Chance(random, 15) ? 1 : 0);
  for (int c = 0; c < changes; ++c) MutateOnce(random, g);
  return g;
}

TGenome Crossover(TRandom& random, const TGenome& first, const TGenome& second) {
  const int n = Size(second);
  const int from = Pick(random, 1, n);
  const int to = Chance(random, 70) ? JumpEntry(random, second, from) : Pick(random, from, n);
  const TGenome block(second.begin() + (from - 1), second.begin() + to);
  TGenome child = first;
  const int at = Pick(random, 1, Size(child));
  const int removed = std::min(Pick(random, 0, Size(block) + 2), Size(child) - at + 1);
  DeleteBlock(child, at, removed);
  if (Size(child) + Size(block) > kCodeEntries) return Mutate(random, first);
  InsertBlock(child, at, block);
  return child;
}

}  // namespace tavik::evolve
