// tavik-cli evolve end to end, through the built program: a run killed
// with SIGKILL and run again ends where an unbroken run ends, on one thread
// or two; a state is not taken for a run with other options; the report
// page, opened in a real browser, plots what the run printed.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

#include "cli_runner.h"
#include "headless_browser.h"
#include "temp_files.h"

namespace tavik {
namespace {

using testing::TCliRun;

// The JSON lines of a run's generations, in the order printed; the line of
// the final, and any other, left out.
std::vector<nlohmann::json> Generations(const std::string& printed) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(printed);
  for (std::string line; std::getline(in, line);) {
    nlohmann::json j = nlohmann::json::parse(line);
    if (j.contains("generation")) lines.push_back(std::move(j));
  }
  return lines;
}

class EvolveCliTest : public testing::TempFilesTest {
 protected:
  // Dir is handed on with each call, so a plain name such as run.db in the arguments and
  // PathOf("run.db") in a check mean the same file.
  TCliRun Cli(const std::vector<std::string>& args) { return testing::RunCli(args, Dir.string()); }

  // A small run: three opponents, short rounds, few programs.
  std::vector<std::string> Run(const std::string& state, const std::string& out, int generations,
                               const std::string& threads = "2") const {
    // The opponents start at index 2, right after --against. The test of other options relies on
    // this place when it adds a fourth opponent.
    std::vector<std::string> args = {"evolve", "--against"};
    for (const char* name : {"breeder", "hunter", "phalanx"})
      args.push_back(testing::SourcePath(std::string("examples/") + name + ".prg"));
    // Each option here but --json is followed directly by its value, so a test can change a value
    // by finding the option and writing to the next element. With --json the run prints one object
    // per line, which the tests parse line by line.
    for (const std::string& a : {std::string("--out"), out, std::string("--state"), state, std::string("--population"),
                                 std::string("4"), std::string("--rounds"), std::string("2"), std::string("--cycle-limit"),
                                 std::string("2000"), std::string("--seed"), std::string("21"), std::string("--generations"),
                                 std::to_string(generations), std::string("--threads"), threads, std::string("--json")})
      args.push_back(a);
    return args;
  }

  // Everything a state holds but the time each generation took.
  std::string StateOf(const std::string& name) const {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(PathOf(name).c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::string text;
    // The columns of generations are named one by one so that its time can be left out, as that
    // differs from run to run. The ORDER BY clauses are needed because SQLite promises no row
    // order without them, and the texts of two states are compared as a whole.
    for (const char* sql : {"SELECT json FROM options",
                            "SELECT number, best, mean, evaluations, stopped_early, best_name, best_text FROM generations "
                            "ORDER BY number",
                            "SELECT * FROM survivors ORDER BY rank"}) {
      sqlite3_stmt* statement = nullptr;
      EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sql;
      // If the statement could not be prepared it is null, and stepping it returns an error
      // instead of a row. The loop then adds nothing and the failed expectation above reports the
      // cause.
      while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
          const auto* value = sqlite3_column_text(statement, c);
          // SQLite returns a null pointer for an SQL NULL, which must not reach the string. Other
          // text is valid only until the next step, so it is copied at once. A row of 1, NULL and
          // x becomes "1|NULL|x|".
          text += (value != nullptr ? reinterpret_cast<const char*>(value) : "NULL") + std::string("|");
        }
        text += "\n";
      }
      sqlite3_finalize(statement);
    }
    // The statements are finalized before this, as SQLite refuses to close a connection that still
    // has one open.
    sqlite3_close(db);
    return text;
  }

