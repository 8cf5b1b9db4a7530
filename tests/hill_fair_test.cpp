// The hill's fairness through the built tavik-cli: a challenger's report
// whether it got on or not, scores with their margins, clones and repeats
// refused without a trace, withdrawals and the cap an author may hold,
// melee hills scored by survival while older ones keep their rule, names
// the game cuts short, and the hall of fame.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "temp_files.h"

namespace tavik {
namespace {

using nlohmann::json;
using testing::TCliRun;

std::string Example(const std::string& name) { return testing::SourcePath("examples/" + name); }

// The margin a score of these rounds carries, worked out here from the
// tally, independently of the tool: 1.96 standard errors of the mean points
// a round, on the score's scale (100 = 3 points a round).
double Margin(double wins, double draws, double losses) {
  const double n = wins + draws + losses;
  const double mean = (3 * wins + draws) / n;
  const double variance = (9 * wins + draws - n * mean * mean) / (n - 1);
  return std::round(10 * 100 * 1.96 * std::sqrt(variance / n) / 3) / 10;
}

class HillFairTest : public testing::TempFilesTest {
 protected:
  TCliRun Cli(const std::vector<std::string>& args) {
    return testing::RunCli(args, Dir.string(), std::nullopt, [] { setenv("SOURCE_DATE_EPOCH", "1800000000", 1); }, 300);
  }
  json Ok(const std::vector<std::string>& args) {
    const TCliRun run = Cli(args);
    EXPECT_EQ(run.Status, 0) << run.Err;
    return run.Status == 0 && !run.Out.empty() && run.Out[0] == '{' ? run.Parsed() : json();
  }
  void NewHill(const std::string& hill, std::vector<std::string> more = {}, int size = 3) {
    std::vector<std::string> args = {"hill", "new", hill, "--size", std::to_string(size), "--rounds", "12",
                                     "--cycle-limit", "2000", "--seed", "7"};
    args.insert(args.end(), more.begin(), more.end());
    ASSERT_EQ(Cli(args).Status, 0);
  }
  // Everything a hill holds, to see that a refusal changed nothing.
  std::string History(const std::string& hill) { return Cli({"hill", "history", hill, "--json"}).Out + Cli({"hill", "show", hill, "--json"}).Out; }
};

TEST_F(HillFairTest, AChallengerLearnsHowItDidAgainstEachMemberAndTheHistoryKeepsIt) {
  NewHill("h.hill");
  Ok({"hill", "add", "h.hill", Example("phalanx.prg"), Example("breeder.prg"), Example("flood.prg"), "--author", "Ann"});
  // Rover is ranked last on this hill: it does not get on, and is told why.
  const json added = Ok({"hill", "add", "h.hill", Example("rover.prg"), "--json"});
  const json& c = added["challenges"][0];
  ASSERT_TRUE(c["place"].is_null()) << c;
  ASSERT_EQ(c["against"].size(), 3u);
  long wins = 0, draws = 0, losses = 0;
  for (const json& a : c["against"]) {
    EXPECT_EQ(a["wins"].get<long>() + a["draws"].get<long>() + a["losses"].get<long>(), 12) << a;
    wins += a["wins"].get<long>();
    draws += a["draws"].get<long>();
    losses += a["losses"].get<long>();
    EXPECT_DOUBLE_EQ(a["score"].get<double>(),
                     std::round(1000.0 * (3 * a["wins"].get<double>() + a["draws"].get<double>()) / 36) / 10);
  }
  EXPECT_EQ(c["wins"], wins);
  EXPECT_EQ(c["draws"], draws);
  EXPECT_EQ(c["losses"], losses);
  EXPECT_DOUBLE_EQ(c["score"].get<double>(), std::round(1000.0 * (3 * wins + draws) / 108) / 10);
  EXPECT_DOUBLE_EQ(c["score_margin"].get<double>(), Margin(wins, draws, losses));

  // score plays the same and says the same, changing nothing.
  const std::string before = History("h.hill");
  const json scored = Ok({"hill", "score", "h.hill", Example("rover.prg"), "--json"});
  EXPECT_EQ(scored["scores"][0]["against"], c["against"]);
  EXPECT_EQ(scored["scores"][0]["score_margin"], c["score_margin"]);
  EXPECT_EQ(History("h.hill"), before);

  // The text report: the score with its margin and a line per member.
  const TCliRun text = Cli({"hill", "score", "h.hill", Example("rover.prg")});
  EXPECT_NE(text.Out.find("would not get on (ranked 4 of 4)"), std::string::npos) << text.Out;
  EXPECT_NE(text.Out.find("score " + Cli({"hill", "score", "h.hill", Example("rover.prg"), "--json"}).Parsed()["scores"][0]["score"].dump()),
            std::string::npos) << text.Out;
  EXPECT_NE(text.Out.find(" \u00b1 "), std::string::npos);
  EXPECT_NE(text.Out.find("Phalanx"), std::string::npos);

  // The history keeps the score and the results against each member.
  const json history = Ok({"hill", "history", "h.hill", "--json"});
  const json& last = history["challenges"].back();
  EXPECT_EQ(last["score"], c["score"]);
  EXPECT_EQ(last["score_margin"], c["score_margin"]);
  ASSERT_EQ(last["against"].size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(last["against"][i]["digest"], c["against"][i]["digest"]);
    EXPECT_EQ(last["against"][i]["wins"], c["against"][i]["wins"]);
    EXPECT_EQ(last["against"][i]["losses"], c["against"][i]["losses"]);
  }
  EXPECT_NE(Cli({"hill", "history", "h.hill"}).Out.find("against (w-d-l): "), std::string::npos);
}

TEST_F(HillFairTest, EveryScoreCarriesTheMarginOfItsRounds) {
  NewHill("h.hill");
  Ok({"hill", "add", "h.hill", Example("phalanx.prg"), Example("breeder.prg"), Example("hunter.prg"), Example("turret.prg")});
  const json shown = Ok({"hill", "show", "h.hill", "--json"});
  ASSERT_EQ(shown["members"].size(), 3u);
  bool someNoise = false;
  for (const json& m : shown["members"]) {
    const double w = m["wins"], d = m["draws"], l = m["losses"];
    EXPECT_DOUBLE_EQ(m["score_margin"].get<double>(), Margin(w, d, l)) << m;
    someNoise = someNoise || m["score_margin"].get<double>() > 0;
  }
  EXPECT_TRUE(someNoise) << shown;
  const std::string text = Cli({"hill", "show", "h.hill"}).Out;
  for (const json& m : shown["members"]) {
    char score[40];
    std::snprintf(score, sizeof score, "%.1f \u00b1 %.1f", m["score"].get<double>(), m["score_margin"].get<double>());
    EXPECT_NE(text.find(score), std::string::npos) << score << "\n" << text;
  }
}

// A refused program leaves the hill as it was: no history line, nobody aged.
TEST_F(HillFairTest, ClonesAndRepeatsAreRefusedWithoutATrace) {
  NewHill("h.hill");
  Ok({"hill", "add", "h.hill", Example("turret.prg"), Example("hunter.prg")});
  const std::string turret = testing::ReadWholeFile(Example("turret.prg"));
  const std::string hunter = testing::ReadWholeFile(Example("hunter.prg"));
  Write("clone.prg", "Sniper" + turret.substr(turret.find('\n')));           // Turret's code, another name
  Write("clone-crlf.prg", "Turret\r\n" + turret.substr(turret.find('\n') + 1));  // only the line end of the name differs
  Write("hunter2.prg", "Hunter II" + hunter.substr(hunter.find('\n')));
  struct Case {
    std::vector<std::string> files;
    std::string error;
  };
  const Case cases[] = {
      {{"clone.prg"}, "clone.prg: the same code as member 'Turret'"},
      {{"clone-crlf.prg"}, "clone-crlf.prg: the same code as member 'Turret'"},
      {{Example("turret.tas")}, "already on the hill as 'Turret'"},
      {{Example("rover.prg"), Example("rover.prg")}, "rover.prg: given twice: a program challenges once an add (nothing was played)"},
      {{Example("rover.prg"), Example("flood.prg"), Example("rover.tas")}, "rover.tas: the same program as"},
      {{Example("flood.prg"), "hunter2.prg"}, "hunter2.prg: the same code as member 'Hunter'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files.back());
    const std::string before = History("h.hill");
    std::vector<std::string> args = {"hill", "add", "h.hill"};
    args.insert(args.end(), c.files.begin(), c.files.end());
    const TCliRun run = Cli(args);
    EXPECT_EQ(run.Status, 2) << run.Out;
    EXPECT_NE(run.Err.find(c.error), std::string::npos) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_EQ(History("h.hill"), before);
  }
  // Nothing of any case was played: the history has the members' lines only.
  const json history = Ok({"hill", "history", "h.hill", "--json"});
  ASSERT_EQ(history["challenges"].size(), 2u) << history;
  const json members = Ok({"hill", "show", "h.hill", "--json"})["members"];
  for (const json& m : members) EXPECT_LE(m["age"].get<int>(), 1);
}

// A program that did not get on may not come again to the same members:
// it would play nothing and only age them. Once the members change, it may.
TEST_F(HillFairTest, AFailedChallengerComesBackOnlyToAChangedHill) {
  NewHill("h.hill", {}, 2);
  Ok({"hill", "add", "h.hill", Example("phalanx.prg"), Example("breeder.prg")});
  ASSERT_TRUE(Ok({"hill", "add", "h.hill", Example("rover.prg"), "--json"})["challenges"][0]["place"].is_null());
  const std::string before = History("h.hill");
  const TCliRun again = Cli({"hill", "add", "h.hill", Example("rover.tas")});
  EXPECT_EQ(again.Status, 2);
  EXPECT_NE(again.Err.find("rover.tas: did not get on at challenge 3, and the members are the same since"),
            std::string::npos) << again.Err;
  EXPECT_EQ(History("h.hill"), before);
  Ok({"hill", "withdraw", "h.hill", "Breeder"});
  const json back = Ok({"hill", "add", "h.hill", Example("rover.prg"), "--json"});
  EXPECT_EQ(back["challenges"][0]["place"], 2);
  EXPECT_EQ(back["challenges"][0]["played"], 0) << "its pair with Phalanx is known";
}

TEST_F(HillFairTest, AnAuthorHoldsNoMoreMembersThanTheHillAllows) {
  NewHill("h.hill", {"--per-author", "1"});
  EXPECT_EQ(Ok({"hill", "show", "h.hill", "--json"})["hill"]["per_author"], 1);
  Ok({"hill", "add", "h.hill", Example("phalanx.prg"), "--author", "Ann"});
  const std::string before = History("h.hill");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{Example("turret.prg"), "--author", "Ann"}, "Ann already holds 1 members, the most this hill takes an author ('Phalanx')"},
      {{Example("turret.prg")}, "say who wrote it (--author NAME)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"hill", "add", "h.hill"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const TCliRun run = Cli(args);
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find(c.error), std::string::npos) << run.Err;
    EXPECT_EQ(History("h.hill"), before);
  }
  Ok({"hill", "add", "h.hill", Example("turret.prg"), "--author", "Bo"});
  // Once Ann's member is withdrawn, she may enter another.
  Ok({"hill", "withdraw", "h.hill", "Phalanx"});
  const json added = Ok({"hill", "add", "h.hill", Example("hunter.prg"), "--author", "Ann", "--json"});
  EXPECT_FALSE(added["challenges"][0]["place"].is_null());
}

TEST_F(HillFairTest, AWithdrawnMemberLeavesAHistoryLineAndMayComeBack) {
  NewHill("h.hill");
  Ok({"hill", "add", "h.hill", Example("phalanx.prg"), Example("breeder.prg"), Example("flood.prg")});
  const json before = Ok({"hill", "show", "h.hill", "--json"});
  const std::string digest = before["members"][0]["digest"];
  const std::string name = before["members"][0]["name"];

  // Unknown members, and a prefix too short to mean one.
  for (const std::string& member : {std::string("Nobody"), std::string("sha256:")}) {
    const TCliRun run = Cli({"hill", "withdraw", "h.hill", member});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("no member is named or has the digest"), std::string::npos) << run.Err;
  }
  // By the start of its digest.
  const json out = Ok({"hill", "withdraw", "h.hill", digest.substr(7, 12), "--json"});
  EXPECT_EQ(out["withdrawn"]["digest"], digest);
  EXPECT_EQ(out["withdrawn"]["place"], 1);
  const json after = Ok({"hill", "show", "h.hill", "--json"});
  ASSERT_EQ(after["members"].size(), 2u);
  std::map<std::string, int> ages;
  for (const json& m : before["members"]) ages[m["digest"]] = m["age"];
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(after["members"][i]["place"], i + 1);
    EXPECT_EQ(after["members"][i]["age"], ages[after["members"][i]["digest"]]) << "a withdrawal ages nobody";
    EXPECT_NE(after["members"][i]["digest"], digest);
  }
  const json history = Ok({"hill", "history", "h.hill", "--json"});
  EXPECT_EQ(history["challenges"].back()["withdrawn"], true);
  EXPECT_EQ(history["challenges"].back()["digest"], digest);
  EXPECT_NE(Cli({"hill", "history", "h.hill"}).Out.find("withdrawn"), std::string::npos);

  // It may challenge again: its pairs are known, and it takes its place back.
  const json again = Ok({"hill", "add", "h.hill", Example("phalanx.prg"), "--json"});
  EXPECT_EQ(again["challenges"][0]["place"], 1);
  EXPECT_EQ(again["challenges"][0]["played"], 0);
}

