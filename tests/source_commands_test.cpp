// Sources through the built tavik-cli: asm, disasm, and the commands that
// take programs given sources.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "program_writer.h"
#include "temp_files.h"

namespace tavik {
namespace {

using Json = nlohmann::json;
using testing::TCliRun;

// Runs the command line on small sources and program files and compares what comes back: exit
// status, standard output, standard error and the files left behind. Each test writes its input
// into its own directory, runs one or more commands there and checks the result against literal
// text or against a second run. Success is status 0, warnings included, while a refused input
// gives status 2. The disassembler and assembler are also chained, so that one command's output is
// the next one's input.
class SourceCommandsTest : public testing::TempFilesTest {
 protected:
  // The test's directory goes along with the arguments, so tests name files bare, and the messages
  // they compare, such as w.tas:5:9, carry the bare name too.
  TCliRun Run(const std::vector<std::string>& args) { return testing::RunCli(args, Dir.string()); }

  // What the game reads from a file, as check --json shows it: the name and
  // every entry.
  Json Read(const std::string& file) {
    const TCliRun run = Run({"check", file, "--json"});
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and does not compile in
    // a method that returns one.
    EXPECT_EQ(run.Status, 0) << run.Err;
    const Json j = run.Parsed();
    // Warnings stay out of the comparison: a program that has been through disasm and asm may be
    // spelled differently and still read the same.
    return Json{{"name", j["name"]}, {"instructions", j["instructions"]}, {"code", j["code"]}};
  }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& f : std::filesystem::directory_iterator(Dir))
      if (!f.path().filename().string().starts_with(".")) names.push_back(f.path().filename().string());
    // A directory is iterated in no specified order, so the names are sorted; expected lists in
    // the tests must be in sorted order as well.
    std::sort(names.begin(), names.end());
    return names;
  }
};

constexpr const char* kHunter =
    ".name Hunter        ; looks for foes and kills them\n"
    "look:   scn\n"
    "        CMP #1, 2   ; a foe in front?\n"
    "        jmp kill\n"
    "        rnd 2, 2\n"
    "        trn #2\n"
    "        jmp look\n"
    "kill:   kll\n"
    "        jmp look\n";

// Labels become distances from the jump to its target, counting entries after the name line. "jmp
// kill" is entry 3 and kll is entry 7, which gives 4; the two jumps to look, entry 1, stand at 6
// and 8 and give -5 and -7.
constexpr const char* kHunterProgram = "Hunter\nscn\ncmp #1,2\njmp 4\nrnd 2,2\ntrn #2\njmp -5\nkll\njmp -7\n";

TEST_F(SourceCommandsTest, AsmWritesTheProgramFileToStandardOutputOrToAFile) {
  Write("hunter.tas", kHunter);
  const TCliRun toOut = Run({"asm", "hunter.tas"});
  EXPECT_EQ(toOut.Status, 0) << toOut.Err;
  EXPECT_EQ(toOut.Out, kHunterProgram);
  EXPECT_EQ(toOut.Err, "");

  // The output file exists beforehand with other content, so the test shows that -o replaces it
  // whole.
  Write("hunter.prg", "an older program\nmov\n");
  const TCliRun toFile = Run({"asm", "hunter.tas", "-o", "hunter.prg"});
  EXPECT_EQ(toFile.Status, 0) << toFile.Err;
  EXPECT_EQ(toFile.Out, "");
  EXPECT_EQ(testing::ReadWholeFile(PathOf("hunter.prg")), kHunterProgram);
  EXPECT_EQ(Files(), (std::vector<std::string>{"hunter.prg", "hunter.tas"}));  // no temporary left
}

