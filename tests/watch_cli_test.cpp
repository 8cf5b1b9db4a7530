// tavik-cli watch: the browser player's link to recorded rounds, through the
// built tool. The links themselves are played in headless Chromium by
// web_player_test.py; here, what they hold and what the command refuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "hill/pair_rounds.h"
#include "hill/player_assets.h"
#include "temp_files.h"

namespace tavik {
namespace {

using testing::ReadWholeFile;
using testing::TCliRun;

// Plays a recorded match with the built command-line tool, then checks the links that its watch
// command prints for that record. The fixture writes two programs and a settings file into a
// temporary directory and runs three rounds into rounds.jsonl, so each test starts from a fresh
// recording. The tests rebuild the expected links from the record and the program files, check the
// player written to disk, and alter or omit inputs to see the command refuse them.
class WatchCliTest : public testing::TempFilesTest {
 protected:
  void SetUp() override {
    TempFilesTest::SetUp();
    Write("mine.tas", ReadWholeFile(testing::SourcePath("examples/hunter.tas")));
    Write("other.prg", ReadWholeFile(testing::SourcePath("examples/rover.prg")));
    Write("slow.ini", "mov=2\nkll=7\n");
    // The grid, cycle limit and delays given here return as literals in the expected links, and
    // the round count as the size of the seed list, so they must change together.
    const TCliRun run = Cli({"match", "--grid", "20", "--rounds", "3", "--seed", "12", "--cycle-limit", "4000",
                             "--settings", "slow.ini", "--rounds-out", "rounds.jsonl", "mine.tas", "other.prg"});
    // A fatal failure in SetUp keeps the test body from running, so no test reads a record that
    // was never written.
    ASSERT_EQ(run.Status, 0) << run.Err;
  }
  TCliRun Cli(const std::vector<std::string>& args) { return testing::RunCli(args, Dir.string()); }
};

TEST_F(WatchCliTest, EachRoundsLinkHoldsTheRunsArenaTheRoundsSeedAndTheProgramFiles) {
  const TCliRun all = Cli({"watch", "rounds.jsonl"});
  ASSERT_EQ(all.Status, 0) << all.Err;
  const std::string records = ReadWholeFile(PathOf("rounds.jsonl"));
  // The seed of each round by its number: threads write the records in the
  // order the rounds end.
  std::vector<std::string> seeds(3);
  for (std::size_t at = records.find("{\"round\":"); at != std::string::npos; at = records.find("{\"round\":", at + 1)) {
    // The offsets are the lengths of the two keys: 9 characters for {"round": and 8 for ,"seed":.
    // Each value then runs up to the next comma.
    const std::size_t number = at + 9, seed = records.find(",\"seed\":", at) + 8;
    const std::size_t round = std::stoul(records.substr(number, records.find(',', number) - number));
    // Checked before indexing: round 0 would wrap round - 1 to a huge index.
    ASSERT_TRUE(round >= 1 && round <= seeds.size()) << records;
    seeds[round - 1] = records.substr(seed, records.find(',', seed) - seed);
  }
  // A slot still empty means that no record carried that round's number.
  for (const std::string& seed : seeds) ASSERT_FALSE(seed.empty()) << records;
  // The program file a source stands for, as asm writes it.
  const TCliRun assembled = Cli({"asm", "mine.tas"});
  ASSERT_EQ(assembled.Status, 0);
  const std::string programs = "&p=" + hill::Base64Url(assembled.Out) + "&p=" +
                               hill::Base64Url(ReadWholeFile(PathOf("other.prg")));
  for (std::size_t k = 0; k < seeds.size(); ++k) {
    const std::string link = "  watch.html#grid=20&seed=" + seeds[k] + "&limit=4000&delays=mov:2,kll:7";
    const std::size_t at = all.Out.find("round " + std::to_string(k + 1) + ": ");
    ASSERT_NE(at, std::string::npos) << all.Out;
    // The link stands on the line after the round's heading, indented by two spaces.
    const std::size_t line = all.Out.find('\n', at) + 1;
    const std::string shown = all.Out.substr(line, all.Out.find('\n', line) - line);
    // Game slot order: a round of two may put either program first.
    EXPECT_TRUE(shown == link + programs ||
                shown == link + "&p=" + hill::Base64Url(ReadWholeFile(PathOf("other.prg"))) + "&p=" +
                             hill::Base64Url(assembled.Out))
        << shown;
  }
  // One round: its link alone.
  const TCliRun one = Cli({"watch", "rounds.jsonl", "--round", "2"});
  ASSERT_EQ(one.Status, 0) << one.Err;
  // rfind with position 0 matches only at the start, so this also shows that a single link has no
  // indent.
  EXPECT_EQ(one.Out.rfind("watch.html#grid=20&seed=" + seeds[1] + "&", 0), 0u) << one.Out;
  EXPECT_EQ(std::count(one.Out.begin(), one.Out.end(), '\n'), 1);
}

TEST_F(WatchCliTest, PlayerWritesThePlayerAndLinksItsAddress) {
  // The space and the # are deliberate: a bare # in the address would start the fragment too
  // early.
  const TCliRun one = Cli({"watch", "rounds.jsonl", "--round", "1", "--player", "my player #1"});
  ASSERT_EQ(one.Status, 0) << one.Err;
  const std::string dir = PathOf("my player #1");
  for (const hill::TPlayerAsset& asset : hill::PlayerAssets())
    EXPECT_EQ(ReadWholeFile(dir + "/" + std::string(asset.Name)), asset.Bytes) << asset.Name;
  // canonical needs an existing path, so this must follow the run that creates the directory.
  const std::string address =
      "file://" + hill::UrlPath(std::filesystem::canonical(dir).string()) + "/watch.html#grid=20&seed=";
  EXPECT_EQ(one.Out.rfind(address, 0), 0u) << one.Out;
  // Spells out the escapes, so the check doesn't rest on UrlPath alone.
  EXPECT_NE(one.Out.find("my%20player%20%231/watch.html"), std::string::npos) << one.Out;
}

TEST_F(WatchCliTest, WhatCannotBeWatchedIsOneLineAndStatus2) {
  Write("notes.txt", "hello\n");
  const struct {
    std::vector<std::string> Args;
    std::string Says;
    std::string Before;  // written over a file first, when not empty
  } cases[] = {
      {{"watch", "rounds.jsonl", "--round", "9"}, "rounds.jsonl holds no such round", ""},
      {{"watch", "notes.txt"}, "notes.txt", ""},
      {{"watch", "missing.jsonl"}, "missing.jsonl", ""},
      {{"watch", "rounds.jsonl"}, "other.prg: changed since the run", "other.prg"},
      {{"watch", "rounds.jsonl", "--round", "1"}, "mine.tas", "mine.tas"},
  };
  for (const auto& c : cases) {
    // Overwritten files stay so for later rows, which is why these rows come last; by the final
    // one both programs have changed.
    if (!c.Before.empty()) Write(c.Before, ".name Else\nmov\n");
    const TCliRun run = Cli(c.Args);
    EXPECT_EQ(run.Status, 2) << c.Says;
    EXPECT_EQ(run.Out, "") << c.Says;
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  }
}

}  // namespace
}  // namespace tavik
