#include "files/program_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "files/file_error.h"
#include "files/instruction_parser.h"
#include "temp_files.h"

namespace tavik {
namespace {

using testing::Visible;

class LoadProgramTest : public testing::TempFilesTest {
 protected:
  void SetUp() override {
    TempFilesTest::SetUp();
    ApplyStartupDefaults(*S);
  }

  // Fills every entry of a slot with an instruction no file line produces, so
  // that what a load writes and what it leaves alone can be told apart.
  void Scribble(int k) {
    for (TInstruction& I : S->Programs[k].Code) I = kScribble;
  }

  inline static const TInstruction kScribble{TOpText("old"), -7, -9, 1, 1};

  std::unique_ptr<TGameState> S = std::make_unique<TGameState>();
};

constexpr const char* kSpiralWalker =
    "Spiral walker 2\r\n"
    "scn\r\n"
    "cmp #1,2\r\n"
    "jmp 6\r\n"
    "mov\r\n"
    "trn $1\r\n"
    "add 2,-3\r\n"
    "set #2,$1F\r\n"
    "MOV 1\r\n"
    "\r\n"
    "kll #300\r\n";

TEST_F(LoadProgramTest, WorkedExample) {
  const std::string path = Write("spiral.prg", kSpiralWalker);
  Scribble(1);
  S->Programs[1].MaxGeneration = 17;
  S->Programs[1].Regs[3] = 5;
  S->LiveCount[1] = 9;

  LoadProgram(*S, path);

  ASSERT_EQ(S->ProgramCount, 1);
  const TProgram& P = S->Programs[1];
  EXPECT_EQ(P.Name.View(), "Spiral wal");

  struct Entry {
    const char* Op;
    TOpcode Opcode;
    int A, B, AIsReg, BIsReg;
  };
  const Entry expected[] = {
      {"scn", TOpcode::scn, 0, 0, 0, 0},
      {"cmp", TOpcode::cmp, 1, 2, 1, 0},
      {"jmp", TOpcode::jmp, 6, 0, 0, 0},
      {"mov", TOpcode::mov, 0, 0, 0, 0},
      {"trn", TOpcode::trn, 1, 0, 0, 0},
      {"add", TOpcode::add, 2, -3, 0, 0},
      {"set", TOpcode::set, 2, 31, 1, 0},
      {"MOV", TOpcode::None, 1, 0, 0, 0},  // upper case: no instruction
      {"", TOpcode::None, 0, 0, 0, 0},     // the empty line takes its entry
      {"kll", TOpcode::kll, 44, 0, 1, 0},
  };
  for (int j = 1; j <= 10; ++j) {
    SCOPED_TRACE("entry " + std::to_string(j));
    const Entry& e = expected[j - 1];
    const TInstruction& I = P.Code[j];
    EXPECT_EQ(I.Op.View(), e.Op);
    EXPECT_EQ(I.Op.Opcode(), e.Opcode);
    EXPECT_EQ(I.A, e.A);
    EXPECT_EQ(I.B, e.B);
    EXPECT_EQ(I.AIsReg, e.AIsReg);
    EXPECT_EQ(I.BIsReg, e.BIsReg);
  }
  // After the file's lines only the opcode is emptied.
  for (int j = 11; j <= 100; ++j) {
    SCOPED_TRACE("entry " + std::to_string(j));
    EXPECT_TRUE(P.Code[j].Op.Empty());
    EXPECT_EQ(P.Code[j].Op.Opcode(), TOpcode::None);
    EXPECT_EQ(P.Code[j].A, kScribble.A);
    EXPECT_EQ(P.Code[j].B, kScribble.B);
    EXPECT_EQ(P.Code[j].AIsReg, kScribble.AIsReg);
    EXPECT_EQ(P.Code[j].BIsReg, kScribble.BIsReg);
  }

  EXPECT_EQ(P.Color, S->Palette[1]);
  EXPECT_EQ(S->LiveCount[1], 0);
  // The slot's registers and generation belong to the match, not the file.
  EXPECT_EQ(P.MaxGeneration, 17);
  EXPECT_EQ(P.Regs[3], 5);
}

// How the bytes of a file become a name and instruction lines. Each case gives
// the file, the name, and the lines that must land in entries 1..n; every
// later entry must come out with an empty opcode and untouched operands.
struct LineCase {
  std::string Label;
  std::string Bytes;
  std::string Name;
  std::vector<std::string> Lines;
};

std::vector<LineCase> LineCases() {
  std::vector<LineCase> cases = {
      {"empty file", "", "", {}},
      {"only a name", "Lonely\r\n", "Lonely", {}},
      {"only a name, no line end", "Lonely", "Lonely", {}},
      {"long first line", "abcdefghijklmnopqrstuvwxy\r\nmov 1\r\n", "abcdefghij", {"mov 1"}},
      {"last line without line end", "P\r\nmov 1\r\njmp 2", "P", {"mov 1", "jmp 2"}},
      {"ends with an empty line", "P\r\nmov 1\r\n\r\n", "P", {"mov 1", ""}},
      {"empty lines inside", "P\r\n\r\n\r\nkll 3\r\n", "P", {"", "", "kll 3"}},
      {"line feeds alone", "P\nmov 1\njmp 2\n", "P", {"mov 1", "jmp 2"}},
      {"mixed line ends", "P\nmov 1\r\njmp 2\n", "P", {"mov 1", "jmp 2"}},
      {"carriage returns alone", "Go\rscn\rmov 1\rjmp 2\r", "Goscnmov 1", {}},
      {"lone carriage return inside a line", "P\r\nmo\rv 5\r\n", "P", {"mov 5"}},
      {"byte 26 after the last line end", "P\r\nmov 1\r\n\x1A", "P", {"mov 1"}},
      {"byte 26 and more after the last line end", "P\r\nmov 1\r\n\x1Ajmp 2\r\n", "P",
       {"mov 1"}},
      {"byte 26 inside a line", "P\r\njmp 12\x1A" "34,5\r\ntrn 1\r\n", "P", {"jmp 12", "trn 1"}},
      {"byte 26 inside the last line", "P\r\nmov 1\r\njmp 2\x1A", "P", {"mov 1", "jmp 2"}},
      {"byte 26 where a line begins", "P\r\nmov 1\r\n\x1Ajmp 2\r\nkll 3\r\n", "P", {"mov 1"}},
      {"byte 26 at the start", "\x1AName\r\nmov 1\r\n", "", {}},
      {"byte 26 in the name line", "Spi\x1A" "ral\r\nmov 1\r\n", "Spi", {"mov 1"}},
      {"byte 26 right before a line end", "P\r\nmov 1\x1A\r\njmp 2\r\n", "P", {"mov 1", "jmp 2"}},
      // A name is 10 characters as the editor that wrote it counts them.
      {"a UTF-8 name line gives 10 characters", "Ёжик-победитель\r\nmov 1\r\n", "Ёжик-побед", {"mov 1"}},
      {"four-byte characters", "\U0001F994\U0001F994\U0001F994\U0001F994\U0001F994\U0001F994"
                               "\U0001F994\U0001F994\U0001F994\U0001F994\U0001F994\n",
       "\U0001F994\U0001F994\U0001F994\U0001F994\U0001F994\U0001F994\U0001F994\U0001F994\U0001F994\U0001F994", {}},
      {"a byte-order mark is no part of the name", "\xEF\xBB\xBF" "Ёж\r\nmov 1", "Ёж", {"mov 1"}},
      {"a byte-order mark before a longer name", "\xEF\xBB\xBF" "abcdefghijkl\n", "abcdefghij", {}},
      {"a byte-order mark alone", "\xEF\xBB\xBF\nmov 1", "", {"mov 1"}},
      {"a Windows-1251 line gives 10 bytes", "\xB8\xE6\xE8\xEA-\xEF\xEE\xE1\xE5\xE4\xE8\xF2\xE5\n",
       "\xB8\xE6\xE8\xEA-\xEF\xEE\xE1\xE5\xE4", {}},
      {"UTF-8 letters with a stray byte later in the line: 10 bytes", "Ёжик-победитель\xFF\n", "Ёжик-\xD0", {}},
      {"a UTF-8 sequence cut by the line end: 10 bytes", "Ёжик-победитель\xD0\nmov 1", "Ёжик-\xD0", {"mov 1"}},
  };

  // 100 instruction lines fill every entry; further lines are ignored.
  std::string hundred = "Full\r\n";
  std::vector<std::string> hundredLines;
  for (int k = 1; k <= 100; ++k) {
    hundredLines.push_back("jmp " + std::to_string(k));
    hundred += hundredLines.back() + "\r\n";
  }
  cases.push_back({"exactly 100 instruction lines", hundred, "Full", hundredLines});
  std::string more = hundred;
  for (int k = 101; k <= 150; ++k) more += "kll " + std::to_string(k) + "\r\n";
  cases.push_back({"150 instruction lines", more, "Full", hundredLines});

  // Files are read in 64 KiB pieces; lines and rules must not notice the seams.
  cases.push_back({"name line longer than a piece",
                   std::string(70000, 'N') + "\r\nmov 1\r\njmp 2", "NNNNNNNNNN",
                   {"mov 1", "jmp 2"}});
  cases.push_back({"byte 26 beginning a line at a piece's start",
                   std::string(65534, 'N') + "\r\n\x1Amov 1\r\n", "NNNNNNNNNN", {}});
  std::string yo;
  for (int k = 0; k < 40000; ++k) yo += "Ё";
  cases.push_back({"a UTF-8 name line across a piece boundary", yo + "\nmov 1\n", yo.substr(0, 20), {"mov 1"}});
  cases.push_back({"a stray byte in a UTF-8 name line past a piece boundary", yo + "\xFF\n", yo.substr(0, 10), {}});
  cases.push_back({"line end split between pieces",
                   "P\r\n" + std::string(65532, ' ') + "\r\nmov 1\r\n", "P",
                   {std::string(65532, ' '), "mov 1"}});
  return cases;
}

TEST_F(LoadProgramTest, LinesOfTheFile) {
  for (const LineCase& c : LineCases()) {
    SCOPED_TRACE(c.Label + ": " + Visible(c.Bytes.substr(0, 60)));
    const std::string path = Write("case.prg", c.Bytes);
    S->ProgramCount = 0;
    Scribble(1);

    LoadProgram(*S, path);

    ASSERT_EQ(S->ProgramCount, 1);
    const TProgram& P = S->Programs[1];
    EXPECT_EQ(P.Name.View(), c.Name);
    const int n = static_cast<int>(c.Lines.size());
    for (int j = 1; j <= n; ++j) {
      TInstruction want{};
      ParseInstruction(c.Lines[j - 1], want);
      const TInstruction& got = P.Code[j];
      EXPECT_EQ(got.Op.View(), want.Op.View()) << "entry " << j;
      EXPECT_EQ(got.A, want.A) << "entry " << j;
      EXPECT_EQ(got.B, want.B) << "entry " << j;
      EXPECT_EQ(got.AIsReg, want.AIsReg) << "entry " << j;
      EXPECT_EQ(got.BIsReg, want.BIsReg) << "entry " << j;
    }
    for (int j = n + 1; j <= 100; ++j) {
      const TInstruction& got = P.Code[j];
      EXPECT_TRUE(got.Op.Empty()) << "entry " << j;
      EXPECT_EQ(got.A, kScribble.A) << "entry " << j << " was read from the file";
    }
  }
}

// The picker's accept rebuilds the slots from 1. A slot loaded again from a
// shorter file keeps the operands of its earlier entries behind an empty
// opcode, so they can never run.
TEST_F(LoadProgramTest, ReloadingASlotWithAShorterFileEmptiesOnlyTheOpcodes) {
  LoadProgram(*S, Write("long.prg", "Long\r\nadd 1,-1\r\nadd 2,-2\r\nadd #3,#4\r\nadd 5,-5\r\n"));
  S->ProgramCount = 0;
  LoadProgram(*S, Write("short.prg", "Short\r\nmov 7\r\n"));

  ASSERT_EQ(S->ProgramCount, 1);
  const TProgram& P = S->Programs[1];
  EXPECT_EQ(P.Name.View(), "Short");
  EXPECT_EQ(P.Code[1].Op.View(), "mov");
  EXPECT_EQ(P.Code[1].A, 7);
  EXPECT_EQ(P.Code[1].B, 0);
  for (int j = 2; j <= 4; ++j) {
    SCOPED_TRACE("entry " + std::to_string(j));
    EXPECT_TRUE(P.Code[j].Op.Empty());
    EXPECT_EQ(P.Code[j].Op.Opcode(), TOpcode::None);
  }
  EXPECT_EQ(P.Code[2].A, 2);
  EXPECT_EQ(P.Code[2].B, -2);
  EXPECT_EQ(P.Code[3].A, 3);
  EXPECT_EQ(P.Code[3].B, 4);
  EXPECT_EQ(P.Code[3].AIsReg, 1);
  EXPECT_EQ(P.Code[3].BIsReg, 1);
  EXPECT_EQ(P.Code[4].A, 5);
  EXPECT_EQ(P.Code[4].B, -5);
}

// Each call fills the next slot and gives it that slot's colour.
TEST_F(LoadProgramTest, EachLoadTakesTheNextSlotAndItsColour) {
  const std::string path = Write("a.prg", "Alpha\r\nmov\r\n");
  S->Palette[5] = RGB(1, 2, 3);   // the colour comes from the game's palette
  S->Programs[12].Color = RGB(9, 9, 9);  // slot 12's colour is black: 0 must be written
  for (int k = 1; k <= 12; ++k) {
    S->LiveCount[k] = 100 + k;
    LoadProgram(*S, path);
    ASSERT_EQ(S->ProgramCount, k);
    EXPECT_EQ(S->Programs[k].Color, S->Palette[k]) << "slot " << k;
    EXPECT_EQ(S->LiveCount[k], 0) << "slot " << k;
    EXPECT_EQ(S->Programs[k].Name.View(), "Alpha") << "slot " << k;
  }
  EXPECT_EQ(S->Programs[1].Color, RGB(255, 0, 0));
  EXPECT_EQ(S->Programs[5].Color, RGB(1, 2, 3));
  EXPECT_EQ(S->Programs[12].Color, RGB(0, 0, 0));
}

// A file that cannot be read stops loading with the system's message and does
// not take a slot; the programs loaded before it stay.
class LoadProgramFailureTest : public LoadProgramTest {
 protected:
  void ExpectFailure(const std::string& path, const std::string& message) {
    LoadProgram(*S, Write("first.prg", "First\r\njmp 1\r\n"));
    LoadProgram(*S, Write("second.prg", "Second\r\njmp 2\r\n"));
    ASSERT_EQ(S->ProgramCount, 2);
    try {
      LoadProgram(*S, path);
      ADD_FAILURE() << "no TFileError for " << path;
    } catch (const TFileError& e) {
      EXPECT_STREQ(e.what(), message.c_str());
      EXPECT_EQ(e.Path(), path);
    }
    EXPECT_EQ(S->ProgramCount, 2);
    EXPECT_EQ(S->Programs[1].Name.View(), "First");
    EXPECT_EQ(S->Programs[2].Name.View(), "Second");

    // The next good file fills the slot the failing one did not take.
    LoadProgram(*S, Write("third.prg", "Third\r\njmp 3\r\n"));
    EXPECT_EQ(S->ProgramCount, 3);
    EXPECT_EQ(S->Programs[3].Name.View(), "Third");
    EXPECT_EQ(S->Programs[3].Code[1].A, 3);
  }
};

TEST_F(LoadProgramFailureTest, MissingFile) {
  ExpectFailure(PathOf("missing.prg"), "File not found");
}

TEST_F(LoadProgramFailureTest, Directory) {
  std::filesystem::create_directory(PathOf("folder.prg"));
  ExpectFailure(PathOf("folder.prg"), "Is a directory");
}

TEST_F(LoadProgramFailureTest, UnreadableFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its mode";
  const std::string path = Write("locked.prg", "Locked\r\nmov\r\n");
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  ExpectFailure(path, "Permission denied");
}

// A file larger than 16 MiB is refused before anything is read from it.
TEST_F(LoadProgramFailureTest, FileLargerThan16MiB) {
  const std::string path = Write("huge.prg", "Huge\r\nmov\r\n");
  ASSERT_EQ(::truncate(path.c_str(), (16 << 20) + 1), 0);  // sparse: no disk is used
  ExpectFailure(path, "larger than 16 MiB; a program has at most 100 instructions");
}

// Whatever a file holds, reading it keeps to one name and 100 lines and never
// fails, however long its lines are, up to the 16 MiB a file may hold.
TEST_F(LoadProgramTest, LargeBinaryFileLoads) {
  constexpr std::size_t kSize = 16u << 20;
  std::string bytes(kSize, '\0');
  std::mt19937_64 random(20240611);
  for (std::size_t i = 0; i + 8 <= kSize; i += 8) {
    const std::uint64_t word = random();
    for (int b = 0; b < 8; ++b) bytes[i + b] = static_cast<char>(word >> (8 * b));
  }
  const std::string path = Write("noise.prg", bytes);
  bytes.clear();
  bytes.shrink_to_fit();

  ASSERT_NO_THROW(LoadProgram(*S, path));
  EXPECT_EQ(S->ProgramCount, 1);
  EXPECT_LE(S->Programs[1].Name.View().size(), kNameBytes);

  TProgram P{};
  int n = -1;
  ASSERT_NO_THROW(n = ReadProgramFile(path, P));
  EXPECT_GE(n, 0);
  EXPECT_LE(n, 100);
  for (int j = n + 1; j <= 100; ++j) EXPECT_TRUE(P.Code[j].Op.Empty()) << "entry " << j;
}

}  // namespace
}  // namespace tavik
