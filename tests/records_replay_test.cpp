// Shards checked, not trusted: the sample of a shard's rounds that merge and
// hill add --records play again, and, through the built tool, forged
// records refused (one line naming the file, line, round and what differs)
// where true ones merge to exactly what one machine prints.

#include "play/records_replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "play/digest.h"
#include "temp_files.h"

namespace tavik {
namespace {

using play::Json;
using testing::TCliRun;

// The rounds of a shard of count rounds that the sample picks.
std::set<std::uint64_t> Picked(double fraction, std::uint64_t count, const std::string& fileBytes) {
  play::TShardSample sample({fraction}, 77, play::BytesDigest(fileBytes), "s.jsonl");
  for (std::uint64_t r = 1; r <= count; ++r) {
    play::TRoundRecord record;
    record.Round = r * 3;  // a shard's rounds are every N-th of the run
    record.Slots = {1, 2};
    sample.Offer(record, r + 1);
  }
  std::vector<play::TReplayPick> picks;
  sample.Close(picks);
  std::set<std::uint64_t> rounds;
  for (const play::TReplayPick& p : picks) {
    EXPECT_EQ(p.Line, p.Record.Round / 3 + 1) << "a pick is named by its line";
    EXPECT_EQ(p.Players, (std::vector<int>{0, 1}));
    rounds.insert(p.Record.Round);
  }
  EXPECT_EQ(rounds.size(), picks.size()) << "no round twice";
  return rounds;
}

TEST(ShardSample, TakesTheShareAskedAndAtLeastOneRoundOfAShard) {
  struct Case {
    double fraction;
    std::uint64_t count, least, most;
  };
  const Case cases[] = {
      {0.01, 0, 0, 0},        {0.01, 1, 1, 1},     {0.01, 7, 1, 1},  {0.01, 20000, 150, 250},
      {0.25, 4000, 900, 1100}, {1.0, 500, 500, 500}, {0.0, 500, 0, 0},
  };
  for (const Case& c : cases) {
    const std::size_t picked = Picked(c.fraction, c.count, "shard").size();
    EXPECT_GE(picked, c.least) << c.fraction << " of " << c.count;
    EXPECT_LE(picked, c.most) << c.fraction << " of " << c.count;
  }
}

TEST(ShardSample, IsDrawnFromTheFilesBytes) {
  EXPECT_EQ(Picked(0.01, 5000, "shard"), Picked(0.01, 5000, "shard"));
  EXPECT_NE(Picked(0.01, 5000, "shard"), Picked(0.01, 5000, "shard "));
  // The lone round of a small shard moves with the bytes too.
  std::set<std::uint64_t> lone;
  for (int i = 0; i < 20; ++i) lone.insert(*Picked(0.01, 30, "shard " + std::to_string(i)).begin());
  EXPECT_GT(lone.size(), 5u);
}

// A record line changed in place: returns false when the change cannot be
// made to this round and still leave a record the game allows.
using TForger = std::function<bool(Json& round)>;

// The other program of the round than slot.
int Other(const Json& round, int slot) {
  for (const Json& s : round["slots"])
    if (s.get<int>() != slot) return s.get<int>();
  return slot;
}

struct TForgery {
  std::string name, field;
  TForger forge;
};

// What a forger would change in a round to move a score, each leaving a
// record that could be true (only playing it again tells).
const std::vector<TForgery>& Forgeries() {
  static const std::vector<TForgery> forgeries = {
      {"a winner changed", "winner",
       [](Json& r) {
         const int winner = r["winner"].get<int>();
         if (winner == 0) return false;
         r["winner"] = Other(r, winner);
         r["alive"] = Json::array({r["winner"]});
         return true;
       }},
      // A draw with one more or one fewer left; a win of game slot 1 that
      // leaves nobody, as a round may end.
      {"alive changed", "alive",
       [](Json& r) {
         Json& alive = r["alive"];
         if (r["winner"] == 0 && alive.size() >= 3) {
           alive.erase(alive.size() - 1);
         } else if (r["winner"] == 0 && alive.size() < r["slots"].size()) {
           for (const Json& s : r["slots"])
             if (std::find(alive.begin(), alive.end(), s) == alive.end()) {
               alive.push_back(s);
               break;
             }
           std::sort(alive.begin(), alive.end());
         } else if (r["winner"] == r["slots"][0] && alive.size() == 1) {
           alive = Json::array();
         } else {
           return false;
         }
         return true;
       }},
      {"cycles changed", "cycles",
       [](Json& r) {
         if (r["winner"] == 0 || r["cycles"].get<int>() < 2) return false;
         r["cycles"] = r["cycles"].get<int>() - 1;
         return true;
       }},
      {"machine turns changed", "machine_turns",
       [](Json& r) {
         r["machine_turns"] = r["machine_turns"].get<std::uint64_t>() + 1;
         return true;
       }},
  };
  return forgeries;
}

// A forger who knows the records keeps a survival round's "out" in step
// with the rest: the winner and those alive never went out, the others by
// the last cycle.
// So what refuses the forgery is the round played again.
void KeepOutInStep(Json& r) {
  if (!r.contains("out")) return;
  const Json& alive = r["alive"];
  for (std::size_t i = 0; i < r["slots"].size(); ++i) {
    Json& out = r["out"][i];
    if (r["slots"][i] == r["winner"] || std::find(alive.begin(), alive.end(), r["slots"][i]) != alive.end())
      out = 0;
    else if (out == 0 || out.get<int>() > r["cycles"].get<int>())
      out = r["cycles"];
  }
}

// The header and round lines of a records file, and back.
std::vector<Json> Lines(const std::string& text) {
  std::vector<Json> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(Json::parse(text.substr(start, end - start)));
  return lines;
}
std::string Text(const std::vector<Json>& lines) {
  std::string text;
  for (const Json& line : lines) text += line.dump() + "\n";
  return text;
}

class ForgedShardsTest : public testing::TempFilesTest {
 protected:
  void SetUp() override {
    TempFilesTest::SetUp();
    std::filesystem::create_directory(Dir / "examples");
    for (const std::string name : {"breeder", "flood", "hunter", "phalanx", "turret"})
      std::filesystem::copy_file(testing::SourcePath("examples/" + name + ".prg"), Dir / "examples" / (name + ".prg"));
  }

