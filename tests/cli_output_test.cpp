// tavik-cli against hostile input: names and paths that are no UTF-8 or
// hold control characters, output that cannot be written, lines longer than
// any int counts, and runs under tight resource limits. Whatever comes in,
// the tool ends with its output (exit 0) or with one line on standard error
// and nothing on standard output (exit 2).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_runner.h"
#include "core/name_text.h"
#include "temp_files.h"

namespace tavik {
namespace {

using Json = nlohmann::json;
using testing::TCliRun;

// No byte that a terminal would act on: controls other than the line end,
// and the C1 controls U+0080 to U+009F.
bool HasNoControls(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b < 0x20 && b != '\n') || b == 0x7F) return false;
    if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return false;
  }
  return true;
}

// What every run must come to.
void ExpectContract(const TCliRun& run, bool json, const std::string& label) {
  if (run.Status == 0) {
    EXPECT_EQ(run.Err, "") << label;
    EXPECT_TRUE(IsUtf8(run.Out)) << label;
    if (json) EXPECT_TRUE(Json::accept(run.Out)) << label;
    else EXPECT_TRUE(HasNoControls(run.Out)) << label << ": " << run.Out;
  } else {
    EXPECT_EQ(run.Status, 2) << label << ": " << run.Err;
    EXPECT_EQ(run.Out, "") << label;
    ASSERT_FALSE(run.Err.empty()) << label;
    EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << label;
    EXPECT_TRUE(IsUtf8(run.Err) && HasNoControls(run.Err)) << label << ": " << run.Err;
  }
}

class CliOutputTest : public testing::TempFilesTest {
 protected:
  TCliRun Run(const std::vector<std::string>& args) { return testing::RunCli(args, Dir.string()); }

  // A file of size bytes that holds nothing but zero bytes after prefix,
  // without writing them: one line of that length.
  std::string WriteSparse(const std::string& name, const std::string& prefix, off_t size) {
    const std::string path = Write(name, prefix);
    EXPECT_EQ(::truncate(path.c_str(), size), 0);
    return path;
  }
};

TEST_F(CliOutputTest, NamesAndPathsOfAnyBytesComeOutAsUtf8WithoutControls) {
  const std::string badPath = "bad\xFF\xC0.prg";  // no UTF-8
  const std::string cp1251Path = "\xCF\xF0\xEE\xE1\xE0.prg";  // "Проба" in Windows-1251
  Write(badPath, "Fl\x1B[31mood\ncrt 0,2\ntrn 1\njmp -2\n");
  Write(cp1251Path, std::string("N\0u\x9B\x07l", 6) + "\nmov\ntrn 1\njmp -2\n");
  Write("utf8.prg", "\xD0\x91\xD0\xBE\xD1\x82\nkll\ntrn 1\njmp -2\n");
  const std::vector<std::vector<std::string>> commands = {
      {"check", badPath},
      {"check", cp1251Path},
      {"check", "missing\xFF\x1B.prg"},
      {"trace", "--program", badPath, "--program", cp1251Path, "--cycles", "3"},
      {"trace", "--program", "missing\xFF.prg"},
      {"trace", "--program", "utf8.prg", "--machine", "1,1,1,\x1B"},
      {"match", "--cycle-limit", "200", "--rounds", "2", badPath, cp1251Path, "utf8.prg"},
      {"match", "--pairs", "--cycle-limit", "200", badPath, cp1251Path, "utf8.prg"},
      {"match", "--seed", "\xFF", badPath, cp1251Path},
      {"check", "p.prg", "--col\x9Bour"},
  };
  for (std::vector<std::string> args : commands) {
    for (const bool json : {false, true}) {
      if (json) args.push_back("--json");
      const TCliRun run = Run(args);
      std::string label;
      for (const auto& a : args) label += testing::Visible(a) + " ";
      ExpectContract(run, json, label);
    }
  }

  // Bad bytes of a path are shown as \xHH, so the name still reads back to
  // them; a name is read as Windows-1251; control characters are escaped.
  const TCliRun text = Run({"match", "--cycle-limit", "10", badPath, cp1251Path});
  EXPECT_NE(text.Out.find("bad\\xFF\\xC0.prg"), std::string::npos) << text.Out;
  EXPECT_NE(text.Out.find("Fl\\x1B[31mood"), std::string::npos) << text.Out;
  EXPECT_NE(text.Out.find("N\\x00u\u203A\\x07l"), std::string::npos) << text.Out;
  const Json json = Run({"match", "--cycle-limit", "10", "--json", badPath, cp1251Path}).Parsed();
  EXPECT_EQ(json["programs"][0]["file"], "bad\\xFF\\xC0.prg");
  EXPECT_EQ(json["programs"][0]["name"], "Fl\x1B[31mood");
  EXPECT_EQ(json["programs"][1]["file"], "\\xCF\\xF0\\xEE\\xE1\\xE0.prg");
  EXPECT_EQ(Run({"check", "missing\xFF.prg"}).Err, "tavik-cli: missing\\xFF.prg: File not found\n");
}

