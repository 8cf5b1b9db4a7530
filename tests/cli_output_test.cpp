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

#include <sqlite3.h>

#include "cli_runner.h"
#include "core/name_text.h"
#include "temp_files.h"

namespace tavik {
namespace {

using Json = nlohmann::json;
using testing::TCliRun;

// No character that a terminal would act on, or that would turn a line
// around: every line is printable text (IsPrintableText: no C0 or C1
// control, DEL, bidi control or separator).
bool HasNoControls(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    if (!IsPrintableText(text.substr(0, end))) return false;
    text.remove_prefix(std::min(end + 1, text.size()));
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

// The columns a UTF-8 text takes: one per character.
std::size_t DisplayWidthOf(std::string_view text) {
  std::size_t width = 0;
  for (const char ch : text) width += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  return width;
}

// text from its column-th character on.
std::string AfterColumns(std::string_view text, std::size_t column) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    if (seen++ == column) break;
  }
  return std::string(text.substr(at));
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

// An author (or a name) of any characters cannot forge a row of the
// standings or turn one around: --author takes at most 40 printable
// characters, and what a hill from elsewhere holds is shown escaped by add,
// show and history, in columns that still line up.
TEST_F(CliOutputTest, AuthorsAndNamesOfAHillStartNoLineAndTurnNoRow) {
  struct Case {
    const char* what;
    std::string author;
    std::string shown;  // in text output
  };
  const Case bad[] = {
      {"a line feed and a forged row", "Ann\nplace 1 Fake 100.0", "Ann\\x0Aplace 1 Fake 100.0"},
      {"a carriage return", "Ann\rBo", "Ann\\x0DBo"},
      {"a right-to-left override", "\u202EnnA", "\\u202EnnA"},
      {"a line separator", "Ann\u2028Bo", "Ann\\u2028Bo"},
      {"a C1 control (NEL)", "Ann\u0085Bo", "Ann\\u0085Bo"},
      {"a vertical tab", "Ann\vBo", "Ann\\x0BBo"},
      {"an escape sequence", "Ann\x1B[2J", "Ann\\x1B[2J"},
      {"a byte that is no UTF-8", "Ann\xFF", "Ann\\xFF"},
      {"41 characters", std::string(41, 'a'), std::string(41, 'a')},
  };
  Write("p.prg", "Pa\njmp 0\n");
  Write("q.prg", "Qb\ntrn 1\njmp -1\n");
  Write("r.prg", "Rc\nscn\njmp -1\n");
  const auto newHill = [&] {
    std::filesystem::remove(PathOf("h.hill"));
    const TCliRun made = Run({"hill", "new", "h.hill", "--size", "4", "--rounds", "2", "--cycle-limit", "50", "--seed", "1"});
    ASSERT_EQ(made.Status, 0) << made.Err;
  };
  ASSERT_NO_FATAL_FAILURE(newHill());
  const std::string before = testing::ReadWholeFile(PathOf("h.hill"));
  for (const Case& c : bad) {
    SCOPED_TRACE(c.what);
    const TCliRun run = Run({"hill", "add", "h.hill", "p.prg", "--author", c.author});
    ExpectContract(run, false, c.what);
    EXPECT_EQ(run.Status, 2);
    EXPECT_TRUE(run.Err.starts_with("tavik-cli: --author: at most 40 printable characters")) << run.Err;
    EXPECT_NE(run.Err.find(c.shown), std::string::npos) << run.Err;
  }
  EXPECT_EQ(testing::ReadWholeFile(PathOf("h.hill")), before) << "a refused --author leaves the hill as it was";
  // 40 characters, of two bytes each, are an author.
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += "\xD0\x81";
  const TCliRun fortyAdded = Run({"hill", "add", "h.hill", "p.prg", "--author", forty});
  ASSERT_EQ(fortyAdded.Status, 0) << fortyAdded.Err;
  EXPECT_NE(fortyAdded.Out.find(forty), std::string::npos) << fortyAdded.Out;

  // A hill handed over by someone else holds whatever its sender wrote into
  // it: each bad author (and a forged name) planted, then a challenge, the
  // standings and the history printed.
  for (const Case& c : bad) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(newHill());
    ASSERT_EQ(Run({"hill", "add", "h.hill", "p.prg", "q.prg", "--author", "Bo"}).Status, 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(PathOf("h.hill").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* plant = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE programs SET author = ?1, name = CASE name WHEN 'Qb' THEN ?2 ELSE name END",
                                 -1, &plant, nullptr),
              SQLITE_OK);
    const std::string name = "Q" + c.author.substr(0, 9);
    sqlite3_bind_text(plant, 1, c.author.data(), static_cast<int>(c.author.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(plant, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(plant), SQLITE_DONE);
    sqlite3_finalize(plant);
    sqlite3_close(db);

    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"hill", "add", "h.hill", "r.prg"}, {"hill", "show", "h.hill"}, {"hill", "history", "h.hill"}}) {
      SCOPED_TRACE(args[1]);
      const TCliRun run = Run(args);
      ExpectContract(run, false, c.what);
      ASSERT_EQ(run.Status, 0) << run.Err;
      EXPECT_EQ(run.Out.find("\nplace 1 Fake"), std::string::npos) << run.Out;
      EXPECT_NE(run.Out.find(c.shown), std::string::npos) << run.Out;
      // Every row of the table has the author's column where the header
      // has it: nothing turned a row around or broke it.
      std::istringstream lines(run.Out);
      std::size_t header = std::string::npos;
      for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("place ") || line.starts_with("   #  date")) {
          header = DisplayWidthOf(line.substr(0, line.find("author")));
        } else if (line.empty() || line.starts_with("(")) {
          if (header != std::string::npos) break;
        } else if (line.starts_with("      ")) {
          continue;  // a challenge's results, under its row of the history
        } else if (header != std::string::npos) {
          const std::string author = AfterColumns(line, header);
          EXPECT_TRUE(author.starts_with(c.shown + " ") || author.starts_with("- ")) << run.Out;
        }
      }
      EXPECT_NE(header, std::string::npos) << run.Out;
    }
    const TCliRun json = Run({"hill", "show", "h.hill", "--json"});
    ASSERT_EQ(json.Status, 0) << json.Err;
    // JSON keeps the author as it is: its writer escapes what it must.
    if (IsUtf8(c.author)) {
      bool kept = false;
      const Json shown = json.Parsed();
      for (const Json& m : shown["members"]) kept |= m["author"] == c.author;
      EXPECT_TRUE(kept) << json.Out;
    }
  }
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