  TCliRun Cli(const std::vector<std::string>& args) {
    return testing::RunCli(args, Dir.string(), std::nullopt, [] { setenv("SOURCE_DATE_EPOCH", "1800000000", 1); }, 120);
  }

  // Runs command (merge, or hill add with --records at its end) with the
  // files, one of them forged, and expects it refused: one line naming the
  // forged file, the round's line and field, status 2, nothing printed.
  void ExpectRefused(std::vector<std::string> command, const std::vector<std::string>& files,
                     const std::string& error) {
    command.insert(command.end(), files.begin(), files.end());
    const TCliRun run = Cli(command);
    EXPECT_EQ(run.Status, 2) << run.Out;
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find(error), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << run.Err;
  }

  // For each forgery, the first of the one-round shards it can be made to
  // is forged; the command refuses it under the default check.
  void ExpectForgeriesRefused(const std::vector<std::string>& command, const std::vector<std::string>& shards) {
    for (const TForgery& forgery : Forgeries()) {
      SCOPED_TRACE(forgery.name);
      bool made = false;
      for (std::size_t i = 0; i < shards.size() && !made; ++i) {
        std::vector<Json> lines = Lines(testing::ReadWholeFile(PathOf(shards[i])));
        ASSERT_EQ(lines.size(), 2u) << "a shard of one round";
        Json original = lines[1];
        if (!forgery.forge(lines[1])) continue;
        KeepOutInStep(lines[1]);
        made = true;
        Write("forged.jsonl", Text(lines));
        std::vector<std::string> files = shards;
        files[i] = "forged.jsonl";
        ExpectRefused(command, files,
                      "forged.jsonl:2: round " + std::to_string(original["round"].get<int>()) +
                          " does not replay as recorded: " + forgery.field + " " + lines[1][forgery.field].dump() +
                          ", played again " + original[forgery.field].dump() + " (play the shard again)\n");
      }
      EXPECT_TRUE(made) << "no round of the shards could be forged so";
    }
  }