// The standings' columns line up by characters, not bytes.
TEST_F(CliOutputTest, TheMatchTableLinesUpWithCyrillicNames) {
  Write("a.prg", "\xD0\x91\xD0\xBE\xD1\x82 \xD0\xA1\xD0\xB8\xD0\xBC\nmov\n");  // "Бот Сим", UTF-8
  Write("b.prg", "\xC1\xEE\xF2\njmp 0\n");                                      // "Бот", Windows-1251
  Write("c.prg", "Rover\njmp 0\n");
  const TCliRun run = Run({"match", "--cycle-limit", "10", "a.prg", "b.prg", "c.prg"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  std::vector<std::size_t> fileColumns;
  std::istringstream lines(run.Out);
  for (std::string line; std::getline(lines, line) && line.rfind("seed", 0) != 0;) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < line.rfind("  "); ++i) characters += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
    fileColumns.push_back(characters);
  }
  ASSERT_EQ(fileColumns.size(), 4u) << run.Out;
  for (const std::size_t column : fileColumns) EXPECT_EQ(column, fileColumns[0]) << run.Out;
}

// Output that cannot be written is an error, said on standard error.
TEST_F(CliOutputTest, AFailedWriteIsOneLineAndStatusTwo) {
  Write("p.prg", "P\njmp 0\n");
  struct Case {
    const char* what;
    std::function<void()> takeStdout;
    std::string reason;
  };
  const Case cases[] = {
      {"a full disk",
       [] {
         const int full = open("/dev/full", O_WRONLY);
         if (full < 0 || dup2(full, 1) < 0) _exit(126);
       },
       "No space left on device"},
      {"a closed standard output", [] { close(1); }, "Bad file descriptor"},
      {"a pipe nobody reads",
       [] {
         int ends[2];
         if (pipe(ends) != 0 || dup2(ends[1], 1) < 0) _exit(126);
         close(ends[0]);
         close(ends[1]);
       },
       "Broken pipe"},
  };
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  for (const Case& c : cases) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"check", "p.prg"}, {"match", "--json", "--cycle-limit", "5", "p.prg", "p.prg"}}) {
      const TCliRun run = testing::RunCli(args, Dir.string(), std::nullopt, c.takeStdout);
      EXPECT_EQ(run.Status, 2) << c.what << ", " << args[0];
      EXPECT_EQ(run.Err, "tavik-cli: cannot write the output: " + c.reason + "\n") << c.what << ", " << args[0];
    }
  }
}

