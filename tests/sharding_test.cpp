// Sharded matches: the recipes of docs/sharding.md run as written (GNU
// parallel on this machine, the same across "machines" that are this one,
// and the Slurm job script with the array's variables set by hand; a real
// Slurm runs them in slurm_test.cpp), and
// merge prints what the single run prints. Records of another run, missing,
// doubled or altered rounds are refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "guide_recipe.h"
#include "temp_files.h"

namespace tavik {
namespace {

using testing::TCliRun;

// The recipe marked "<!-- recipe: name -->" in docs/sharding.md.
std::string Recipe(const std::string& name) { return testing::GuideRecipe("docs/sharding.md", name); }

class ShardingTest : public testing::TempFilesTest {
 protected:
  void SetUp() override {
    TempFilesTest::SetUp();
    // Copies, not links: the recipes may clean up files they sent.
    std::filesystem::create_directory(Dir / "examples");
    for (const auto& entry : std::filesystem::directory_iterator(testing::SourcePath("examples")))
      std::filesystem::copy_file(entry.path(), Dir / "examples" / entry.path().filename());
    // The program files, as the recipes' examples/*.prg names them (their
    // sources lie beside them).
    for (const auto& entry : std::filesystem::directory_iterator(Dir / "examples"))
      if (entry.path().extension() == ".prg") Examples.push_back("examples/" + entry.path().filename().string());
    std::sort(Examples.begin(), Examples.end());
  }

  // Runs a shell script in the test's directory with tavik-cli on the path.
  TCliRun Shell(const std::string& script, const std::vector<std::string>& environment = {}) {
    Write("recipe.sh", script);
    const std::string cliDir = std::filesystem::path(TAVIK_CLI_PATH).parent_path().string();
    return testing::RunProgram({"/bin/bash", "recipe.sh"}, Dir.string(), std::nullopt, [&] {
      setenv("PATH", (cliDir + ":" + getenv("PATH")).c_str(), 1);
      for (const std::string& variable : environment) putenv(const_cast<char*>(variable.c_str()));
    }, 120);
  }

  // What the whole run prints on one machine.
  std::string SingleRun() {
    std::vector<std::string> args = {"match", "--pairs", "--rounds", "2", "--seed", "1", "--cycle-limit", "2000"};
    args.insert(args.end(), Examples.begin(), Examples.end());
    const TCliRun run = testing::RunCli(args, Dir.string());
    EXPECT_EQ(run.Status, 0) << run.Err;
    return testing::WithoutTime(run.Out);
  }

  std::vector<std::string> Examples;
};

TEST_F(ShardingTest, EveryRecipeMergesToWhatTheSingleRunPrints) {
  if (access("/usr/bin/parallel", X_OK) != 0) GTEST_SKIP() << "GNU parallel is not installed (scripts/setup.sh installs it)";
  const std::string single = SingleRun();
  struct Case {
    std::string recipe;
    std::string script;
  };
  std::string slurmArray;
  for (int task = 1; task <= 8; ++task)
    slurmArray += "SLURM_ARRAY_TASK_ID=" + std::to_string(task) + " SLURM_ARRAY_TASK_COUNT=8 bash slurm.sh\n";
  slurmArray += "tavik-cli merge shard-*.jsonl > merged.txt\n";
  Write("slurm.sh", Recipe("slurm-array"));
  const Case cases[] = {
      {"one-machine", Recipe("one-machine")},
      {"many-machines", "HOSTS=:\n" + Recipe("many-machines")},
      {"slurm-array", slurmArray},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recipe);
    ASSERT_FALSE(c.script.empty()) << "docs/sharding.md has no such recipe";
    for (const auto& entry : std::filesystem::directory_iterator(Dir))
      if (entry.path().filename().string().starts_with("shard-")) std::filesystem::remove(entry.path());
    const TCliRun run = Shell(c.script);
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_EQ(testing::WithoutTime(testing::ReadWholeFile(PathOf("merged.txt"))), single);
  }
}

// Records that do not make up one whole run are refused, naming the file and
// the line.
TEST_F(ShardingTest, MergeRefusesWhatIsNotOneWholeRun) {
  auto shards = [&](const std::string& prefix, const std::string& seed, int count) {
    for (int i = 1; i <= count; ++i) {
      std::vector<std::string> args = {"match", "--pairs", "--rounds", "2", "--seed", seed, "--cycle-limit", "500",
                                       "--shard", std::to_string(i) + "/" + std::to_string(count), "--rounds-out",
                                       prefix + std::to_string(i) + ".jsonl"};
      args.insert(args.end(), Examples.begin(), Examples.begin() + 3);
      ASSERT_EQ(testing::RunCli(args, Dir.string()).Status, 0);
    }
  };
  shards("a", "7", 2);
  shards("b", "8", 2);
  const std::string a2 = testing::ReadWholeFile(PathOf("a2.jsonl"));
  Write("a2-short.jsonl", a2.substr(0, a2.rfind('\n', a2.size() - 2) + 1));  // its last round lost
  std::string altered = a2;
  altered.replace(altered.find("\"winner\":"), 10, "\"winner\":9");
  Write("a2-altered.jsonl", altered);
  Write("long.jsonl", a2.substr(0, a2.find('\n') + 1) + std::string(std::size_t{17} << 20, ' '));

  struct Case {
    std::vector<std::string> files;
    std::string error;
  };
  const Case cases[] = {
      {{"a1.jsonl"}, "is in none of the files"},
      {{"a1.jsonl", "a1.jsonl"}, "is there twice"},
      {{"a1.jsonl", "b2.jsonl"}, "b2.jsonl:1: the header describes another run"},
      {{"a1.jsonl", "a2-short.jsonl"}, "is in none of the files"},
      {{"a1.jsonl", "a2-altered.jsonl"}, "a2-altered.jsonl:2:"},
      {{"a1.jsonl", "missing.jsonl"}, "missing.jsonl: File not found"},
      {{"a1.jsonl", "long.jsonl"}, "long.jsonl:2: a line longer than 16 MiB"},
      {{"examples/flood.prg"}, "flood.prg:1: not a JSON line"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"merge"};
    args.insert(args.end(), c.files.begin(), c.files.end());
    const TCliRun run = testing::RunCli(args, Dir.string());
    EXPECT_EQ(run.Status, 2) << c.files.back();
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find(c.error), std::string::npos) << run.Err;
  }
  const TCliRun whole = testing::RunCli({"merge", "a2.jsonl", "a1.jsonl"}, Dir.string());
  EXPECT_EQ(whole.Status, 0) << whole.Err;
}

