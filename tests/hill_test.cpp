// The hill through the built tavik-cli: challenges rank and push off as the
// guide says, results do not depend on threads or on the order programs
// came in, and the file survives kills, concurrent challenges, Ctrl-C and
// every kind of bad file, as before or as after, never between.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli_runner.h"
#include "temp_files.h"

namespace tavik {
namespace {

using nlohmann::json;
using testing::TCliRun;

const std::vector<std::string> kExamples = {"breeder", "flood", "hunter", "phalanx", "rover", "turret"};

std::string Example(const std::string& name) { return testing::SourcePath("examples/" + name + ".prg"); }

// Every row of every table, in a fixed order: two hills with the same dump
// hold the same.
std::string Dump(const std::string& path) {
  sqlite3* db = nullptr;
  std::string dump;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "cannot open";
  }
  const auto append = [](void* out, int columns, char** values, char**) {
    auto& text = *static_cast<std::string*>(out);
    for (int i = 0; i < columns; ++i) text += std::string(values[i] ? values[i] : "NULL") + "|";
    text += "\n";
    return 0;
  };
  for (const char* table : {"rules", "programs", "challenges", "members", "departures", "pairs", "melee"}) {
    dump += std::string("[") + table + "]\n";
    const std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY 1, 2";
    if (sqlite3_exec(db, sql.c_str(), append, &dump, nullptr) != SQLITE_OK) dump += "error\n";
  }
  dump += "[integrity]\n";
  sqlite3_exec(db, "PRAGMA integrity_check", append, &dump, nullptr);
  sqlite3_close(db);
  return dump;
}

class HillTest : public testing::TempFilesTest {
 protected:
  // tavik-cli with the hill's clock fixed, so that two runs write the same.
  TCliRun Cli(const std::vector<std::string>& args, std::optional<unsigned> asUser = std::nullopt) {
    return testing::RunCli(args, Dir.string(), asUser, [] { setenv("SOURCE_DATE_EPOCH", "1800000000", 1); }, 300);
  }

  // Starts tavik-cli without waiting for it.
  pid_t Start(const std::vector<std::string>& args, const std::string& out = "/dev/null") {
    std::vector<std::string> all = {TAVIK_CLI_PATH};
    all.insert(all.end(), args.begin(), args.end());
    const pid_t pid = fork();
    if (pid == 0) {
      std::vector<char*> pointers;
      for (std::string& a : all) pointers.push_back(a.data());
      pointers.push_back(nullptr);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int null = open("/dev/null", O_RDWR);
      if (o < 0 || null < 0 || dup2(null, 0) < 0 || dup2(o, 1) < 0 || dup2(null, 2) < 0 || chdir(Dir.c_str()) != 0)
        _exit(126);
      setenv("SOURCE_DATE_EPOCH", "1800000000", 1);
      execv(pointers[0], pointers.data());
      _exit(127);
    }
    return pid;
  }

  static int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  void NewHill(const std::string& name, const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {"hill", "new", name, "--seed", "5"};
    args.insert(args.end(), options.begin(), options.end());
    for (const auto& [option, value] : {std::pair{"--rounds", "6"}, {"--cycle-limit", "3000"}})
      if (std::find(options.begin(), options.end(), option) == options.end()) args.insert(args.end(), {option, value});
    const TCliRun run = Cli(args);
    ASSERT_EQ(run.Status, 0) << run.Err;
  }

  TCliRun Add(const std::string& hill, const std::vector<std::string>& names, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"hill", "add", hill, "--json"};
    for (const std::string& n : names) args.push_back(Example(n));
    args.insert(args.end(), extra.begin(), extra.end());
    return Cli(args);
  }