// A file-size limit (ulimit -f) and a reader that goes away (| head -1)
// would end the tool by a signal, without a word; they are write errors like
// any other: one line, status 2.
TEST_F(CliOutputTest, AFileSizeLimitOrAReaderGoneIsAFailedWrite) {
  Write("p.prg", "P\ncrt 0,2\ntrn 1\njmp -2\n");
  auto limit = [] {
    const rlimit size{4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(126);
  };
  TCliRun run = testing::RunCli({"trace", "--json", "--every", "1", "--cycles", "200", "--program", "p.prg"},
                                Dir.string(), std::nullopt, limit, 60);
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Err, "tavik-cli: cannot write the output: File too large\n");

  run = testing::RunCli({"match", "--rounds", "200", "--cycle-limit", "100", "--rounds-out", "r.jsonl", "p.prg", "p.prg"},
                        Dir.string(), std::nullopt, limit, 60);
  ExpectContract(run, false, "match --rounds-out under a file-size limit");
  EXPECT_EQ(run.Status, 2);
  EXPECT_NE(run.Err.find("File too large"), std::string::npos) << run.Err;

  // More than a pipe holds, so the tool is still writing when head has gone.
  run = testing::RunProgram({"/bin/bash", "-c", "\"$0\" \"$@\" | head -n 1 >first.txt; exit \"${PIPESTATUS[0]}\"",
                             TAVIK_CLI_PATH, "trace", "--json", "--every", "1", "--cycles", "3000", "--program",
                             "p.prg", "--program", "p.prg"},
                            Dir.string(), std::nullopt, {}, 60);
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Err, "tavik-cli: cannot write the output: Broken pipe\n");
  const std::string first = testing::ReadWholeFile(PathOf("first.txt"));
  EXPECT_TRUE(first.starts_with("{\"seed\":") && first.find('\n') == first.size() - 1) << first.substr(0, 200);
}

