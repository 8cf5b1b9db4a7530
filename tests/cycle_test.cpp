/*
 * Plays small hand-placed boards through StepCycle and checks the exact state each one leaves in
 * its cells. A test adds programs, uses the returned numbers as owners in the placements, starts
 * the match with StartWith and then steps a known number of cycles; special registers, waits or
 * IPs are mostly written into the cells between the start and the first step. Turns go row by row
 * from the top and left to right, so where machines stand decides who acts first, and many boards
 * rely on that. Y grows downward. A machine starts at IP 1, so n turns without delays, skips,
 * stalls or jumps leave it at n + 1.
 */
#include "core/cycle.h"

#include <gtest/gtest.h>

#include "game_fixture.h"

namespace tavik {
namespace {

using testing::AddProgram;
using testing::StartWith;

// Each test gets its own fixture and so its own game. Tests that run a table of cases put a new
// game in S for each case; the accessors look through S on every call and follow the change, but a
// reference taken from the earlier game dangles.
class CycleTest : public ::testing::Test {
 protected:
  std::unique_ptr<TGameState> S = testing::NewGame();
  const std::uint64_t Host = 1;

  TCell& At(int X, int Y) { return S->Arena(X, Y); }
  // Returns a copy, unlike At and RegsAt: it shows the machine as it was at the call, and later
  // steps do not change it.
  TProgram ProgAt(int X, int Y) const { return testing::CarriedBy(*S, X, Y); }
  TRegs& RegsAt(int X, int Y) { return S->Arena.Regs(X, Y); }
  void Step(int cycles = 1) {
    for (int i = 0; i < cycles; ++i) StepCycle(*S);
  }
};

// With a delay of 2 the first two turns only raise Wait to 1 and 2 while IP stays at 1; the third
// runs the mov, and the machine arrives with Wait back at 0.
TEST_F(CycleTest, DelayMakesAnInstructionRunOnItsDelayPlusFirstTurn) {
  S->OpcodeDelay[TOpcode::mov] = 2;
  const int k = AddProgram(*S, {"mov"});
  StartWith(*S, Host, {{k, 5, 5, kDirRight}});
  Step();
  EXPECT_EQ(At(5, 5).Wait, 1);
  EXPECT_EQ(At(5, 5).IP, 1);
  Step();
  EXPECT_EQ(At(5, 5).Wait, 2);
  Step();
  EXPECT_TRUE(At(5, 5).Free);
  EXPECT_EQ(At(6, 5).Wait, 0);
  EXPECT_EQ(At(6, 5).IP, 2);
}

// The winner stands in row 4 and is visited before both rivals in row 5. By their turns the cell
// is taken, so their mov fails but still uses up the instruction.
TEST_F(CycleTest, FirstVisitedMachineWinsARaceForACell) {
  const int k = AddProgram(*S, {"mov"});
  // (5,5) is wanted from above, from the left and from the right.
  StartWith(*S, Host, {{k, 5, 4, kDirDown}, {k, 4, 5, kDirRight}, {k, 6, 5, kDirLeft}});
  Step();
  EXPECT_FALSE(At(5, 5).Free);
  EXPECT_EQ(At(5, 5).Dir, kDirDown);  // the upper one got it
  EXPECT_TRUE(At(5, 4).Free);
  for (const int X : {4, 6}) {
    EXPECT_FALSE(At(X, 5).Free);
    EXPECT_EQ(At(X, 5).IP, 2) << "the loser still advances";
  }
  EXPECT_EQ(S->LiveCount[k], 3);
}

// The machines going right and down enter cells the cycle has yet to visit, so without the Acted
// mark they would run their second mov at once. Three movs in the program leave them something to
// run if that happened.
TEST_F(CycleTest, NoMachineActsTwiceInACycle) {
  const int k = AddProgram(*S, {"mov", "mov", "mov"});
  StartWith(*S, Host, {{k, 2, 2, kDirRight}, {k, 2, 6, kDirDown}, {k, 9, 9, kDirLeft}, {k, 9, 12, kDirUp}});
  Step();
  EXPECT_FALSE(At(3, 2).Free);  // right: one step, not carried along the row
  EXPECT_FALSE(At(2, 7).Free);  // down: one step, not carried down the column
  EXPECT_FALSE(At(8, 9).Free);  // left and up land in cells already visited
  EXPECT_FALSE(At(9, 11).Free);
  for (const auto& [X, Y] : {std::pair{3, 2}, {2, 7}, {8, 9}, {9, 11}}) {
    EXPECT_EQ(At(X, Y).IP, 2) << X << "," << Y;
    EXPECT_EQ(At(X, Y).Acted, 1);
  }
}

TEST_F(CycleTest, MoveCopiesTheWholeMachineAndTheOldCellKeepsItsCopy) {
  const int k = AddProgram(*S, {"set 3,7", "mov"});
  StartWith(*S, Host, {{k, 5, 5, kDirUp}});
  At(5, 5).Generation = 4;
  Step(2);
  ASSERT_FALSE(At(5, 4).Free);
  EXPECT_EQ(ProgAt(5, 4).Regs[3], 7);
  EXPECT_EQ(At(5, 4).Generation, 4);
  EXPECT_EQ(At(5, 4).Owner, k);
  EXPECT_TRUE(At(5, 5).Free);
  EXPECT_EQ(ProgAt(5, 5).Regs[3], 7) << "a freed cell keeps the departed machine";
  // The set at entry 1 and the mov at entry 2 have both advanced IP, and the freed cell shows the
  // advanced value.
  EXPECT_EQ(At(5, 5).IP, 3);
}

TEST_F(CycleTest, KilledMachineDoesNotActLaterInTheCycle) {
  const int killer = AddProgram(*S, {"kll"});
  const int victim = AddProgram(*S, {"set 1,5"});
  // The killer in row 5 has its turn before the victim in row 6. The victim faces left because one
  // facing up, toward the killer, would be spared.
  StartWith(*S, Host, {{killer, 5, 5, kDirDown}, {victim, 5, 6, kDirLeft}});
  Step();
  EXPECT_TRUE(At(5, 6).Free);
  EXPECT_EQ(ProgAt(5, 6).Regs[1], 0) << "the victim never ran";
  EXPECT_EQ(S->LiveCount[victim], 0);
  EXPECT_EQ(S->LiveCount[killer], 1);
}

TEST_F(CycleTest, KillSparesAMachineThatFacesTheAttackerButNotKin) {
  const int k = AddProgram(*S, {"kll", "jmp -1"});
  StartWith(*S, Host, {{k, 5, 5, kDirRight}, {k, 6, 5, kDirLeft},   // face each other
                       {k, 5, 9, kDirRight}, {k, 6, 9, kDirUp}});   // one faces away
  Step();
  EXPECT_FALSE(At(5, 5).Free);
  EXPECT_FALSE(At(6, 5).Free);
  EXPECT_FALSE(At(5, 9).Free);
  EXPECT_TRUE(At(6, 9).Free) << "a machine of the same program dies as well";
  EXPECT_EQ(S->LiveCount[k], 3);
  EXPECT_EQ(At(5, 5).IP, 2);
}

// One instruction per case, run once from IP 1. trn 1 turns clockwise, trn 0 the other way, and
// trn 2 leaves the direction alone. cmp goes on to the next entry when its operands are equal and
// skips one when they differ. jmp counts from its own entry, so jmp 5 ends at 1 + 5 = 6 and jmp -1
// at 0.
TEST_F(CycleTest, TurnCompareAndJump) {
  struct Case {
    const char* line;
    std::uint8_t dir, wantDir, wantIP;
  };
  // In the last case 255 does not fit a signed byte and is read as -1, so the two operands are
  // equal.
  const Case cases[] = {
      {"trn 1", kDirDown, kDirLeft, 2},  {"trn 0", kDirLeft, kDirDown, 2},
      {"trn 1", kDirUp, kDirRight, 2},   {"trn 2", kDirUp, kDirUp, 2},
      {"cmp 3,3", kDirUp, kDirUp, 2},    {"cmp 3,4", kDirUp, kDirUp, 3},
      {"jmp -1", kDirUp, kDirUp, 0},     {"jmp 5", kDirUp, kDirUp, 6},
      {"jmp 0", kDirUp, kDirUp, 1},      {"cmp -1,255", kDirUp, kDirUp, 2},
  };
  for (const Case& c : cases) {
    S = testing::NewGame();
    const int k = AddProgram(*S, {c.line});
    StartWith(*S, Host, {{k, 3, 3, c.dir}});
    Step();
    EXPECT_EQ(At(3, 3).Dir, c.wantDir) << c.line;
    EXPECT_EQ(At(3, 3).IP, c.wantIP) << c.line;
  }
}

// The jump lands on itself with Wait cleared, so the delay starts again: odd turns wait and leave
// Wait at 1, even turns run the jmp and leave 0.
TEST_F(CycleTest, JumpZeroPaysItsDelayForEver) {
  S->OpcodeDelay[TOpcode::jmp] = 1;
  const int k = AddProgram(*S, {"jmp 0"});
  StartWith(*S, Host, {{k, 3, 3, kDirUp}});
  for (int turn = 1; turn <= 6; ++turn) {
    Step();
    EXPECT_EQ(At(3, 3).IP, 1);
    EXPECT_EQ(At(3, 3).Wait, turn % 2) << turn;
  }
}

TEST_F(CycleTest, RegistersSetAddAndIndirection) {
  const int k = AddProgram(*S, {"set 2,5", "set #2,9", "add 5,-10", "add #2,300", "set 4,#5", "rnd 6,0",
                                "rnd 7,1", "set 13,1", "set 0,1", "set 8,#13", "add 200,1"});
  StartWith(*S, Host, {{k, 3, 3, kDirUp}});
  // Registers 8, 6 and 7 start nonzero, so the zeros expected of them below can only come from the
  // instructions.
  RegsAt(3, 3)[8] = 33;
  RegsAt(3, 3)[6] = 1;
  RegsAt(3, 3)[7] = 1;
  Step(11);
  const TProgram& p = ProgAt(3, 3);
  EXPECT_EQ(p.Regs[2], 5);
  // Register 2 holds 5, so #2 names register 5: it is set to 9, falls to -1, and 300 - 256 = 44
  // brings it to 43, which set 4,#5 then copies.
  EXPECT_EQ(p.Regs[5], 9 - 10 + 44) << "set #2 writes register 5; 300 is read as 44";
  EXPECT_EQ(p.Regs[4], 43);
  EXPECT_EQ(p.Regs[6], 0) << "rnd with 0 gives 0";
  EXPECT_EQ(p.Regs[7], 0) << "rnd with 1 gives 0";
  EXPECT_EQ(p.Regs[8], 0) << "an out-of-range register reads as 0";
  EXPECT_EQ(p.Regs[1], 0);
  EXPECT_EQ(p.Regs[12], 0) << "writes outside 1..12 change nothing";
  EXPECT_EQ(At(3, 3).IP, 12);
}

TEST_F(CycleTest, RandomStaysBelowItsBoundAndNegativeBoundsCoverEveryByte) {
  const int k = AddProgram(*S, {"rnd 3,5", "rnd 4,-1", "jmp -2"});
  StartWith(*S, Host, {{k, 3, 3, kDirUp}});
  bool negative = false, large = false;
  for (int i = 0; i < 600; ++i) {
    // Three cycles make one full round: two draws, then jmp -2 from entry 3 back to entry 1.
    Step(3);
    const TProgram& p = ProgAt(3, 3);
    ASSERT_GE(p.Regs[3], 0);
    ASSERT_LT(p.Regs[3], 5);
    negative |= p.Regs[4] < 0;
    // Bytes above 100 are 27 of the 256, so with even draws 600 rounds are very unlikely to miss
    // them.
    large |= p.Regs[4] > 100;
  }
  EXPECT_TRUE(negative && large);
}

// scn writes its answer to register 1: 0 for an empty cell, 1 for kin, 2 for a foe and 3 for the
// edge. The operands 7,7 are there to show that register 7 stays untouched.
TEST_F(CycleTest, ScanReportsWhatLiesInFront) {
  const int a = AddProgram(*S, {"scn 7,7"});
  const int b = AddProgram(*S, {"jmp 0"});
  StartWith(*S, Host, {{a, 1, 1, kDirUp},      // edge
                       {a, 5, 5, kDirRight},   // empty
                       {a, 5, 7, kDirRight},   // kin
                       {a, 6, 7, kDirDown},    // empty below
                       {a, 5, 9, kDirRight},   // foe
                       {b, 6, 9, kDirUp}});
  Step();
  EXPECT_EQ(ProgAt(1, 1).Regs[1], 3);
  EXPECT_EQ(ProgAt(5, 5).Regs[1], 0);
  EXPECT_EQ(ProgAt(5, 7).Regs[1], 1);
  EXPECT_EQ(ProgAt(5, 9).Regs[1], 2);
  EXPECT_EQ(ProgAt(1, 1).Regs[7], 0) << "operands play no part";
}

// A crt a,b at entry 10 copies entries 10 + a to 10 + b, and entry 10 + a lands at 1. Sources
// outside 1..100 are skipped without closing the gap: with -20,-8 the slice is -10..2, so entry 1
// lands at 1 + 10 + 1 = 12. With 85,127 it is 95..137, of which six entries exist.
TEST_F(CycleTest, CreateCopiesTheSliceCountedFromItself) {
  struct Case {
    int a, b;
    int firstSource, count;  // entries firstSource.. land at 1..count
  };
  const Case cases[] = {{1, 5, 11, 5}, {0, 3, 10, 4}, {-9, 0, 1, 10}, {-9, 90, 1, 100},
                        {-20, -8, 1, 2},  // only entries 1 and 2 exist; they land at 12 and 13
                        {85, 127, 95, 6}};
  for (const Case& c : cases) {
    S = testing::NewGame();
    const int k = AddProgram(*S, {});
    TProgram& p = S->Programs[k];
    // Each entry carries its own number as operand B, so the comparison of B below tells which
    // entry was copied. The table is filled before the start, from which the machine gets its
    // code.
    for (int j = 1; j <= 100; ++j) ParseInstruction("set 1," + std::to_string(j), p.Code[j]);
    ParseInstruction("crt " + std::to_string(c.a) + "," + std::to_string(c.b), p.Code[10]);
    StartWith(*S, Host, {{k, 3, 3, kDirRight}});
    // Starts the machine at the crt itself, so that a single step runs it and the entries before
    // it are never executed.
    At(3, 3).IP = 10;
    Step();
    const std::string label = std::to_string(c.a) + "," + std::to_string(c.b);
    ASSERT_FALSE(At(4, 3).Free) << label;
    const TProgram& child = ProgAt(4, 3);
    const int landing = c.a < -9 ? 1 - (10 + c.a) + 1 : 1;  // where entry firstSource lands
    for (int n = 0; n < c.count; ++n) {
      const TInstruction& want = p.Code[c.firstSource + n];
      const TInstruction& got = child.Code[landing + n];
      EXPECT_EQ(got.Op.View(), want.Op.View()) << label << " entry " << landing + n;
      EXPECT_EQ(got.B, want.B) << label << " entry " << landing + n;
    }
    // Counts over the child's whole table, which works because the game is new and the cell held
    // no code; a created machine keeps whatever its slice does not overwrite.
    int copied = 0;
    for (const TInstruction& e : child.Code) copied += !e.Op.Empty();
    EXPECT_EQ(copied, c.count) << label << ": nothing outside the tables";
  }
}

TEST_F(CycleTest, CreateMakesAMachineThatWaitsForTheNextCycle) {
  const int k = AddProgram(*S, {"crt 0,1", "jmp -1"});
  // The child appears to the right of its parent, in a cell visited later in the same cycle, so an
  // IP still at 1 shows that it was passed over.
  StartWith(*S, Host, {{k, 3, 3, kDirRight}});
  At(3, 3).Generation = 6;
  // The program's record is raised along with the machine, since no machine may be of a later
  // generation than its program's record. The child, one generation on, then has to lift it to 7.
  S->Programs[k].MaxGeneration = 6;
  Step();
  const TCell& child = At(4, 3);
  ASSERT_FALSE(child.Free);
  EXPECT_EQ(child.Owner, k);
  EXPECT_EQ(child.Dir, kDirRight);
  EXPECT_EQ(child.IP, 1) << "made this cycle, so it has not run yet";
  EXPECT_EQ(child.Generation, 7);
  EXPECT_EQ(S->Programs[k].MaxGeneration, 7);
  EXPECT_EQ(S->LiveCount[k], 2);
  EXPECT_EQ(ProgAt(4, 3).Color, S->Palette[k]);
  EXPECT_EQ(At(3, 3).IP, 2);
}

// The machine at (1,1) faces the edge and the one at (5,5) faces an occupied cell; both use up
// their crt all the same.
TEST_F(CycleTest, CreateTowardsTheEdgeOrAnOccupiedCellMakesNothing) {
  const int k = AddProgram(*S, {"crt 0,0"});
  StartWith(*S, Host, {{k, 1, 1, kDirLeft}, {k, 5, 5, kDirRight}, {k, 6, 5, kDirUp}});
  Step();
  EXPECT_EQ(S->LiveCount[k], 3 + 1);  // only (6,5) had room, above it
  EXPECT_FALSE(At(6, 4).Free);
  EXPECT_EQ(At(1, 1).IP, 2);
  EXPECT_EQ(At(5, 5).IP, 2);
}

TEST_F(CycleTest, CreatedMachineInheritsWhatTheCellHeld) {
  // A machine dies at (4,3) holding registers, a wait count and code; a crt
  // that copies one entry makes a machine there that runs the rest.
  S->OpcodeDelay[TOpcode::set] = 3;
  const int parent = AddProgram(*S, {"kll", "crt 0,0", "jmp 0"});
  const int victim = AddProgram(*S, {"jmp 0", "set 9,1", "set 10,2"});
  StartWith(*S, Host, {{parent, 3, 3, kDirRight}, {victim, 4, 3, kDirUp}});
  RegsAt(4, 3)[5] = 42;
  // The kll comes earlier in the row, so the victim never has a turn that would change this count,
  // and the cell still holds 2 when the new machine is made.
  At(4, 3).Wait = 2;
  Step();
  ASSERT_TRUE(At(4, 3).Free);
  Step();  // the crt: entry 2 of the parent lands at entry 1 of the child
  ASSERT_FALSE(At(4, 3).Free);
  const TProgram& child = ProgAt(4, 3);
  EXPECT_EQ(child.Code[1].Op.View(), "crt");
  EXPECT_EQ(child.Code[2].Op.View(), "set") << "entries past the slice are the victim's";
  EXPECT_EQ(child.Regs[5], 42);
  EXPECT_EQ(At(4, 3).Wait, 2);
  EXPECT_EQ(S->LiveCount[parent], 2);
  EXPECT_EQ(S->LiveCount[victim], 0);
}

// The slice runs from offset 1 to offset 0 and is empty, yet the machine is made. It faces right
// like its parent and starts at IP 1, where the second cycle runs the trn 1 found there and turns
// it down.
TEST_F(CycleTest, CreateWithBBelowACopiesNothingAndTheNewMachineRunsWhatTheCellHeld) {
  const int k = AddProgram(*S, {"crt 1,0"});
  StartWith(*S, Host, {{k, 3, 3, kDirRight}});
  testing::EditCode(*S, 4, 3, [](TCode& code) { ParseInstruction("trn 1", code[1]); });  // left behind in the free cell
  Step(2);
  ASSERT_FALSE(At(4, 3).Free);
  EXPECT_EQ(At(4, 3).Dir, kDirDown) << "it ran the trn the cell held";
  EXPECT_EQ(At(4, 3).Generation, 2);
}

// A machine whose IP points at no runnable instruction does nothing on its turn: IP and Wait stay
// put, and it still counts as alive.
TEST_F(CycleTest, StallsStayAliveAndCounted) {
  struct Case {
    const char* what;
    // The strings' backing array lives as long as the table only because each list is written in
    // place inside it; a list copied out of a Case would not keep the array alive.
    std::initializer_list<std::string_view> lines;
    std::uint8_t ip;
  };
  const Case cases[] = {
      {"upper case", {"MOV", "MOV"}, 1},
      {"past the last line", {"trn 1"}, 2},
      {"IP 0", {"jmp -1"}, 0},
      {"IP above 100", {"jmp 120"}, 121},
  };
  for (const Case& c : cases) {
    S = testing::NewGame();
    const int k = AddProgram(*S, c.lines);
    StartWith(*S, Host, {{k, 3, 3, kDirUp}});
    Step(5);
    EXPECT_FALSE(At(3, 3).Free) << c.what;
    EXPECT_EQ(At(3, 3).Wait, 0) << c.what;
    EXPECT_EQ(S->LiveCount[k], 1) << c.what;
    EXPECT_EQ(At(3, 3).IP, c.ip) << c.what;
  }
}

TEST_F(CycleTest, SmallArenaEdgesAndUntouchedOuterCells) {
  S = testing::NewGame(kSmallGrid);
  const int k = AddProgram(*S, {"mov", "scn"});
  RegsAt(21, 20)[1] = 9;
  At(21, 20).Free = 0;  // outside the small arena: never visited
  StartWith(*S, Host, {{k, 20, 20, kDirRight}});
  // The first cycle's mov is blocked but advances IP; the second runs the scn, which must report
  // the edge, not the occupied cell beyond it.
  Step(2);
  EXPECT_FALSE(At(20, 20).Free);
  EXPECT_EQ(ProgAt(20, 20).Regs[1], 3) << "column 20 is the edge";
  EXPECT_EQ(ProgAt(21, 20).Regs[1], 9);
}

// A matter of speed: a few machines are given in visiting order without a
// look at the grouped way, which would cost more than it can save there; a
// busier arena is looked at as usual.
TEST_F(CycleTest, FewMachinesAreGivenWithoutALook) {
  // The choice StepCycle makes by itself, whatever the environment forces.
  const testing::TForcedWays chosen({ETurnsForced::Auto, true});
  // The kll, never reached, keeps the full arena from going wide.
  const int k = AddProgram(*S, {"crt 0,3", "trn 1", "jmp -2", "kll"});
  // crt 0,3 copies entries 1 to 4, the entire program, so every machine made goes on breeding and
  // the arena fills from this one.
  StartWith(*S, Host, {{k, 20, 20, kDirRight}});
  const TTurnOrder& order = S->TurnOrder;
  int cycles = 0;
  while (S->Arena.TakenCount < 64) {
    ASSERT_LT(++cycles, 500) << "the arena never filled";
    Step();
    // Also holds after the step that reaches 64 machines, because that cycle began with fewer.
    ASSERT_EQ(order.UntilLook, 0u) << S->Arena.TakenCount << " machines, cycle " << cycles;
    ASSERT_EQ(order.Looked, 0) << S->Arena.TakenCount << " machines, cycle " << cycles;
  }
  Step(kTurnWays);  // a look gives one cycle each way
  // The cycles of the look itself count toward the wait for the next one.
  EXPECT_EQ(order.UntilLook, TTurnOrder::kLookEvery - kTurnWays);
}

}  // namespace
}  // namespace tavik
