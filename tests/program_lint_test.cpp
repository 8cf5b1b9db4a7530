// The linter behind `tavik-cli check`: its fixes are tried on the game's own
// parser, and the slices of crt are followed as a new machine runs them.

#include "files/program_lint.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "files/instruction_parser.h"

namespace tavik::cli {
namespace {

// A program of the given instruction lines, read as the game reads them.
struct TLinted {
  TProgramText Text;
  TProgram Code{};
  std::vector<TLintWarning> Warnings;
};

TLinted Lint(const std::vector<std::string>& lines) {
  TLinted l;
  l.Text.Name = "Case";
  l.Text.Lines = lines;
  for (std::size_t j = 0; j < lines.size(); ++j) ParseInstruction(lines[j], l.Code.Code[static_cast<int>(j) + 1]);
  for (std::size_t j = lines.size() + 1; j <= 100; ++j) l.Code.Code[static_cast<int>(j)].Op.Clear();
  l.Warnings = LintProgram(l.Text, l.Code, static_cast<int>(lines.size()));
  return l;
}

// One line as entry 1, with a jump back after it so that the line alone
// is judged.
std::vector<TLintWarning> LintLine(const std::string& line) { return Lint({line, "jmp -1"}).Warnings; }

// The warnings about how a line is read, by code: what the line does within
// the program (where a jump lands, a register's range) is left out, since a
// fix of the reading may rightly reveal it.
std::map<std::string, int> ReadingCodes(const std::vector<TLintWarning>& warnings) {
  static const std::set<std::string> kMeaning = {"register-range", "no-turn",      "jump-outside",
                                                 "jump-past-end",  "crt-outside",  "runs-off-end",
                                                 "jump-to-self",   "slice-runs-off-end"};
  std::map<std::string, int> codes;
  for (const TLintWarning& w : warnings)
    if (w.Entry == 1 && !kMeaning.contains(w.Code)) ++codes[w.Code];
  return codes;
}

bool SameFields(const TInstruction& x, const TInstruction& y) {
  return x.Op.View() == y.Op.View() && x.A == y.A && x.B == y.B && x.AIsReg == y.AIsReg && x.BIsReg == y.BIsReg;
}

// Lines built from the linter's traps: every opcode, every kind of column 4,
// and operand texts that are read otherwise than they look.
std::vector<std::string> TrapLines() {
  const char* const ops[] = {"mov", "trn", "jmp", "scn", "crt", "cmp", "set", "add", "kll", "rnd", "MOV"};
  const char* const columns4[] = {" ", "\t", "#", "$", "-", "+", "1", "0", ":", ",", "=", "x", "a", ";"};
  const char* const rests[] = {"",      "1",        "-1",      "#1",       "$10",    " 5",     "1 2",
                               "1,2",   "#1 #2",    " #1,2",   "1,  #2",   "-4 ; x", "12ab",   "x1F",
                               "$ #1,2", "#1,2 3",  "1 2 3",   "-1 -2",    ",5",     "5,",     "#",
                               "--1",   "1,\t3",    "  #1, #2", "300",     "1,abc",  "-$10",   "$1F,$1F",
                               "999999999999", "#13,5", "1 ,2", "+1 +2",   "1 #2",   "5 ; back"};
  std::vector<std::string> lines;
  for (const char* op : ops)
    for (const char* c : columns4)
      for (const char* rest : rests) lines.push_back(std::string(op) + c + rest);
  return lines;
}

// Following a fix never breaks a line: the game reads the fixed line
// otherwise than the line (else there was nothing to fix), the fixed line
// draws fewer warnings of the fixed kind and no new warning about its
// reading, and the message shows the fix exactly.
TEST(LintFix, EveryFixReadsOtherwiseAndDrawsNoNewWarning) {
  int fixes = 0;
  for (const std::string& line : TrapLines()) {
    const std::vector<TLintWarning> warnings = LintLine(line);
    const std::map<std::string, int> before = ReadingCodes(warnings);
    for (const TLintWarning& w : warnings) {
      if (w.Fix.empty()) continue;
      ++fixes;
      SCOPED_TRACE("'" + line + "' -> '" + w.Fix + "' [" + w.Code + "]");
      TInstruction read{}, fixed{};
      ParseInstruction(line, read);
      ParseInstruction(w.Fix, fixed);
      EXPECT_FALSE(SameFields(read, fixed)) << "the fix changes nothing the game reads";
      const std::map<std::string, int> after = ReadingCodes(LintLine(w.Fix));
      EXPECT_LT(after.contains(w.Code) ? after.at(w.Code) : 0, before.at(w.Code));
      for (const auto& [code, n] : after)
        EXPECT_LE(n, before.contains(code) ? before.at(code) : 0) << "the fix draws a new " << code;
      EXPECT_TRUE(w.Message.ends_with(" (write '" + w.Fix + "')")) << w.Message;
    }
  }
  EXPECT_GT(fixes, 100) << "the trap lines should draw fixes";
}

// The fixes the guide promises, and lines that read as written and get none.
TEST(LintFix, LinesThatReadAsWrittenGetNoFix) {
  struct Case {
    std::string line;
    std::string code;  // of the warning that fixes, or "" for no warning of the line's reading
    std::string fix;
    TInstruction want;  // how the game reads the fix
  };
  TInstruction none{};
  const Case cases[] = {
      {"jmp:-1", "", "", none},
      {"set,2,5", "", "", none},
      {"jmp=3", "", "", none},
      {"jmp--1", "", "", none},  // read as jmp -1 already
      {"jmp-1", "separator", "jmp -1", {TOpText{}, -1, 0, 0, 0}},
      {"cmp#1,0", "separator", "cmp #1,0", {TOpText{}, 1, 0, 1, 0}},
      {"set11,2", "separator", "set 11,2", {TOpText{}, 11, 2, 0, 0}},
      {"set 1 2", "missing-comma", "set 1,2", {TOpText{}, 1, 2, 0, 0}},
      {"cmp  #1,2", "late-hash", "cmp #1,2", {TOpText{}, 1, 2, 1, 0}},
      {"set 1,  #2", "late-hash", "set 1,#2", {TOpText{}, 1, 2, 0, 1}},
      // The same warnings, where the obvious fix would read worse: no fix.
      {"set $ #1,2", "late-hash", "", none},
      {"set1 2", "separator", "", none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::map<std::string, int> codes = ReadingCodes(LintLine(c.line));
    if (c.code.empty()) {
      EXPECT_TRUE(codes.empty()) << codes.begin()->first;
      continue;
    }
    const std::vector<TLintWarning> warnings = LintLine(c.line);
    const auto w = std::find_if(warnings.begin(), warnings.end(), [&](const TLintWarning& x) { return x.Code == c.code; });
    ASSERT_NE(w, warnings.end());
    EXPECT_EQ(w->Fix, c.fix);
    if (c.fix.empty()) continue;
    TInstruction fixed{};
    ParseInstruction(w->Fix, fixed);
    EXPECT_EQ(fixed.Op.View(), c.line.substr(0, 3));
    EXPECT_EQ(fixed.A, c.want.A);
    EXPECT_EQ(fixed.B, c.want.B);
    EXPECT_EQ(fixed.AIsReg, c.want.AIsReg);
    EXPECT_EQ(fixed.BIsReg, c.want.BIsReg);
  }
}

// The game reads a line to its end, and so does the check, however long.
TEST(LintLongLines, LinesPastAnyLengthAreReadAsTheGameReadsThem) {
  const std::string blanks(70000, ' ');
  EXPECT_TRUE(LintLine("set " + blanks + "5,7").empty());
  EXPECT_TRUE(LintLine("add 1," + blanks + "7").empty());
  const std::vector<TLintWarning> trailing = LintLine("mov " + std::string(1 << 20, 'x'));
  ASSERT_EQ(trailing.size(), 1u);
  EXPECT_EQ(trailing[0].Code, "ignored-operand");
  EXPECT_LT(trailing[0].Message.size(), 200u) << "a long text is shown cut short";
  EXPECT_NE(trailing[0].Message.find("(1048576 bytes)"), std::string::npos) << trailing[0].Message;
}

// The new machine runs its copy from entry 1: every path from there, both
// ways at each cmp and along each literal jump inside the copy, must meet a
// jump before it runs past the copy's end.
TEST(LintSlice, ASliceThatCanRunPastItsEndIsNamed) {
  struct Case {
    const char* what;
    std::vector<std::string> program;
    bool warned;
  };
  const Case cases[] = {
      {"a slice without its jump", {"crt 2,3", "jmp -1", "mov", "trn 1", "jmp -2"}, true},
      {"the slice with its jump", {"crt 2,4", "jmp -1", "mov", "trn 1", "jmp -2"}, false},
      {"a cmp whose skip runs past the end", {"crt 2,3", "jmp -1", "cmp #1,0", "jmp -1"}, true},
      {"a cmp whose both ways jump", {"crt 2,5", "jmp -1", "scn", "cmp #1,0", "jmp -2", "jmp -3"}, false},
      {"a jump inside the copy to its last entry", {"crt 2,4", "jmp -1", "jmp 2", "mov", "trn 1"}, true},
      {"an entry that is no instruction stops the machine", {"crt 2,3", "jmp -1", "mov", "MOV"}, false},
      {"a jump through a register cannot be followed", {"crt 2,2", "jmp -1", "jmp #1"}, false},
      {"the whole program, which ends with a jump", {"crt -0,1", "jmp -1"}, false},
      {"a slice that leaves entry 1 unwritten is not followed", {"mov", "crt -5,0", "jmp -1"}, false},
      {"a slice through a register", {"set 1,2", "crt #1,3", "jmp -2", "mov"}, false},
  };
  for (const Case& c : cases) {
    const std::vector<TLintWarning> warnings = Lint(c.program).Warnings;
    const bool warned = std::any_of(warnings.begin(), warnings.end(),
                                    [](const TLintWarning& w) { return w.Code == "slice-runs-off-end"; });
    EXPECT_EQ(warned, c.warned) << c.what;
  }
}

// jmp 0 as written, and a program with nothing in it.
TEST(LintProgramWide, ASelfJumpAndAnEmptyProgramAreNamed) {
  const std::vector<TLintWarning> self = Lint({"scn", "jmp 0"}).Warnings;
  ASSERT_EQ(self.size(), 1u);
  EXPECT_EQ(self[0].Code, "jump-to-self");
  EXPECT_EQ(self[0].Line, 3);
  EXPECT_EQ(self[0].Column, 5);

  const std::vector<TLintWarning> empty = Lint({}).Warnings;
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].Code, "no-instructions");
  EXPECT_EQ(empty[0].Line, 1);
}

}  // namespace
}  // namespace tavik::cli