// A line feed in a name or a path is shown escaped: it cannot start a line
// of its own, a forged row of the standings or of a listing.
TEST_F(CliOutputTest, ALineFeedInANameOrPathStartsNoLine) {
  const std::string path = "e\nFORGED.prg";
  Write(path, "Evil\njmp 0\nbogus\n");  // the warning of entry 2 names the path
  Write("p.prg", "P\njmp 0\n");
  Write("s\nFORGED.ini", "mov 3\n");
  ASSERT_EQ(Run({"match", "--shard", "1/1", "--rounds-out", "r.jsonl", "--cycle-limit", "10", "p.prg", path}).Status, 0);
  // A merged header names its programs as its writer (or anyone) put them;
  // files of such names are not there to play its rounds again, so the
  // merge is told not to.
  const std::string records = testing::ReadWholeFile(PathOf("r.jsonl"));
  Json header = Json::parse(records.substr(0, records.find('\n')));
  header["programs"][0]["name"] = "P\nFORGED";
  header["programs"][0]["file"] = "p\nFORGED.prg";
  Write("forged.jsonl", header.dump() + records.substr(records.find('\n')));

  const std::vector<std::vector<std::string>> commands = {
      {"check", path, "p.prg"},
      {"match", "--cycle-limit", "10", "--settings", "s\nFORGED.ini", "p.prg", path},
      {"match", "--pairs", "--cycle-limit", "10", "p.prg", path},
      {"merge", "--verify", "none", "forged.jsonl"},
  };
  for (const std::vector<std::string>& args : commands) {
    const TCliRun run = Run(args);
    ASSERT_EQ(run.Status, 0) << args[0] << ": " << run.Err;
    EXPECT_EQ(run.Out.find("\nFORGED"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("\\x0AFORGED"), std::string::npos) << run.Out;
  }
  const TCliRun merged = Run({"merge", "--verify", "none", "forged.jsonl"});
  EXPECT_NE(merged.Out.find("P\\x0AFORGED"), std::string::npos) << merged.Out;
  EXPECT_NE(merged.Out.find("p\\x0AFORGED.prg"), std::string::npos) << merged.Out;
  // JSON keeps the bytes: its writer escapes them.
  const TCliRun json = Run({"check", "--json", path});
  ASSERT_EQ(json.Status, 0) << json.Err;
  EXPECT_EQ(json.Parsed()["file"], path);
}

// A line longer than 2^31 bytes: no counter of the readers may overflow
// (a settings file may be that long; a program file may not).
TEST_F(CliOutputTest, LinesLongerThanAnyIntCountAreRead) {
  const off_t beyondInt = (off_t{1} << 31) + 100;
  WriteSparse("long.ini", "mov", beyondInt);
  {
    std::ofstream more(PathOf("long.ini"), std::ios::app | std::ios::binary);
    more << "\nkll 7\n";
  }
  WriteSparse("long.prg", "Long", beyondInt);

  TCliRun run = Run({"check", "--json", "long.ini"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Parsed()["delays"]["mov"], 0);
  EXPECT_EQ(run.Parsed()["delays"]["kll"], 7);
  // A program file that large is refused before it is read.
  run = Run({"check", "--json", "long.prg"});
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "tavik-cli: long.prg: larger than 16 MiB; a program has at most 100 instructions\n");
}

// Under tight limits of memory and stack, the inputs that once crashed the
// tool or made it plan without end still end within the contract.
TEST_F(CliOutputTest, TightLimitsKeepTheContract) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
  Write("p.prg", "P\ncrt 0,2\ntrn 1\njmp -2\n");
  WriteSparse("long.ini", "mov 5", (off_t{1} << 31) + 10);
  std::filesystem::create_symlink("/dev/zero", PathOf("zero.ini"));
  auto limits = [] {
    const rlimit memory{256 << 20, 256 << 20}, stack{256 << 10, 256 << 10};
    if (setrlimit(RLIMIT_AS, &memory) != 0 || setrlimit(RLIMIT_STACK, &stack) != 0) _exit(126);
  };
  const std::vector<std::vector<std::string>> cases = {
      {"match", "--threads", "10000", "p.prg", "p.prg"},
      {"match", "--settings", "zero.ini", "p.prg", "p.prg"},
      {"match", "--settings", "long.ini", "--cycle-limit", "100", "--rounds", "50", "--threads", "2", "p.prg", "p.prg"},
      {"check", "long.ini"},
      {"trace", "--settings", "long.ini", "--program", "p.prg", "--cycles", "100", "--json"},
  };
  for (const auto& args : cases) {
    std::string label;
    for (const auto& a : args) label += a + " ";
    ExpectContract(testing::RunCli(args, Dir.string(), std::nullopt, limits, 60),
                   args.back() == "--json", label);
  }
  // check shows each file as it is done: 200 programs of 400 KB make 80 MB
  // of listing, which the limit could not hold at once.
  std::string wide = "Wide\n";
  for (int entry = 1; entry <= 100; ++entry) wide += "mov" + std::string(4000, ' ') + "1\n";
  Write("wide.prg", wide);
  std::vector<std::string> many = {"check", "--strict"};
  many.insert(many.end(), 200, "wide.prg");
  const TCliRun listed = testing::RunCli(many, Dir.string(), std::nullopt, [&] {
    limits();
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) < 0) _exit(126);
  }, 60);
  EXPECT_EQ(listed.Status, 1) << listed.Err;  // its operands are warned of
  EXPECT_EQ(listed.Err, "");
  // Two billion rounds: rounds are handed out as they are played, so the
  // run starts playing within the limit instead of dying while it plans.
  // It is still playing when the time runs out.
  const TCliRun endless = testing::RunCli({"match", "--rounds", "2147483647", "--cycle-limit", "1", "p.prg", "p.prg"},
                                          Dir.string(), std::nullopt, limits, 2);
  EXPECT_EQ(endless.Status, 128 + SIGKILL) << endless.Err;
  EXPECT_EQ(endless.Err, "");
  // As many threads as the tool takes, more than the limit has room for:
  // those that cannot start, or cannot have their games, leave the rounds
  // to the others.
  const std::string most = std::to_string(4 * std::max(1u, std::thread::hardware_concurrency()));
  const TCliRun crowded = testing::RunCli(
      {"match", "--threads", most, "--rounds", "2147483647", "--cycle-limit", "1", "p.prg", "p.prg"}, Dir.string(),
      std::nullopt, limits, 2);
  EXPECT_EQ(crowded.Status, 128 + SIGKILL) << crowded.Err;
  EXPECT_EQ(crowded.Err, "");
#endif
}

}  // namespace
}  // namespace tavik