  // Runs each statement of sql on the state, as a hand with the sqlite3
  // shell would.
  void Tamper(const std::string& name, const std::string& sql) const {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(PathOf(name).c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(code, SQLITE_OK) << sql << ": " << (message != nullptr ? message : "");
    sqlite3_free(message);
    ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
  }

  std::string Best(const std::string& out, int k) const {
    return testing::ReadWholeFile(PathOf(out + "/best-" + std::to_string(k) + ".tas"));
  }
};

// The run is started in dir, its standard output going to a file there,
// and watched until it has printed lines lines (generations). Its process
// id, or -1 when it ended before.
pid_t StartedUntil(const std::vector<std::string>& args, const std::string& dir, std::size_t lines) {
  std::vector<std::string> argv = {TAVIK_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  const std::string out = dir + "/.started-stdout";
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || dup2(o, 1) < 0 || chdir(dir.c_str()) != 0) _exit(126);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) return -1;
    const std::string printed = testing::ReadWholeFile(out);
    if (static_cast<std::size_t>(std::count(printed.begin(), printed.end(), '\n')) >= lines) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Sends signal to a run and waits for its end: the signal it died of, or
// 128 + its exit status.
int SignalledAndWaited(pid_t pid, int signal) {
  int status = 0;
  kill(pid, signal);
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : 128 + WEXITSTATUS(status);
}

// The run is started, its output watched, and the process killed with
// SIGKILL once it has printed lines generations (its state a moment later
// will be mid-generation, mid-write or just after one).
int KilledAfter(const std::vector<std::string>& args, const std::string& dir, std::size_t lines) {
  const pid_t pid = StartedUntil(args, dir, lines);
  return pid < 0 ? -1 : SignalledAndWaited(pid, SIGKILL);
}

TEST_F(EvolveCliTest, AKilledRunRerunEndsWhereAnUnbrokenRunEndsOnAnyThreads) {
  const TCliRun unbroken = Cli(Run("unbroken.db", "unbroken", 6));
  ASSERT_EQ(unbroken.Status, 0) << unbroken.Err;
  std::vector<nlohmann::json> lines = Generations(unbroken.Out);
  ASSERT_EQ(lines.size(), 6u);
  for (std::size_t g = 0; g < lines.size(); ++g) {
    EXPECT_EQ(lines[g]["generation"], g + 1);
    EXPECT_GE(lines[g]["best"].get<double>(), lines[g]["mean"].get<double>());
    EXPECT_EQ(lines[g]["evaluations"], 8) << "the four survivors and four offspring";
  }

  // Killed twice, at different points, then run to the end on one thread.
  ASSERT_EQ(KilledAfter(Run("killed.db", "killed", 6), Dir.string(), 1), SIGKILL) << "the run ended before the kill";
  ASSERT_EQ(KilledAfter(Run("killed.db", "killed", 6), Dir.string(), 2), SIGKILL) << "the run ended before the kill";
  const TCliRun rest = Cli(Run("killed.db", "killed", 6, "1"));
  ASSERT_EQ(rest.Status, 0) << rest.Err;
  EXPECT_LT(Generations(rest.Out).size(), 6u) << "a rerun goes on, it does not start again";

  EXPECT_EQ(StateOf("killed.db"), StateOf("unbroken.db"));
  for (int k = 1; k <= 3; ++k) {
    EXPECT_FALSE(Best("unbroken", k).empty());
    EXPECT_EQ(Best("killed", k), Best("unbroken", k)) << "best-" << k << ".tas";
  }
  // The best program as written plays: it assembles, and says where it came from.
  EXPECT_NE(Best("unbroken", 1).find("generation 6"), std::string::npos) << Best("unbroken", 1);
  const TCliRun check = Cli({"check", PathOf("unbroken/best-1.tas")});
  EXPECT_EQ(check.Status, 0) << check.Err;
}

TEST_F(EvolveCliTest, AStateIsNotTakenForARunWithOtherOptions) {
  ASSERT_EQ(Cli(Run("run.db", "out", 1)).Status, 0);
  const std::string before = StateOf("run.db");
  struct TCase {
    const char* Option;
    std::string Value;
    const char* Said;
  };
  // Said is a part of the message expected for the case: for most options the value the state
  // holds, then the one asked for. A state made with population 4 and run with 5 gives
  // "--population 4, not 5".
  const std::vector<TCase> cases = {{"--population", "5", "--population 4, not 5"},
                                    {"--rounds", "3", "--rounds 2, not 3"},
                                    {"--seed", "22", "--seed 21, not 22"},
                                    {"--cycle-limit", "3000", "--cycle-limit 2000"},
                                    {"--against", testing::SourcePath("examples/rover.prg"), "another field"}};
  for (const TCase& c : cases) {
    // The state holds one generation and each case asks for two, so a run accepted by mistake
    // would have a generation left to play and could not pass for a refused one.
    std::vector<std::string> args = Run("run.db", "out", 2);
    // The list after --against takes several values, so the new program goes in front of the three
    // and makes a field of four. For the other cases the element after the option is overwritten:
    // "--seed", "21" becomes "--seed", "22". Such an option must be in the list that Run builds,
    // or find returns the end and the write goes past it.
    if (std::string(c.Option) == "--against") args.insert(args.begin() + 2, c.Value);
    else *(std::find(args.begin(), args.end(), c.Option) + 1) = c.Value;
    const TCliRun refused = Cli(args);
    EXPECT_EQ(refused.Status, 2) << c.Option;
    EXPECT_EQ(std::count(refused.Err.begin(), refused.Err.end(), '\n'), 1) << refused.Err;
    EXPECT_NE(refused.Err.find(c.Said), std::string::npos) << refused.Err;
    EXPECT_NE(refused.Err.find("run.db"), std::string::npos) << refused.Err;
    EXPECT_TRUE(refused.Out.empty()) << refused.Out;
  }
  EXPECT_EQ(StateOf("run.db"), before) << "a refused run leaves the state as it was";

  // A file that is no state is left alone.
  const std::string notes = Write("notes.db", "not a database, my notes\n");
  const TCliRun other = Cli(Run(notes, "out", 1));
  EXPECT_EQ(other.Status, 2);
  EXPECT_NE(other.Err.find("not an evolver's state"), std::string::npos) << other.Err;
  EXPECT_EQ(testing::ReadWholeFile(notes), "not a database, my notes\n");
}

// A state from elsewhere, changed by hand: every value it stores is read as
// the command line reads the option it came from, and the schema is the
// tool's own. Anything else is "damaged", in one line, for a run and for
// its report alike, and the file is left as it was.
TEST_F(EvolveCliTest, ATamperedStateIsDamagedInOneLineAndLeftAsItWas) {
  ASSERT_EQ(Cli(Run("good.db", "good", 2)).Status, 0);
  const std::string good = testing::ReadWholeFile(PathOf("good.db"));
  struct TCase {
    const char* What;
    std::string Sql;
    const char* Said;
  };
  const auto option = [](const char* path, const char* value) {
    return std::string("UPDATE options SET json = json_set(json, '$.") + path + "', " + value + ");";
  };
  const std::vector<TCase> cases = {
      {"population 0", option("population", "0"), "\"population\": must be a whole number from 2 to 10000, not 0"},
      {"a string for a number", option("rounds", "'2'"), "\"rounds\": must be a whole number from 1 to 100000, not \"2\""},
      {"population 3e9", option("population", "3000000000"), "not 3000000000"},
      {"rounds -1", option("rounds", "-1"), "\"rounds\": must be a whole number"},
      {"a seed of a fraction", option("seed", "21.5"), "\"seed\""},
      {"an opponent's digest", option("opponents[0].digest", "'sha256:../x'"), "digest"},
      {"options that are no JSON", "UPDATE options SET json = '{\"population\":';", "no JSON"},
      {"generation 2^31 - 1", "UPDATE generations SET number = 2147483647 WHERE number = 2;",
       "its generations are not numbered 1 to 2"},
      {"a gap in the generations", "DELETE FROM generations WHERE number = 1;", "not numbered"},
      {"a string in a survivor's points", "UPDATE survivors SET points = 'many' WHERE rank = 1;", "wrong type in survivors"},
      {"a score no run could have", "UPDATE survivors SET points = points + 1 WHERE rank = 1;", "score"},
      {"more survivors than the population", "INSERT INTO survivors SELECT 5, name, text, parents, born, points, wins, "
       "draws, losses, rounds, complete FROM survivors WHERE rank = 1;", "ranked"},
      {"a survivor born in generation 9", "UPDATE survivors SET born = 9 WHERE rank = 1;", "born"},
      {"a best of another program", "UPDATE generations SET best_text = CAST('Ev000000\nscn\n' AS BLOB);", "not as bred"},
      {"a best over 100 percent", "UPDATE generations SET best = 1e308 * 10 WHERE number = 1;", "figures"},
      {"a trigger", "CREATE TRIGGER rename AFTER INSERT ON generations BEGIN UPDATE options SET json = '{}'; END;",
       "damaged or not one of ours (a trigger 'rename' that tavik-cli does not make)"},
      {"a view for a table",
       "DROP TABLE survivors; CREATE VIEW survivors AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
       "SELECT x AS rank, 'Ev' AS name, '' AS text, '' AS parents, 1 AS born, 0 AS points, 0 AS wins, 0 AS draws, "
       "0 AS losses, 0 AS rounds, 0 AS complete FROM n;",
       "damaged or not one of ours ('survivors' is a view where tavik-cli makes a table)"},
      {"an index", "CREATE INDEX by_name ON survivors (name);", "an index 'by_name'"},
      {"a table altered", "ALTER TABLE survivors ADD COLUMN note TEXT;", "the table 'survivors' is not as tavik-cli makes it"},
  };
  for (const TCase& c : cases) {
    const std::string name = "tampered.db";
    Write(name, good);
    Tamper(name, c.Sql);
    const std::string tampered = testing::ReadWholeFile(PathOf(name));
    for (const bool report : {false, true}) {
      const TCliRun run = report ? Cli({"evolve", "--report", "page.html", "--state", name})
                                 : Cli(Run(name, "out", 3));
      const std::string what = std::string(c.What) + (report ? " (report)" : " (run)");
      EXPECT_EQ(run.Status, 2) << what << ": " << run.Err;
      EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << what << ": " << run.Err;
      EXPECT_NE(run.Err.find(name + ": the state is damaged"), std::string::npos) << what << ": " << run.Err;
      EXPECT_NE(run.Err.find(c.Said), std::string::npos) << what << ": " << run.Err;
      EXPECT_TRUE(run.Out.empty()) << what << ": " << run.Out;
      EXPECT_TRUE(testing::ReadWholeFile(PathOf(name)) == tampered) << what << ": the state was changed";
    }
    EXPECT_FALSE(std::filesystem::exists(PathOf("page.html"))) << c.What;
  }
}

// The hill a run plays against is an input like the files of --against and
// --from: neither the best programs nor the state may take its place.
TEST_F(EvolveCliTest, NoOutputOfARunTakesThePlaceOfTheHillItPlays) {
  std::filesystem::create_directories(PathOf("out"));
  ASSERT_EQ(Cli({"hill", "new", "out/best-2.tas", "--size", "3", "--rounds", "2", "--cycle-limit", "2000"}).Status, 0);
  ASSERT_EQ(Cli({"hill", "add", "out/best-2.tas", testing::SourcePath("examples/turret.prg"),
                 testing::SourcePath("examples/rover.prg")})
                .Status,
            0);
  const std::string hill = testing::ReadWholeFile(PathOf("out/best-2.tas"));
  for (const std::vector<std::string>& where :
       {std::vector<std::string>{"--out", "out"}, std::vector<std::string>{"--out", "elsewhere", "--state", "out/best-2.tas"}}) {
    std::vector<std::string> args = {"evolve", "--hill", "out/best-2.tas", "--population", "2", "--rounds", "1",
                                     "--seed", "4", "--generations", "1"};
    args.insert(args.end(), where.begin(), where.end());
    const TCliRun run = Cli(args);
    EXPECT_EQ(run.Status, 2) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_NE(run.Err.find("best-2.tas"), std::string::npos) << run.Err;
    EXPECT_TRUE(testing::ReadWholeFile(PathOf("out/best-2.tas")) == hill) << "the hill was changed";
  }
  EXPECT_EQ(Cli({"hill", "show", "out/best-2.tas"}).Status, 0);
}

// Two runs on one state: the second is told that the first is using it,
// and the state is none the worse: the first goes on, and a rerun ends it.
TEST_F(EvolveCliTest, ASecondRunOnAStateIsToldAnotherRunIsUsingIt) {
  const pid_t first = StartedUntil(Run("run.db", "out", 400, "1"), Dir.string(), 1);
  ASSERT_GT(first, 0) << "the first run ended before the second began";
  const TCliRun second = Cli(Run("run.db", "out", 400, "1"));
  const TCliRun report = Cli({"evolve", "--report", "page.html", "--state", "run.db"});
  EXPECT_EQ(SignalledAndWaited(first, SIGKILL), SIGKILL);
  EXPECT_EQ(second.Status, 2) << second.Err;
  EXPECT_EQ(second.Err,
            "tavik-cli: run.db: another run is using the state (let it end, or give this one another --state)\n");
  EXPECT_TRUE(second.Out.empty()) << second.Out;
  EXPECT_EQ(report.Status, 0) << "a report reads the state while a run goes on: " << report.Err;
  const TCliRun rerun = Cli(Run("run.db", "out", 3));
  EXPECT_EQ(rerun.Status, 0) << rerun.Err;
}

TEST_F(EvolveCliTest, TheReportReplacesAnEarlierReportAndNothingElse) {
  ASSERT_EQ(Cli(Run("run.db", "out", 1)).Status, 0);
  // A program's name given for the page's by a slip of the hand.
  const std::string program = "L1: scn\njmp L1\n";
  const std::string mine = Write("mine.prg", program);
  const TCliRun refused = Cli({"evolve", "--report", "mine.prg", "--state", "run.db"});
  EXPECT_EQ(refused.Status, 2);
  EXPECT_NE(refused.Err.find("mine.prg"), std::string::npos) << refused.Err;
  EXPECT_NE(refused.Err.find("kept"), std::string::npos) << refused.Err;
  EXPECT_EQ(testing::ReadWholeFile(mine), program);

  // The first pass creates the page. The second finds a report under that name and has to replace
  // it, where the program above had to be kept.
  for (int time = 1; time <= 2; ++time) {
    const TCliRun report = Cli({"evolve", "--report", "page.html", "--state", "run.db"});
    ASSERT_EQ(report.Status, 0) << time << ": " << report.Err;
    EXPECT_NE(testing::ReadWholeFile(PathOf("page.html")).find("<table id=\"generations\">"), std::string::npos);
  }
}

TEST_F(EvolveCliTest, AHillsMembersAreAFieldToo) {
  ASSERT_EQ(Cli({"hill", "new", "club.hill", "--size", "3", "--rounds", "2", "--cycle-limit", "2000", "--seed", "3"}).Status, 0);
  ASSERT_EQ(Cli({"hill", "add", "club.hill", testing::SourcePath("examples/turret.prg"),
                 testing::SourcePath("examples/rover.prg")})
                .Status,
            0);
  // This run has no --json, so its output is checked as plain text, and no --state, so it also
  // shows that a run can do without one.
  const TCliRun run = Cli({"evolve", "--hill", "club.hill", "--out", "out", "--population", "3", "--rounds", "2",
                           "--seed", "4", "--generations", "2"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("generation 2: best "), std::string::npos) << run.Out;
  EXPECT_FALSE(Best("out", 1).empty());
  // Neither nor both fields.
  EXPECT_EQ(Cli({"evolve", "--out", "out"}).Status, 2);
  EXPECT_EQ(Cli({"evolve", "--out", "out", "--hill", "club.hill", "--against", testing::SourcePath("examples/rover.prg")}).Status, 2);
}

// A run's args against examples, text output unless json.
std::vector<std::string> RunOf(const std::vector<std::string>& examples, const std::string& out, int population,
                               int rounds, int generations, int seed, bool json) {
  std::vector<std::string> args = {"evolve", "--against"};
  for (const std::string& name : examples) args.push_back(testing::SourcePath("examples/" + name + ".prg"));
  for (const std::string& a : {std::string("--out"), out, std::string("--population"), std::to_string(population),
                               std::string("--rounds"), std::to_string(rounds), std::string("--cycle-limit"),
                               std::string("3000"), std::string("--seed"), std::to_string(seed), std::string("--generations"),
                               std::to_string(generations), std::string("--threads"), std::string("4")})
    args.push_back(a);
  if (json) args.push_back("--json");
  return args;
}

// The bests of a run are the winners of its final: best-1.tas beats each
// program that was the best of a generation before (as best-1.tas was
// written then), over 200 rounds played by match; and every best passes
// check --strict, with no dead code and its final score and margin said.
TEST_F(EvolveCliTest, TheFinalsWinnerBeatsTheEarlierBestsAndEveryBestPassesTheStrictCheck) {
  const TCliRun run = Cli(RunOf({"hunter", "phalanx", "breeder", "rover"}, "out", 8, 3, 15, 4, true));
  ASSERT_EQ(run.Status, 0) << run.Err;
  const nlohmann::json final = nlohmann::json::parse(run.Out.substr(run.Out.rfind("{\"final\"")));
  EXPECT_EQ(final["final"]["generation"], 15);
  EXPECT_EQ(final["final"]["rounds_per_pairing"], 30) << "ten times the run's rounds";
  const std::string best = Best("out", 1);
  const std::string name = final["final"]["best"][0]["name"];
  EXPECT_NE(best.find(".name " + name + "\n"), std::string::npos) << best;
  EXPECT_NE(best.find("place 1 of " + std::to_string(final["final"]["finalists"].get<int>()) + " in the final after generation 15"),
            std::string::npos) << best;
  char score[64];
  std::snprintf(score, sizeof score, "Final score %.1f ± %.1f", final["final"]["best"][0]["score"].get<double>(),
                final["final"]["best"][0]["score_margin"].get<double>());
  EXPECT_NE(best.find(score), std::string::npos) << score << "\n" << best;
  for (int k = 1; k <= 3; ++k) {
    const TCliRun check = Cli({"check", "--strict", PathOf("out/best-" + std::to_string(k) + ".tas")});
    EXPECT_EQ(check.Status, 0) << "best-" << k << ".tas:\n" << check.Out << check.Err;
  }

  // The best of every generation, as the state keeps them.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(PathOf("out/evolve.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* read = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT DISTINCT best_name, best_text FROM generations WHERE best_name <> ?", -1, &read,
                               nullptr),
            SQLITE_OK);
  sqlite3_bind_text(read, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  std::vector<std::string> earlier;
  while (sqlite3_step(read) == SQLITE_ROW) {
    const std::string file = std::string(reinterpret_cast<const char*>(sqlite3_column_text(read, 0))) + ".prg";
    Write(file, reinterpret_cast<const char*>(sqlite3_column_text(read, 1)));
    earlier.push_back(file);
  }
  sqlite3_finalize(read);
  sqlite3_close(db);
  ASSERT_GE(earlier.size(), 2u) << "a run with earlier bests to beat";
  for (const std::string& file : earlier) {
    const TCliRun match = Cli({"match", "--rounds", "200", "--seed", "7", "--json", PathOf("out/best-1.tas"), file});
    ASSERT_EQ(match.Status, 0) << match.Err;
    const nlohmann::json j = nlohmann::json::parse(match.Out);
    EXPECT_GT(j["programs"][0]["wins"].get<int>(), j["programs"][1]["wins"].get<int>())
        << name << " against the earlier best " << file << ": " << match.Out;
  }
}

// Ctrl-C drops the generation under way and still plays the final of the
// generations done: the bests written are its winners.
TEST_F(EvolveCliTest, CtrlCStillPlaysTheFinal) {
  const pid_t pid = StartedUntil(RunOf({"hunter", "phalanx", "breeder"}, "out", 4, 2, 400, 5, true), Dir.string(), 2);
  ASSERT_GT(pid, 0) << "the run ended before Ctrl-C";
  int status = 0;
  kill(pid, SIGINT);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 130);
  const std::string printed = testing::ReadWholeFile(PathOf(".started-stdout"));
  const std::size_t done = Generations(printed).size();
  ASSERT_GE(done, 2u) << printed;
  const std::size_t at = printed.rfind("{\"final\"");
  ASSERT_NE(at, std::string::npos) << printed;
  const nlohmann::json final = nlohmann::json::parse(printed.substr(at));
  EXPECT_EQ(final["final"]["generation"], done);
  EXPECT_NE(Best("out", 1).find("in the final after generation " + std::to_string(done) + ","), std::string::npos)
      << Best("out", 1);
  EXPECT_EQ(Cli({"check", "--strict", PathOf("out/best-1.tas")}).Status, 0) << Best("out", 1);
}

