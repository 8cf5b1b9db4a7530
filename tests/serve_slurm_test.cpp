// hill serve --slurm on a real single-node Slurm (scripts/slurm.sh): each
// challenge is played as a job array of shares and entered from them, and
// the hill ends as `hill add` played here leaves it; a share killed or
// failing once is submitted again, one failing twice puts the challenge
// back in the queue, and the pages answer while the jobs run. The shares are
// held or made to fail through TAVIK_SHARE_HOOK (docs/serving.md), a script
// every task runs first. Where the cluster cannot start (not root, Slurm not
// installed) the tests are skipped with the reason.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "server_runner.h"
#include "slurm_cluster.h"
#include "temp_files.h"

namespace tavik {
namespace {

using Json = nlohmann::json;
using testing::TCliRun;

constexpr const char* kDate = "SOURCE_DATE_EPOCH=1800000000";

class ServeSlurmTest : public testing::TempFilesTest {
 protected:
  static void SetUpTestSuite() { Slurm = new testing::TSlurmCluster; }
  static void TearDownTestSuite() {
    delete Slurm;
    Slurm = nullptr;
  }

  void SetUp() override {
    TempFilesTest::SetUp();
    if (!Slurm->Up()) GTEST_SKIP() << Slurm->Why();
    ConfEnv = "SLURM_CONF=" + Slurm->ConfPath();
    HookEnv = "TAVIK_SHARE_HOOK=" + PathOf("hook.sh");
    ASSERT_EQ(Cli({"hill", "new", "club.hill", "--seed", "5", "--rounds", "6", "--cycle-limit", "3000"}).Status, 0);
    const TCliRun members = Cli({"hill", "add", "club.hill", Example("breeder"), Example("flood"), Example("hunter"),
                                 Example("rover")});
    ASSERT_EQ(members.Status, 0) << members.Err;
    std::filesystem::copy_file(Dir / "club.hill", Dir / "here.hill");
  }

  static std::string Example(const std::string& name) { return testing::SourcePath("examples/" + name + ".prg"); }

  TCliRun Cli(const std::vector<std::string>& args) {
    return testing::RunCli(args, Dir.string(), std::nullopt, [] { setenv("SOURCE_DATE_EPOCH", "1800000000", 1); }, 240);
  }

  // The hook every share runs first, given its number.
  void Hook(const std::string& body) {
    Write("hook.sh", "#!/bin/sh\n" + body);
    chmod(PathOf("hook.sh").c_str(), 0755);
  }

  std::unique_ptr<testing::TServedHills> Serve(const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"club.hill", "--slurm", "--shares", "3", "--threads", "1"};
    args.insert(args.end(), more.begin(), more.end());
    return std::make_unique<testing::TServedHills>(args, Dir.string(), std::vector<std::string>{ConfEnv, HookEnv, kDate});
  }

  static std::string Submit(testing::TServedHills& served) {
    httplib::Client client = served.Client();
    const Json body = {{"author", "ada"}, {"file", "phalanx.prg"}, {"text", testing::ReadWholeFile(Example("phalanx"))}};
    const auto res = client.Post("/api/hills/club/challenges", body.dump(), "application/json");
    EXPECT_TRUE(res && res->status == 202) << (res ? res->body : httplib::to_string(res.error()));
    return res ? Json::parse(res->body).value("id", "") : "";
  }

  static Json State(testing::TServedHills& served, const std::string& id) {
    httplib::Client client = served.Client();
    const auto res = client.Get(("/api/challenges/" + id).c_str());
    return res && res->status == 200 ? Json::parse(res->body) : Json();
  }

  static bool Done(testing::TServedHills& served, const std::string& id) {
    return State(served, id).value("state", "") == "done";
  }

  // The array tasks of the submission that Slurm holds now, as squeue says
  // them ("12_3 RUNNING").
  // The queue's row of a submission: "club-12" is 12.
  static std::string Row(const std::string& id) { return id.substr(id.rfind('-') + 1); }

  std::vector<std::string> Tasks(const std::string& id) {
    const TCliRun listed = testing::RunProgram(
        {"/usr/bin/squeue", "--noheader", "--array", "--name=tavik-club-" + Row(id), "--format=%i %T"}, Dir.string(),
        std::nullopt, [] { Slurm->Enter(); }, 60);
    std::vector<std::string> tasks;
    std::istringstream lines(listed.Out);
    for (std::string line; std::getline(lines, line);)
      if (line.find("PENDING") != std::string::npos || line.find("RUNNING") != std::string::npos) tasks.push_back(line);
    return tasks;
  }

