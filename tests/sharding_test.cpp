// Sharded matches: the recipes of docs/sharding.md run as written (GNU
// parallel on this machine, the same across "machines" that are this one,
// and the Slurm job script with the array's variables set by hand), and
// merge prints what the single run prints. Records of another run, missing,
// doubled or altered rounds are refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "temp_files.h"

namespace tavik {
namespace {

using testing::TCliRun;

// The recipe marked "<!-- recipe: name -->" in docs/sharding.md.
std::string Recipe(const std::string& name) {
  const std::string guide = testing::ReadWholeFile(testing::SourcePath("docs/sharding.md"));
  const std::string marker = "<!-- recipe: " + name + " -->\n```sh\n";
  const std::size_t start = guide.find(marker);
  if (start == std::string::npos) return {};
  const std::size_t body = start + marker.size();
  return guide.substr(body, guide.find("```", body) - body);
}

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

}  // namespace
}  // namespace tavik