// Sums of a melee field by survival: every round shares out 3 points for
// each place after the first, so n programs take 3 n / 2 a round between
// them; the winner of every round has 100, the first out of every round 0.
TEST_F(HillFairTest, MeleeHillsMadeNowScoreBySurvival) {
  NewHill("m.hill", {"--melee"}, 4);
  const json rules = Ok({"hill", "show", "m.hill", "--json"})["hill"];
  EXPECT_EQ(rules["scoring"], "survival");
  const json added = Ok({"hill", "add", "m.hill", Example("breeder.prg"), Example("flood.prg"), Example("hunter.prg"),
                         Example("phalanx.prg"), Example("rover.prg"), "--json"});
  const json& field = added["challenges"].back();
  ASSERT_EQ(field["against"].size(), 4u);
  double total = Ok({"hill", "score", "m.hill", Example("rover.prg"), "--json"})["scores"][0]["score"].get<double>();
  for (const json& a : field["against"]) total += a["score"].get<double>();
  EXPECT_NEAR(total / 100 * 3, 3.0 * 5 / 2, 0.01 * 5) << field;
  const json shown = Ok({"hill", "show", "m.hill", "--json"});
  int between = 0;
  for (const json& m : shown["members"]) between += m["score"] > 0.0 && m["score"] < 100.0 && m["wins"] == 0;
  EXPECT_GT(between, 0) << "outlasting others counts without a win: " << shown;
  // The site and history say the same rule.
  EXPECT_NE(Cli({"hill", "show", "m.hill"}).Out.find("scored by survival"), std::string::npos);
}