// A parent's file name goes into the comments of the sources written: a
// line feed in it must not start a line of code of its own.
TEST_F(EvolveCliTest, AParentsFileNameStaysInItsComment) {
  const std::string name = "mine\nkll\njmp 0.prg";
  Write(name, "Mine\nscn\ncmp #1,2\njmp 2\ntrn 1\njmp -4\nkll\njmp -6\n");
  std::vector<std::string> args = RunOf({"hunter", "phalanx"}, "out", 2, 1, 2, 3, false);
  args.insert(args.end(), {"--from", name});
  const TCliRun run = Cli(args);
  ASSERT_EQ(run.Status, 0) << run.Err;
  for (int k = 1; k <= 3; ++k) {
    const std::string source = Best("out", k);
    if (source.empty()) continue;
    EXPECT_EQ(source.find("\nkll\njmp 0.prg"), std::string::npos) << source;
    std::istringstream lines(source);
    for (std::string line; std::getline(lines, line);)
      EXPECT_TRUE(line.empty() || line[0] == ';' || line[0] == '.' || line[0] == 'L' || line[0] == ' ') << line;
  }
}

// A best that has held the top for many generations is said to, with what
// to try.
TEST_F(EvolveCliTest, ABestLongHeldIsSaidToBe) {
  const TCliRun run = Cli(RunOf({"breeder", "hunter", "phalanx"}, "out", 4, 2, 12, 2, false));
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find(" has been the best of the last 12 generations"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("try more --rounds or a stronger field"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("final after generation 12: "), std::string::npos) << run.Out;
}

// A melee hill scores in one arena of all; the evolver plays head to head,
// so it is refused rather than scored otherwise than the hill scores.
TEST_F(EvolveCliTest, AMeleeHillIsRefusedInOneLine) {
  ASSERT_EQ(Cli({"hill", "new", "melee.hill", "--melee", "--size", "3", "--rounds", "2", "--cycle-limit", "2000"}).Status, 0);
  ASSERT_EQ(Cli({"hill", "add", "melee.hill", testing::SourcePath("examples/turret.prg"),
                 testing::SourcePath("examples/rover.prg")})
                .Status,
            0);
  const TCliRun run = Cli({"evolve", "--hill", "melee.hill", "--out", "out", "--population", "2", "--generations", "1"});
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  EXPECT_NE(run.Err.find("melee.hill: a melee hill"), std::string::npos) << run.Err;
  EXPECT_FALSE(std::filesystem::exists(PathOf("out/evolve.db")));
}

TEST_F(EvolveCliTest, HelpNamesTheOptionsAndBothForms) {
  const TCliRun help = Cli({"evolve", "--help"});
  ASSERT_EQ(help.Status, 0) << help.Err;
  // The last entry is the usage line of the second form, which makes a page from a state and plays
  // nothing.
  for (const char* option : {"--against", "--hill", "--out", "--state", "--from", "--population", "--rounds", "--seed",
                             "--generations", "--minutes", "--threads", "--json", "--report",
                             "tavik-cli evolve --report PAGE.html --state FILE.db"})
    EXPECT_NE(help.Out.find(option), std::string::npos) << option;
}

TEST_F(EvolveCliTest, TheReportInABrowserPlotsTheScoresTheRunPrinted) {
  if (!testing::HaveBrowser()) GTEST_SKIP() << "chromium is not installed (scripts/setup.sh installs it)";
  const TCliRun run = Cli(Run("run.db", "out", 4));
  ASSERT_EQ(run.Status, 0) << run.Err;
  const TCliRun report = Cli({"evolve", "--report", "page.html", "--state", "run.db"});
  ASSERT_EQ(report.Status, 0) << report.Err;
  const std::string dom = testing::RenderedDom(PathOf("page.html"), Dir.string(), PathOf("browser"));
  EXPECT_EQ(dom.find("<script"), std::string::npos);
  EXPECT_NE(dom.find("<svg id=\"scores\""), std::string::npos);

  const std::vector<nlohmann::json> lines = Generations(run.Out);
  ASSERT_EQ(lines.size(), 4u);
  for (const char* series : {"best", "mean"}) {
    // A point per generation, at its score; the line through them all.
    const std::vector<std::string> points = testing::Pieces(dom, std::string("<circle class=\"") + series + "\"", ">");
    ASSERT_EQ(points.size(), lines.size()) << series;
    std::vector<double> heights;
    for (std::size_t g = 0; g < points.size(); ++g) {
      char score[16];
      std::snprintf(score, sizeof score, "%.1f", lines[g][series].get<double>());
      EXPECT_NE(points[g].find("data-generation=\"" + std::to_string(g + 1) + "\""), std::string::npos) << points[g];
      EXPECT_NE(points[g].find(std::string("data-score=\"") + score + "\""), std::string::npos) << points[g];
      const std::size_t cy = points[g].find("cy=\"");
      heights.push_back(std::stod(points[g].substr(cy + 4)));
    }
    for (std::size_t g = 1; g < heights.size(); ++g) {
      // Higher on the page for a higher score.
      const double up = lines[g][series].get<double>() - lines[g - 1][series].get<double>();
      if (up > 0) {
        EXPECT_LT(heights[g], heights[g - 1]) << series << " " << g;
      }
      if (up < 0) {
        EXPECT_GT(heights[g], heights[g - 1]) << series << " " << g;
      }
    }
    const std::vector<std::string> polyline = testing::Pieces(dom, std::string("<polyline class=\"") + series + "\"", ">");
    ASSERT_EQ(polyline.size(), 1u);
    EXPECT_EQ(std::count(polyline[0].begin(), polyline[0].end(), ','), static_cast<long>(lines.size()));
  }
  // The table's figures are the run's.
  const std::size_t table = dom.find("<table id=\"generations\">");
  ASSERT_NE(table, std::string::npos);
  const std::vector<std::string> rows = testing::Pieces(dom.substr(dom.find("<tbody>", table)), "<tr>", "</tr>");
  ASSERT_GE(rows.size(), lines.size());
  for (std::size_t g = 0; g < lines.size(); ++g) {
    std::vector<std::string> cells;
    for (const std::string& cell : testing::Pieces(rows[g], "<td", "</td>", true)) cells.push_back(testing::TextOf(cell));
    ASSERT_EQ(cells.size(), 7u);
    char best[16], mean[16];
    std::snprintf(best, sizeof best, "%.1f", lines[g]["best"].get<double>());
    std::snprintf(mean, sizeof mean, "%.1f", lines[g]["mean"].get<double>());
    EXPECT_EQ(cells[0], std::to_string(g + 1));
    EXPECT_EQ(cells[1], best);
    EXPECT_EQ(cells[2], mean);
    EXPECT_EQ(cells[3], std::to_string(lines[g]["evaluations"].get<int>()));
    EXPECT_EQ(cells[6], lines[g]["best_name"].get<std::string>());
  }
}

}  // namespace
}  // namespace tavik