// The checks' warnings, at the source's own lines and columns, on standard
// error; the program is written all the same.
TEST_F(SourceCommandsTest, AsmWarnsAtTheSourcesLines) {
  Write("w.tas", "; a turn that is none\n\n.name W\nstart:\n    trn 5\n  jmp start\n    add 1, 2\n");
  const TCliRun run = Run({"asm", "w.tas"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "W\ntrn 5\njmp -1\nadd 1,2\n");
  EXPECT_EQ(run.Err,
            "w.tas:5:9: warning: trn turns only by 1 (clockwise) or 0 (anticlockwise): 5 leaves the direction as it "
            "is [no-turn]\n"
            "w.tas:7:5: warning: after this entry a machine runs past the last instruction into an empty entry, and "
            "stops there for good (end with a jmp) [runs-off-end]\n");
  // check says the same of the source, at the same places.
  const Json j = Run({"check", "w.tas", "--json"}).Parsed();
  // ASSERT, since indexing a const JSON array past its end is undefined.
  ASSERT_EQ(j["warnings"].size(), 2u);
  EXPECT_EQ(j["warnings"][0]["line"], 5);
  EXPECT_EQ(j["warnings"][0]["column"], 9);
  EXPECT_EQ(j["warnings"][1]["line"], 7);
}

TEST_F(SourceCommandsTest, ASourceWithErrorsMakesNoProgram) {
  Write("bad.tas", ".name Bad\nloop: scn\n  jmp lop\n  add 1 2\n");
  Write("good.tas", kHunter);
  Write("old.prg", "kept\nmov\n");
  // Both mistakes are expected from a single run, in source order, so the first one must not end
  // the reading.
  const std::string errors =
      "bad.tas:3:7: error: unknown label 'lop'\n"
      "bad.tas:4:9: error: expected ',' between the operands, not '2'\n";
  // The first element spells out its type because the list's element type is deduced from it; the
  // bare braces after it could not supply one. The match pairs a good source with the bad one, so
  // one bad source is enough to stop it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"asm", "bad.tas", "-o", "new.prg"}, {"asm", "bad.tas", "-o", "old.prg"},
        {"check", "bad.tas"}, {"trace", "--program", "bad.tas"}, {"match", "good.tas", "bad.tas"}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const TCliRun run = Run(args);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, errors);
  }
  // new.prg must not appear at all, and old.prg must keep its bytes, so a failed asm leaves the
  // output path as it was.
  EXPECT_EQ(Files(), (std::vector<std::string>{"bad.tas", "good.tas", "old.prg"}));
  EXPECT_EQ(testing::ReadWholeFile(PathOf("old.prg")), "kept\nmov\n");
}

