// match --rounds-out through the built tool: an output never replaces an
// input, a run that fails leaves the earlier records whole, and an
// interrupted run's records are the rounds its partial standings count.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "temp_files.h"

namespace tavik {
namespace {

using Json = nlohmann::json;
using testing::ReadWholeFile;
using testing::TCliRun;

class RoundsOutTest : public testing::TempFilesTest {
 protected:
  void SetUp() override {
    TempFilesTest::SetUp();
    for (const char* name : {"mine.prg", "other.prg", "third.prg"})
      Write(name, ReadWholeFile(testing::SourcePath(std::string("examples/") + (name[0] == 'm' ? "hunter.prg"
                                                                               : name[0] == 'o' ? "rover.prg"
                                                                                                : "turret.prg"))));
  }

  TCliRun Run(const std::vector<std::string>& args) { return testing::RunCli(args, Dir.string()); }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Dir))
      if (!entry.path().filename().string().starts_with(".std")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The file name of the records forgotten, or an output that is a program by
// another name, or the settings file: one line, status 2, and every file
// as it was.
TEST_F(RoundsOutTest, AnInputIsNeverOverwritten) {
  std::filesystem::create_symlink("mine.prg", Dir / "link.prg");
  std::filesystem::create_hard_link(Dir / "other.prg", Dir / "hard.prg");
  Write("slow.ini", "mov 2\n");
  Write("tavik.ini", "trn 1\n");
  const std::vector<std::string> before = Names();
  std::vector<std::string> contents;
  for (const std::string& name : before) contents.push_back(ReadWholeFile(PathOf(name)));

  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      // The file name forgotten: the option takes the first program's.
      {{"match", "--rounds-out", "mine.prg", "other.prg", "third.prg"},
       "tavik-cli: --rounds-out mine.prg: holds no round records, so it is kept; nothing was written\n"},
      {{"match", "--rounds-out", "mine.prg", "mine.prg", "other.prg"},
       "tavik-cli: --rounds-out mine.prg: is also an input of this run; nothing was written\n"},
      {{"match", "--rounds-out", "link.prg", "mine.prg", "other.prg"},
       "tavik-cli: --rounds-out link.prg: is mine.prg, an input of this run; nothing was written\n"},
      {{"match", "--rounds-out", "hard.prg", "mine.prg", "other.prg"},
       "tavik-cli: --rounds-out hard.prg: is other.prg, an input of this run; nothing was written\n"},
      {{"match", "--settings", "slow.ini", "--rounds-out", "slow.ini", "mine.prg", "other.prg"},
       "tavik-cli: --rounds-out slow.ini: is also an input of this run; nothing was written\n"},
      {{"match", "--rounds-out", "./tavik.ini", "mine.prg", "other.prg"},
       "tavik-cli: --rounds-out ./tavik.ini: is tavik.ini, an input of this run; nothing was written\n"},
  };
  for (const Case& c : cases) {
    const TCliRun run = Run(c.args);
    EXPECT_EQ(run.Status, 2) << c.error;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, c.error);
  }
  EXPECT_EQ(Names(), before) << "a file was left behind or removed";
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(ReadWholeFile(PathOf(before[i])), contents[i]) << before[i];
  EXPECT_TRUE(std::filesystem::is_symlink(Dir / "link.prg"));
}

// Records written over earlier ones replace them only once the run is
// complete; a run that fails on the way (here a file-size limit, with its
// signal ignored as the tool's main ignores it) leaves them whole.
TEST_F(RoundsOutTest, AFailedRunLeavesTheEarlierRecordsWhole) {
  const TCliRun first = Run({"match", "--pairs", "--rounds", "2", "--seed", "5", "--cycle-limit", "500",
                             "--rounds-out", "rounds.jsonl", "mine.prg", "other.prg", "third.prg"});
  ASSERT_EQ(first.Status, 0) << first.Err;
  const std::string earlier = ReadWholeFile(PathOf("rounds.jsonl"));
  ASSERT_EQ(std::count(earlier.begin(), earlier.end(), '\n'), 7);

  const TCliRun failed = testing::RunCli(
      {"match", "--rounds", "200", "--seed", "6", "--cycle-limit", "200", "--rounds-out", "rounds.jsonl", "mine.prg",
       "other.prg"},
      Dir.string(), std::nullopt, [] {
        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
      });
  EXPECT_EQ(failed.Status, 2);
  EXPECT_EQ(failed.Out, "");
  EXPECT_EQ(failed.Err, "tavik-cli: --rounds-out rounds.jsonl: File too large\n");
  EXPECT_EQ(ReadWholeFile(PathOf("rounds.jsonl")), earlier);
  EXPECT_EQ(Names(), (std::vector<std::string>{"mine.prg", "other.prg", "rounds.jsonl", "third.prg"}));
}