  // A shard of many rounds with one round forged (line 9) is refused with
  // --verify all; one forged through and through is refused by the default
  // check; the one forged round is taken with --verify none (last: a hill
  // then has the challenger on).
  void ExpectManyRoundsChecked(const std::vector<std::string>& command, const std::string& shard1,
                               const std::string& shard2) {
    std::vector<Json> lines = Lines(testing::ReadWholeFile(PathOf(shard2)));
    ASSERT_GT(lines.size(), 12u);
    std::vector<Json> one = lines;
    one[8]["machine_turns"] = one[8]["machine_turns"].get<std::uint64_t>() + 1;
    Write("one.jsonl", Text(one));
    // --verify goes before --records, which takes every file after it.
    const auto verify = [&](const std::string& level) {
      std::vector<std::string> args = command;
      const auto records = std::find(args.begin(), args.end(), "--records");
      args.insert(records, {"--verify", level});
      return args;
    };
    ExpectRefused(verify("all"), {shard1, "one.jsonl"},
                  "one.jsonl:9: round " + std::to_string(one[8]["round"].get<int>()) +
                      " does not replay as recorded: machine_turns ");
    std::vector<Json> whole = lines;
    for (std::size_t i = 1; i < whole.size(); ++i) {
      Json& r = whole[i];
      r["winner"] = r["winner"] == r["slots"][0] ? r["slots"][1] : r["slots"][0];
      r["alive"] = Json::array({r["winner"]});
      r["cycles_skipped"] = 0;
      KeepOutInStep(r);
    }
    Write("whole.jsonl", Text(whole));
    ExpectRefused(command, {shard1, "whole.jsonl"}, "does not replay as recorded: winner ");

    std::vector<std::string> none = verify("none");
    none.insert(none.end(), {shard1, "one.jsonl"});
    EXPECT_EQ(Cli(none).Status, 0) << "only asked for, and then only what a record could say is checked";
  }
};

TEST_F(ForgedShardsTest, MergeRefusesForgedShardsAndMergesTrueOnes) {
  const std::vector<std::string> field = {"examples/phalanx.prg", "examples/hunter.prg", "examples/breeder.prg"};
  const auto match = [&](const std::vector<std::string>& options) {
    std::vector<std::string> args = {"match", "--seed", "2", "--cycle-limit", "20000"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), field.begin(), field.end());
    const TCliRun run = Cli(args);
    EXPECT_EQ(run.Status, 0) << run.Err;
    return testing::WithoutTime(run.Out);
  };
  std::vector<std::string> shards;
  for (int i = 1; i <= 4; ++i) {
    shards.push_back("m" + std::to_string(i) + ".jsonl");
    match({"--rounds", "4", "--shard", std::to_string(i) + "/4", "--rounds-out", shards.back()});
  }
  std::vector<std::string> merge = {"merge"};
  merge.insert(merge.end(), shards.begin(), shards.end());
  const TCliRun merged = Cli(merge);
  ASSERT_EQ(merged.Status, 0) << merged.Err;
  EXPECT_EQ(testing::WithoutTime(merged.Out), match({"--rounds", "4"}));
  ExpectForgeriesRefused({"merge"}, shards);

  match({"--rounds", "30", "--shard", "1/2", "--rounds-out", "big1.jsonl"});
  match({"--rounds", "30", "--shard", "2/2", "--rounds-out", "big2.jsonl"});
  const TCliRun checkedAll = Cli({"merge", "--verify", "all", "big2.jsonl", "big1.jsonl"});
  ASSERT_EQ(checkedAll.Status, 0) << checkedAll.Err;
  EXPECT_EQ(testing::WithoutTime(checkedAll.Out), match({"--rounds", "30"}));
  ExpectManyRoundsChecked({"merge"}, "big1.jsonl", "big2.jsonl");