  json Show(const std::string& hill) {
    const TCliRun run = Cli({"hill", "show", hill, "--json"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    return run.Status == 0 ? run.Parsed() : json();
  }

  // Each member's results, by digest: what a hill holds whatever the order.
  static std::map<std::string, std::vector<long>> Results(const json& shown) {
    std::map<std::string, std::vector<long>> results;
    for (const json& m : shown["members"]) results[m["digest"]] = {m["wins"], m["draws"], m["losses"]};
    return results;
  }
};

// A small hill: the last leaves, the printed result names the place and who
// left, and show, history and add agree on the standings.
TEST_F(HillTest, ChallengesRankAndPushTheLastOff) {
  NewHill("club.hill", {"--size", "4"});
  const TCliRun added = Add("club.hill", kExamples, {"--author", "Ann"});
  ASSERT_EQ(added.Status, 0) << added.Err;
  const json result = added.Parsed();
  ASSERT_EQ(result["challenges"].size(), 6u);
  const json shown = Show("club.hill");
  EXPECT_EQ(result["members"], shown["members"]);
  ASSERT_EQ(shown["members"].size(), 4u);
  EXPECT_EQ(shown["hill"]["size"], 4);
  EXPECT_EQ(shown["hill"]["rounds"], 6);
  EXPECT_EQ(shown["hill"]["seed"], 5);

  // Once full, every challenge pushes one program off: the challenger, or a
  // member; a member that left is no longer shown.
  std::set<std::string> gone;
  int pairsPlayed = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    const json& c = result["challenges"][i];
    pairsPlayed += c["played"].get<int>();
    EXPECT_EQ(c["played"], std::min<int>(static_cast<int>(i), 4)) << "each plays only the members";
    const std::size_t left = c["left"].size() + (c["place"].is_null() ? 1 : 0);
    EXPECT_EQ(left, i < 4 ? 0u : 1u) << c.dump();
    for (const json& l : c["left"]) gone.insert(l["digest"]);
    if (c["place"].is_null()) gone.insert(c["digest"]);
  }
  for (const json& m : shown["members"]) EXPECT_FALSE(gone.contains(m["digest"]));
  EXPECT_EQ(gone.size(), 2u);

  // Scores: the points taken from the others of the hill, in percent.
  double previous = 101;
  for (std::size_t i = 0; i < 4; ++i) {
    const json& m = shown["members"][i];
    EXPECT_EQ(m["place"], i + 1);
    EXPECT_EQ(m["author"], "Ann");
    EXPECT_EQ(m["entered"], "2027-01-15 08:00:00");
    const long wins = m["wins"], draws = m["draws"], losses = m["losses"];
    EXPECT_EQ(wins + draws + losses, 3 * 6) << "6 rounds against each of 3 others";
    const double score = std::round(1000.0 * (3 * wins + draws) / (3.0 * 18)) / 10;
    EXPECT_DOUBLE_EQ(m["score"].get<double>(), score);
    EXPECT_LE(score, previous);
    previous = score;
  }

  const TCliRun history = Cli({"hill", "history", "club.hill", "--json"});
  ASSERT_EQ(history.Status, 0) << history.Err;
  const json challenges = history.Parsed()["challenges"];
  ASSERT_EQ(challenges.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(challenges[i]["name"], result["challenges"][i]["name"]);
    EXPECT_EQ(challenges[i]["left"], result["challenges"][i]["left"]);
  }

  // A member's program again is refused, naming it; the hill is unchanged.
  const std::string before = Dump(PathOf("club.hill"));
  const std::string member = shown["members"][0]["name"];
  std::string lower = member;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  const TCliRun again = Cli({"hill", "add", "club.hill", Example(lower)});
  EXPECT_EQ(again.Status, 2);
  EXPECT_NE(again.Err.find("already on the hill as '" + member + "'"), std::string::npos) << again.Err;
  EXPECT_EQ(Dump(PathOf("club.hill")), before);

  // The text output names the place and who left.
  NewHill("text.hill", {"--size", "2"});
  const TCliRun text = Cli({"hill", "add", "text.hill", Example("rover"), Example("phalanx"), Example("turret")});
  ASSERT_EQ(text.Status, 0) << text.Err;
  EXPECT_NE(text.Out.find("Rover: took place 1 of 1\n"), std::string::npos) << text.Out;
  EXPECT_TRUE(text.Out.find("Turret: did not get on (ranked 3 of 3)\n") != std::string::npos ||
              (text.Out.find("Turret: took place") != std::string::npos && text.Out.find("; left: ") != std::string::npos))
      << text.Out;
}

// A pair's rounds are seeded from the hill's seed and the two digests: the
// same results whichever came first and on any number of threads.
TEST_F(HillTest, ResultsDependOnNeitherOrderNorThreads) {
  NewHill("forward.hill");
  NewHill("backward.hill");
  NewHill("threads.hill");
  ASSERT_EQ(Add("forward.hill", {"breeder", "flood", "hunter", "turret"}, {"--threads", "1"}).Status, 0);
  ASSERT_EQ(Add("backward.hill", {"turret", "hunter", "flood", "breeder"}, {"--threads", "3"}).Status, 0);
  ASSERT_EQ(Add("threads.hill", {"breeder", "flood", "hunter", "turret"}, {"--threads", "4"}).Status, 0);
  const json forward = Show("forward.hill");
  EXPECT_EQ(Results(forward), Results(Show("backward.hill")));
  EXPECT_EQ(forward, Show("threads.hill"));
  EXPECT_EQ(Dump(PathOf("forward.hill")), Dump(PathOf("threads.hill")));

  // score plays as add would and changes nothing.
  const std::string before = testing::ReadWholeFile(PathOf("forward.hill"));
  const TCliRun scored = Cli({"hill", "score", "forward.hill", Example("phalanx"), "--json"});
  ASSERT_EQ(scored.Status, 0) << scored.Err;
  EXPECT_EQ(testing::ReadWholeFile(PathOf("forward.hill")), before);
  const TCliRun added = Add("forward.hill", {"phalanx"});
  ASSERT_EQ(added.Status, 0) << added.Err;
  EXPECT_EQ(scored.Parsed()["scores"][0]["place"], added.Parsed()["challenges"][0]["place"]);
  EXPECT_EQ(Results(scored.Parsed()["scores"][0]), Results(added.Parsed()));
}

// export writes the members' files as they came: the same digests, and a
// hill built from the export holds the same results.
TEST_F(HillTest, ExportGivesBackTheFilesAsTheyCame) {
  NewHill("club.hill");
  ASSERT_EQ(Add("club.hill", {"rover", "turret", "flood"}).Status, 0);
  const TCliRun exported = Cli({"hill", "export", "club.hill", "out"});
  ASSERT_EQ(exported.Status, 0) << exported.Err;
  EXPECT_EQ(exported.Out.substr(0, 3), "01-");
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(Dir / "out")) files.push_back(entry.path().string());
  ASSERT_EQ(files.size(), 3u);
  std::set<std::string> contents;
  for (const std::string& f : files) contents.insert(testing::ReadWholeFile(f));
  for (const char* n : {"rover", "turret", "flood"}) EXPECT_TRUE(contents.contains(testing::ReadWholeFile(Example(n))));
  NewHill("copy.hill");
  std::vector<std::string> args = {"hill", "add", "copy.hill"};
  args.insert(args.end(), files.begin(), files.end());
  ASSERT_EQ(Cli(args).Status, 0);
  EXPECT_EQ(Results(Show("copy.hill")), Results(Show("club.hill")));
}