  // The hill served ends as the same challenge played here leaves it.
  void ExpectAsPlayedHere() {
    const TCliRun here = Cli({"hill", "add", "here.hill", Example("phalanx"), "--author", "ada"});
    ASSERT_EQ(here.Status, 0) << here.Err;
    for (const std::string verb : {"show", "history"})
      EXPECT_EQ(Cli({"hill", verb, "club.hill", "--json"}).Out, Cli({"hill", verb, "here.hill", "--json"}).Out) << verb;
  }

  static testing::TSlurmCluster* Slurm;
  std::string ConfEnv, HookEnv;
};

testing::TSlurmCluster* ServeSlurmTest::Slurm = nullptr;

TEST_F(ServeSlurmTest, PlaysAsAJobArrayWhilePagesAnswerAndAfterAKillEndsAsHere) {
  // The shares wait for the test's word, so that they are seen running.
  Hook("while [ ! -e '" + PathOf("go") + "' ]; do sleep 0.1; done\n");
  auto served = Serve();
  const std::string id = Submit(*served);
  ASSERT_TRUE(testing::WaitFor([&] { return Tasks(id).size() == 3; })) << served->AccessLog();
  httplib::Client client = served->Client();
  for (const std::string& path : std::vector<std::string>{"/hills/club/", "/hills/club/history", "/api/hills/club", "/challenges/" + id}) {
    const auto res = client.Get(path.c_str());
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 200) << path;
  }
  EXPECT_EQ(State(*served, id).value("state", ""), "playing");

  // Killed outright with its jobs under way, and started again: the jobs
  // are found again, nothing is submitted twice, the challenge is entered
  // once.
  EXPECT_EQ(served->Kill(SIGKILL), 128 + SIGKILL);
  EXPECT_NE(served->AccessLog().find("tavik-club-" + Row(id) + ": shares 1,2,3 of 3 submitted to Slurm as job "),
            std::string::npos)
      << served->AccessLog();
  served = Serve();
  Write("go", "");
  ASSERT_TRUE(testing::WaitFor([&] { return Done(*served, id); })) << served->AccessLog();
  EXPECT_EQ(served->AccessLog().find("submitted"), std::string::npos) << "found again: " << served->AccessLog();
  EXPECT_TRUE(testing::WaitFor([&] { return !std::filesystem::exists(Dir / "club.slurm" / ("tavik-club-" + Row(id))); }))
      << "its folder stays";
  ExpectAsPlayedHere();
}