// A survival field played in shares elsewhere enters as if played here:
// the records say when each program went out, and a share without it is
// refused.
TEST_F(HillFairTest, AMeleeChallengeInSharesIsScoredBySurvivalAsHere) {
  for (const char* hill : {"here.hill", "shares.hill"}) {
    NewHill(hill, {"--melee"}, 4);
    Ok({"hill", "add", hill, Example("breeder.prg"), Example("flood.prg"), Example("hunter.prg")});
  }
  Ok({"hill", "add", "here.hill", Example("phalanx.prg")});
  for (const char* share : {"1/2", "2/2"})
    Ok({"hill", "add", "shares.hill", Example("phalanx.prg"), "--shard", share, "--rounds-out",
        std::string("s") + share[0] + ".jsonl"});
  const std::string s2 = testing::ReadWholeFile(PathOf("s2.jsonl"));
  ASSERT_NE(s2.find("\"out\":["), std::string::npos) << s2;
  // The same rounds without "out", as a tool that did not note it writes them.
  std::string plain;
  for (std::size_t at = 0, end; at < s2.size(); at = end + 1) {
    end = s2.find('\n', at);
    std::string line = s2.substr(at, end - at);
    if (const std::size_t out = line.find(",\"out\":"); out != std::string::npos) line = line.substr(0, out) + "}";
    plain += line + "\n";
  }
  Write("s2-plain.jsonl", plain);
  const TCliRun refused = Cli({"hill", "add", "shares.hill", Example("phalanx.prg"), "--records", "s1.jsonl", "s2-plain.jsonl"});
  EXPECT_EQ(refused.Status, 2);
  EXPECT_NE(refused.Err.find("does not say when each program went out"), std::string::npos) << refused.Err;
  Ok({"hill", "add", "shares.hill", Example("phalanx.prg"), "--records", "s1.jsonl", "s2.jsonl"});
  EXPECT_EQ(Ok({"hill", "show", "shares.hill", "--json"})["members"], Ok({"hill", "show", "here.hill", "--json"})["members"]);
}