// Ctrl-C: the records hold exactly the rounds the partial standings count.
TEST_F(RoundsOutTest, AnInterruptedRunRecordsTheRoundsItCounted) {
  const auto interruptSoon = [] {
    if (fork() == 0) {
      sleep(1);
      kill(getppid(), SIGINT);
      _exit(0);
    }
  };
  const TCliRun run = testing::RunCli({"match", "--json", "--rounds", "1000000", "--cycle-limit", "500", "--seed",
                                       "3", "--rounds-out", "rounds.jsonl", "mine.prg", "other.prg"},
                                      Dir.string(), std::nullopt, interruptSoon, 60);
  ASSERT_EQ(run.Status, 130) << run.Err;
  const Json result = run.Parsed();
  ASSERT_EQ(result["partial"], true);
  std::istringstream lines(ReadWholeFile(PathOf("rounds.jsonl")));
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(Json::parse(line)["rounds"], 1000000);
  std::int64_t rounds = 0, wins = 0, cycles = 0;
  while (std::getline(lines, line)) {
    const Json round = Json::parse(line);
    ++rounds;
    wins += round["winner"] == 1 ? 1 : 0;
    cycles += round["cycles"].get<std::int64_t>();
  }
  EXPECT_GT(rounds, 0);
  EXPECT_EQ(result["stats"]["rounds"], rounds);
  EXPECT_EQ(result["programs"][0]["wins"], wins);
  EXPECT_EQ(result["stats"]["cycles"], cycles);
  EXPECT_EQ(Names(), (std::vector<std::string>{"mine.prg", "other.prg", "rounds.jsonl", "third.prg"}));
}

// Ctrl-C in the middle of rounds that would run for minutes: the match ends
// within moments, the rounds cut short are not counted and the standings
// say so; the records hold the rounds counted, none.
TEST_F(RoundsOutTest, ControlCCutsALongRoundShort) {
  // Walkers that never kill (their kll only ever faces the edge), yet could:
  // no draw is certain early, so a round runs to its limit.
  Write("walker.prg", "Walker\nscn\ncmp #1,3\nkll\nrnd 2,4\ntrn #2\nscn\ncmp #1,0\nmov\njmp -8\n");
  const auto interruptSoon = [] {
    if (fork() == 0) {
      usleep(500000);
      kill(getppid(), SIGINT);
      _exit(0);
    }
  };
  const TCliRun run = testing::RunCli({"match", "--rounds", "4", "--threads", "2", "--cycle-limit", "2147483647",
                                       "--rounds-out", "rounds.jsonl", "walker.prg", "walker.prg"},
                                      Dir.string(), std::nullopt, interruptSoon, 30);
  ASSERT_EQ(run.Status, 130) << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_NE(run.Out.find(", 0 rounds, 0 cycles"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("partial: stopped after 0 of 4 rounds; 2 rounds cut short and not counted\n"),
            std::string::npos)
      << run.Out;
  const std::string records = ReadWholeFile(PathOf("rounds.jsonl"));
  EXPECT_EQ(std::count(records.begin(), records.end(), '\n'), 1) << records;
}

// A second Ctrl-C ends the tool at once and says that nothing was printed.
// Here the first one cannot end it: the standings it would print meet a
// pipe that nobody reads. The records were complete by then (the round cut
// short is not among them), and no temporary is left beside them.
TEST_F(RoundsOutTest, ASecondControlCEndsAtOnceAndSaysSo) {
  Write("walker.prg", "Walker\nscn\ncmp #1,3\nkll\nrnd 2,4\ntrn #2\nscn\ncmp #1,0\nmov\njmp -8\n");
  Write("rounds.jsonl", "{\"tavik_match\":1}\n");
  const auto blockedAndInterruptedTwice = [] {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) _exit(126);
    fcntl(pipeEnds[1], F_SETFL, O_NONBLOCK);
    const std::string filler(4096, 'x');
    while (write(pipeEnds[1], filler.data(), filler.size()) > 0) {
    }
    while (write(pipeEnds[1], "x", 1) > 0) {
    }
    fcntl(pipeEnds[1], F_SETFL, 0);
    dup2(pipeEnds[1], STDOUT_FILENO);  // full, and its reading end is never read
    if (fork() == 0) {
      usleep(500000);
      kill(getppid(), SIGINT);
      usleep(500000);
      kill(getppid(), SIGINT);
      _exit(0);
    }
  };
  const TCliRun run = testing::RunCli({"match", "--cycle-limit", "2147483647", "--rounds-out", "rounds.jsonl",
                                       "walker.prg", "walker.prg"},
                                      Dir.string(), std::nullopt, blockedAndInterruptedTwice, 30);
  EXPECT_EQ(run.Status, 128 + SIGINT);
  EXPECT_EQ(run.Err, "tavik-cli: stopped at once: nothing was printed\n");
  const std::string records = ReadWholeFile(PathOf("rounds.jsonl"));
  EXPECT_TRUE(records.starts_with("{\"tavik_match\":1,\"version\"")) << records;
  EXPECT_EQ(std::count(records.begin(), records.end(), '\n'), 1) << records;
  EXPECT_EQ(Names(), (std::vector<std::string>{"mine.prg", "other.prg", "rounds.jsonl", "third.prg", "walker.prg"}));
}