// A melee hill: every challenge plays the whole new field in one arena.
TEST_F(HillTest, MeleeHillRanksTheWholeField) {
  NewHill("melee.hill", {"--melee", "--size", "3"});
  const TCliRun added = Add("melee.hill", {"rover", "turret", "flood", "phalanx"});
  ASSERT_EQ(added.Status, 0) << added.Err;
  const json shown = Show("melee.hill");
  EXPECT_EQ(shown["hill"]["melee"], true);
  ASSERT_EQ(shown["members"].size(), 3u);
  for (const json& m : shown["members"]) EXPECT_EQ(m["wins"].get<long>() + m["draws"].get<long>() + m["losses"].get<long>(), 6);
  EXPECT_EQ(added.Parsed()["challenges"][3]["played"], 1) << "one field";
  EXPECT_EQ(Cli({"hill", "new", "big.hill", "--melee", "--size", "30"}).Status, 2);
}

// Killed at any moment, a challenge leaves the hill as before or as after,
// and whole.
TEST_F(HillTest, KilledChallengeLeavesTheHillBeforeOrAfter) {
  NewHill("pristine.hill", {"--rounds", "20", "--cycle-limit", "20000"});
  ASSERT_EQ(Add("pristine.hill", {"breeder", "flood", "hunter", "rover"}).Status, 0);
  std::filesystem::copy_file(Dir / "pristine.hill", Dir / "after.hill");
  const std::vector<std::string> challenge = {"hill", "add", "work.hill", Example("phalanx"), Example("turret")};
  const std::string before = Dump(PathOf("pristine.hill"));
  ASSERT_EQ(Cli({"hill", "add", "after.hill", Example("phalanx"), Example("turret")}).Status, 0);
  const std::string after = Dump(PathOf("after.hill"));
  const std::string middle = [&] {  // phalanx entered, turret not yet
    std::filesystem::copy_file(Dir / "pristine.hill", Dir / "middle.hill");
    EXPECT_EQ(Cli({"hill", "add", "middle.hill", Example("phalanx")}).Status, 0);
    return Dump(PathOf("middle.hill"));
  }();
  ASSERT_NE(before, after);
  ASSERT_NE(after.find("[integrity]\nok|"), std::string::npos);

  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(Cli({"hill", "add", "middle.hill", Example("turret")}).Status, 0);
  const auto whole = std::chrono::steady_clock::now() - started;
  // The kills are spread over the challenge's likely span, and go on past
  // the eighth while they have all come out the same: on a loaded machine
  // the span may be longer than the one measured.
  std::mt19937 random(20261217);
  std::set<std::string> seen;
  for (int kill = 0; kill < 8 || (seen.size() < 2 && kill < 32); ++kill) {
    std::filesystem::remove(Dir / "work.hill");
    std::filesystem::copy_file(Dir / "pristine.hill", Dir / "work.hill");
    const pid_t pid = Start(challenge);
    const double slice = (kill % 8 + std::uniform_real_distribution<double>(0, 1)(random)) / 8;
    std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(
        whole * 2.5 * (1 + kill / 8) * slice));
    ::kill(pid, SIGKILL);
    Wait(pid);
    const std::string now = Dump(PathOf("work.hill"));
    EXPECT_TRUE(now == before || now == middle || now == after) << "kill " << kill << ":\n" << now;
    seen.insert(now == before ? "before" : now == middle ? "middle" : "after");
  }
  // Not a check of the kill but of the test: the kills landed at different moments.
  EXPECT_GE(seen.size(), 2u);
}