// A record that no round of the run could have left is refused, field by
// field, in one line naming the file and line; so are shards of another
// version, unless forced. What is missing is named by its shard.
TEST_F(ShardingTest, MergeRefusesRecordsNoRoundOfTheRunCouldLeave) {
  for (const std::string shard : {"1/2", "2/2"}) {
    std::vector<std::string> args = {"match", "--rounds", "3", "--seed", "4", "--cycle-limit", "400", "--shard", shard,
                                     "--rounds-out", "s" + shard.substr(0, 1) + ".jsonl"};
    args.insert(args.end(), Examples.begin(), Examples.begin() + 3);
    ASSERT_EQ(testing::RunCli(args, Dir.string()).Status, 0);
  }
  const std::string s1 = testing::ReadWholeFile(PathOf("s1.jsonl"));
  const std::size_t headerEnd = s1.find('\n') + 1;
  const nlohmann::json header = nlohmann::json::parse(s1.substr(0, headerEnd));
  const nlohmann::json round = nlohmann::json::parse(s1.substr(headerEnd, s1.find('\n', headerEnd) - headerEnd));
  const int winner = round["winner"].get<int>();
  const int other = round["slots"][winner == 1 ? 1 : 0].get<int>();

  // Each case: a field of the first round record, given a value as text.
  struct Case {
    std::string field, value, error;
  };
  const Case cases[] = {
      {"winner", "4294967298", "\"winner\": must be a whole number from 0 to 3, not 4294967298"},
      {"winner", "2.0", "\"winner\": must be a whole number"},
      {"winner", "true", "\"winner\": must be a whole number"},
      {"winner", "-1", "\"winner\": must be a whole number"},
      {"cycles", "-5", "\"cycles\": must be a whole number from 0 to 400"},
      {"cycles", "1e300", "\"cycles\": must be a whole number from 0 to 400, not 1e+300"},
      {"cycles", "401", "\"cycles\": must be a whole number from 0 to 400, not 401"},
      {"seed", "1.5", "\"seed\": must be a whole number"},
      {"round", "4294967297", "there is no round 4294967297"},
      {"slots", "[1,2,4294967299]", "\"slots\": must be a whole number from 1 to 3"},
      {"alive", "[" + std::to_string(other) + "]",
       winner == 0 ? "a draw with fewer than two programs alive" : "the winner is not the only program alive"},
      {"cycles_skipped", "1", winner == 0 ? "" : "a round that was won skipped cycles"},
      {"machine_turns", "\"5\"", "\"machine_turns\": must be a whole number"},
  };
  for (const Case& c : cases) {
    if (c.error.empty()) continue;
    nlohmann::ordered_json changed = nlohmann::ordered_json::parse(s1.substr(headerEnd, s1.find('\n', headerEnd) - headerEnd));
    std::string line = changed.dump();
    const std::string key = "\"" + c.field + "\":";
    const std::size_t start = line.find(key) + key.size();
    std::size_t end = start;
    for (int depth = 0; end < line.size() && (depth > 0 || (line[end] != ',' && line[end] != '}')); ++end)
      depth += line[end] == '[' ? 1 : line[end] == ']' ? -1 : 0;
    line.replace(start, end - start, c.value);
    Write("bad.jsonl", s1.substr(0, headerEnd) + line + "\n" + s1.substr(s1.find('\n', headerEnd) + 1));
    const TCliRun run = testing::RunCli({"merge", "bad.jsonl", "s2.jsonl"}, Dir.string());
    EXPECT_EQ(run.Status, 2) << line;
    EXPECT_EQ(run.Out, "");
    EXPECT_TRUE(run.Err.starts_with("tavik-cli: bad.jsonl:2: " + c.error)) << line << "\n" << run.Err;
    EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << run.Err;
  }

  // A header of a run match could never have played, and one of another
  // version of the tool.
  nlohmann::ordered_json crowded = nlohmann::ordered_json::parse(s1.substr(0, headerEnd));
  for (int i = 4; i <= 31; ++i) {
    nlohmann::ordered_json program = crowded["programs"][0];
    program["slot"] = i;
    crowded["programs"].push_back(program);
  }
  Write("crowded.jsonl", crowded.dump() + "\n");
  const TCliRun crowd = testing::RunCli({"merge", "crowded.jsonl"}, Dir.string());
  EXPECT_EQ(crowd.Err, "tavik-cli: crowded.jsonl:1: \"programs\": at most 30 share one arena, not 31\n");
  const std::string s2 = testing::ReadWholeFile(PathOf("s2.jsonl"));
  nlohmann::ordered_json older = nlohmann::ordered_json::parse(s2.substr(0, s2.find('\n')));
  older["version"] = "0.0.9";
  Write("older.jsonl", older.dump() + s2.substr(s2.find('\n')));
  EXPECT_EQ(testing::RunCli({"merge", "s1.jsonl", "older.jsonl"}, Dir.string()).Err,
            "tavik-cli: older.jsonl:1: written by tavik-cli 0.0.9, s1.jsonl by " + header["version"].get<std::string>() +
                " (merge --force merges them all the same)\n");
  const TCliRun forced = testing::RunCli({"merge", "--force", "s1.jsonl", "older.jsonl"}, Dir.string());
  EXPECT_EQ(forced.Status, 0) << forced.Err;
  EXPECT_EQ(testing::WithoutTime(forced.Out), testing::WithoutTime(testing::RunCli({"merge", "s2.jsonl", "s1.jsonl"},
                                                                                   Dir.string()).Out));
  EXPECT_EQ(testing::RunCli({"merge", "s1.jsonl"}, Dir.string()).Err,
            "tavik-cli: merge: shard 2/2 is missing: round 2 is in none of the files\n");
}