TEST_F(ServeSlurmTest, AShareCancelledOrFailingOnceIsSubmittedAgain) {
  struct TCase {
    const char* Name;
    bool Cancel;  // scancel the task; otherwise its hook fails once
  };
  for (const TCase c : {TCase{"cancelled", true}, TCase{"failing once", false}}) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(Dir / "club.hill");
    std::filesystem::remove(Dir / "go");
    std::filesystem::remove(Dir / "failed");
    std::filesystem::copy_file(Dir / "here.hill", Dir / "club.hill");
    if (c.Cancel)
      Hook("while [ ! -e '" + PathOf("go") + "' ]; do sleep 0.1; done\n");
    else
      Hook("if [ \"$1\" = 2 ] && [ ! -e '" + PathOf("failed") + "' ]; then : > '" + PathOf("failed") +
           "'; echo 'share 2 refuses' >&2; exit 3; fi\n");
    auto served = Serve();
    const std::string id = Submit(*served);
    if (c.Cancel) {
      std::vector<std::string> tasks;
      ASSERT_TRUE(testing::WaitFor([&] { return (tasks = Tasks(id)).size() == 3; })) << served->AccessLog();
      const std::string second = tasks[1].substr(0, tasks[1].find(' '));
      ASSERT_EQ(second.substr(second.find('_')), "_2");
      const TCliRun cancelled = testing::RunProgram({"/usr/bin/scancel", second}, Dir.string(), std::nullopt,
                                                    [] { Slurm->Enter(); }, 60);
      ASSERT_EQ(cancelled.Status, 0) << cancelled.Err;
      ASSERT_TRUE(testing::WaitFor([&] { return served->AccessLog().find("submitted again") != std::string::npos; }))
          << served->AccessLog();
      Write("go", "");
    }
    ASSERT_TRUE(testing::WaitFor([&] { return Done(*served, id); })) << served->AccessLog();
    const std::string log = served->AccessLog();
    EXPECT_NE(log.find("share 2 of 3 failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("went back to the queue"), std::string::npos) << log;
    if (!c.Cancel) {
      EXPECT_NE(log.find("share 2 refuses"), std::string::npos) << "the log's last line is said: " << log;
    }
    served.reset();
    std::filesystem::remove(Dir / "cmp.hill");
    std::filesystem::copy_file(Dir / "here.hill", Dir / "cmp.hill");
    const TCliRun here = Cli({"hill", "add", "cmp.hill", Example("phalanx"), "--author", "ada"});
    ASSERT_EQ(here.Status, 0) << here.Err;
    for (const std::string verb : {"show", "history"})
      EXPECT_EQ(Cli({"hill", verb, "club.hill", "--json"}).Out, Cli({"hill", verb, "cmp.hill", "--json"}).Out) << verb;
  }
}

TEST_F(ServeSlurmTest, AShareFailingTwiceSendsTheChallengeBackToTheQueue) {
  // Share 3 fails while the file "broken" is there.
  Write("broken", "");
  Hook("if [ \"$1\" = 3 ] && [ -e '" + PathOf("broken") + "' ]; then exit 1; fi\n");
  auto served = Serve();
  const std::string id = Submit(*served);
  ASSERT_TRUE(testing::WaitFor([&] { return served->AccessLog().find("went back to the queue") != std::string::npos; }))
      << served->AccessLog();
  const std::string log = served->AccessLog();
  const std::size_t line = log.find("tavik-cli: club: submission " + Row(id) + " went back to the queue: share 3 of 3 failed");
  EXPECT_NE(line, std::string::npos) << log;
  EXPECT_NE(log.find("twice on Slurm", line), std::string::npos) << log;
  const Json state = State(*served, id);
  EXPECT_EQ(state.value("state", ""), "queued") << state.dump();
  EXPECT_EQ(state.value("position", 0), 1) << state.dump();
  EXPECT_EQ(Cli({"hill", "history", "club.hill", "--json"}).Out, Cli({"hill", "history", "here.hill", "--json"}).Out)
      << "nothing was entered";

  // Mended, and the server started again: played once.
  std::filesystem::remove(Dir / "broken");
  EXPECT_EQ(served->Kill(SIGTERM), 0);
  served = Serve();
  ASSERT_TRUE(testing::WaitFor([&] { return Done(*served, id); })) << served->AccessLog();
  served.reset();
  ExpectAsPlayedHere();
}

TEST_F(ServeSlurmTest, AFolderLeftByAnEarlierHillOfTheNameIsPlayedAfresh) {
  // The shares of another challenger, as a hill of the same name made
  // before this one left them (its row 1 never entered).
  const std::filesystem::path left = Dir / "club.slurm" / "tavik-club-1";
  std::filesystem::create_directories(left);
  std::filesystem::copy_file(Example("turret"), left / "challenger.prg");
  Write("club.slurm/tavik-club-1/shares", "3\n");
  for (int i = 1; i <= 3; ++i) {
    const TCliRun share = Cli({"hill", "add", "here.hill", Example("turret"), "--shard", std::to_string(i) + "/3",
                               "--rounds-out", (left / ("share-" + std::to_string(i) + ".jsonl")).string()});
    ASSERT_EQ(share.Status, 0) << share.Err;
  }
  Hook("");
  auto served = Serve();
  const std::string id = Submit(*served);
  ASSERT_EQ(Row(id), "1");
  ASSERT_TRUE(testing::WaitFor([&] { return Done(*served, id); })) << served->AccessLog();
  EXPECT_EQ(served->AccessLog().find("refused"), std::string::npos) << served->AccessLog();
  served.reset();
  ExpectAsPlayedHere();
}

class ServeSlurmOptionsTest : public testing::TempFilesTest {};

TEST_F(ServeSlurmOptionsTest, AreRefusedWithoutSlurmAndWhereSlurmIsNot) {
  ASSERT_EQ(testing::RunCli({"hill", "new", "club.hill"}, Dir.string()).Status, 0);
  struct TCase {
    std::vector<std::string> Args;
    std::string Path, Says;  // PATH of the server; what its one line says
  };
  const std::vector<TCase> cases = {
      {{"--shares", "4"}, "/usr/bin:/bin", "give --slurm"},
      {{"--partition", "long"}, "/usr/bin:/bin", "give --slurm"},
      {{"--slurm-dir", "shares"}, "/usr/bin:/bin", "give --slurm"},
      {{"--slurm"}, Dir.string(), "--slurm: sbatch does not answer"},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> args = {"hill", "serve", "club.hill", "--listen", "127.0.0.1:0"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const TCliRun run = testing::RunCli(args, Dir.string(), std::nullopt, [&] { setenv("PATH", c.Path.c_str(), 1); }, 30);
    EXPECT_EQ(run.Status, 2) << c.Args[0];
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << c.Args[0] << ": " << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  }
}

}  // namespace
}  // namespace tavik