// Ctrl-C abandons the challenge under way: the hill is as it was.
TEST_F(HillTest, InterruptLeavesTheHillAsItWas) {
  NewHill("club.hill", {"--rounds", "200", "--cycle-limit", "50000"});
  ASSERT_EQ(Add("club.hill", {"breeder", "flood", "rover"}).Status, 0);
  const std::string before = Dump(PathOf("club.hill"));
  const pid_t pid = Start({"hill", "add", "club.hill", Example("hunter")});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(pid, SIGINT);
  const int status = Wait(pid);
  EXPECT_TRUE(status == 130) << status;
  EXPECT_EQ(Dump(PathOf("club.hill")), before);
}

// Two challenges at once both land; the later plays the pair it missed.
// show answers while they play.
TEST_F(HillTest, ConcurrentChallengesBothLandAndShowAnswers) {
  NewHill("club.hill", {"--rounds", "60", "--cycle-limit", "20000"});
  NewHill("serial.hill", {"--rounds", "60", "--cycle-limit", "20000"});
  ASSERT_EQ(Add("club.hill", {"breeder", "flood"}).Status, 0);
  ASSERT_EQ(Add("serial.hill", {"breeder", "flood", "hunter", "turret"}).Status, 0);
  const pid_t first = Start({"hill", "add", "club.hill", Example("hunter")});
  const pid_t second = Start({"hill", "add", "club.hill", Example("turret")});
  int answered = 0;
  for (int i = 0; i < 200; ++i) {
    int status = 0;
    if (waitpid(first, &status, WNOHANG) != 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      break;
    }
    const TCliRun shown = Cli({"hill", "show", "club.hill", "--json"});
    EXPECT_EQ(shown.Status, 0) << shown.Err;
    answered += shown.Status == 0;
  }
  EXPECT_GT(answered, 0) << "show ran while the challenge did";
  Wait(first);
  EXPECT_EQ(Wait(second), 0);
  EXPECT_EQ(Results(Show("club.hill")), Results(Show("serial.hill")));
  EXPECT_NE(Dump(PathOf("club.hill")).find("[integrity]\nok|"), std::string::npos);
}