// More shards than rounds: a shard with none plays nothing, says it is a
// shard, and merges with the others into the whole run.
TEST_F(ShardingTest, AShardWithNoRoundsMergesAsTheOthers) {
  std::vector<std::string> args = {"match", "--rounds", "1", "--seed", "3", "--cycle-limit", "300"};
  args.insert(args.end(), Examples.begin(), Examples.begin() + 2);
  const TCliRun single = testing::RunCli(args, Dir.string());
  ASSERT_EQ(single.Status, 0) << single.Err;
  for (const std::string shard : {"1", "2", "3"}) {
    std::vector<std::string> sharded = args;
    sharded.insert(sharded.end(), {"--shard", shard + "/3", "--rounds-out", "s" + shard + ".jsonl"});
    const TCliRun run = testing::RunCli(sharded, Dir.string());
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::string summary = "shard " + shard + "/3: seed 3, " + (shard == "1" ? "1 rounds" : "0 rounds");
    EXPECT_NE(run.Out.find("\n" + summary), std::string::npos) << run.Out;
  }
  const std::string empty = testing::ReadWholeFile(PathOf("s3.jsonl"));
  EXPECT_EQ(std::count(empty.begin(), empty.end(), '\n'), 1) << "the header alone";
  const TCliRun merged = testing::RunCli({"merge", "s3.jsonl", "s2.jsonl", "s1.jsonl"}, Dir.string());
  EXPECT_EQ(merged.Status, 0) << merged.Err;
  EXPECT_EQ(testing::WithoutTime(merged.Out), testing::WithoutTime(single.Out));
}

}  // namespace
}  // namespace tavik