// The source's own bytes in an error come out escaped where a terminal would
// act on them, a NUL among them, and the error stays one whole line.
TEST_F(SourceCommandsTest, AnErrorQuotesTheSourcesBytesEscaped) {
  // The length is given because a view built from the literal alone would end at the NUL, after
  // three bytes. The ten are two spaces, 2, NUL, x, escape, [, 1, m and the newline.
  Write("nul.tas", std::string_view("  2\0x\x1B[1m\n", 10));
  for (const char* command : {"check", "asm"}) {
    SCOPED_TRACE(command);
    const TCliRun run = Run({command, "nul.tas"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err,
              "nul.tas:1:3: error: expected an instruction, a label or a directive, not '2\\x00x\\x1B[1m'\n");
  }
}

TEST_F(SourceCommandsTest, AsmNeverWritesOverItsSourceAndTakesOnlySources) {
  Write("s.tas", kHunter);
  const TCliRun over = Run({"asm", "s.tas", "-o", "s.tas"});
  EXPECT_EQ(over.Status, 2);
  EXPECT_NE(over.Err.find("s.tas"), std::string::npos) << over.Err;
  EXPECT_EQ(testing::ReadWholeFile(PathOf("s.tas")), kHunter);

  // The content is a valid program, so only the ending of the name can be the reason for the
  // refusal.
  Write("p.prg", kHunterProgram);
  const TCliRun notSource = Run({"asm", "p.prg"});
  EXPECT_EQ(notSource.Status, 2);
  EXPECT_EQ(notSource.Err, "tavik-cli: p.prg: a source's name ends in .tas (a program file needs no assembling)\n");
  EXPECT_EQ(Run({"asm", "missing.tas"}).Status, 2);
}

// disasm, then asm: the game reads the same program, for every program file
// that ships and for random programs full of the checks' traps.
TEST_F(SourceCommandsTest, DisassembledProgramsAssembleToWhatTheGameRead) {
  std::vector<std::string> programs;
  for (const char* dir : {"examples", "docs/examples"})
    for (const auto& f : std::filesystem::directory_iterator(testing::SourcePath(dir)))
      if (f.path().extension() == ".prg") programs.push_back(f.path().string());
  testing::TProgramWriter writer(77);
  // Entries whose reading is easily lost on the way through a source, such as upper-case names, a
  // missing comma or an empty line. Disasm has to write each so that asm gives back the same
  // reading.
  const std::vector<std::string> traps = {"ADD 1,2", "add 5 3", "jmp 2 ; back", "set #13,1", "jmp 90", "cmp#1,2",
                                          "mov 4",   "",        "trn\t1",       "kll ; x",   "add 1,-7x"};
  for (int i = 0; i < 12; ++i) {
    std::string text = "random " + std::to_string(i) + "\n";
    std::vector<std::string> lines = writer.Program();
    // The place may be size() itself, as inserting at the end is valid, but the trap's index has
    // to stop at size() - 1. The size is read anew each time because every insertion lengthens the
    // program.
    for (int t = 0; t < 3; ++t) lines.insert(lines.begin() + writer.Pick(0, static_cast<int>(lines.size())),
                                             traps[static_cast<std::size_t>(writer.Pick(0, static_cast<int>(traps.size()) - 1))]);
    for (const std::string& line : lines) text += line + "\n";
    programs.push_back(Write("random" + std::to_string(i) + ".prg", text));
  }
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    const TCliRun disasm = Run({"disasm", program});
    // ASSERT, because the steps below would otherwise assemble the output of a failed run.
    ASSERT_EQ(disasm.Status, 0) << disasm.Err;
    Write("back.tas", disasm.Out);
    const TCliRun assembled = Run({"asm", "back.tas", "-o", "back.prg"});
    ASSERT_EQ(assembled.Status, 0) << assembled.Err << disasm.Out;
    // The readings are compared, not the bytes, since disasm may normalise an entry: "cmp #1 2"
    // comes back as "cmp #1, 0".
    EXPECT_EQ(Read("back.prg"), Read(program)) << disasm.Out;
  }
}

// What disasm prints, asm reads back to the same program, whatever control
// characters its name and lines hold: the tool's text output would escape
// them (C1 as "\u0085", which asm does not read), so disasm quotes them as
// bytes, "\xC2\x85", and prints nothing that output changes.
TEST_F(SourceCommandsTest, DisasmThenAsmKeepsNamesAndLinesWithControlCharacters) {
  const std::vector<std::string> controls = {"\x01", "\t", "\v", "\x1B[2J", "\x7F", "\xC2\x80", "\xC2\x85", "\xC2\x9B",
                                             "\xC2\x9F", "\xE2\x80\xAE", "\xE2\x81\xA7", "\xD8\x9C", "\xE2\x80\xA8",
                                             "\xE2\x80\xA9", "\x85", "\xFF"};
  int i = 0;
  for (const std::string& c : controls) {
    SCOPED_TRACE(testing::Visible(c));
    const std::string file = "c" + std::to_string(i++) + ".prg";
    Write(file, "N" + c + "m\n" + c + "\nmov" + c + "\nadd 1," + c + "\njmp -3\nscn\n");
    const TCliRun disasm = Run({"disasm", file});
    ASSERT_EQ(disasm.Status, 0) << disasm.Err;
    // Comments may show a line escaped; what asm reads is never so.
    std::istringstream lines(disasm.Out);
    for (std::string line; std::getline(lines, line);)
      if (!line.starts_with(";") && !line.starts_with("    ;")) {
        EXPECT_EQ(line.find("\\u"), std::string::npos) << disasm.Out;
      }
    EXPECT_NE(disasm.Out.find(".name \"N"), std::string::npos) << disasm.Out;
    Write("back.tas", disasm.Out);
    const TCliRun assembled = Run({"asm", "back.tas", "-o", "back.prg"});
    ASSERT_EQ(assembled.Status, 0) << assembled.Err << disasm.Out;
    EXPECT_EQ(Read("back.prg"), Read(file)) << disasm.Out;
    // The name line byte for byte.
    const std::string back = testing::ReadWholeFile(PathOf("back.prg"));
    EXPECT_EQ(back.substr(0, back.find('\n')), "N" + c + "m");
  }
}