// A file that is not a hill, a damaged hill, a newer one, one that cannot be
// written, a disk that fills: one line, status 2, and the file as it was.
TEST_F(HillTest, BadHillsAreRefusedAndLeftAsTheyWere) {
  NewHill("good.hill");
  ASSERT_EQ(Add("good.hill", {"rover", "turret", "flood"}).Status, 0);
  const std::string good = testing::ReadWholeFile(PathOf("good.hill"));
  ASSERT_GT(good.size(), 8192u);
  Write("text.hill", "Rover\nscn\n");
  Write("empty.hill", "");
  std::string damaged = good;
  for (std::size_t i = 4096; i < damaged.size(); i += 7) damaged[i] = static_cast<char>(damaged[i] ^ 0x5a);
  Write("damaged.hill", damaged);
  std::string newer = good;
  newer[63] = 9;  // user_version, the header's bytes 60 to 63
  Write("newer.hill", newer);
  {
    sqlite3* db = nullptr;
    sqlite3_open(PathOf("other.hill").c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('hello')", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  Write("readonly.hill", good);
  std::filesystem::permissions(Dir, std::filesystem::perms::owner_all | std::filesystem::perms::others_read |
                                        std::filesystem::perms::others_exec);
  std::filesystem::permissions(PathOf("readonly.hill"),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                   std::filesystem::perms::others_read);

  struct Case {
    std::string file;
    std::vector<std::string> verbs;
    std::string error;
    std::optional<unsigned> asUser = std::nullopt;
  };
  const std::vector<std::string> all = {"add", "show", "history", "score", "export", "site"};
  const Case cases[] = {
      {"text.hill", all, "text.hill: not a hill (not a database)"},
      {"empty.hill", all, "empty.hill: not a hill (a database of something else)"},
      {"other.hill", all, "other.hill: not a hill (a database of something else)"},
      {"damaged.hill", {"add", "show", "history", "export"}, "damaged.hill: "},
      {"newer.hill", all, "newer.hill: a hill of a newer version (9; this tavik-cli reads up to 2)"},
      {"readonly.hill", {"add"}, "readonly.hill: the hill cannot be written (read-only)", 65534u},
      {"missing.hill", all, "missing.hill: no such hill"},
  };
  for (const Case& c : cases) {
    const std::string bytes = testing::ReadWholeFile(PathOf(c.file));
    for (const std::string& verb : c.verbs) {
      SCOPED_TRACE(c.file + " " + verb);
      std::vector<std::string> args = {"hill", verb, c.file};
      if (verb == "add" || verb == "score") args.push_back(Example("hunter"));
      if (verb == "export" || verb == "site") args.push_back("out-" + verb);
      const TCliRun run = Cli(args, c.asUser);
      EXPECT_EQ(run.Status, 2) << run.Out;
      EXPECT_EQ(run.Out, "");
      EXPECT_EQ(run.Err.rfind("tavik-cli: " + c.error, 0), 0u) << run.Err;
      EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
      EXPECT_EQ(testing::ReadWholeFile(PathOf(c.file)), bytes);
      EXPECT_FALSE(std::filesystem::exists(PathOf(c.file + "-wal")) && c.file != "readonly.hill");
    }
  }
  // The read-only hill can still be read by whoever cannot write it.
  const TCliRun shown = Cli({"hill", "show", "readonly.hill"}, 65534u);
  EXPECT_EQ(shown.Status, 0) << shown.Err;

  // A disk that fills (a file size limit the shared-memory index fits in,
  // and the log of a challenge with a large file does not): not entered.
  Write("full.hill", good);
  Write("large.prg", "Large\nscn\njmp -1\n; " + std::string(300000, 'x') + "\n");
  const TCliRun full = testing::RunCli({"hill", "add", "full.hill", "large.prg"}, Dir.string(), std::nullopt, [&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{40000, 40000};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(full.Status, 2) << full.Out;
  EXPECT_NE(full.Err.find("full.hill: cannot write the hill: the disk is full"), std::string::npos) << full.Err;
  EXPECT_EQ(std::count(full.Err.begin(), full.Err.end(), '\n'), 1) << full.Err;
  EXPECT_EQ(Dump(PathOf("full.hill")), Dump(PathOf("good.hill")));
}

// A source challenges as the program file it assembles to: the hill keeps
// that file, and the source and the file are one member, whether played here
// or in shares. A source with errors prints them and leaves the hill as it
// was, also when it comes after a good file.
TEST_F(HillTest, SourcesChallengeAsTheProgramTheyAssembleTo) {
  const auto source = [](const std::string& name) { return testing::SourcePath("examples/" + name + ".tas"); };
  NewHill("club.hill");
  const TCliRun added = Cli({"hill", "add", "club.hill", source("turret"), source("rover"), "--json"});
  ASSERT_EQ(added.Status, 0) << added.Err;
  EXPECT_EQ(added.Parsed()["challenges"][0]["name"], "Turret");
  const TCliRun again = Cli({"hill", "add", "club.hill", Example("turret")});
  EXPECT_EQ(again.Status, 2);
  EXPECT_NE(again.Err.find("already on the hill as 'Turret'"), std::string::npos) << again.Err;

  ASSERT_EQ(Cli({"hill", "export", "club.hill", "out"}).Status, 0);
  std::multiset<std::string> exported;
  for (const auto& file : std::filesystem::directory_iterator(Dir / "out"))
    exported.insert(testing::ReadWholeFile(file.path().string()));
  EXPECT_EQ(exported, (std::multiset<std::string>{testing::ReadWholeFile(Example("turret")),
                                                  testing::ReadWholeFile(Example("rover"))}));

  // A share played from the source is entered from the program file.
  std::filesystem::copy_file(Dir / "club.hill", Dir / "here.hill");
  ASSERT_EQ(Cli({"hill", "add", "club.hill", source("phalanx"), "--shard", "1/1", "--rounds-out", "s.jsonl"}).Status, 0);
  const TCliRun entered = Cli({"hill", "add", "club.hill", Example("phalanx"), "--records", "s.jsonl"});
  ASSERT_EQ(entered.Status, 0) << entered.Err;
  ASSERT_EQ(Cli({"hill", "add", "here.hill", Example("phalanx")}).Status, 0);
  EXPECT_EQ(Dump(PathOf("club.hill")), Dump(PathOf("here.hill")));

  Write("bad.tas", ".name Bad\nstart:  scn\n        jmp nowhere\n        mov #13\n");
  const std::string before = testing::ReadWholeFile(PathOf("club.hill"));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"hill", "add", "club.hill", Example("hunter"), "bad.tas"},
        {"hill", "score", "club.hill", "bad.tas"},
        {"hill", "add", "club.hill", "bad.tas", "--shard", "1/2", "--rounds-out", "b.jsonl"}}) {
    const TCliRun bad = Cli(args);
    EXPECT_EQ(bad.Status, 2) << args[1];
    EXPECT_EQ(bad.Out, "");
    EXPECT_EQ(bad.Err,
              "bad.tas:3:13: error: unknown label 'nowhere'\n"
              "bad.tas:4:13: error: there is no register '#13' (they are #1..#12)\n");
    EXPECT_EQ(testing::ReadWholeFile(PathOf("club.hill")), before);
  }
  EXPECT_FALSE(std::filesystem::exists(PathOf("b.jsonl")));
}

// A challenge in shares, as the guide's recipe plays it with GNU parallel,
// enters what the challenge played here enters; shares that are not the
// whole challenge the hill would play now are refused.
TEST_F(HillTest, ChallengeInSharesEntersWhatOneMachineWould) {
  if (access("/usr/bin/parallel", X_OK) != 0) GTEST_SKIP() << "GNU parallel is not installed (scripts/setup.sh installs it)";
  const std::string guide = testing::ReadWholeFile(testing::SourcePath("docs/hill.md"));
  const std::string marker = "<!-- recipe: hill-parallel -->\n```sh\n";
  const std::size_t start = guide.find(marker);
  ASSERT_NE(start, std::string::npos) << "docs/hill.md has no recipe hill-parallel";
  const std::string recipe = guide.substr(start + marker.size(), guide.find("```", start + marker.size()) - start - marker.size());

  std::filesystem::create_directory(Dir / "examples");
  for (const std::string& n : kExamples) std::filesystem::copy_file(Example(n), Dir / "examples" / (n + ".prg"));
  NewHill("club.hill");
  ASSERT_EQ(Add("club.hill", {"breeder", "flood", "hunter", "rover"}).Status, 0);
  std::filesystem::copy_file(Dir / "club.hill", Dir / "here.hill");
  std::filesystem::copy_file(Dir / "club.hill", Dir / "other.hill");
  const std::string before = Dump(PathOf("club.hill"));

  Write("recipe.sh", recipe);
  const std::string cliDir = std::filesystem::path(TAVIK_CLI_PATH).parent_path().string();
  const TCliRun shell = testing::RunProgram({"/bin/bash", "recipe.sh"}, Dir.string(), std::nullopt, [&] {
    setenv("PATH", (cliDir + ":" + getenv("PATH")).c_str(), 1);
    setenv("SOURCE_DATE_EPOCH", "1800000000", 1);
  }, 300);
  ASSERT_EQ(shell.Status, 0) << shell.Out << shell.Err;
  ASSERT_EQ(Cli({"hill", "add", "here.hill", "examples/phalanx.prg"}).Status, 0);
  EXPECT_EQ(Dump(PathOf("club.hill")), Dump(PathOf("here.hill")));
  EXPECT_NE(testing::ReadWholeFile(PathOf("entered.txt")).find("Phalanx: took place"), std::string::npos);

  // A share played alone changes nothing.
  ASSERT_EQ(Cli({"hill", "add", "other.hill", "examples/turret.prg", "--shard", "1/2", "--rounds-out", "t1.jsonl"}).Status, 0);
  ASSERT_EQ(Cli({"hill", "add", "other.hill", "examples/turret.prg", "--shard", "2/2", "--rounds-out", "t2.jsonl"}).Status, 0);
  EXPECT_EQ(Dump(PathOf("other.hill")), before);
  std::string altered = testing::ReadWholeFile(PathOf("t2.jsonl"));
  const std::size_t seed = altered.find("\"seed\":", altered.find('\n'));
  altered.insert(seed + 7, "1");
  Write("t2-altered.jsonl", altered);

  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"other.hill", "examples/turret.prg", "--records", "t1.jsonl"}, "of the challenge is in none of the shares"},
      {{"other.hill", "examples/turret.prg", "--records", "t1.jsonl", "t1.jsonl"}, "t1.jsonl:1: share 1 is given twice"},
      {{"other.hill", "examples/turret.prg", "--records", "t1.jsonl", "t2-altered.jsonl"}, "t2-altered.jsonl:2:"},
      {{"other.hill", "examples/rover.prg", "--records", "t1.jsonl", "t2.jsonl"}, "already on the hill"},
      {{"club.hill", "examples/turret.prg", "--records", "t1.jsonl", "t2.jsonl"}, "t1.jsonl:1: a share of another challenge"},
      {{"other.hill", "examples/turret.prg", "--shard", "1/2"}, "--shard I/N and --rounds-out FILE go together"},
      {{"other.hill", "examples/turret.prg", "--shard", "1/2", "--rounds-out", "other.hill"}, "other.hill: "},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"hill", "add"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const TCliRun run = Cli(args);
    EXPECT_EQ(run.Status, 2) << c.error;
    EXPECT_NE(run.Err.find(c.error), std::string::npos) << run.Err;
  }
  EXPECT_EQ(Dump(PathOf("other.hill")), before);
  const TCliRun whole = Cli({"hill", "add", "other.hill", "examples/turret.prg", "--records", "t2.jsonl", "t1.jsonl"});
  EXPECT_EQ(whole.Status, 0) << whole.Err;
}

}  // namespace
}  // namespace tavik
