// tavik-cli evolve end to end, through the built program: a run killed
// with SIGKILL and run again ends where an unbroken run ends, on one thread
// or two; a state is not taken for a run with other options; the report
// page, opened in a real browser, plots what the run printed.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

  std::string Best(const std::string& out, int k) const {
    return testing::ReadWholeFile(PathOf(out + "/best-" + std::to_string(k) + ".tas"));
  }
};

// The run is started, its output watched, and the process killed with
// SIGKILL once it has printed lines generations (its state a moment later
// will be mid-generation, mid-write or just after one).
int KilledAfter(const std::vector<std::string>& args, const std::string& dir, std::size_t lines) {
  std::vector<std::string> argv = {TAVIK_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  // The pointers are taken once argv is complete: a later push_back could move the strings and
  // leave them dangling. execv needs the null pointer at the end. All of this is built before the
  // fork, so the child has no memory to allocate.
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  const std::string out = dir + "/.killed-stdout";
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The output file is opened before chdir, so that a relative dir would still be resolved from
    // the parent's directory. The child leaves with _exit, which neither runs the test program's
    // exit handlers nor flushes its copied stdio buffers.
    if (o < 0 || dup2(o, 1) < 0 || chdir(dir.c_str()) != 0) _exit(126);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  int status = 0;
  for (;;) {
    // With WNOHANG the call returns 0 while the child runs, and its pid once it has ended. A child
    // that failed to start ends here too, so the wait for lines cannot go on after it. The -1
    // differs from SIGKILL, which the callers compare with.
    if (waitpid(pid, &status, WNOHANG) == pid) return -1;  // it finished before it was killed
    const std::string printed = testing::ReadWholeFile(out);
    if (static_cast<std::size_t>(std::count(printed.begin(), printed.end(), '\n')) >= lines) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGKILL);
  // This waits until the process is really gone, so that the next run on the same state does not
  // meet it still writing. The run may also end by itself between the last look and the kill; then
  // it was not signaled and -1 is returned.
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

TEST_F(EvolveCliTest, AKilledRunRerunEndsWhereAnUnbrokenRunEndsOnAnyThreads) {
  const TCliRun unbroken = Cli(Run("unbroken.db", "unbroken", 6));
  ASSERT_EQ(unbroken.Status, 0) << unbroken.Err;
  std::vector<nlohmann::json> lines;
  std::istringstream printed(unbroken.Out);
  for (std::string line; std::getline(printed, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 6u);
  for (std::size_t g = 0; g < lines.size(); ++g) {
    EXPECT_EQ(lines[g]["generation"], g + 1);
    EXPECT_GE(lines[g]["best"].get<double>(), lines[g]["mean"].get<double>());
    EXPECT_EQ(lines[g]["evaluations"], 8) << "the four survivors and four offspring";
  }

  // Killed twice, at different points, then run to the end on one thread.
  ASSERT_EQ(KilledAfter(Run("killed.db", "killed", 6), Dir.string(), 1), SIGKILL) << "the run ended before the kill";
  // The arguments are the same as for the first kill, so this run takes up the state that one left
  // behind and is killed in turn after two lines of its own.
  ASSERT_EQ(KilledAfter(Run("killed.db", "killed", 6), Dir.string(), 2), SIGKILL) << "the run ended before the kill";
  const TCliRun rest = Cli(Run("killed.db", "killed", 6, "1"));
  ASSERT_EQ(rest.Status, 0) << rest.Err;
  // The unbroken run printed six lines, one per generation. Fewer here show that the generations
  // already in the state were not played again.
  EXPECT_LT(std::count(rest.Out.begin(), rest.Out.end(), '\n'), 6) << "a rerun goes on, it does not start again";

  EXPECT_EQ(StateOf("killed.db"), StateOf("unbroken.db"));
  for (int k = 1; k <= 3; ++k) {
    // Without this check, two empty files would count as equal below.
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

  std::istringstream printed(run.Out);
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(printed, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 4u);
  for (const char* series : {"best", "mean"}) {
    // A point per generation, at its score; the line through them all.
    const std::vector<std::string> points = testing::Pieces(dom, std::string("<circle class=\"") + series + "\"", ">");
    ASSERT_EQ(points.size(), lines.size()) << series;
    std::vector<double> heights;
    for (std::size_t g = 0; g < points.size(); ++g) {
      char score[16];
      // The page is compared as text, so the printed score is first rounded to one decimal as the
      // page shows it: 57.34 becomes "57.3".
      std::snprintf(score, sizeof score, "%.1f", lines[g][series].get<double>());
      EXPECT_NE(points[g].find("data-generation=\"" + std::to_string(g + 1) + "\""), std::string::npos) << points[g];
      EXPECT_NE(points[g].find(std::string("data-score=\"") + score + "\""), std::string::npos) << points[g];
      const std::size_t cy = points[g].find("cy=\"");
      // Adding 4 skips the characters cy=" and stod stops at the closing quote, so cy="120.5"
      // gives 120.5.
      heights.push_back(std::stod(points[g].substr(cy + 4)));
    }
    for (std::size_t g = 1; g < heights.size(); ++g) {
      // Higher on the page for a higher score.
      const double up = lines[g][series].get<double>() - lines[g - 1][series].get<double>();
      // The y coordinate of an SVG grows downwards, so a better score must have a smaller cy. Two
      // equal scores are not compared.
      if (up > 0) {
        EXPECT_LT(heights[g], heights[g - 1]) << series << " " << g;
      }
      if (up < 0) {
        EXPECT_GT(heights[g], heights[g - 1]) << series << " " << g;
      }
    }
    const std::vector<std::string> polyline = testing::Pieces(dom, std::string("<polyline class=\"") + series + "\"", ">");
    ASSERT_EQ(polyline.size(), 1u);
    // Each point in the list is written as x,y with a single comma, so four generations give four
    // commas.
    EXPECT_EQ(std::count(polyline[0].begin(), polyline[0].end(), ','), static_cast<long>(lines.size()));
  }
  // The table's figures are the run's.
  const std::size_t table = dom.find("<table id=\"generations\">");
  ASSERT_NE(table, std::string::npos);
  // The search starts at the table's body, which leaves out the heading row.
  const std::vector<std::string> rows = testing::Pieces(dom.substr(dom.find("<tbody>", table)), "<tr>", "</tr>");
  // The text searched runs on to the end of the page, so rows of later tables may follow. The
  // first ones, one per generation, are those compared.
  ASSERT_GE(rows.size(), lines.size());
  for (std::size_t g = 0; g < lines.size(); ++g) {
    std::vector<std::string> cells;
    // The opening mark is "<td" without its bracket, so a cell that carries attributes is found as
    // well.
    for (const std::string& cell : testing::Pieces(rows[g], "<td", "</td>", true)) cells.push_back(testing::TextOf(cell));
    ASSERT_EQ(cells.size(), 7u);
    char best[16], mean[16];
    std::snprintf(best, sizeof best, "%.1f", lines[g]["best"].get<double>());
    std::snprintf(mean, sizeof mean, "%.1f", lines[g]["mean"].get<double>());
    EXPECT_EQ(cells[0], std::to_string(g + 1));
    EXPECT_EQ(cells[1], best);
    EXPECT_EQ(cells[2], mean);
    EXPECT_EQ(cells[3], std::to_string(lines[g]["evaluations"].get<int>()));
    // Cells 4 and 5 are counted above but not compared with the printed lines.
    EXPECT_EQ(cells[6], lines[g]["best_name"].get<std::string>());
  }
}

}  // namespace
}  // namespace tavik
