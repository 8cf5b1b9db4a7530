// The Slurm recipes of docs/sharding.md, submitted as written to a real
// single-node cluster (scripts/slurm.sh) and waited for: a match's shards as
// a job array merge to what the match prints on one machine, and a hill's
// challenge played as an array of shares enters the hill as the challenge
// played here does. Where the cluster cannot start (not root, Slurm not
// installed) the tests are skipped with the reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "guide_recipe.h"
#include "slurm_cluster.h"
#include "temp_files.h"

namespace tavik {
namespace {

using testing::TCliRun;

std::string Recipe(const std::string& name) { return testing::GuideRecipe("docs/sharding.md", name); }

class SlurmTest : public testing::TempFilesTest {
 protected:
  void SetUp() override {
    TempFilesTest::SetUp();
    std::filesystem::create_directory(Dir / "examples");
    for (const auto& entry : std::filesystem::directory_iterator(testing::SourcePath("examples")))
      if (entry.path().extension() == ".prg") {
        std::filesystem::copy_file(entry.path(), Dir / "examples" / entry.path().filename());
        Examples.push_back("examples/" + entry.path().filename().string());
      }
    std::sort(Examples.begin(), Examples.end());
  }

  // Runs a script in the test's folder as a user at the cluster's login
  // node would: tavik-cli on the path, SLURM_CONF naming the cluster, and
  // every sbatch waiting for its job to end (SBATCH_WAIT), so the script
  // returns once the jobs it submitted are done.
  TCliRun Submit(const testing::TSlurmCluster& slurm, const std::string& script) {
    Write("submit.sh", "set -e\n" + script);
    const std::string cliDir = std::filesystem::path(TAVIK_CLI_PATH).parent_path().string();
    return testing::RunProgram({"/bin/bash", "submit.sh"}, Dir.string(), std::nullopt, [&] {
      setenv("PATH", (cliDir + ":" + getenv("PATH")).c_str(), 1);
      setenv("SBATCH_WAIT", "1", 1);
      setenv("SOURCE_DATE_EPOCH", "1800000000", 1);
      slurm.Enter();
    }, 240);
  }

  TCliRun Cli(const std::vector<std::string>& args) {
    return testing::RunCli(args, Dir.string(), std::nullopt, [] { setenv("SOURCE_DATE_EPOCH", "1800000000", 1); }, 240);
  }

  std::vector<std::string> Examples;
};

TEST_F(SlurmTest, MatchShardsAsAJobArrayMergeToWhatOneMachinePrints) {
  const testing::TSlurmCluster slurm;
  if (!slurm.Up()) GTEST_SKIP() << slurm.Why();
  ASSERT_FALSE(Recipe("slurm-array").empty() || Recipe("slurm-submit").empty()) << "docs/sharding.md lacks them";
  Write("tavik-shards.sbatch", Recipe("slurm-array"));

  const TCliRun submitted = Submit(slurm, Recipe("slurm-submit"));
  ASSERT_EQ(submitted.Status, 0) << submitted.Out << submitted.Err << testing::ReadWholeFile(PathOf("merge.log"));
  for (int task = 1; task <= 8; ++task)
    EXPECT_TRUE(std::filesystem::exists(Dir / ("shard-" + std::to_string(task) + ".jsonl"))) << "task " << task;

  std::vector<std::string> args = {"match", "--pairs", "--rounds", "2", "--seed", "1", "--cycle-limit", "2000"};
  args.insert(args.end(), Examples.begin(), Examples.end());
  const TCliRun single = Cli(args);
  ASSERT_EQ(single.Status, 0) << single.Err;
  EXPECT_EQ(testing::WithoutTime(testing::ReadWholeFile(PathOf("merged.txt"))), testing::WithoutTime(single.Out));

  // A task played again on its own (the way a failed one is) writes the
  // same shard: the array's size is the script's, not the submission's.
  const std::string before = testing::ReadWholeFile(PathOf("shard-5.jsonl"));
  std::filesystem::remove(Dir / "shard-5.jsonl");
  const TCliRun again = Submit(slurm, "sbatch --array=5 tavik-shards.sbatch\n");
  ASSERT_EQ(again.Status, 0) << again.Out << again.Err << testing::ReadWholeFile(PathOf("shard-5.log"));
  const std::string after = testing::ReadWholeFile(PathOf("shard-5.jsonl"));
  EXPECT_EQ(after.substr(0, after.find('\n')), before.substr(0, before.find('\n')));
  const TCliRun merged = Cli({"merge", "shard-1.jsonl", "shard-2.jsonl", "shard-3.jsonl", "shard-4.jsonl",
                              "shard-5.jsonl", "shard-6.jsonl", "shard-7.jsonl", "shard-8.jsonl"});
  ASSERT_EQ(merged.Status, 0) << merged.Err;
  EXPECT_EQ(testing::WithoutTime(merged.Out), testing::WithoutTime(single.Out));
}

TEST_F(SlurmTest, HillChallengeSharesAsAJobArrayEnterAsPlayedHere) {
  const testing::TSlurmCluster slurm;
  if (!slurm.Up()) GTEST_SKIP() << slurm.Why();
  ASSERT_FALSE(Recipe("slurm-hill-array").empty() || Recipe("slurm-hill-submit").empty())
      << "docs/sharding.md lacks them";
  ASSERT_EQ(Cli({"hill", "new", "club.hill", "--seed", "5", "--rounds", "6", "--cycle-limit", "3000"}).Status, 0);
  const TCliRun members = Cli({"hill", "add", "club.hill", "examples/breeder.prg", "examples/flood.prg",
                               "examples/hunter.prg", "examples/rover.prg"});
  ASSERT_EQ(members.Status, 0) << members.Err;
  std::filesystem::copy_file(Dir / "club.hill", Dir / "here.hill");
  Write("tavik-challenge.sbatch", Recipe("slurm-hill-array"));

  const TCliRun submitted = Submit(slurm, Recipe("slurm-hill-submit"));
  ASSERT_EQ(submitted.Status, 0) << submitted.Out << submitted.Err << testing::ReadWholeFile(PathOf("enter.log"));
  const TCliRun here = Cli({"hill", "add", "here.hill", "examples/phalanx.prg"});
  ASSERT_EQ(here.Status, 0) << here.Err;
  EXPECT_NE(testing::ReadWholeFile(PathOf("entered.txt")).find("Phalanx: took place"), std::string::npos)
      << testing::ReadWholeFile(PathOf("entered.txt"));
  for (const std::string verb : {"show", "history"})
    EXPECT_EQ(Cli({"hill", verb, "club.hill", "--json"}).Out, Cli({"hill", verb, "here.hill", "--json"}).Out) << verb;
}

}  // namespace
}  // namespace tavik
