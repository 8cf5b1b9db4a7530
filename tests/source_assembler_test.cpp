#include "files/source_assembler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/name_text.h"
#include "files/instruction_parser.h"
#include "files/program_loader.h"
#include "files/source_disassembler.h"
#include "program_writer.h"
#include "cli_runner.h"
#include "temp_files.h"

namespace tavik {
namespace {

using testing::Visible;

TAssembly Assemble(std::string_view source, std::string defaultName = "default") {
  TSourceAssembler assembler(std::move(defaultName));
  std::size_t at = 0;
  while (at < source.size()) {
    const std::size_t end = source.find('\n', at);
    assembler.AddLine(source.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return assembler.Finish();
}

std::string Errors(const TAssembly& a) {
  std::string text;
  for (const TSourceError& e : a.Errors)
    text += std::to_string(e.Line) + ":" + std::to_string(e.Column) + ": " + e.Message + "\n";
  return text;
}

// Labels become offsets from the instruction that uses them; spacing, case
// and comments disappear; the program file is the name line and one line
// per entry, as the game reads it.
TEST(SourceAssembler, SourcesBecomeProgramFiles) {
  struct Case {
    std::string Source;
    std::string Program;
  } cases[] = {
      {".name Hunter ; the name\n"
       "start: SCN\n"
       "  cmp #1 , 2   ; a foe?\n"
       "\n"
       "\tjmp start\n",
       "Hunter\nscn\ncmp #1,2\njmp -2\n"},
      // Forward, backward and self; a label on its own line; two labels on
      // one instruction; a label after the last instruction names the next
      // entry.
      {"back:\nmov\nloop: here: jmp loop\njmp forward\njmp back\nforward: kll\njmp end\nend:",
       "default\nmov\njmp 0\njmp 2\njmp -3\nkll\njmp 1\n"},
      // crt bounds by label, by number and by register; negative numbers.
      {"body: mov\n crt body, last\n crt -1, #3\nlast: add 2, -128\n",
       "default\nmov\ncrt -1,2\ncrt -1,#3\nadd 2,-128\n"},
      // The register a set writes, plain or through a register; rnd, trn.
      {"set 12, 127\nset #1, #12\nrnd 3,10\ntrn 0\n", "default\nset 12,127\nset #1,#12\nrnd 3,10\ntrn 0\n"},
      // .raw keeps a line as the game reads it, traps included.
      {".name \"a;b \\\"q\\\" \\x01\"\n.raw \"MOV 1\"\n.raw \"\"\nL: .raw \"jmp 3,4\"\njmp L\n",
       "a;b \"q\" \x01\nMOV 1\n\njmp 3,4\njmp -1\n"},
      // A byte-order mark before the first line is no text.
      {"\xEF\xBB\xBF.name M\nmov\n", "M\nmov\n"},
      // No instruction at all, and a name given empty.
      {".name \"\"\n; nothing\n", "\n"},
      {"", "default\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Visible(c.Source));
    const TAssembly a = Assemble(c.Source);
    ASSERT_TRUE(a.Ok()) << Errors(a);
    EXPECT_EQ(Visible(a.ProgramText()), Visible(c.Program));
  }
}

// A source plays under the name the game reads from the program file asm
// makes of it: 10 characters of a UTF-8 name (not 10 bytes), 10 bytes of
// any other, no byte-order mark.
class SourceNameTest : public testing::TempFilesTest {};
TEST_F(SourceNameTest, ASourceHasTheNameOfItsProgramFile) {
  for (const std::string name : {"Ёжик-победитель", "jmp nowh\xC2\x85" "ere", "\xE2\x80\xAE" "abcdefghijk", "\xC1\xEE\xF2 \xC1\xEE\xF2 \xC1\xEE\xF2 1",
                                 "\xEF\xBB\xBF" "Mark", "Ёжик-\xFF", "short"}) {
    SCOPED_TRACE(Visible(name));
    const TAssembly a = Assemble(".name " + QuotedSourceText(name) + "\nkll\n");
    ASSERT_TRUE(a.Ok()) << Errors(a);
    TProgram filled{}, read{};
    a.Fill(filled);
    ReadProgramFile(Write("p.prg", a.ProgramText()), read);
    EXPECT_EQ(Visible(filled.Name.View()), Visible(read.Name.View()));
  }
}

TEST(SourceAssembler, PlacesOfEntries) {
  const TAssembly a = Assemble("; head\n.name x\n\n  jmp  there\nthere:\n   add #2, 3\n");
  ASSERT_TRUE(a.Ok()) << Errors(a);
  EXPECT_EQ(a.NameSourceLine, 2);
  ASSERT_EQ(a.Places.size(), 2u);
  EXPECT_EQ(a.Places[0].Line, 4);
  EXPECT_EQ(a.Places[0].Column, 3);
  EXPECT_EQ(a.Places[0].ColumnA, 8);
  EXPECT_EQ(a.Places[0].ColumnB, 0);
  EXPECT_EQ(a.Places[1].Line, 6);
  EXPECT_EQ(a.Places[1].ColumnA, 8);
  EXPECT_EQ(a.Places[1].ColumnB, 12);
}

// Every mistake at its line and column, and the program is not made.
TEST(SourceAssembler, Errors) {
  struct Case {
    std::string Source;
    int Line, Column;
    std::string Message;
  } cases[] = {
      {"jmp nowhere", 1, 5, "unknown label 'nowhere'"},
      {"a: mov\na: mov", 2, 1, "the label 'a' is already defined at line 1"},
      // A line in error still counts as an entry, and labels after it still resolve.
      {"mov 1\nb: jmp b\njmp b\njmp c", 1, 5, "mov takes no operands"},
      {"mvo", 1, 1, "unknown instruction 'mvo'"},
      {"  \xE6 mov", 1, 3, "not '\\xE6'"},  // the message is UTF-8 whatever the source holds
      {"loop\nmov", 1, 1, "a label is written 'loop:'"},
      {"  jmp", 1, 6, "jmp takes one operand: it is missing"},
      {"add 1", 1, 6, "add takes two operands: the second is missing"},
      {"cmp ; none", 1, 4, "cmp takes two operands: both are missing"},
      {"mov 5", 1, 5, "mov takes no operands: '5' is extra"},
      {"trn 1, 2", 1, 8, "trn takes one operand: '2' is extra"},
      {"add 5 3", 1, 7, "expected ',' between the operands, not '3'"},
      {"add 5,", 1, 7, "an operand is missing after ','"},
      {"set #13, 1", 1, 5, "there is no register '#13' (they are #1..#12)"},
      {"set #0, 1", 1, 5, "there is no register '#0'"},
      {"set 13, 1", 1, 5, "set writes register 13, and there is none"},
      {"add 1, 128", 1, 8, "'128' is outside -128..127"},
      {"add 1, -129", 1, 8, "'-129' is outside -128..127"},
      {"add 1, 99999999999999999999", 1, 8, "is outside -128..127"},
      {"add 1, 12ab", 1, 8, "'12ab' is no number"},
      {"add 1, $1F", 1, 8, "expected a number, a register (#1..#12) or a label, not '$1F'"},
      {"add 1, here\nhere: mov", 1, 8, "'here' is no number: a label stands only for the target of jmp"},
      {"jmp-1", 1, 4, "a blank comes between 'jmp' and its operands"},
      {"mov\n.name late", 2, 1, ".name comes before the first instruction"},
      {".name a\n.name b", 2, 1, "the name is already given at line 1"},
      {".nmae x", 1, 1, "unknown directive '.nmae'"},
      {".raw MOV", 1, 6, ".raw takes a program file line in double quotes"},
      {".raw \"abc", 1, 6, "the quotes are not closed"},
      {".raw \"a\\qb\"", 1, 8, "unknown escape in quotes"},
      {".raw \"a\\x0Ab\"", 1, 6, "a line cannot hold a line end"},
      {"far: mov\n" + std::string(1, '\n') + [] {
         std::string s;
         for (int i = 0; i < 99; ++i) s += "scn\n";
         return s;
       }() + "jmp far",
       102, 1, "more than 100 instructions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Visible(c.Source.substr(0, 60)));
    const TAssembly a = Assemble(c.Source);
    ASSERT_FALSE(a.Ok());
    EXPECT_TRUE(a.Lines.empty());
    const TSourceError& e = a.Errors.front();
    EXPECT_EQ(e.Line, c.Line) << Errors(a);
    EXPECT_EQ(e.Column, c.Column) << Errors(a);
    EXPECT_NE(e.Message.find(c.Message), std::string::npos) << Errors(a);
  }
}

// Within 100 entries every label is in reach; past them, the offset is
// named as well as the count.
TEST(SourceAssembler, OffsetsOutOfReach) {
  std::string source = "jmp bottom\n";
  for (int i = 0; i < 198; ++i) source += "scn\n";
  source += "bottom: mov\n";
  const TAssembly a = Assemble(source);
  EXPECT_EQ(Errors(a),
            "1:5: the label 'bottom' is 199 entries away: an offset lies in -128..127\n"
            "101:1: more than 100 instructions: a program holds at most 100\n");
}

TEST(SourceAssembler, StopsAfterTwentyErrorsAndReportsThemInLineOrder) {
  std::string source = "jmp missing\n";
  for (int i = 0; i < 30; ++i) source += "bad\n";
  const TAssembly a = Assemble(source);
  EXPECT_EQ(a.Errors.size(), static_cast<std::size_t>(TAssembly::kMaxErrors));
  EXPECT_TRUE(a.TooManyErrors);
  for (std::size_t i = 1; i < a.Errors.size(); ++i) EXPECT_LT(a.Errors[i - 1].Line, a.Errors[i].Line);
}

// Every example is written as a source beside its program file, and the
// source assembles to that file byte for byte.
TEST(SourceAssembler, EveryExampleSourceIsItsProgramFile) {
  int seen = 0;
  for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(TAVIK_SOURCE_DIR) / "examples")) {
    if (file.path().extension() != ".prg") continue;
    std::filesystem::path source = file.path();
    source.replace_extension(".tas");
    SCOPED_TRACE(source.string());
    ASSERT_TRUE(std::filesystem::exists(source));
    const TAssembly a = AssembleSourceFile(source.string());
    ASSERT_TRUE(a.Ok()) << Errors(a);
    EXPECT_EQ(a.ProgramText(), testing::ReadWholeFile(file.path().string()));
    ++seen;
  }
  EXPECT_GE(seen, 6);
}

// A program as the game reads it from lines: name and entries.
struct TRead {
  TProgram Program{};
  int Count = 0;
};
TRead ReadLines(const std::vector<std::string>& lines) {
  TRead r;
  for (const std::string& line : lines) ParseInstruction(line, r.Program.Code[++r.Count]);
  for (int j = r.Count + 1; j <= 100; ++j) r.Program.Code[j] = TInstruction{};
  return r;
}

void ExpectSameProgram(const TProgram& want, int wantCount, const TProgram& got, int gotCount) {
  EXPECT_EQ(got.Name.View(), want.Name.View());
  ASSERT_EQ(gotCount, wantCount);
  for (int j = 1; j <= 100; ++j) {
    SCOPED_TRACE("entry " + std::to_string(j));
    const TInstruction &w = want.Code[j], &g = got.Code[j];
    EXPECT_EQ(Visible(g.Op.View()), Visible(w.Op.View()));
    EXPECT_EQ(g.Op.Opcode(), w.Op.Opcode());
    if (j > wantCount) continue;  // operands past the end are never read
    EXPECT_EQ(int{g.A}, int{w.A});
    EXPECT_EQ(int{g.B}, int{w.B});
    EXPECT_EQ(g.AIsReg, w.AIsReg);
    EXPECT_EQ(g.BIsReg, w.BIsReg);
  }
}

// Disassembling and assembling again gives the program the game read; and
// the source holds no character that the tool's text output would show
// escaped (and so change on its way to the file).
void ExpectRoundTrip(std::string_view nameLine, const TProgram& program, int count) {
  const std::string source = DisassembleProgram(nameLine, program, count);
  SCOPED_TRACE(testing::Visible(source));
  for (std::size_t at = 0; at < source.size();) {
    const std::size_t end = source.find('\n', at);
    EXPECT_TRUE(IsPrintableText(std::string_view(source).substr(at, end - at))) << testing::Visible(source.substr(at, end - at));
    at = end == std::string::npos ? source.size() : end + 1;
  }
  const TAssembly a = Assemble(source);
  ASSERT_TRUE(a.Ok()) << Errors(a);
  TProgram back{};
  const int n = a.Fill(back);
  ExpectSameProgram(program, count, back, n);
  EXPECT_EQ(a.NameLine, nameLine);
}

TEST(SourceDisassembler, RandomProgramsWithTrapsComeBackAsTheGameReadsThem) {
  testing::TProgramWriter writer(20261217);
  // What the linter warns of, beside what the writer makes.
  const std::vector<std::string> traps = {"add 5 3",  "jmp 3 loop", "MOV",     "cmp #1,2 ; x", "set #13,1", "jmp 200",
                                          "jmp -50",  "crt -5,200", "kll 7",   "trn 1,2",      "",          "mo",
                                          "set 0,5",  "jmp #",      "add\t5",  "mov  5",       "jmp 1,#0",  "Crt 1,2",
                                          "; note",   "add 5,-12ab", "rnd #0,#99",
                                          "\xC2\x85",   "add\xC2\x9F 1", "mov\x7F",  "\x1B[1m",     "\xE2\x80\xAEkll",
                                          "jmp\xE2\x80\xA8", "\xFF\xFE", "trn\x01 1", "\x0B",     "\"\\x85\""};
  const std::vector<std::string> names = {"Rover",         "",          " padded ",      "a;b",
                                          "\"q\"",         "\xC0\xE9",  "\xD0\x81\xD0\xB6", "x\ty",
                                          "\xC2\x85Nm",    "N\xE2\x80\xAEm", "\x7F",         "a\xE2\x80\xA9" "b",
                                          "\x1B[31mR",      "\xD8\x9C", "\\x85",        "\xC2\x85\xFF"};
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> lines = writer.Program();
    for (int t = writer.Pick(0, 3); t > 0 && lines.size() < 100; --t)
      lines.insert(lines.begin() + writer.Pick(0, static_cast<int>(lines.size())),
                   traps[static_cast<std::size_t>(writer.Pick(0, static_cast<int>(traps.size()) - 1))]);
    if (lines.size() > 100) lines.resize(100);
    TRead r = ReadLines(lines);
    const std::string& name = names[static_cast<std::size_t>(round) % names.size()];
    r.Program.Name.Assign(std::string_view(name).substr(0, kNameLength));
    SCOPED_TRACE("round " + std::to_string(round));
    ExpectRoundTrip(name, r.Program, r.Count);
    if (::testing::Test::HasFailure()) break;
  }
}

// Every character that text output escapes, in a name and in lines: C0
// controls (but the line ends a program file cannot hold), DEL, every C1
// control, the bidi controls and the separators, and bytes that are no UTF-8.
TEST(SourceDisassembler, NamesAndLinesWithEveryControlCharacterComeBack) {
  std::vector<std::string> controls;
  for (int c = 0; c < 0x20; ++c)
    if (c != '\n' && c != '\r' && c != 26) controls.emplace_back(1, static_cast<char>(c));
  controls.emplace_back("\x7F");
  for (int c = 0x80; c <= 0x9F; ++c) controls.push_back(std::string("\xC2") + static_cast<char>(c));
  for (const char* c : {"\xD8\x9C", "\xE2\x80\x8E", "\xE2\x80\x8F", "\xE2\x80\xAA", "\xE2\x80\xAB", "\xE2\x80\xAC",
                        "\xE2\x80\xAD", "\xE2\x80\xAE", "\xE2\x81\xA6", "\xE2\x81\xA7", "\xE2\x81\xA8", "\xE2\x81\xA9",
                        "\xE2\x80\xA8", "\xE2\x80\xA9", "\x85", "\xC2", "\xE2\x80", "\xFF"})
    controls.emplace_back(c);
  for (const std::string& c : controls) {
    SCOPED_TRACE(testing::Visible(c));
    const TRead r = ReadLines({c, "mov" + c, c + "kll", "add 1," + c, "jmp -3"});
    for (const std::string& name : {c, "N" + c + "m", c + " x", "a;" + c}) {
      TProgram program = r.Program;
      program.Name.Assign(std::string_view(name).substr(0, kNameLength));
      ExpectRoundTrip(name, program, r.Count);
    }
  }
}

TEST(SourceDisassembler, LabelsTheLiteralTargetsAndBounds) {
  const TRead r = ReadLines({"scn", "jmp 2", "crt -2,1", "jmp #4", "jmp -3", "jmp 9", "MOV 1"});
  const std::string source = DisassembleProgram("T", r.Program, r.Count, {{"before the name"}, {{2, {"on entry 2"}}}, {"at the end"}});
  EXPECT_EQ(source,
            "; before the name\n"
            ".name T\n"
            "\n"
            "L1:\n"
            "    scn\n"
            "L2:\n"
            "    ; on entry 2\n"
            "    jmp L4\n"
            "    crt L1, L4\n"
            "L4:\n"
            "    jmp #4\n"
            "    jmp L2\n"
            "    jmp 9\n"
            "    .raw \"MOV 1\"\n"
            "\n"
            "; at the end\n");
}

// Every program file that ships, read as the game reads it, comes back.
TEST(SourceDisassembler, ProgramFilesOfTheExamplesAndTheGuide) {
  int seen = 0;
  for (const char* dir : {"examples", "docs/examples"}) {
    for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(TAVIK_SOURCE_DIR) / dir)) {
      if (file.path().extension() != ".prg") continue;
      SCOPED_TRACE(file.path().string());
      TProgram program{};
      const int n = ReadProgramFile(file.path().string(), program);
      const std::string text = testing::ReadWholeFile(file.path().string());
      ExpectRoundTrip(text.substr(0, text.find_first_of("\r\n")), program, n);
      ++seen;
    }
  }
  EXPECT_GE(seen, 6);
}

}  // namespace
}  // namespace tavik
