// tavik-cli from the outside: the command-line contract, run on the real tool.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <signal.h>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "temp_files.h"

namespace tavik {
namespace {

using Json = nlohmann::json;
using testing::TCliRun;

// Runs the command-line tool as a child process on small files and compares its exit status,
// standard output and standard error with exact expectations. A test writes its inputs into the
// folder Dir, which is also the tool's working directory, so bare file names work as arguments and
// come back unchanged in messages. Files stay between the runs of one test, so the order of writes
// and runs matters. JSON output is checked field by field, text output by exact fragments. Status
// 0 means done, 1 means warnings under --strict, 2 means refused input and 130 means interrupted.
class CliTest : public testing::TempFilesTest {
 protected:
  // Sets no time limit, so a tool that hangs would hang the test too. Tests that risk this call
  // testing::RunCli themselves with a timeout.
  TCliRun Run(const std::vector<std::string>& args) { return testing::RunCli(args, Dir.string()); }

  // The tool runs inside Dir, where a path relative to the repository would not be found, so the
  // examples are named by their path from the source folder.
  static std::string Example(const std::string& name) { return testing::SourcePath("examples/" + name); }
};

TEST_F(CliTest, CheckShowsEveryEntryAndWarnsWhereAMachineStalls) {
  // The lines end in CR LF, and the tests below expect no trace of the CR in the name or the
  // operands. Five lines follow the name, and the blank one counts as an entry, which gives 5
  // instructions.
  Write("p.prg", "Checker 12345\r\nscn\r\ncmp #1,$1F\r\nMOV 1\r\n\r\nkll #300\r\n");
  const TCliRun run = Run({"check", "p.prg", "--json"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const Json j = run.Parsed();
  EXPECT_EQ(j["name"], "Checker 12");
  EXPECT_EQ(j["instructions"], 5);
  ASSERT_EQ(j["code"].size(), 5u);
  // The array counts from 0 and the entries from 1, so index 1 is entry 2. The operand $1F is
  // hexadecimal and comes back as 31, and the # shows as a_is_reg.
  EXPECT_EQ(j["code"][1], (Json{{"entry", 2}, {"op", "cmp"}, {"a", 1}, {"b", 31}, {"a_is_reg", true}, {"b_is_reg", false}}));
  // Operands are kept as one byte: 300 - 256 = 44.
  EXPECT_EQ(j["code"][4]["a"], 44);
  ASSERT_EQ(j["warnings"].size(), 5u) << j["warnings"];  // kll #300 ignores its operand and ends the program
  EXPECT_EQ(j["warnings"][0],
            (Json{{"entry", 0}, {"line", 1}, {"column", 1}, {"code", "long-name"},
                  {"message", "the name line is 13 characters long; the game keeps the first 10: the program is named "
                              "'Checker 12'"}}));
  EXPECT_EQ(j["warnings"][1], (Json{{"entry", 3}, {"line", 4}, {"column", 1}, {"code", "upper-case"},
                                    {"message", "'MOV' is no instruction (instructions are lower case): a machine stops here"}}));
  EXPECT_EQ(j["warnings"][2]["code"], "empty-entry");
  EXPECT_EQ(j["warnings"][3]["code"], "runs-off-end");
  EXPECT_EQ(j["warnings"][4]["code"], "ignored-operand");
}

// Each line that is read otherwise than it looks gets its warning, at its
// own line and column, with a stable code.
TEST_F(CliTest, CheckWarnsWhereALineIsReadOtherwiseThanItLooks) {
  struct Case {
    std::string program;  // after the name line; every case ends in a jump back
    int line, column;
    std::string code;
  };
  // Each program has to give exactly one warning, so the rest of it must be faultless. A cmp is
  // followed by two jumps because it may pass over the next entry, and with one jump it would also
  // run off the end, as the case "cmp #1,0" shows. "jmp-3" loses its minus and reads as a jump of
  // 3 from entry 1 to entry 4, so that entry has to exist or a second warning would appear. "crt
  // 2,3" copies entries 3 and 4 but not the jump in entry 5, so the copy runs off its end.
  const Case cases[] = {
      {"cmp #1 2\njmp -1\njmp -2\n", 2, 7, "missing-comma"},
      {"jmp-3\nmov\nmov\njmp -3\n", 2, 4, "separator"},
      {"cmp#1,0\njmp -1\njmp -2\n", 2, 4, "separator"},
      {"add 2, -1 ; back\njmp -1\n", 2, 10, "trailing-text"},
      {"add 2, -1 \njmp -1\n", 2, 10, "dropped-minus"},
      {"add 2,1F\njmp -1\n", 2, 8, "trailing-text"},
      {"set 13,5\njmp -1\n", 2, 5, "register-range"},
      {"cmp #0,1\njmp -1\njmp -2\n", 2, 5, "register-range"},
      {"add 1,#13\njmp -1\n", 2, 7, "register-range"},
      {"crt 0,200\njmp -1\n", 2, 7, "byte-range"},
      {"set 1,999999999999\njmp -1\n", 2, 7, "number-too-long"},
      {"rnd 2\njmp -1\n", 2, 6, "missing-operand"},
      {"jmp\n", 2, 4, "missing-operand"},
      {"jmp 50\n", 2, 5, "jump-past-end"},
      {"mov\njmp -5\n", 3, 5, "jump-outside"},
      {"mov \t5\njmp -1\n", 2, 5, "ignored-operand"},
      {"add 5,\t3\njmp -1\n", 2, 7, "tab"},
      {"cmp  #1,2\njmp -1\njmp -2\n", 2, 6, "late-hash"},
      {"set 1,abc\njmp -1\n", 2, 7, "not-a-number"},
      {"trn 1,2\njmp -1\n", 2, 6, "ignored-operand"},
      {"trn 2\njmp -1\n", 2, 5, "no-turn"},
      {"set $10,1\njmp -1\n", 2, 5, "dollar-decimal"},
      {"crt -5,3\njmp -1\n", 2, 5, "crt-outside"},
      {"mov\n", 2, 1, "runs-off-end"},
      {"cmp #1,0\njmp -1\n", 2, 1, "runs-off-end"},
      {"SCN\njmp -1\n", 2, 1, "upper-case"},
      {"scan\njmp -1\n", 2, 1, "unknown-opcode"},
      {"  trn 1\njmp -1\n", 2, 1, "indented"},
      {"; note\njmp -1\n", 2, 1, "comment"},
      {"\njmp -1\n", 2, 1, "empty-entry"},
      {"scn\njmp 0\n", 3, 5, "jump-to-self"},
      {"crt 2,3\njmp -1\nmov\ntrn 1\njmp -2\n", 2, 5, "slice-runs-off-end"},
      {"", 1, 1, "no-instructions"},
  };
  for (const Case& c : cases) {
    Write("p.prg", "Case\n" + c.program);
    const TCliRun run = Run({"check", "--json", "p.prg"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const Json warnings = run.Parsed()["warnings"];
    // Stops the test here when the count is wrong, since the lines below read element 0 of a
    // constant array, which must exist.
    ASSERT_EQ(warnings.size(), 1u) << testing::Visible(c.program) << ": " << warnings;
    EXPECT_EQ(warnings[0]["line"], c.line) << testing::Visible(c.program);
    EXPECT_EQ(warnings[0]["column"], c.column) << testing::Visible(c.program);
    EXPECT_EQ(warnings[0]["code"], c.code) << testing::Visible(c.program);
  }

  // The name line that is an instruction, and lines past entry 100.
  std::string program = "mov 1\n";
  for (int i = 0; i < 99; ++i) program += "trn 1\n";
  program += "jmp -99\nmov\nmov\n";
  Write("p.prg", program);
  const TCliRun run = Run({"check", "p.prg"});
  // Compares everything from the first warning to the end of the output, so a further warning or
  // any text after these two fails the test. If there is no warning at all, find gives npos and
  // substr throws, which also fails it.
  EXPECT_EQ(run.Out.substr(run.Out.find("p.prg:")),
            "p.prg:1:1: warning: line 1 is the program's name, not an instruction: 'mov 1' is the name and the first "
            "instruction is line 2 [name-is-code]\n"
            "p.prg:102:1: warning: a program holds at most 100 instructions: this line and all after it are ignored "
            "[past-entry-100]\n");
}

// Correct programs get no warning; --strict turns warnings into status 1,
// and several files give one listing (or one JSON line) each.
TEST_F(CliTest, CheckTakesSeveralFilesAndIsStrictOnRequest) {
  // With --strict a single warning in any example would turn the status into 1, so status 0
  // already covers all six files. The search for the word checks the text as well.
  std::vector<std::string> all = {"check", "--strict"};
  for (const char* name : {"breeder.prg", "flood.prg", "hunter.prg", "phalanx.prg", "rover.prg", "turret.prg"})
    all.push_back(Example(name));
  TCliRun run = Run(all);
  EXPECT_EQ(run.Status, 0) << run.Out;
  EXPECT_EQ(run.Out.find("warning"), std::string::npos) << run.Out;

  Write("bad.prg", "Bad\nMOV\njmp -1\n");
  run = Run({"check", "--strict", "--json", Example("rover.prg"), "bad.prg"});
  EXPECT_EQ(run.Status, 1);
  // Two files give two JSON objects, which Parsed() would reject as text after the end of the
  // first. They are split at line ends and parsed one by one, in the order of the arguments.
  std::istringstream lines(run.Out);
  std::vector<Json> files;
  for (std::string line; std::getline(lines, line);) files.push_back(Json::parse(line));
  ASSERT_EQ(files.size(), 2u) << run.Out;
  // Each line names its file, so a script can tell them apart.
  EXPECT_EQ(files[0]["file"], Example("rover.prg"));
  EXPECT_EQ(files[1]["file"], "bad.prg");
  EXPECT_EQ(files[0]["name"], "Rover");
  EXPECT_EQ(files[1]["warnings"].size(), 1u);
  // The same file that gave status 1 above passes without --strict: a warning by itself is no
  // failure.
  EXPECT_EQ(Run({"check", "bad.prg"}).Status, 0);
  // An error in any file: status 2 and nothing else.
  run = Run({"check", "bad.prg", "missing.prg"});
  // bad.prg comes first and can be read, yet its listing must not appear. The tool therefore has
  // to know that all files can be read before it prints anything.
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Out, "");

  // The listing shows where literal jumps land and what literal crt copies.
  Write("notes.prg", "Notes\ncrt 2,8\ncrt 5,1\njmp -2\n");
  // For crt 2,8 in entry 1 the source starts at 1 + 2 = 3, and the second operand is one more than
  // the number of entries copied: 7 entries, 3 to 9, become 1 to 7 of the new program. By the same
  // count crt 5,1 copies 0 entries. The jump in entry 3 lands on 3 - 2 = 1, and its absent second
  // operand is listed as 0.
  run = Run({"check", "notes.prg"});
  EXPECT_NE(run.Out.find("crt  2, 8        3..9 -> 1..7\n"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("crt  5, 1        copies nothing\n"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("jmp  -2, 0       -> 1\n"), std::string::npos) << run.Out;
}

TEST_F(CliTest, CheckReadsASettingsFileByItsExtension) {
  // Uses both accepted forms, a space and an equals sign between key and value. Delays wrap to one
  // byte: 300 becomes 44 and -1 becomes 255. Keys that the file does not name come out as 0.
  Write("slow.ini", "mov 3\ntrn=1\nkll 300\nrnd -1\n");
  const TCliRun run = Run({"check", "slow.ini", "--json"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Parsed()["file"], "slow.ini");
  EXPECT_EQ(run.Parsed()["delays"], (Json{{"mov", 3}, {"trn", 1}, {"jmp", 0}, {"scn", 0}, {"crt", 0},
                                          {"cmp", 0}, {"set", 0}, {"add", 0}, {"kll", 44}, {"rnd", 255}}));
}

// Each line of a settings file that sets no delay although a key was surely
// meant, or sets one other than it looks, is named at its line and column;
// comments, headings, blank lines and text after a number are quiet.
TEST_F(CliTest, CheckWarnsAboutSettingsLinesTheGameReadsOtherwise) {
  // There is no line field because all cases go into one file, one line each, and the position in
  // the array gives the line number. Inserting a case moves the ones after it, including the MOV
  // line that is looked for as s.ini:6:1 further down.
  struct Case {
    std::string line;
    int column;
    std::string code;  // "" for no warning
  };
  // A missing value is reported one past the last character: column 4 for "scn" and column 5 for
  // "trn=". For "add   99999999999" the column is that of the number, after three letters and
  // three spaces, so 7. The crt line has 5000 spaces before its 9 and must still be read to its
  // end.
  const Case cases[] = {
      {"; delays for a slow arena", 0, ""},
      {"[delays]", 0, ""},
      {"", 0, ""},
      {"mov 4 ; fast", 0, ""},
      {"crt=" + std::string(5000, ' ') + "9", 0, ""},
      {"MOV=3", 1, "upper-case"},
      {"kill 2", 1, "unknown-key"},
      {"movement=7", 1, "long-key"},
      {" mov 3", 1, "indented"},
      {"mov5", 4, "separator"},
      {"kll 300", 5, "delay-range"},
      {"rnd -1", 5, "delay-range"},
      {"add   99999999999", 7, "delay-range"},
      {"mov -4 ; fast", 5, "dropped-minus"},
      {"mov fast", 5, "not-a-number"},
      {"scn", 4, "missing-value"},
      {"trn=", 5, "missing-value"},
  };
  std::string file;
  for (const Case& c : cases) file += c.line + "\n";
  Write("s.ini", file);
  TCliRun run = Run({"check", "--json", "s.ini"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const Json warnings = run.Parsed()["warnings"];
  // Counts the warnings used so far and moves on only at cases that expect one, so a quiet line
  // that gives a warning shifts the rest and shows up as a mismatch.
  std::size_t next = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    if (cases[i].code.empty()) continue;
    // Guards the reads below: indexing a constant JSON array past its end is undefined, so the
    // test has to stop first.
    ASSERT_LT(next, warnings.size()) << cases[i].line;
    EXPECT_EQ(warnings[next]["line"], i + 1) << cases[i].line;
    EXPECT_EQ(warnings[next]["column"], cases[i].column) << cases[i].line;
    EXPECT_EQ(warnings[next]["code"], cases[i].code) << cases[i].line;
    ++next;
  }
  // Catches warnings left over after the last case, which the loop would not look at.
  EXPECT_EQ(next, warnings.size()) << warnings;
  // The value after the 5000 spaces did arrive, so the line was not cut short at some buffer size.
  EXPECT_EQ(run.Parsed()["delays"]["crt"], 9);

  run = Run({"check", "--strict", "s.ini"});
  EXPECT_EQ(run.Status, 1);
  // The leading line break makes sure the warning starts a line of its own.
  EXPECT_NE(run.Out.find("\ns.ini:6:1: warning: 'MOV' is no key (the keys are lower case): the line sets no delay "
                         "[upper-case]\n"),
            std::string::npos)
      << run.Out;
  Write("clean.ini", "; quiet\nmov 3\ntrn=1\n");
  EXPECT_EQ(Run({"check", "--strict", "clean.ini"}).Status, 0);
}

TEST_F(CliTest, TracePlacesMachinesAndListsThemInVisitingOrder) {
  Write("killer.prg", "Killer\nkll\n");
  Write("idle.prg", "Idle\njmp 0\n");
  // A --machine value is slot, x, y and direction, so 1,5,2,1 puts program 1 at column 5 of row 2.
  // The machines are given in mixed order on purpose of the check below: they come back row by row
  // and from left to right, (4,2), (5,2), (1,3). With --cycles 0 the state is shown before
  // anything has run.
  TCliRun run = Run({"trace", "--program", "killer.prg", "--program", "idle.prg", "--machine", "1,5,2,1",
                  "--machine", "2,1,3,3", "--machine", "2,4,2,2", "--cycles", "0", "--json"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  Json j = run.Parsed();
  EXPECT_EQ(j["grid"], 40);
  EXPECT_EQ(j["cycle_count"], 0);
  EXPECT_EQ(j["winner"], 0);
  ASSERT_EQ(j["machines"].size(), 3u);
  EXPECT_EQ(j["machines"][0], (Json{{"x", 4}, {"y", 2}, {"owner", 2}, {"dir", 2}, {"ip", 1}, {"wait", 0},
                                    {"generation", 1}, {"did", "none"}, {"regs", std::vector<int>(12, 0)}}));
  EXPECT_EQ(j["machines"][1]["x"], 5);
  EXPECT_EQ(j["machines"][2]["y"], 3);
  EXPECT_EQ(j["programs"][1], (Json{{"slot", 2}, {"file", "idle.prg"}, {"name", "Idle"}, {"placed", true},
                                    {"live", 2}, {"max_generation", 1}}));

  // The killer at (5,2) faces left at (4,2), which faces up: it dies. The
  // other idle machine lives on, so nobody has won yet.
  run = Run({"trace", "--program", "killer.prg", "--program", "idle.prg", "--machine", "1,5,2,1",
             "--machine", "2,1,3,3", "--machine", "2,4,2,2", "--json"});
  j = run.Parsed();
  EXPECT_EQ(j["cycle_count"], 1);
  EXPECT_EQ(j["machines"].size(), 2u);
  EXPECT_EQ(j["programs"][1]["live"], 1);
  // A winner of 0 means there is none yet, as both programs still have one machine.
  EXPECT_EQ(j["winner"], 0);
  EXPECT_EQ(j["machines"][0]["did"], "kll");
  EXPECT_EQ(j["machines"][1]["did"], "jmp");
}

TEST_F(CliTest, TraceRecordsTheFirstWinnerAndPlaysOn) {
  // The program is alone on the grid, so it is the winner without a fight. The run must go on to
  // cycle 30 all the same, and every machine left belongs to slot 1, which is why its live count
  // equals the length of the machine list.
  Write("flood.prg", "Flood\ncrt 0,2\ntrn 1\njmp -2\n");
  const TCliRun run = Run({"trace", "--grid", "20", "--program", "flood.prg", "--seed", "5", "--cycles", "30", "--json"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const Json j = run.Parsed();
  EXPECT_EQ(j["winner"], 1);
  EXPECT_EQ(j["cycle_count"], 30);
  EXPECT_GT(j["programs"][0]["live"].get<int>(), 1);
  EXPECT_EQ(j["programs"][0]["live"], j["machines"].size());
  EXPECT_EQ(j["grid"], 20);
}

TEST_F(CliTest, TheSameSeedGivesTheSameTrace) {
  const std::vector<std::string> args = {"trace", "--program", Example("hunter.prg"), "--program",
                                         Example("phalanx.prg"), "--seed", "99", "--cycles", "200", "--json"};
  const TCliRun a = Run(args), b = Run(args);
  ASSERT_EQ(a.Status, 0) << a.Err;
  // Compares the raw text, so the order of fields and machines has to be repeatable too, not just
  // the values.
  EXPECT_EQ(a.Out, b.Out);
}

TEST_F(CliTest, MatchResultsDependOnTheSeedAloneNotOnThreads) {
  std::vector<std::string> args = {"match", "--pairs", "--rounds", "3", "--seed", "11", "--cycle-limit", "3000", "--json"};
  for (const char* name : {"flood.prg", "turret.prg", "hunter.prg", "phalanx.prg"}) args.push_back(Example(name));
  // Both runs differ in the thread count alone. Only the standings and the counters for cycles and
  // turns are compared, not the whole output.
  std::vector<std::string> one = args, two = args;
  one.insert(one.end(), {"--threads", "1"});
  two.insert(two.end(), {"--threads", "2"});
  const TCliRun a = Run(one), b = Run(two);
  ASSERT_EQ(a.Status, 0) << a.Err;
  ASSERT_EQ(b.Status, 0) << b.Err;
  const Json ja = a.Parsed(), jb = b.Parsed();
  EXPECT_EQ(ja["programs"].dump(), jb["programs"].dump());
  EXPECT_EQ(ja["seed"], 11);
  EXPECT_EQ(ja["rounds"], 3);
  EXPECT_EQ(ja["stats"]["rounds"], 18);  // 6 pairs x 3 rounds
  EXPECT_EQ(ja["stats"]["cycles"], jb["stats"]["cycles"]);
  EXPECT_EQ(ja["stats"]["machine_turns"], jb["stats"]["machine_turns"]);
  int wins = 0, draws = 0, losses = 0;
  for (const Json& p : ja["programs"]) {
    // Four programs make 6 pairs. Each program is in 3 of them, with 3 rounds per pair, so it
    // plays 9 rounds. A win scores 3 and a draw 1.
    EXPECT_EQ(p["wins"].get<int>() + p["draws"].get<int>() + p["losses"].get<int>(), 9) << p;
    EXPECT_EQ(p["score"], 3 * p["wins"].get<int>() + p["draws"].get<int>());
    wins += p["wins"].get<int>();
    draws += p["draws"].get<int>();
    losses += p["losses"].get<int>();
  }
  EXPECT_GT(wins, 0);
  EXPECT_EQ(wins, losses) << "each pair round that is won has one loser";
  // The sum over programs counts a drawn round twice, once for each side, so it is halved. With 14
  // rounds won and 4 drawn, draws is 8 and 14 + 8 / 2 gives the 18 rounds played.
  EXPECT_EQ(wins + draws / 2, 18) << "a drawn pair round is a draw for both";
  EXPECT_EQ(ja["programs"][0]["file"], Example("flood.prg"));
  EXPECT_EQ(ja["programs"][0]["name"], "Flood");
}

TEST_F(CliTest, ATournamentThatRunsOutOfCyclesIsADraw) {
  Write("a.prg", "A\njmp 0\n");
  // Holds a name and no instructions at all, which a match accepts as a program.
  Write("b.prg", "B\n");
  const TCliRun run = Run({"match", "--cycle-limit", "40", "--rounds", "2", "--json", "a.prg", "b.prg"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const Json j = run.Parsed();
  EXPECT_EQ(j["programs"][0]["draws"], 2);
  EXPECT_EQ(j["programs"][1]["draws"], 2);
  // No machine can ever kill, so the draw is certain from the start: its
  // cycles count all the same, and none of them is played.
  EXPECT_EQ(j["stats"]["cycles"], 80);
  EXPECT_EQ(j["stats"]["cycles_skipped"], 80);
  EXPECT_EQ(j["stats"]["cycles_run"], 0);
  EXPECT_EQ(j["stats"]["machine_turns"], 0);
}

TEST_F(CliTest, BadInputIsOneLineOnStandardErrorAndStatusTwo) {
  // A faultless program, so that in the cases using it the refusal comes from the other arguments.
  Write("p.prg", "P\njmp 0\n");
  std::filesystem::create_directory(PathOf("folder.prg"));
  // Many values lie just past a limit: column 41 on the default grid of 40, column 21 on a grid of
  // 20, 2147483648 for a 32-bit signed count and 18446744073709551616, which is 2 to the power 64,
  // for the seed. Others must not be read in part, such as 1.5, 010x or "1,2,2,1," with its
  // trailing comma. A new case needs no expected text, as the loop checks the shape of the message
  // only.
  const std::vector<std::vector<std::string>> cases = {
      {"check", "missing.prg"},
      {"check", "folder.prg"},
      {"check"},
      {"frobnicate"},
      {"check", "p.prg", "--colour"},
      {"trace", "--program", "missing.prg"},
      {"trace", "--program", "p.prg", "--machine", "1,41,1,1"},
      {"trace", "--grid", "20", "--program", "p.prg", "--machine", "1,21,1,1"},
      {"trace", "--program", "p.prg", "--machine", "1,2,2,1", "--machine", "1,2,2,3"},
      {"trace", "--program", "p.prg", "--machine", "2,2,2,1"},
      {"trace", "--program", "p.prg", "--machine", "1,2,2,5"},
      {"trace", "--program", "p.prg", "--machine", "1,2,2"},
      {"trace", "--program", "p.prg", "--machine", "1,2,x,1"},
      {"trace", "--program", "p.prg", "--cycles", "-1"},
      {"trace", "--program", "p.prg", "--grid", "30"},
      {"trace", "--program", "p.prg", "--settings", "missing.ini"},
      {"match", "p.prg"},
      {"match", "p.prg", "p.prg", "--rounds", "0"},
      {"match", "p.prg", "p.prg", "--threads", "0"},
      {"match", "p.prg", "p.prg", "--cycle-limit", "0"},
      {"match", "p.prg", "missing.prg"},
      {"match", "p.prg", "p.prg", "--seed", "-3"},
      {"match", "p.prg", "p.prg", "--seed", "18446744073709551616"},
      {"match", "p.prg", "p.prg", "--seed", "abc"},
      {"match", "p.prg", "p.prg", "--rounds", "abc"},
      {"match", "p.prg", "p.prg", "--threads", "1.5"},
      {"match", "p.prg", "p.prg", "--cycle-limit", "-5"},
      {"match", "p.prg", "p.prg", "--grid"},
      {"match", "--pairs"},
      {"trace"},
      {"trace", "--program", "p.prg", "--cycles", "99999999999"},
      {"trace", "--program", "p.prg", "--machine"},
      {"trace", "--program", "p.prg", "--machine", ""},
      {"trace", "--program", "p.prg", "--machine", "1,2,2,1,"},
      {"check", ""},
      {"bogus"},
      {"match", "p.prg", "p.prg", "--rounds", "0x10"},
      {"match", "p.prg", "p.prg", "--rounds", "+3"},
      {"match", "p.prg", "p.prg", "--rounds", " 3"},
      {"match", "p.prg", "p.prg", "--rounds", ""},
      {"match", "p.prg", "p.prg", "--rounds", "2147483648"},
      {"match", "p.prg", "p.prg", "--threads", "100000"},
      {"match", "p.prg", "p.prg", "--grid", "0x28"},
      {"trace", "--program", "p.prg", "--seed", ""},
      {"trace", "--program", "p.prg", "--cycles", "010x"},
      {"match", "p.prg", "p.prg", "--shard", "0/3"},
      {"match", "p.prg", "p.prg", "--shard", "4/3"},
      {"match", "p.prg", "p.prg", "--shard", "1/0"},
      {"match", "p.prg", "p.prg", "--shard", "1/"},
      {"match", "p.prg", "p.prg", "--shard", "2"},
      {"match", "p.prg", "p.prg", "--rounds-out", "no/such/folder/r.jsonl"},
      {"merge"},
      {},
      {"hill"},
      {"hill", "bogus"},
  };
  for (const auto& args : cases) {
    std::string label;
    for (const auto& a : args) label += a + " ";
    const TCliRun run = Run(args);
    EXPECT_EQ(run.Status, 2) << label;
    EXPECT_EQ(run.Out, "") << label;
    // Has to hold before the next check, because size() - 1 on an empty string would wrap to a
    // huge number.
    ASSERT_FALSE(run.Err.empty()) << label;
    // The first line break is also the last character, which means exactly one complete line.
    EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << label << ": " << run.Err;
  }
  EXPECT_NE(Run({"check", "missing.prg"}).Err.find("missing.prg: File not found"), std::string::npos);
  EXPECT_NE(Run({"check", "folder.prg"}).Err.find("Is a directory"), std::string::npos);
  // The messages list the commands, and further down the verbs of hill, in full and in order.
  // Adding or renaming one means changing these texts as well.
  EXPECT_EQ(Run({"bogus"}).Err,
            "tavik-cli: unknown command 'bogus' (the commands are check, trace, match, merge, watch, asm, disasm, hill, evolve)\n");
  EXPECT_EQ(Run({}).Err,
            "tavik-cli: a command is needed (the commands are check, trace, match, merge, watch, asm, disasm, hill, evolve)\n");
  const std::string verbs =
      " (the verbs are new, add, score, show, history, export, site, withdraw, programs, serve, submit)\n";
  EXPECT_EQ(Run({"hill"}).Err, "tavik-cli: hill: a verb is needed" + verbs);
  EXPECT_EQ(Run({"hill", "bogus"}).Err, "tavik-cli: hill: unknown verb 'bogus'" + verbs);
  EXPECT_EQ(Run({"match", "p.prg", "p.prg", "--rounds", "0x10"}).Err,
            "tavik-cli: --rounds: must be a whole number from 1 to 2147483647, not '0x10'\n");
  // An empty value has its own message and is not reported as a number out of range.
  EXPECT_EQ(Run({"match", "p.prg", "p.prg", "--rounds", ""}).Err, "tavik-cli: --rounds: the value is missing\n");
}

// Anything that is not a regular file would block the open or never end:
// it is refused at once, with the file's name.
TEST_F(CliTest, OnlyRegularFilesAreRead) {
  Write("p.prg", "P\njmp 0\n");
  // Opening a FIFO for reading waits until something opens it for writing, and nothing here does.
  // The links to /dev/zero cover the other danger, a file without an end.
  ASSERT_EQ(mkfifo(PathOf("fifo.prg").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo(PathOf("fifo.ini").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", PathOf("zero.prg"));
  std::filesystem::create_symlink("/dev/zero", PathOf("zero.ini"));
  struct Case {
    std::vector<std::string> args;
    std::string refused;
  };
  const Case cases[] = {
      {{"check", "fifo.prg"}, "fifo.prg"},
      {{"check", "zero.prg"}, "zero.prg"},
      {{"check", "fifo.ini"}, "fifo.ini"},
      {{"check", "zero.ini"}, "zero.ini"},
      {{"trace", "--program", "zero.prg"}, "zero.prg"},
      {{"trace", "--settings", "fifo.ini", "--program", "p.prg"}, "fifo.ini"},
      {{"match", "p.prg", "fifo.prg"}, "fifo.prg"},
      {{"match", "--settings", "zero.ini", "p.prg", "p.prg"}, "zero.ini"},
      {{"merge", "fifo.prg"}, "fifo.prg"},
      {{"merge", "zero.prg"}, "zero.prg"},
  };
  for (const Case& c : cases) {
    // Calls RunCli directly for its timeout of 20 seconds. A tool that blocks is then killed and
    // gives status 128 + 9 = 137, so the test fails instead of hanging.
    const TCliRun run = testing::RunCli(c.args, Dir.string(), std::nullopt, {}, 20);
    EXPECT_EQ(run.Status, 2) << c.args[0] << " " << c.refused;
    EXPECT_EQ(run.Out, "");
    // The message names the file as given in the arguments, not the device that a link leads to.
    EXPECT_EQ(run.Err, "tavik-cli: " + c.refused + ": not a regular file\n");
  }
  // tavik.ini as a FIFO: the settings the tool looks for by itself.
  ASSERT_EQ(mkfifo(PathOf("tavik.ini").c_str(), 0644), 0);
  const TCliRun run = testing::RunCli({"match", "p.prg", "p.prg"}, Dir.string(), std::nullopt, {}, 20);
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Err, "tavik-cli: tavik.ini: not a regular file\n");
}

// Files that are no programs still read as programs, in bounded time and
// memory; only the file system can make a command fail.
TEST_F(CliTest, AnyFileContentGivesAResult) {
  // The fixed seed makes the bytes the same in every run, because the standard defines the
  // sequence of this generator. A failure can therefore be repeated.
  std::mt19937 random(7);
  std::string binary(4096, '\0');
  for (char& ch : binary) ch = static_cast<char>(random());
  // One line of 16 MiB, the most a program file may hold: the reader has to
  // go through all of it for the name.
  std::string large(16 << 20, 'x');
  for (char& ch : large) {
    ch = static_cast<char>(random());
    // Line breaks would end the one long line early, and 0x1A is the old DOS mark for the end of a
    // text, so both become spaces. The file then holds a name and nothing else, which is why its
    // instruction count is 0 at the end of the test.
    if (ch == '\n' || ch == '\x1A') ch = ' ';
  }
  // A null pointer stands for an empty file.
  const std::pair<const char*, const std::string*> files[] = {
      {"empty.prg", nullptr}, {"binary.prg", &binary}, {"large.prg", &large}};
  for (const auto& [name, bytes] : files) {
    Write(name, bytes ? *bytes : std::string());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"check", name}, {"check", "--json", name},
          {"trace", "--program", name, "--program", name, "--cycles", "20", "--json"},
          {"match", "--cycle-limit", "50", name, name}}) {
      const TCliRun run = Run(args);
      EXPECT_EQ(run.Status, 0) << name << " " << args[0] << ": " << run.Err;
      EXPECT_FALSE(run.Out.empty()) << name << " " << args[0];
      // Strange content is a matter for warnings in the output and not an error, so standard error
      // has to stay empty.
      EXPECT_EQ(run.Err, "") << name << " " << args[0];
    }
  }
  EXPECT_EQ(Run({"check", "--json", "empty.prg"}).Parsed()["instructions"], 0);
  EXPECT_EQ(Run({"check", "--json", "large.prg"}).Parsed()["instructions"], 0);
}

// A file far larger than any program is refused before its first byte is
// read, by every command, in one line; a sparse file costs no disk.
TEST_F(CliTest, AProgramFileLargerThan16MiBIsRefused) {
  Write("huge.prg", "Huge\njmp 0\n");
  // truncate makes the small file longer here, filling it with zero bytes that take no disk blocks
  // on common file systems. The size is one byte over the limit.
  ASSERT_EQ(::truncate(PathOf("huge.prg").c_str(), (16 << 20) + 1), 0);
  Write("ok.prg", "Ok\njmp 0\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"check", "huge.prg"}, {"check", "--json", "ok.prg", "huge.prg"},
        {"trace", "--program", "huge.prg"}, {"match", "ok.prg", "huge.prg"}}) {
    // In the second case ok.prg comes before the large file, and still nothing of it may be
    // printed.
    const TCliRun run = Run(args);
    EXPECT_EQ(run.Status, 2) << args[0];
    EXPECT_EQ(run.Out, "") << args[0];
    EXPECT_EQ(run.Err, "tavik-cli: huge.prg: larger than 16 MiB; a program has at most 100 instructions\n")
        << args[0];
  }
  ASSERT_EQ(::truncate(PathOf("huge.prg").c_str(), 17 << 20), 0);
  EXPECT_EQ(Run({"check", "huge.prg"}).Status, 2);
  // Exactly 16 MiB is still accepted, which fixes the limit as inclusive. Cutting the file back
  // leaves its first bytes as they were.
  ASSERT_EQ(::truncate(PathOf("huge.prg").c_str(), 16 << 20), 0);
  EXPECT_EQ(Run({"check", "huge.prg"}).Status, 0);
}

// check reads each line to its end, as the game does, and a fix it offers
// is the line as meant: applied, the line checks clean.
TEST_F(CliTest, CheckReadsWhatTheGameReadsAndItsFixesHold) {
  // A comma or a colon right after the instruction passes without a warning just as a space does,
  // and the 5000 spaces check that a long line is not cut. Status 0 under --strict proves that
  // none of the three lines gave a warning.
  Write("long.prg", "Long\nset " + std::string(5000, ' ') + "5,7\nset,2,5\njmp:-2\n");
  TCliRun run = Run({"check", "--strict", "long.prg"});
  EXPECT_EQ(run.Status, 0) << run.Out;
  EXPECT_NE(run.Out.find("    1  set  5, 7\n    2  set  2, 5\n    3  jmp  -2, 0       -> 1\n"), std::string::npos)
      << run.Out;

  // The character after the instruction is taken as a separator, so "jmp-1" reads as a jump of +1.
  // From entry 2 it goes to entry 3 of a program with 2 entries, which causes the second warning.
  Write("p.prg", "P\nmov\njmp-1\n");
  run = Run({"check", "--json", "p.prg"});
  const Json warnings = run.Parsed()["warnings"];
  ASSERT_EQ(warnings.size(), 2u) << warnings;  // the lost '-', and the jump past the end it makes
  const std::string message = warnings[0]["message"];
  const std::size_t at = message.find("(write '");
  ASSERT_NE(at, std::string::npos) << message;
  // Cuts out what stands between "(write '" and the closing "')". The opening has 8 characters and
  // the ending 2, which gives the 10 taken off the length. This works only while the suggestion is
  // the last thing in the message.
  const std::string fix = message.substr(at + 8, message.size() - at - 10);
  EXPECT_EQ(fix, "jmp -1");
  Write("p.prg", "P\nmov\n" + fix + "\n");
  run = Run({"check", "--strict", "p.prg"});
  EXPECT_EQ(run.Status, 0) << run.Out;
  Write("empty.prg", "");
  run = Run({"check", "--json", "--strict", "empty.prg"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Parsed()["warnings"][0]["code"], "no-instructions");
}

// A name is 10 characters as an editor counts them: code points of a UTF-8
// line, bytes of any other; a byte-order mark is no part of it.
TEST_F(CliTest, NamesAreTenCharactersOfTheirLine) {
  struct Case {
    std::string line, name;
  };
  // Cutting at 10 bytes would be wrong for the first case: four Cyrillic letters and the hyphen
  // already take 9 bytes, and the next letter would be split. The last case is not valid UTF-8, so
  // its bytes count as characters, and the name is still given out as UTF-8.
  const Case cases[] = {
      {"Ёжик-победитель", "Ёжик-побед"},
      {"\xEF\xBB\xBFЁжик-победитель", "Ёжик-побед"},
      {"\xEF\xBB\xBFHedgehog the winner", "Hedgehog t"},
      {"\xB8\xE6\xE8\xEA-\xEF\xEE\xE1\xE5\xE4\xE8\xF2\xE5\xEB\xFC", "ёжик-побед"},  // Windows-1251
  };
  for (const Case& c : cases) {
    Write("n.prg", c.line + "\njmp 0\n");
    const TCliRun check = Run({"check", "--json", "n.prg"});
    ASSERT_EQ(check.Status, 0) << check.Err;
    EXPECT_EQ(check.Parsed()["name"], c.name);
    // The file plays against itself, so slot 2 must carry the same name as the one check reports.
    // The trace below covers the text output.
    const TCliRun match = Run({"match", "--json", "--seed", "1", "--cycle-limit", "10", "n.prg", "n.prg"});
    ASSERT_EQ(match.Status, 0) << match.Err;
    EXPECT_EQ(match.Parsed()["programs"][1]["name"], c.name);
    const TCliRun trace = Run({"trace", "--program", "n.prg", "--cycles", "0"});
    EXPECT_NE(trace.Out.find("program 1 " + c.name + ": "), std::string::npos) << trace.Out;
  }
}

// A program left out of --machine is named, and each slot shows its file.
TEST_F(CliTest, TraceNamesTheFileOfEachSlotAndThoseWithoutAMachine) {
  Write("a.prg", "A\njmp 0\n");
  Write("b.prg", "B\njmp 0\n");
  Write("c.prg", "C\njmp 0\n");
  const std::vector<std::string> args = {"trace", "--program", "a.prg", "--program", "b.prg", "--program",
                                         "c.prg", "--machine", "2,3,3,1", "--cycles", "0"};
  TCliRun run = Run(args);
  ASSERT_EQ(run.Status, 0) << run.Err;
  // The note has to be the very first output, before the seed line, and it lists slot numbers with
  // their files.
  EXPECT_TRUE(run.Out.starts_with(
      "note: no --machine places programs 1 (a.prg), 3 (c.prg), which have no machine\nseed "))
      << run.Out;
  EXPECT_NE(run.Out.find("\nprogram 2 B: live 1, max generation 1, file b.prg\n"), std::string::npos) << run.Out;

  std::vector<std::string> json = args;
  // Parsed() accepts a single JSON value, so with --json the note cannot stand in front of it. The
  // placed field carries that information instead.
  json.insert(json.end(), {"--json", "--map"});
  run = Run(json);
  ASSERT_EQ(run.Status, 0) << run.Err;
  const Json j = run.Parsed();
  EXPECT_EQ(j["programs"][0]["placed"], false);
  EXPECT_EQ(j["programs"][1]["placed"], true);
  EXPECT_EQ(j["programs"][2]["file"], "c.prg");
  ASSERT_EQ(j["map"].size(), 40u);
  // Rows and columns count from 1 on the grid, so the machine at (3,3) is the third character of
  // the row at index 2. The character drawn is the slot number.
  EXPECT_EQ(j["map"][2].get<std::string>().substr(0, 4), "..2.");

  // Without any --machine the tool places the programs itself, so no note comes before the seed
  // line.
  run = Run({"trace", "--program", "a.prg", "--program", "b.prg", "--cycles", "0", "--seed", "3"});
  EXPECT_TRUE(run.Out.starts_with("seed 3,")) << run.Out;
}

TEST_F(CliTest, AnUnreadableFileIsOneLineAndStatusTwo) {
  Write("locked.prg", "Locked\nmov\n");
  std::filesystem::permissions(PathOf("locked.prg"), std::filesystem::perms::none);
  // Opens the folder to all users for reading and entering (mode 0755). CopyForOtherUser checks
  // only the folders above Dir, so this has to be done here, before the copied tool is started
  // under the other user id.
  std::filesystem::permissions(Dir, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                        std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                        std::filesystem::perms::others_exec);
  // Root reads anything, so as root the tool runs as an ordinary user, from
  // a copy that user can reach.
  const std::optional<unsigned> user = geteuid() == 0 ? std::optional<unsigned>(65534) : std::nullopt;
  std::string tool = TAVIK_CLI_PATH, why;
  // Any other user runs the tool in place: mode 000 shuts out the owner as well, so no change of
  // user is needed.
  if (user) tool = testing::CopyForOtherUser(Dir, TAVIK_CLI_PATH, why);
  if (tool.empty()) GTEST_SKIP() << why;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"check", "locked.prg"}, {"trace", "--program", "locked.prg"},
        {"match", "locked.prg", "locked.prg"}, {"trace", "--settings", "locked.prg", "--program", "locked.prg"}}) {
    std::vector<std::string> all = {tool};
    all.insert(all.end(), args.begin(), args.end());
    // RunProgram opens the two output files before it changes the user, so the tool can write to
    // them even though the other user could not create them in Dir.
    const TCliRun run = testing::RunProgram(all, Dir.string(), user);
    EXPECT_EQ(run.Status, 2) << args[0];
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "tavik-cli: locked.prg: Permission denied\n") << args[0];
  }
}

TEST_F(CliTest, TheExamplesWinAndLoseAgainstEachOther) {
  std::vector<std::string> args = {"match", "--pairs", "--rounds", "2", "--cycle-limit", "5000", "--seed", "3", "--json"};
  for (const char* name : {"breeder.prg", "flood.prg", "hunter.prg", "phalanx.prg", "rover.prg", "turret.prg"})
    args.push_back(Example(name));
  const TCliRun run = Run(args);
  ASSERT_EQ(run.Status, 0) << run.Err;
  int winners = 0, losers = 0;
  const Json result = run.Parsed();
  for (const Json& p : result["programs"]) {
    // Counts programs with at least one win, not the wins themselves. The bounds of 3 leave room
    // for changes to single examples, while the fixed seed keeps the result repeatable.
    winners += p["wins"].get<int>() > 0;
    losers += p["losses"].get<int>() > 0;
  }
  EXPECT_GE(winners, 3);
  EXPECT_GE(losers, 3);
}

}  // namespace
}  // namespace tavik

namespace tavik {
namespace {

// --every shows the state after every N-th cycle and at the end, one JSON
// object per line; --map draws owners and directions.
TEST_F(CliTest, TraceShowsEveryNthCycleAndDrawsTheMap) {
  Write("flood.prg", "Flood\ncrt 0,2\ntrn 1\njmp -2\n");
  Write("idle.prg", "Idle\njmp 0\n");
  TCliRun run = Run({"trace", "--seed", "4", "--grid", "20", "--program", "flood.prg", "--cycles", "10", "--every", "3",
                     "--json", "--map"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  std::istringstream lines(run.Out);
  std::vector<int> cycles;
  for (std::string line; std::getline(lines, line);) {
    const Json state = Json::parse(line);
    EXPECT_EQ(state["seed"], 4u);
    EXPECT_EQ(state["map"].size(), 20u);
    cycles.push_back(state["cycle_count"].get<int>());
  }
  // The last state comes out although 10 is no multiple of 3.
  EXPECT_EQ(cycles, (std::vector<int>{3, 6, 9, 10}));

  run = Run({"trace", "--program", "flood.prg", "--program", "idle.prg", "--grid", "20", "--machine", "1,5,2,1",
             "--machine", "2,20,20,4", "--cycles", "0", "--map"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  // Each map row has two halves with two spaces between them, owners on the left and directions on
  // the right. Machine 1 at (5,2) shows as the fifth character of both halves, and direction 1 is
  // the arrow to the left. The machine at (20,20) checks the far corner, with direction 4 pointing
  // down.
  EXPECT_NE(run.Out.find("\n....1...............  ....\u2190...............\n"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("\n...................2  ...................\u2193\n"), std::string::npos) << run.Out;
}

// Every round of a run is recorded once, and its seed replays it: a trace of
// the same programs in the same slots ends with the recorded winner after
// the recorded cycles.
TEST_F(CliTest, RoundRecordsReplayEveryRound) {
  // Kept as a list because the records name programs by slot number, and the replay has to turn
  // these numbers back into files.
  const std::vector<std::string> files = {Example("hunter.prg"), Example("rover.prg"), Example("turret.prg")};
  std::vector<std::string> args = {"match", "--pairs", "--rounds", "3", "--seed", "11", "--cycle-limit", "3000",
                                   "--rounds-out", "rounds.jsonl", "--json"};
  args.insert(args.end(), files.begin(), files.end());
  const TCliRun run = Run(args);
  ASSERT_EQ(run.Status, 0) << run.Err;
  std::istringstream lines(testing::ReadWholeFile(PathOf("rounds.jsonl")));
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  const Json header = Json::parse(line);
  EXPECT_EQ(header["tavik_match"], 1);
  EXPECT_EQ(header["seed"], 11u);
  EXPECT_EQ(header["pairs"], true);
  EXPECT_EQ(header["cycle_limit"], 3000);
  EXPECT_EQ(header["programs"].size(), 3u);
  std::set<int> rounds;
  int replayed = 0;
  while (std::getline(lines, line)) {
    const Json round = Json::parse(line);
    // insert reports false for a number already present, so a round recorded twice fails here. The
    // set checked at the end does not depend on the order of the records.
    EXPECT_TRUE(rounds.insert(round["round"].get<int>()).second) << line;
    std::vector<std::string> trace = {"trace", "--json", "--seed", std::to_string(round["seed"].get<std::uint64_t>()),
                                      "--cycles", std::to_string(round["cycles"].get<int>())};
    // Slot numbers count from 1 and the list from 0, hence the - 1. The order of the slots has to
    // be kept, since it decides which program gets which place in the replay.
    for (const Json& slot : round["slots"]) trace.insert(trace.end(), {"--program", files[slot.get<std::size_t>() - 1]});
    const Json end = Run(trace).Parsed();
    const int winner = round["winner"].get<int>();
    // The record gives the winner by its number in the match, but the replay knows just two
    // programs, numbered 1 and 2. With slots 1 and 3 and winner 3, the trace has to report 2. A
    // draw stays 0.
    const int gameSlot = winner == 0 ? 0 : winner == round["slots"][0] ? 1 : 2;
    EXPECT_EQ(end["winner"], gameSlot) << line;
    EXPECT_EQ(end["cycle_count"], round["cycles"]) << line;
    ++replayed;
  }
  EXPECT_EQ(replayed, 9);
  EXPECT_EQ(rounds, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

  // The head-to-head figures add up to the standings.
  const Json result = run.Parsed();
  ASSERT_EQ(result["pairs"].size(), 3u);
  for (const Json& program : result["programs"]) {
    const int slot = program["slot"].get<int>();
    int wins = 0, draws = 0, losses = 0;
    for (const Json& pair : result["pairs"]) {
      // A win of one side is a loss of the other, so each pair adds to both counts, with a and b
      // swapped when the program is the second of the pair.
      if (pair["a"] == slot) wins += pair["a_wins"].get<int>(), losses += pair["b_wins"].get<int>();
      if (pair["b"] == slot) wins += pair["b_wins"].get<int>(), losses += pair["a_wins"].get<int>();
      if (pair["a"] == slot || pair["b"] == slot) draws += pair["draws"].get<int>();
    }
    EXPECT_EQ(program["wins"], wins) << program;
    EXPECT_EQ(program["draws"], draws) << program;
    EXPECT_EQ(program["losses"], losses) << program;
  }
}

// Ctrl-C ends a match after the rounds being played, with the standings of
// the rounds played, marked partial.
TEST_F(CliTest, ControlCGivesPartialStandings) {
  Write("a.prg", "A\ncrt 0,2\ntrn 1\njmp -2\n");
  // Runs in the child before the tool is started there. Starting a program keeps the process id,
  // so the parent of the helper forked here is the tool itself by the time the signal is sent, one
  // second later. The helper leaves through _exit so that it does not run the test program's own
  // exit code.
  const auto interruptSoon = [] {
    if (fork() == 0) {
      sleep(1);
      kill(getppid(), SIGINT);
      _exit(0);
    }
  };
  // The number of rounds is far more than one second allows, so the signal arrives in the middle
  // of the match. If it were ignored, the timeout would end the tool after 60 seconds.
  const TCliRun run =
      testing::RunCli({"match", "--json", "--rounds", "1000000", "--cycle-limit", "500", "a.prg", "a.prg"},
                      Dir.string(), std::nullopt, interruptSoon, 60);
  // 130 is 128 + 2, the number of SIGINT. RunProgram gives the same value for a tool killed by the
  // signal, so it is the complete JSON below that proves an orderly end.
  ASSERT_EQ(run.Status, 130) << run.Err;
  const Json result = run.Parsed();
  EXPECT_EQ(result["partial"], true);
  const auto played = result["stats"]["rounds"].get<std::int64_t>();
  EXPECT_GT(played, 0);
  EXPECT_LT(played, 1000000);
  // Slot 1 takes part in each round, so its wins, draws and losses have to add up to the rounds
  // played. A round cut off halfway and counted on one side only would break this.
  EXPECT_EQ(result["programs"][0]["wins"].get<std::int64_t>() + result["programs"][0]["draws"].get<std::int64_t>() +
                result["programs"][0]["losses"].get<std::int64_t>(),
            played);
}

// Delays other than 0 are named, with the file they came from.
TEST_F(CliTest, TraceAndMatchNameTheDelaysInForce) {
  Write("p.prg", "P\njmp 0\n");
  Write("slow.ini", "mov 3\nkll 300\n");
  // Delays appear as the tool uses them, so 300 is shown as 44, and those that are 0 are left out
  // of the line.
  const std::string line = "delays (from slow.ini): mov 3, kll 44\n";
  EXPECT_NE(Run({"trace", "--settings", "slow.ini", "--program", "p.prg"}).Out.find(line), std::string::npos);
  EXPECT_NE(Run({"match", "--settings", "slow.ini", "--cycle-limit", "5", "p.prg", "p.prg"}).Out.find(line),
            std::string::npos);
  const Json j = Run({"match", "--json", "--settings", "slow.ini", "--cycle-limit", "5", "p.prg", "p.prg"}).Parsed();
  EXPECT_EQ(j["settings"]["file"], "slow.ini");
  EXPECT_EQ(j["settings"]["delays"]["kll"], 44);
  // Written last, so that the runs above do not find it. No --settings is given in the next run,
  // and the tool picks this file up from its working directory by itself.
  Write("tavik.ini", "trn 0\n");  // all 0: nothing to name
  EXPECT_EQ(Run({"trace", "--program", "p.prg"}).Out.find("delays"), std::string::npos);
}

}  // namespace
}  // namespace tavik