TEST_F(SourceCommandsTest, DisasmLabelsTargetsAndSaysWhatTheGameReads) {
  Write("t.prg", "Trap\nscn\ncmp #1 2\njmp 2\nMOV\njmp -3\n");
  const TCliRun run = Run({"disasm", "t.prg"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out,
            ".name Trap\n"
            "\n"
            "    scn\n"
            "L2:\n"
            "    ; line 3 of the program file reads 'cmp #1 2'\n"
            "    ; warning: no comma between the operands; the second operand is read as 0 (write 'cmp #1,2') "
            "[missing-comma]\n"
            "    cmp #1, 0\n"
            "    jmp L5\n"
            "    ; line 5 of the program file reads 'MOV'\n"
            "    ; warning: 'MOV' is no instruction (instructions are lower case): a machine stops here "
            "[upper-case]\n"
            "    .raw \"MOV\"\n"
            "L5:\n"
            "    jmp L2\n");
}

// A match of sources plays as the match of the program files asm makes of
// them, and its records know each source by that program's digest.
TEST_F(SourceCommandsTest, MatchTakesSourcesAndRecordsTheProgramsDigest) {
  Write("hunter.tas", kHunter);
  ASSERT_EQ(Run({"asm", "hunter.tas", "-o", "hunter.prg"}).Status, 0);
  const std::string rover = testing::SourcePath("examples/rover.prg");
  const TCliRun sources = Run({"match", "hunter.tas", rover, "--rounds", "6", "--seed", "5", "--json",
                               "--rounds-out", "s.jsonl"});
  // Opponent, rounds and seed must stay the same as in the run above, or the two results could
  // differ for reasons other than the source.
  const TCliRun files = Run({"match", "hunter.prg", rover, "--rounds", "6", "--seed", "5", "--json",
                             "--rounds-out", "f.jsonl"});
  ASSERT_EQ(sources.Status, 0) << sources.Err;
  ASSERT_EQ(files.Status, 0) << files.Err;
  Json a = sources.Parsed(), b = files.Parsed();
  EXPECT_EQ(a["programs"][0]["file"], "hunter.tas");
  // The file names differ by design, hunter.tas against hunter.prg, so they are removed before the
  // reports are compared as a whole.
  for (Json* j : {&a, &b}) {
    (*j)["programs"][0].erase("file");
    j->erase("stats");
  }
  EXPECT_EQ(a, b);
  // Takes the first line of a rounds file, the record that lists the programs, and parses it
  // alone, because the file as a whole is not one JSON value.
  const auto header = [&](const std::string& name) {
    const std::string text = testing::ReadWholeFile(PathOf(name));
    return Json::parse(text.substr(0, text.find('\n')));
  };
  EXPECT_EQ(header("s.jsonl")["programs"][0]["digest"], header("f.jsonl")["programs"][0]["digest"]);

  const TCliRun trace = Run({"trace", "--program", "hunter.tas", "--machine", "1,3,3,3", "--cycles", "4", "--json"});
  ASSERT_EQ(trace.Status, 0) << trace.Err;
  // The name comes from the .name directive, not from the file's name, which is in lower case.
  EXPECT_EQ(trace.Parsed()["programs"][0]["name"], "Hunter");
}

}  // namespace
}  // namespace tavik