  // Playing again takes the very programs that played: a program file
  // changed since is refused, unless no round is to be played again.
  std::filesystem::copy_file(Dir / "examples/flood.prg", Dir / "examples/breeder.prg",
                             std::filesystem::copy_options::overwrite_existing);
  ExpectRefused({"merge"}, shards, "examples/breeder.prg: not the program the shards played (its digest differs)");
  std::vector<std::string> trusted = {"merge", "--verify", "none"};
  trusted.insert(trusted.end(), shards.begin(), shards.end());
  EXPECT_EQ(Cli(trusted).Status, 0);

  for (const std::string bad : {"0", "1.5", "-0.1", "1e-2", "0x1", "half", "nan"}) {
    const TCliRun run = Cli({"merge", "--verify", bad, "m1.jsonl"});
    EXPECT_EQ(run.Status, 2) << bad;
    EXPECT_NE(run.Err.find("--verify: must be all, none, or a fraction above 0 and at most 1"), std::string::npos)
        << bad << ": " << run.Err;
  }
}

TEST_F(ForgedShardsTest, HillRefusesForgedSharesAndEntersTrueOnes) {
  ASSERT_EQ(Cli({"hill", "new", "club.hill", "--melee", "--seed", "2", "--rounds", "4", "--cycle-limit", "20000"}).Status, 0);
  ASSERT_EQ(Cli({"hill", "add", "club.hill", "examples/hunter.prg", "examples/turret.prg"}).Status, 0);
  std::filesystem::copy_file(Dir / "club.hill", Dir / "here.hill");
  std::vector<std::string> shares;
  for (int i = 1; i <= 4; ++i) {
    shares.push_back("h" + std::to_string(i) + ".jsonl");
    const TCliRun share = Cli({"hill", "add", "club.hill", "examples/phalanx.prg", "--shard", std::to_string(i) + "/4",
                               "--rounds-out", shares.back()});
    ASSERT_EQ(share.Status, 0) << share.Err;
  }
  const std::vector<std::string> enter = {"hill", "add", "club.hill", "examples/phalanx.prg", "--records"};
  ExpectForgeriesRefused(enter, shares);
  EXPECT_EQ(Cli({"hill", "show", "club.hill", "--json"}).Out, Cli({"hill", "show", "here.hill", "--json"}).Out)
      << "nothing entered";

  std::vector<std::string> entered = enter;
  entered.insert(entered.end(), shares.begin(), shares.end());
  const TCliRun fromShares = Cli(entered);
  ASSERT_EQ(fromShares.Status, 0) << fromShares.Err;
  ASSERT_EQ(Cli({"hill", "add", "here.hill", "examples/phalanx.prg"}).Status, 0);
  for (const std::string verb : {"show", "history"})
    EXPECT_EQ(Cli({"hill", verb, "club.hill", "--json"}).Out, Cli({"hill", verb, "here.hill", "--json"}).Out) << verb;

  // A larger challenge in two shares: one round forged of many, a share
  // forged whole.
  ASSERT_EQ(Cli({"hill", "new", "big.hill", "--melee", "--seed", "2", "--rounds", "30", "--cycle-limit", "20000"}).Status, 0);
  ASSERT_EQ(Cli({"hill", "add", "big.hill", "examples/hunter.prg", "examples/turret.prg"}).Status, 0);
  for (const std::string i : {"1", "2"})
    ASSERT_EQ(Cli({"hill", "add", "big.hill", "examples/phalanx.prg", "--shard", i + "/2", "--rounds-out",
                   "big" + i + ".jsonl"}).Status, 0);
  ExpectManyRoundsChecked({"hill", "add", "big.hill", "examples/phalanx.prg", "--records"}, "big1.jsonl", "big2.jsonl");

  // --verify is of the shares entered, and of nothing else.
  ExpectRefused({"hill", "add", "here.hill", "examples/flood.prg", "--verify", "all"}, {},
                "--verify checks the shares that --records enters: give them");
  ExpectRefused({"hill", "add", "here.hill", "examples/flood.prg", "--verify", "0.5", "--shard", "1/2",
                 "--rounds-out", "f.jsonl"}, {}, "--verify checks the shares that --records enters");
}

}  // namespace
}  // namespace tavik
