// The evolver's variation and selection, in-process: insertion and deletion
// keep every label where an assembler would keep it, every genome made is
// one the game reads back as written, and a generation comes out the same
// on any number of threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <set>

#include "core/instruction_facts.h"
#include "evolve/evolver.h"
#include "evolve/final.h"
#include "evolve/genome.h"
#include "evolve/variation.h"
#include "evolve/fitness.h"
#include "files/program_loader.h"

namespace tavik::evolve {
namespace {

// Drives the evolver's functions directly on genomes built by hand or drawn from a fixed seed, so
// a failing trial comes back the same on the next run. Phalanx is the hand-written genome whose
// jumps the edit tests work out by entry number, and the selection tests also use it as the
// opponent. Line and Target turn instructions into text and offsets into entry numbers, which is
// what the edit tests compare. ExpectPlayable is the common check on bred, random and tidied
// genomes. The selection tests then play whole generations, and the last two tests check the
// margin arithmetic and the choice of finalists on made-up numbers.
TRandom Seeded(std::uint64_t seed) {
  TRandom random;
  random.Seed(seed);
  return random;
}

// Phalanx, as its source reads once assembled: labels look = 1, kill = 8,
// grow = 10, last = 11.
TGenome Phalanx() {
  // Offsets count from the instruction's own entry, and entries count from 1: the jmp 5 in entry 3
  // goes to 8 (kill), the one in entry 5 to 10 (grow). The crt in entry 10 names the slice from 10
  // - 9 = 1 to 10 + 1 = 11, the whole program.
  return {MakeInstruction(TOpcode::scn),           MakeInstruction(TOpcode::cmp, 1, true, 2),
          MakeInstruction(TOpcode::jmp, 5),        MakeInstruction(TOpcode::cmp, 1, true, 0),
          MakeInstruction(TOpcode::jmp, 5),        MakeInstruction(TOpcode::trn, 1),
          MakeInstruction(TOpcode::jmp, -6),       MakeInstruction(TOpcode::kll),
          MakeInstruction(TOpcode::jmp, -8),       MakeInstruction(TOpcode::crt, -9, false, 1),
          MakeInstruction(TOpcode::jmp, -10)};
}

// Only the first character is dropped here; the instruction's own line end stays on, so callers
// that want the bare text cut the last character as well.
std::string Line(const TInstruction& i) { return ProgramText("", {i}).substr(1); }

// The entry (from 1) a jmp's target or a crt bound names.
int Target(const TGenome& g, int entry, bool last = false) {
  // Both operands of a crt are measured from the crt itself, not the end from the start. The
  // result may lie outside the genome, so callers check it before using it as an index.
  const TInstruction& i = g[static_cast<std::size_t>(entry - 1)];
  return entry + (last ? i.B : i.A);
}

TEST(EvolveGenomeTest, InsertionAndDeletionKeepLabelsAsAnAssemblerWould) {
  // At counts from 1. An insertion goes in front of entry At, so 12 on the eleven entries of
  // Phalanx appends; Count is the number of entries put in or taken out.
  struct TCase {
    const char* What;
    bool Insert;
    int At, Count;
    std::vector<std::string> Expected;  // the lines after the change
  };
  // Worked through for the second case: two entries go in at 4, so kill moves from 8 to 10 and the
  // jmp in entry 3 becomes 7. The jmp in entry 5 moves to 7 while grow moves from 10 to 12, so its
  // offset stays 5. The crt, now in entry 12, still starts at 1 and ends at 13, which gives -11,1.
  const std::vector<TCase> cases = {
      {"insert before the first entry: every backward jump to look follows it", true, 1, 1,
       {"mov", "scn", "cmp #1,2", "jmp 5", "cmp #1,0", "jmp 5", "trn 1", "jmp -6", "kll", "jmp -8", "crt -9,1", "jmp -10"}},
      {"insert inside the crt slice: the slice grows, kill and grow move", true, 4, 2,
       {"scn", "cmp #1,2", "jmp 7", "mov", "mov", "cmp #1,0", "jmp 5", "trn 1", "jmp -8", "kll", "jmp -10", "crt -11,1",
        "jmp -12"}},
      {"insert after the slice's last entry: the slice stays as it is", true, 12, 1,
       {"scn", "cmp #1,2", "jmp 5", "cmp #1,0", "jmp 5", "trn 1", "jmp -6", "kll", "jmp -8", "crt -9,1", "jmp -10", "mov"}},
      {"delete a jump's target (kll): the label passes to the next entry", false, 8, 1,
       {"scn", "cmp #1,2", "jmp 5", "cmp #1,0", "jmp 4", "trn 1", "jmp -6", "jmp -7", "crt -8,1", "jmp -9"}},
      {"delete the slice's last entry: the slice ends before it", false, 11, 1,
       {"scn", "cmp #1,2", "jmp 5", "cmp #1,0", "jmp 5", "trn 1", "jmp -6", "kll", "jmp -8", "crt -9,0"}},
      {"delete the first entry (look): jumps to it land on what follows", false, 1, 1,
       {"cmp #1,2", "jmp 5", "cmp #1,0", "jmp 5", "trn 1", "jmp -5", "kll", "jmp -7", "crt -8,1", "jmp -9"}},
  };
  for (const TCase& c : cases) {
    TGenome g = Phalanx();
    // The inserted entries are mov, an opcode Phalanx does not have, so they stand out in the
    // expected lines.
    if (c.Insert) InsertBlock(g, c.At, TGenome(static_cast<std::size_t>(c.Count), MakeInstruction(TOpcode::mov)));
    else DeleteBlock(g, c.At, c.Count);
    std::vector<std::string> lines;
    for (const TInstruction& i : g) lines.push_back(Line(i).substr(0, Line(i).size() - 1));
    EXPECT_EQ(lines, c.Expected) << c.What;
  }
}

// Random insertions and deletions on random genomes: every literal jump
// target and crt bound that named a surviving instruction names it still.
TEST(EvolveGenomeTest, EveryTargetFollowsItsInstructionThroughRandomEdits) {
  TRandom random = Seeded(11);
  int checked = 0;
  for (int trial = 0; trial < 400; ++trial) {
    TGenome g = RandomGenome(random);
    // Each instruction's identity rides in a parallel list.
    std::vector<int> id(g.size());
    // Identities start at 1, which leaves 0 free to mean a target off the genome and -1 to mark
    // inserted entries.
    for (std::size_t k = 0; k < id.size(); ++k) id[k] = static_cast<int>(k) + 1;
    // Describes a genome's labels by identity instead of by position, so the maps taken before and
    // after an edit can be compared although the entries have moved.
    const auto targets = [&](const TGenome& genome, const std::vector<int>& ids) {
      std::map<std::pair<int, int>, int> named;  // (id, which operand) -> id named, or 0 off the genome
      for (int e = 1; e <= static_cast<int>(genome.size()); ++e) {
        const TInstruction& i = genome[static_cast<std::size_t>(e - 1)];
        // Turns an entry number into the identity found there. The range test comes first because
        // a jump may point outside the genome, where ids has nothing to read.
        const auto at = [&](int t) { return t >= 1 && t <= static_cast<int>(genome.size()) ? ids[static_cast<std::size_t>(t - 1)] : 0; };
        if (OffsetA(i)) named[{ids[static_cast<std::size_t>(e - 1)], 1}] = at(Target(genome, e));
        if (OffsetB(i)) named[{ids[static_cast<std::size_t>(e - 1)], 2}] = at(Target(genome, e, true));
      }
      return named;
    };
    const auto before = targets(g, id);
    const int n = static_cast<int>(g.size());
    std::set<int> gone;
    if (random.Below(2) == 0) {
      // One more than the genome's length is a valid place here, as it appends; a deletion below
      // has to start on an existing entry.
      const int at = 1 + static_cast<int>(random.Below(static_cast<std::uint32_t>(n + 1)));
      const int count = 1 + static_cast<int>(random.Below(4));
      InsertBlock(g, at, TGenome(static_cast<std::size_t>(count), MakeInstruction(TOpcode::scn)));
      // The identities get the same edit as the genome, at index at - 1. If a label slipped onto
      // an inserted entry, the map would name -1 for it and the comparison below would fail.
      id.insert(id.begin() + (at - 1), static_cast<std::size_t>(count), -1);
    } else {
      const int at = 1 + static_cast<int>(random.Below(static_cast<std::uint32_t>(n)));
      // The count is held to what is left from at to the end: with 10 entries and at = 9, at most
      // min(3, 2) = 2 go.
      const int count = 1 + static_cast<int>(random.Below(static_cast<std::uint32_t>(std::min(3, n - at + 1))));
      DeleteBlock(g, at, count);
      // The identities have to be noted before the erase below, which moves later ones into these
      // positions.
      for (int k = 0; k < count; ++k) gone.insert(id[static_cast<std::size_t>(at - 1 + k)]);
      id.erase(id.begin() + (at - 1), id.begin() + (at - 1 + count));
    }
    const auto after = targets(g, id);
    for (const auto& [operand, target] : before) {
      // Three kinds of operand are left out: those of a deleted instruction, those whose target
      // was deleted, as such a label must pass to another entry, and those that pointed off the
      // genome to begin with.
      if (gone.contains(operand.first) || gone.contains(target) || target == 0) continue;
      ASSERT_TRUE(after.contains(operand)) << "trial " << trial;
      EXPECT_EQ(after.at(operand), target) << "trial " << trial << ": instruction " << operand.first << " operand "
                                           << operand.second;
      ++checked;
    }
  }
  // Guards against a test that passes by skipping: if nearly all operands fell under the
  // exceptions above, the comparisons would prove little.
  EXPECT_GT(checked, 1000);
}

// What the game reads back from a genome's program file is the genome.
void ExpectPlayable(const TGenome& g, const std::string& what) {
  // A failed ASSERT leaves only this function, not the test that called it, so a caller that must
  // not go on has to look at HasFailure itself.
  ASSERT_GE(g.size(), 1u) << what;
  ASSERT_LE(g.size(), static_cast<std::size_t>(kCodeEntries)) << what;
  for (const TInstruction& i : g) {
    const TOpcode op = i.Op.Opcode();
    ASSERT_NE(op, TOpcode::None) << what;
    if (i.AIsReg) {
      EXPECT_TRUE(i.A >= 1 && i.A <= 12) << what << ": " << Line(i);
    }
    if (i.BIsReg) {
      EXPECT_TRUE(i.B >= 1 && i.B <= 12) << what << ": " << Line(i);
    }
    // An operand the opcode does not take has to be a literal zero, so that no leftover value from
    // an earlier opcode stays behind in a mutated instruction.
    if (!OperandsOf(op).A) {
      EXPECT_TRUE(i.A == 0 && !i.AIsReg) << what << ": " << Line(i);
    }
    if (!OperandsOf(op).B) {
      EXPECT_TRUE(i.B == 0 && !i.BIsReg) << what << ": " << Line(i);
    }
  }
  // The round trip goes from genome to text, through the loader into a zeroed record, and back to
  // a genome of the n entries the loader reports. The two texts are compared, which covers the
  // order and number of instructions as well as their operands.
  TProgram program{};
  const int n = ReadProgramBytes(ProgramText("Name", g), program);
  EXPECT_EQ(ProgramText("Name", GenomeOf(program, n)), ProgramText("Name", g)) << what;
}

TEST(EvolveVariationTest, EveryGenomeMadeIsOneTheGameReadsAsWritten) {
  TRandom random = Seeded(5);
  // The two parents are replaced in turn by their children, so the checks reach genomes many steps
  // away from Phalanx and from the first random one. Each third step is a crossover, the other two
  // mutate a.
  TGenome a = Phalanx(), b = RandomGenome(random);
  for (int k = 0; k < 3000; ++k) {
    const TGenome child = k % 3 == 0 ? Crossover(random, a, b) : Mutate(random, a);
    ExpectPlayable(child, "child " + std::to_string(k));
    // Stops at the first bad child, which would otherwise become a parent and fail again in its
    // descendants. A child of 95 entries or more is still checked, but a new random genome takes
    // its place as a parent.
    if (HasFailure()) return;
    (k % 2 == 0 ? a : b) = child.size() < 95 ? child : RandomGenome(random);
  }
}

TEST(EvolveVariationTest, RandomProgramsLookDecideStrikeBuildTurnAndLoop) {
  TRandom random = Seeded(3);
  for (int k = 0; k < 200; ++k) {
    const TGenome g = RandomGenome(random);
    ExpectPlayable(g, "random " + std::to_string(k));
    std::set<TOpcode> ops;
    for (const TInstruction& i : g) ops.insert(i.Op.Opcode());
    for (const TOpcode op : {TOpcode::scn, TOpcode::cmp, TOpcode::kll, TOpcode::crt, TOpcode::trn, TOpcode::jmp})
      EXPECT_TRUE(ops.contains(op)) << "random " << k << " has no " << OpcodeName(op);
    const int n = static_cast<int>(g.size());
    for (int e = 1; e <= n; ++e) {
      const TInstruction& i = g[static_cast<std::size_t>(e - 1)];
      // Random programs are held to more than edited ones: their literal targets must lie inside
      // the genome, and a crt's slice may not end before it starts.
      if (OffsetA(i)) {
        EXPECT_TRUE(Target(g, e) >= 1 && Target(g, e) <= n) << "random " << k << " entry " << e;
      }
      if (OffsetB(i)) {
        EXPECT_TRUE(Target(g, e, true) >= Target(g, e) && Target(g, e, true) <= n) << "random " << k;
      }
    }
  }
}

// A small field and short rounds: a generation played on one thread and on
// two ranks the same programs with the same scores.
TEST(EvolveSelectionTest, AGenerationIsTheSameOnOneThreadAndOnTwo) {
  TField field;
  field.Setup.CycleLimit = 3000;
  TProgram phalanx{};
  ReadProgramBytes(ProgramText("Phalanx", Phalanx()), phalanx);
  field.Opponents = {phalanx};
  // One digest goes with each opponent, in the same order.
  field.Digests = {"sha256:phalanx"};
  const TEvolveSettings s{4, 4, 99};
  const std::vector<TCandidate> first = FirstCandidates(s, {});
  ASSERT_EQ(first.size(), 8u);
  // Holds one ranking for each thread count, the one-thread result first.
  std::vector<std::vector<std::pair<std::string, std::int64_t>>> ranked;
  for (const unsigned threads : {1u, 2u}) {
    // The second generation is bred from the survivors of the first, so a difference that the
    // thread count made in either one shows up in the final ranking.
    const TGenerationResult one = PlayGeneration(s, 1, first, field, threads, nullptr, {});
    const TGenerationResult two = PlayGeneration(s, 2, NextCandidates(s, 2, one.Survivors), field, threads, nullptr, {});
    ranked.emplace_back();
    // Names and points are kept in the order of the survivors, so two candidates changing places
    // counts as a difference even when the scores are the same.
    for (const TCandidate& c : two.Survivors) ranked.back().emplace_back(c.Name, c.Score.Points);
    EXPECT_EQ(two.Survivors.size(), 4u);
    EXPECT_EQ(two.Evaluations, 8);
  }
  EXPECT_EQ(ranked[0], ranked[1]);
}

// Once the population is scored in full, a candidate that cannot beat the
// last survivor stops short, and never survives.
TEST(EvolveSelectionTest, HopelessCandidatesStopShortOfTheCut) {
  TField field;
  field.Setup.CycleLimit = 3000;
  TProgram phalanx{};
  ReadProgramBytes(ProgramText("Phalanx", Phalanx()), phalanx);
  field.Opponents = {phalanx, phalanx, phalanx};
  field.Digests = {"a", "b", "c"};
  // Phalanx itself first, then programs that only stall: once Phalanx is
  // scored, a staller loses its first rounds and cannot catch up.
  const TEvolveSettings s{1, 4, 1};
  // The staller is a single jmp 0, which jumps to itself for ever. The order of the list matters:
  // with one place to fill, Phalanx has to be scored first to set the mark that the staller cannot
  // reach.
  std::vector<TCandidate> candidates = {MakeCandidate(Phalanx(), "phalanx.prg", 1),
                                        MakeCandidate({MakeInstruction(TOpcode::jmp, 0)}, "staller", 1)};
  // Played on one thread, so that the staller is not already under way while Phalanx is still
  // being scored.
  const TGenerationResult g = PlayGeneration(s, 1, candidates, field, 1, nullptr, {});
  ASSERT_EQ(g.Survivors.size(), 1u);
  // The text given to MakeCandidate as its second argument comes back as Parents, which tells here
  // which of the two survived.
  EXPECT_EQ(g.Survivors[0].Parents, "phalanx.prg");
  EXPECT_EQ(g.StoppedEarly, 1);
  // The candidate that stopped short is counted as an evaluation too.
  EXPECT_EQ(g.Evaluations, 2);
}

// Entries no machine can run go, and every label stays on its
// instruction: the program's machines do just what they did.
TEST(EvolveGenomeTest, DeadCodeGoesWithLabelsKept) {
  const auto lines = [](const TGenome& g) {
    std::vector<std::string> out;
    for (const TInstruction& i : g) out.push_back(Line(i).substr(0, Line(i).size() - 1));
    return out;
  };
  const TInstruction scn = MakeInstruction(TOpcode::scn), kll = MakeInstruction(TOpcode::kll);
  struct TCase {
    const char* What;
    TGenome Genome;
    std::vector<std::string> Expected;
  };
  // Worked through for the third case: the crt in entry 1 names the slice 4 to 7. Entries 3, 6 and
  // 7 are dead, so the start moves to 3 and the end falls back to the jmp that was entry 5 and is
  // now 4, which gives crt 2,3. In the last case the target 1 + 5 = 6 is three past the end of
  // three entries; with one entry left, three past the end is 4, hence jmp 3.
  const std::vector<TCase> cases = {
      {"after a jump back: gone, and the jump past it still lands on its instruction",
       {MakeInstruction(TOpcode::jmp, 3), kll, kll, scn, MakeInstruction(TOpcode::jmp, -1), kll},
       {"jmp 1", "scn", "jmp -1"}},
      {"the entry a cmp may skip to stays, and so does the one after it",
       {MakeInstruction(TOpcode::cmp, 1, true, 0), kll, MakeInstruction(TOpcode::jmp, -2), scn},
       {"cmp #1,0", "kll", "jmp -2"}},
      {"a slice's start runs in the new machine; its last entry, dead, passes to the one before",
       {MakeInstruction(TOpcode::crt, 3, false, 6), MakeInstruction(TOpcode::jmp, -1), scn, kll,
        MakeInstruction(TOpcode::jmp, -1), scn, scn},
       {"crt 2,3", "jmp -1", "kll", "jmp -1"}},
      {"a jump by a register may land anywhere: nothing goes",
       {MakeInstruction(TOpcode::jmp, 2, true), kll, scn}, {"jmp #2", "kll", "scn"}},
      {"a slice that starts at a register may start anywhere: nothing goes",
       {MakeInstruction(TOpcode::crt, 2, true, 3), MakeInstruction(TOpcode::jmp, -1), kll},
       {"crt #2,3", "jmp -1", "kll"}},
      {"a jump past the end lands as far past the new end, on an empty entry as before",
       {MakeInstruction(TOpcode::jmp, 5), scn, MakeInstruction(TOpcode::jmp, -2)}, {"jmp 3"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(lines(WithoutDeadCode(c.Genome)), c.Expected) << c.What;
}

// Bred programs without their dead code play exactly as they did: the
// same code runs, labels kept, on random genomes bred as a run breeds.
TEST(EvolveGenomeTest, ProgramsWithoutDeadCodePlayAsBefore) {
  TRandom random = Seeded(17);
  TField field;
  field.Setup.CycleLimit = 1500;
  TProgram phalanx{};
  FillProgram("Phalanx", Phalanx(), phalanx);
  field.Opponents = {phalanx};
  int shorter = 0;
  TGenome g = RandomGenome(random);
  for (int k = 0; k < 60; ++k) {
    // Even steps mutate and odd steps cross with a fresh random genome. Breeding goes on from g
    // itself, not from the tidied copy, so dead code can build up over the steps.
    g = k % 2 == 0 ? Mutate(random, g) : Crossover(random, g, RandomGenome(random));
    const TGenome tidy = WithoutDeadCode(g);
    ExpectPlayable(tidy, "tidy " + std::to_string(k));
    EXPECT_EQ(ProgramText("", WithoutDeadCode(tidy)), ProgramText("", tidy)) << "tidy " << k << ": nothing more goes";
    // With the length unchanged no entry was taken out, so there is nothing to compare by playing.
    if (tidy.size() == g.size()) continue;
    ++shorter;
    TProgram before{}, after{};
    FillProgram("Ev", g, before);
    FillProgram("Ev", tidy, after);
    // Both programs are evaluated with the same arguments, among them the number 99 + k, and carry
    // the same name, so that the removed entries are the only difference between the two calls.
    const auto one = Evaluate(before, field, 4, 99 + static_cast<std::uint64_t>(k), 0, 1);
    const auto two = Evaluate(after, field, 4, 99 + static_cast<std::uint64_t>(k), 0, 1);
    // Both results are tested before they are read, as Evaluate may return without one.
    ASSERT_TRUE(one && two);
    EXPECT_EQ(std::make_tuple(one->Wins, one->Draws, one->Losses), std::make_tuple(two->Wins, two->Draws, two->Losses))
        << "tidy " << k;
  }
  EXPECT_GT(shorter, 5) << "bred programs carry dead code to take away";
}

TEST(EvolveFinalTest, TheMarginIsTheIntervalOfTheMeanPointsARound) {
  EXPECT_DOUBLE_EQ(MeanPointsMargin(100, 0, 100), 0.0) << "all won: no spread";
  // Half won, half lost: a mean of 1.5 with a standard deviation of
  // 1.5 * sqrt(100 / 99), and 1.96 standard errors of the mean of 100.
  EXPECT_NEAR(MeanPointsMargin(50, 0, 100), 1.96 * 1.5 * std::sqrt(100.0 / 99) / 10, 1e-12);
  // The margin for n rounds here is 1.96 * 1.5 * sqrt(n / (n - 1)) / sqrt(n). Going from 100 to
  // 400 rounds halves the last factor, and the square root of 99 / 399 * 4 corrects for n - 1, so
  // the match is exact and not just close to half.
  EXPECT_NEAR(MeanPointsMargin(200, 0, 400), MeanPointsMargin(50, 0, 100) / 2 * std::sqrt(99.0 / 399 * 4), 1e-12)
      << "four times the rounds, half the width";
  // The spread divides by n - 1, which is 0 for a single round; the margin is then 3, the full
  // range of points a round can give.
  EXPECT_EQ(MeanPointsMargin(0, 1, 1), 3) << "one round tells nothing of the spread";
  EXPECT_DOUBLE_EQ(MeanPoints(150, 100), 1.5);
}

TEST(EvolveFinalTest, FinalistsAreTheBestSurvivorsAndTheArchivesBestOnceEach) {
  std::vector<TCandidate> survivors;
  std::vector<TGenerationRecord> history;
  TRandom random = Seeded(8);
  std::vector<TCandidate> programs;
  // Draws until there are twenty programs with different names, because the checks below tell
  // programs apart by name and a repeat would count as one finalist.
  while (programs.size() < 20) {
    TCandidate c = MakeCandidate(RandomGenome(random), "random", 1);
    if (std::none_of(programs.begin(), programs.end(), [&](const TCandidate& p) { return p.Name == c.Name; }))
      programs.push_back(c);
  }
  for (int k = 0; k < 8; ++k) survivors.push_back(programs[static_cast<std::size_t>(k)]);
  // Twelve generations: survivor 1 was the best of the last, and programs
  // 8.. the bests before, two of them twice.
  const std::vector<std::pair<int, double>> bests = {{8, 50}, {9, 70}, {9, 71}, {10, 60}, {11, 90}, {12, 40},
                                                     {13, 90}, {14, 30}, {15, 80}, {15, 10}, {16, 85}, {0, 99}};
  // Index g stands for generation g + 1, so {13, 90} at index 6 is the best of generation 7.
  for (std::size_t g = 0; g < bests.size(); ++g) {
    const TCandidate& c = programs[static_cast<std::size_t>(bests[g].first)];
    history.push_back({static_cast<int>(g) + 1, bests[g].second, 0, 1, 0, 0, c.Name, c.Text});
  }
  const std::vector<TFinalist> finalists = Finalists(12, survivors, history);
  std::vector<std::string> names, entries;
  for (const TFinalist& f : finalists) {
    names.push_back(f.Candidate.Name);
    entries.push_back(f.Entry);
  }
  // Five of the ten come from the eight survivors and five from the history. Program 9 appears
  // once, for its 71 in generation 3 and not its 70 in generation 2, and program 15 for its 80 and
  // not its 10.
  ASSERT_EQ(finalists.size(), 10u);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(names[static_cast<std::size_t>(k)], programs[static_cast<std::size_t>(k)].Name);
    EXPECT_EQ(entries[static_cast<std::size_t>(k)], "survivor " + std::to_string(k + 1) + " of generation 12");
  }
  // By the score each had, the later first among equals; survivor 1 is in
  // already.
  EXPECT_EQ(std::vector<std::string>(entries.begin() + 5, entries.end()),
            (std::vector<std::string>{"best of generation 7", "best of generation 5", "best of generation 11",
                                      "best of generation 9", "best of generation 3"}));
  EXPECT_EQ(names[5], programs[13].Name);
  EXPECT_EQ(finalists[5].Candidate.Text, programs[13].Text) << "made again from the history's text";
  // Counts back from the last generation for as long as the best program is the same: program 0
  // led only generation 12. Giving that record the name of generation 11's best makes it two.
  EXPECT_EQ(GenerationsHeld(history), 1);
  history.back().BestName = history[10].BestName;
  EXPECT_EQ(GenerationsHeld(history), 2);
}

}  // namespace
}  // namespace tavik::evolve
