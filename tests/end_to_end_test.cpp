// The built programs as a player runs them: tavik-cli's help, version, each
// command once and an error, and the game window's help and version, each
// judged by what reaches standard output and error and by the exit status.
// (Help once reached nobody: the tool made it and main never wrote it.)

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "cli_runner.h"
#include "temp_files.h"

namespace tavik {
namespace {

using testing::TCliRun;

const std::string kVersionLine = "Tavik " TAVIK_VERSION "\n";

class EndToEndTest : public testing::TempFilesTest {
 protected:
  void SetUp() override {
    TempFilesTest::SetUp();
    Write("flood.prg", testing::ReadWholeFile(testing::SourcePath("examples/flood.prg")));
    Write("rover.prg", testing::ReadWholeFile(testing::SourcePath("examples/rover.prg")));
  }

  TCliRun Run(const std::vector<std::string>& args) { return testing::RunCli(args, Dir.string(), std::nullopt, {}, 60); }
};

TEST_F(EndToEndTest, HelpAndVersionReachStandardOutput) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> shown;  // each somewhere on standard output
  };
  const Case cases[] = {
      {{"--help"}, {"Usage: tavik-cli", "check", "trace", "match", "merge", "--version"}},
      {{"-h"}, {"Usage: tavik-cli"}},
      {{"check", "--help"}, {"Usage: tavik-cli check", "--strict"}},
      {{"trace", "--help"}, {"Usage: tavik-cli trace", "--machine"}},
      {{"match", "--help"}, {"Usage: tavik-cli match", "--rounds-out"}},
      {{"merge", "--help"}, {"Usage: tavik-cli merge", "FILE"}},
  };
  for (const Case& c : cases) {
    const TCliRun run = Run(c.args);
    const std::string label = c.args.front() + " " + c.args.back();
    EXPECT_EQ(run.Status, 0) << label;
    EXPECT_EQ(run.Err, "") << label;
    for (const std::string& text : c.shown) EXPECT_NE(run.Out.find(text), std::string::npos) << label << ": " << text;
  }
  const TCliRun version = Run({"--version"});
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Out, kVersionLine);
  EXPECT_EQ(version.Err, "");
}

// One real run of each command; merge of the two shards of a run prints
// what the run prints whole.
TEST_F(EndToEndTest, EachCommandRuns) {
  TCliRun run = Run({"check", "flood.prg"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(run.Out.starts_with("name: Flood\ninstructions: ")) << run.Out;
  EXPECT_EQ(run.Err, "");

  run = Run({"trace", "--seed", "5", "--cycles", "3", "--program", "flood.prg", "--program", "rover.prg"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(run.Out.starts_with("seed 5, grid 40, cycles 3, winner 0\n")) << run.Out;
  EXPECT_NE(run.Out.find("program 2 Rover: live "), std::string::npos) << run.Out;
  EXPECT_EQ(run.Err, "");

  const std::vector<std::string> match = {"match", "--seed", "9", "--rounds", "4", "--cycle-limit", "3000",
                                          "flood.prg", "rover.prg"};
  const TCliRun whole = Run(match);
  EXPECT_EQ(whole.Status, 0) << whole.Err;
  EXPECT_NE(whole.Out.find("place slot"), std::string::npos) << whole.Out;
  EXPECT_NE(whole.Out.find("seed 9, 4 rounds, "), std::string::npos) << whole.Out;
  EXPECT_EQ(whole.Err, "");
  for (const std::string shard : {"1", "2"}) {
    std::vector<std::string> args = match;
    args.insert(args.begin() + 1, {"--shard", shard + "/2", "--rounds-out", "r" + shard + ".jsonl"});
    run = Run(args);
    EXPECT_EQ(run.Status, 0) << run.Err;
  }
  run = Run({"merge", "r2.jsonl", "r1.jsonl"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(testing::WithoutTime(run.Out), testing::WithoutTime(whole.Out));
  EXPECT_EQ(run.Err, "");
}

TEST_F(EndToEndTest, AnUnknownOptionIsOneLineAndStatusTwo) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--colour"},
                                               {"check", "--colour", "flood.prg"},
                                               {"match", "--colour", "flood.prg", "rover.prg"}}) {
    const TCliRun run = Run(args);
    EXPECT_EQ(run.Status, 2) << args.back();
    EXPECT_EQ(run.Out, "") << args.back();
    EXPECT_TRUE(run.Err.starts_with("tavik-cli: ")) << run.Err;
    EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << run.Err;
  }
}

// The window answers --help and --version on its own command line, on
// Qt's offscreen platform, before any window opens.
TEST_F(EndToEndTest, TheGameShowsHelpAndVersion) {
#ifndef TAVIK_GAME_PATH
  GTEST_SKIP() << "built without the window";
#else
  auto offscreen = [] { setenv("QT_QPA_PLATFORM", "offscreen", 1); };
  const TCliRun help = testing::RunProgram({TAVIK_GAME_PATH, "--help"}, Dir.string(), std::nullopt, offscreen, 60);
  EXPECT_EQ(help.Status, 0) << help.Err;
  EXPECT_NE(help.Out.find("--seed <S>"), std::string::npos) << help.Out;
  EXPECT_NE(help.Out.find("--version"), std::string::npos) << help.Out;
  EXPECT_EQ(help.Err.find("tavik:"), std::string::npos) << help.Err;

  const TCliRun version = testing::RunProgram({TAVIK_GAME_PATH, "--version"}, Dir.string(), std::nullopt, offscreen, 60);
  EXPECT_EQ(version.Status, 0) << version.Err;
  EXPECT_EQ(version.Out, kVersionLine);
  EXPECT_EQ(version.Err.find("tavik:"), std::string::npos) << version.Err;
#endif
}

}  // namespace
}  // namespace tavik