// A disk that fills under the records (here a file-size limit, which fails
// a write as a full disk does): the first record that cannot be written
// ends the run, in one line.
TEST_F(RoundsOutTest, AFullDiskEndsTheRunAtTheFirstRecord) {
  const TCliRun run = testing::RunCli({"match", "--rounds", "1000000", "--cycle-limit", "100", "--rounds-out",
                                       "rounds.jsonl", "mine.prg", "other.prg"},
                                      Dir.string(), std::nullopt, [] {
                                        signal(SIGXFSZ, SIG_IGN);
                                        const rlimit limit{4096, 4096};
                                        setrlimit(RLIMIT_FSIZE, &limit);
                                      }, 60);
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "tavik-cli: --rounds-out rounds.jsonl: File too large\n");
  EXPECT_FALSE(std::filesystem::exists(PathOf("rounds.jsonl")));
}

// Records named to a FIFO or a device are refused at once, before a round
// is played: a FIFO is never opened, so nothing waits for a reader; a link
// there is replaced, and what it named outside stays as it was.
TEST_F(RoundsOutTest, WhatIsNoFileIsRefusedAndALinkIsReplaced) {
  ASSERT_EQ(mkfifo(PathOf("fifo.jsonl").c_str(), 0600), 0);
  for (const auto& [out, kind] : {std::pair{"fifo.jsonl", "a FIFO"}, {"/dev/null", "a device"}}) {
    const TCliRun run = testing::RunCli({"match", "--rounds", "3", "--cycle-limit", "100", "--rounds-out", out,
                                         "mine.prg", "other.prg"},
                                        Dir.string(), std::nullopt, {}, 30);
    EXPECT_EQ(run.Status, 2) << out;
    EXPECT_EQ(run.Out, "") << out;
    EXPECT_EQ(run.Err, std::string("tavik-cli: --rounds-out ") + out + ": not a regular file (" + kind +
                           "), so it is kept; nothing was written\n");
  }
  EXPECT_TRUE(std::filesystem::is_fifo(PathOf("fifo.jsonl")));
  std::filesystem::create_directory(Dir / "outside");
  const std::string victim = Write("outside/victim.jsonl", "");
  std::filesystem::create_symlink("outside/victim.jsonl", Dir / "link.jsonl");
  const TCliRun linked = Run({"match", "--rounds", "3", "--cycle-limit", "100", "--rounds-out", "link.jsonl",
                              "mine.prg", "other.prg"});
  EXPECT_EQ(linked.Status, 0) << linked.Err;
  EXPECT_FALSE(std::filesystem::is_symlink(PathOf("link.jsonl")));
  EXPECT_TRUE(ReadWholeFile(PathOf("link.jsonl")).starts_with("{\"tavik_match\":1")) << ReadWholeFile(PathOf("link.jsonl"));
  EXPECT_EQ(ReadWholeFile(victim), "");
}

}  // namespace
}  // namespace tavik