// A hill made before the fair hill and the server (schema 1) keeps scoring its melee
// rounds by wins once brought up to date.
TEST_F(HillFairTest, AnOlderMeleeHillKeepsTheRuleItWasMadeWith) {
  NewHill("old.hill", {"--melee"}, 4);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(PathOf("old.hill").c_str(), &db), SQLITE_OK);
  const char* back =
      "DROP TABLE queue; DROP TABLE authors; DROP TABLE results; DROP TABLE places; ALTER TABLE rules DROP COLUMN scoring; ALTER TABLE rules DROP COLUMN "
      "per_author; ALTER TABLE programs DROP COLUMN source; ALTER TABLE challenges DROP COLUMN kind; ALTER TABLE "
      "melee DROP COLUMN survival; ALTER TABLE melee DROP COLUMN survival_squares; PRAGMA user_version = 1;";
  ASSERT_EQ(sqlite3_exec(db, back, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
  // Read as it is, then brought up to date by the first write.
  EXPECT_FALSE(Ok({"hill", "show", "old.hill", "--json"})["hill"]["scoring"] == "survival");
  Ok({"hill", "add", "old.hill", Example("breeder.prg"), Example("flood.prg"), Example("hunter.prg"),
      Example("phalanx.prg"), Example("rover.prg")});
  const json shown = Ok({"hill", "show", "old.hill", "--json"});
  EXPECT_EQ(shown["hill"]["scoring"], "wins");
  for (const json& m : shown["members"]) {
    const double w = m["wins"], d = m["draws"];
    EXPECT_DOUBLE_EQ(m["score"].get<double>(), std::round(1000 * (3 * w + d) / 36) / 10) << m;
  }
  // A new melee hill beside it scores by survival: the two differ.
  NewHill("new.hill", {"--melee"}, 4);
  Ok({"hill", "add", "new.hill", Example("breeder.prg"), Example("flood.prg"), Example("hunter.prg"),
      Example("phalanx.prg"), Example("rover.prg")});
  EXPECT_NE(Ok({"hill", "show", "new.hill", "--json"})["members"], shown["members"]);
}

TEST_F(HillFairTest, TheHallOfFameListsEveryProgramEverEntered) {
  NewHill("h.hill", {}, 2);
  Ok({"hill", "add", "h.hill", Example("phalanx.prg"), Example("breeder.prg"), "--author", "Ann"});
  Ok({"hill", "add", "h.hill", Example("rover.prg"), "--author", "Bo"});     // does not get on
  Ok({"hill", "add", "h.hill", Example("hunter.prg"), "--author", "Cy"});
  Ok({"hill", "withdraw", "h.hill", "Phalanx"});
  const json fame = Ok({"hill", "programs", "h.hill", "--json"})["programs"];
  ASSERT_EQ(fame.size(), 4u) << fame;
  std::map<std::string, json> by;
  for (const json& p : fame) by[p["name"]] = p;
  EXPECT_EQ(by["Phalanx"]["best_place"], 1);
  EXPECT_TRUE(by["Phalanx"]["place"].is_null());
  EXPECT_FALSE(by["Phalanx"]["left"].is_null());
  EXPECT_EQ(by["Phalanx"]["survived"], 3) << "Breeder's, Rover's and Hunter's challenges";
  EXPECT_TRUE(by["Rover"]["best_place"].is_null());
  EXPECT_TRUE(by["Rover"]["left"].is_null());
  EXPECT_EQ(by["Rover"]["survived"], 0);
  EXPECT_EQ(by["Rover"]["author"], "Bo");
  for (const json& p : fame) EXPECT_EQ(p["entered"], "2027-01-15 08:00:00");
  // Those on the hill now hold the best places they ever had.
  const json members = Ok({"hill", "show", "h.hill", "--json"})["members"];
  for (const json& m : members) {
    EXPECT_EQ(by[m["name"]]["place"], m["place"]);
    EXPECT_LE(by[m["name"]]["best_place"].get<int>(), m["place"].get<int>());
  }
  EXPECT_EQ(fame[0]["best_place"], 1);
  EXPECT_TRUE(fame.back()["best_place"].is_null()) << "never on: last";
  const std::string text = Cli({"hill", "programs", "h.hill"}).Out;
  EXPECT_NE(text.find("(never got on)"), std::string::npos) << text;
  EXPECT_NE(text.find("(on the hill)"), std::string::npos) << text;
}

TEST_F(HillFairTest, NamesTheGameCutsShortAreWarnedOfAndToldApart) {
  struct Case {
    std::string name;  // the first line's bytes
    std::string warning;  // "" for none
  };
  const Case cases[] = {
      {"Lancer-v2-fast", "the name line is 14 characters long; the game keeps the first 10: the program is named 'Lancer-v2-'"},
      {"Lancer-v2-", ""},
      {"\xEF\xBB\xBFLancer-v2-", ""},  // the byte-order mark is no part of the name
      {"\xD0\x81\xD0\xB6\xD0\xB8\xD0\xBA-\xD0\xBF\xD0\xBE\xD0\xB1\xD0\xB5\xD0\xB4\xD0\xB8\xD1\x82\xD0\xB5\xD0\xBB\xD1\x8C",
       "15 characters long; the game keeps the first 10: the program is named '\xD0\x81\xD0\xB6\xD0\xB8\xD0\xBA-\xD0\xBF\xD0\xBE\xD0\xB1\xD0\xB5\xD0\xB4'"},
      {"\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB", "12 characters long"},  // Windows-1251 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("p.prg", c.name + "\nscn\njmp -1\n");
    const json checked = Ok({"check", "p.prg", "--json"});
    std::string found;
    for (const json& w : checked["warnings"])
      if (w["code"] == "long-name") found = w["message"];
    if (c.warning.empty()) EXPECT_EQ(found, "");
    else EXPECT_NE(found.find(c.warning), std::string::npos) << found;
  }
  // asm warns at the .name line of a source.
  Write("p.tas", "; a lancer\n.name Lancer-v2-slow\nscn\njmp -1\n");
  const TCliRun assembled = Cli({"asm", "p.tas", "-o", "slow.prg"});
  EXPECT_EQ(assembled.Status, 0) << assembled.Err;
  EXPECT_NE(assembled.Err.find("p.tas:2:1: warning: the name line is 14 characters long"), std::string::npos)
      << assembled.Err << assembled.Out;

  // Two members that show the same name are told apart by author and date.
  NewHill("h.hill");
  Write("fast.prg", "Lancer-v2-fast\nscn\ntrn 1\njmp -2\n");
  Ok({"hill", "add", "h.hill", "fast.prg", "--author", "Ann"});
  Ok({"hill", "add", "h.hill", "slow.prg", "--author", "Bo"});
  const std::string shown = Cli({"hill", "show", "h.hill"}).Out;
  EXPECT_NE(shown.find("members that show the same name:"), std::string::npos) << shown;
  EXPECT_NE(shown.find("'Lancer-v2-' by Ann, entered 2027-01-15 08:00:00"), std::string::npos) << shown;
  EXPECT_NE(shown.find("'Lancer-v2-' by Bo, entered"), std::string::npos) << shown;
  const json members = Ok({"hill", "show", "h.hill", "--json"})["members"];
  ASSERT_EQ(members.size(), 2u);
  for (const json& m : members) EXPECT_EQ(m["name_shared"], true);
}

}  // namespace
}  // namespace tavik
