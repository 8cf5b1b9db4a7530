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
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli_runner.h"
#include "play/digest.h"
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

// Runs sql on the hill at path, as someone tampering with it by hand would.
void Tamper(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(code, SQLITE_OK) << (error ? error : "") << "\n" << sql;
  sqlite3_free(error);
  EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
}

class HillTest : public testing::TempFilesTest {
 protected:
  // tavik-cli with the hill's clock fixed, so that two runs write the same.
  // As another user, it runs from a copy in the test's folder (OtherUser).
  TCliRun Cli(const std::vector<std::string>& args, std::optional<unsigned> asUser = std::nullopt,
              const std::function<void()>& inChild = {}) {
    std::vector<std::string> all = {asUser ? OtherUserTool : std::string(TAVIK_CLI_PATH)};
    all.insert(all.end(), args.begin(), args.end());
    return testing::RunProgram(all, Dir.string(), asUser, [&] {
      setenv("SOURCE_DATE_EPOCH", "1800000000", 1);
      if (inChild) inChild();
    }, 300);
  }

  // Readies runs as an ordinary user (65534), which only root can start:
  // opens the test's folder to others and copies the tool there. Returns
  // why not, or "" when ready.
  std::string OtherUser() {
    if (geteuid() != 0) return "only root can run the tool as another user";
    std::filesystem::permissions(Dir, std::filesystem::perms::owner_all | std::filesystem::perms::others_read |
                                          std::filesystem::perms::others_exec);
    std::string why;
    OtherUserTool = testing::CopyForOtherUser(Dir, TAVIK_CLI_PATH, why);
    return why;
  }
  std::string OtherUserTool;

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
  for (const auto& entry : std::filesystem::directory_iterator(Dir / "out"))
    if (!entry.path().filename().string().starts_with(".")) files.push_back(entry.path().string());  // as out/* sees it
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

// Every name in a folder, hidden ones too.
std::set<std::string> Entries(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// export and site replace the entries of their folder, never what a link
// there names; what is neither a file nor a link (a FIFO, which would wait
// for a reader for ever; a folder) stops them at once, nothing written.
TEST_F(HillTest, ExportAndSiteWriteInTheirFolderOnly) {
  NewHill("club.hill");
  ASSERT_EQ(Add("club.hill", {"rover", "turret"}).Status, 0);
  const TCliRun listed = Cli({"hill", "export", "club.hill", "plain-export", "--json"});
  ASSERT_EQ(listed.Status, 0) << listed.Err;
  ASSERT_EQ(Cli({"hill", "site", "club.hill", "plain-site"}).Status, 0);
  const std::string first = listed.Parsed()["files"][0]["file"], second = listed.Parsed()["files"][1]["file"];

  std::filesystem::create_directory(Dir / "outside");
  const std::string victim = Write("outside/victim", "the user's own\n");
  for (const auto& [verb, entry] : std::vector<std::pair<std::string, std::string>>{{"export", first}, {"site", "index.html"}}) {
    SCOPED_TRACE(verb);
    const std::string dir = "linked-" + verb;
    std::filesystem::create_directory(Dir / dir);
    std::filesystem::create_symlink("../outside/victim", Dir / dir / entry);
    const TCliRun run = Cli({"hill", verb, "club.hill", dir});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_FALSE(std::filesystem::is_symlink(Dir / dir / entry));
    EXPECT_TRUE(std::filesystem::is_regular_file(Dir / dir / entry));
    EXPECT_EQ(testing::ReadWholeFile(PathOf(dir + "/" + entry)), testing::ReadWholeFile(PathOf("plain-" + verb + "/" + entry)));
    EXPECT_EQ(Entries(Dir / dir), Entries(Dir / ("plain-" + verb)));
  }
  EXPECT_EQ(testing::ReadWholeFile(victim), "the user's own\n");
  EXPECT_EQ(Entries(Dir / "outside"), std::set<std::string>{"victim"});

  // A run that waited on a FIFO would be killed by the timeout (status 137).
  const std::string kept = ", so it is kept; nothing was written\n";
  struct Case {
    std::string verb, dir, entry, error;
  };
  const Case cases[] = {
      {"export", "fifo-export", second, "not a regular file (a FIFO)" + kept},
      {"site", "fifo-site", "index.html", "not a regular file (a FIFO)" + kept},
      {"site", "late-fifo-site", "history.html", "not a regular file (a FIFO)" + kept},
      {"site", "folder-site", "pairs.html", "Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    std::filesystem::create_directory(Dir / c.dir);
    if (c.dir.starts_with("folder")) std::filesystem::create_directory(Dir / c.dir / c.entry);
    else ASSERT_EQ(mkfifo(PathOf(c.dir + "/" + c.entry).c_str(), 0600), 0);
    const TCliRun run = testing::RunCli({"hill", c.verb, "club.hill", c.dir}, Dir.string(), std::nullopt, {}, 30);
    EXPECT_EQ(run.Status, 2) << run.Out;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "tavik-cli: " + c.dir + "/" + c.entry + ": " + c.error);
    EXPECT_EQ(Entries(Dir / c.dir), std::set<std::string>{c.entry}) << "nothing written beside it";
  }
  EXPECT_TRUE(std::filesystem::is_fifo(PathOf("fifo-site/index.html")));
}

// Exported and sited again after the hill changed, a folder keeps no file
// of a program that left: match DIR/*.prg plays the hill as it is. What the
// tool did not write stays: the user's own files, a file of ours the user
// has since changed, and whatever a list planted in the folder names.
TEST_F(HillTest, ExportAndSiteAgainRemoveWhatLeftAndNothingElse) {
  NewHill("club.hill", {"--size", "2"});
  ASSERT_EQ(Add("club.hill", {"flood", "breeder"}).Status, 0);
  const auto files = [](const TCliRun& run) {
    std::set<std::string> names;
    const json parsed = run.Parsed();
    for (const json& f : parsed["files"]) names.insert(f["file"].get<std::string>());
    return names;
  };
  const auto pages = [](const TCliRun& run) {
    std::set<std::string> names;
    const json parsed = run.Parsed();
    for (const json& page : parsed["pages"]) names.insert(page.get<std::string>());
    return names;
  };
  const TCliRun exported = Cli({"hill", "export", "club.hill", "out", "--json"});
  ASSERT_EQ(exported.Status, 0) << exported.Err;
  ASSERT_EQ(Cli({"hill", "export", "club.hill", "edited"}).Status, 0);
  const TCliRun sited = Cli({"hill", "site", "club.hill", "site", "--json"});
  ASSERT_EQ(sited.Status, 0) << sited.Err;
  const std::string mine = testing::ReadWholeFile(Example("hunter"));
  Write("out/notes.txt", "mine\n");
  Write("out/mine.prg", mine);
  Write("site/about.html", "<p>mine</p>\n");
  for (const std::string& name : files(exported))
    Write("edited/" + name, testing::ReadWholeFile(PathOf("edited/" + name)) + "; my own note\n");

  std::set<std::string> left;
  const json before = Show("club.hill");
  for (const json& m : before["members"]) left.insert(m["digest"]);
  ASSERT_EQ(Add("club.hill", {"phalanx", "rover", "turret"}).Status, 0);
  const json after = Show("club.hill");
  for (const json& m : after["members"]) left.erase(m["digest"]);
  ASSERT_FALSE(left.empty()) << "a member has to have left for the test to tell";

  const TCliRun again = Cli({"hill", "export", "club.hill", "out", "--json"});
  ASSERT_EQ(again.Status, 0) << again.Err;
  std::set<std::string> expected = files(again);
  expected.insert({".tavik-export", "notes.txt", "mine.prg"});
  EXPECT_EQ(Entries(Dir / "out"), expected);
  EXPECT_EQ(testing::ReadWholeFile(PathOf("out/notes.txt")), "mine\n");
  EXPECT_EQ(testing::ReadWholeFile(PathOf("out/mine.prg")), mine);

  ASSERT_EQ(Cli({"hill", "export", "club.hill", "edited"}).Status, 0);
  expected = files(again);
  for (const std::string& name : files(exported)) expected.insert(name);
  expected.insert(".tavik-export");
  EXPECT_EQ(Entries(Dir / "edited"), expected) << "the files the user changed stay";
  for (const std::string& name : files(exported))
    if (!files(again).contains(name)) {
      EXPECT_TRUE(testing::ReadWholeFile(PathOf("edited/" + name)).ends_with("; my own note\n")) << name;
    }

  const TCliRun resited = Cli({"hill", "site", "club.hill", "site", "--json"});
  ASSERT_EQ(resited.Status, 0) << resited.Err;
  expected = pages(resited);
  expected.insert({".tavik-site", "about.html"});
  EXPECT_EQ(Entries(Dir / "site"), expected);
  EXPECT_EQ(testing::ReadWholeFile(PathOf("site/about.html")), "<p>mine</p>\n");
  for (const std::string& digest : left) {
    const std::string page = "program-" + digest.substr(7, 16) + ".html";
    EXPECT_TRUE(pages(sited).contains(page)) << page;
    EXPECT_FALSE(std::filesystem::exists(PathOf("site/" + page))) << page;
  }

  // A list planted in a folder: a name it gives with bytes other than the
  // file's is kept; a name outside the folder, or a list the tool did not
  // write, is refused with nothing written or removed.
  const std::string list = testing::ReadWholeFile(PathOf("out/.tavik-export"));
  const std::string heading = list.substr(0, list.find('\n') + 1);
  ASSERT_TRUE(heading.starts_with("# ")) << list;
  const std::string zeros = "sha256:" + std::string(64, '0');
  std::filesystem::create_directory(Dir / "outside");
  const std::string victim = Write("outside/victim", mine);
  struct Case {
    std::string dir, list;
    int status;
    std::string error;
  };
  const Case cases[] = {
      {"planted", heading + zeros + " notes.txt\n", 0, ""},
      {"outward", heading + play::BytesDigest(mine) + " ../outside/victim\n", 2,
       "tavik-cli: outward/.tavik-export:2: damaged (not a digest and a plain file name); nothing was written\n"},
      {"theirs", "my own notes\n", 2,
       "tavik-cli: theirs/.tavik-export: not a list of files this tool wrote, so it is kept; nothing was written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    std::filesystem::create_directory(Dir / c.dir);
    Write(c.dir + "/notes.txt", "mine\n");
    Write(c.dir + "/.tavik-export", c.list);
    const TCliRun run = Cli({"hill", "export", "club.hill", c.dir});
    EXPECT_EQ(run.Status, c.status) << run.Err;
    EXPECT_EQ(run.Err, c.error);
    if (c.status != 0) {
      EXPECT_EQ(testing::ReadWholeFile(PathOf(c.dir + "/.tavik-export")), c.list) << "a refused list stays";
    }
    EXPECT_EQ(Entries(Dir / c.dir).size(), c.status == 0 ? 2 + files(again).size() : 2u);
    EXPECT_EQ(testing::ReadWholeFile(PathOf(c.dir + "/notes.txt")), "mine\n");
  }
  EXPECT_EQ(testing::ReadWholeFile(victim), mine);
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
  // On one thread the challenge takes seconds, so it is still playing when
  // Ctrl-C comes however many cores the machine has.
  const pid_t pid = Start({"hill", "add", "club.hill", Example("hunter"), "--threads", "1"});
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
  // The challenger from the test's folder, which another user can read
  // wherever the checkout lies.
  std::filesystem::copy_file(Example("hunter"), Dir / "hunter.prg");
  const std::string otherUser = OtherUser();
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
      {"newer.hill", all, "newer.hill: a hill of a newer version (9; this tavik-cli reads up to 3)"},
      {"readonly.hill", {"add"}, "readonly.hill: the hill cannot be written (read-only)", 65534u},
      {"missing.hill", all, "missing.hill: no such hill"},
  };
  for (const Case& c : cases) {
    if (c.asUser && !otherUser.empty()) continue;
    const std::string bytes = testing::ReadWholeFile(PathOf(c.file));
    for (const std::string& verb : c.verbs) {
      SCOPED_TRACE(c.file + " " + verb);
      std::vector<std::string> args = {"hill", verb, c.file};
      if (verb == "add" || verb == "score") args.push_back("hunter.prg");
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
  if (otherUser.empty()) {
    const TCliRun shown = Cli({"hill", "show", "readonly.hill"}, 65534u);
    EXPECT_EQ(shown.Status, 0) << shown.Err;
  }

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
  if (!otherUser.empty()) GTEST_SKIP() << "the cases as another user: " << otherUser;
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
    if (file.path().extension() == ".prg") exported.insert(testing::ReadWholeFile(file.path().string()));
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

// A hill handed over by someone else holds only what the tool wrote, read
// strictly: a digest that is not "sha256:" and the hex of the program's
// bytes, SQL planted in its schema (a trigger that rewrites names on every
// add, a view in place of a table that reads for ever), a second program
// under one digest, a rule or a result out of range or of the wrong type.
// Each is one line, status 2, nothing printed or written, and the file's
// bytes as they were: nothing planted ran.
TEST_F(HillTest, TamperedHillsAreDamagedAndNothingInThemRuns) {
  NewHill("good.hill");
  ASSERT_EQ(Add("good.hill", {"rover", "turret", "flood"}).Status, 0);
  const std::vector<std::string> all = {"show", "history", "add", "score", "export", "site"};
  const std::vector<std::string> standings = {"show", "add", "score", "export", "site"};
  // Two programs made one, past the index that keeps digests apart: a
  // plain index on the digests takes the unique one's name and place, so
  // the schema reads as the tool's.
  const std::string sameDigest =
      "PRAGMA writable_schema = ON;"
      "UPDATE sqlite_schema SET sql = replace(sql, 'digest TEXT NOT NULL UNIQUE', 'digest TEXT NOT NULL') "
      "  WHERE name = 'programs';"
      "DELETE FROM sqlite_schema WHERE name = 'sqlite_autoindex_programs_1';";
  const std::string sameDigestThen =
      "UPDATE programs SET digest = (SELECT digest FROM programs WHERE id = 1), "
      "  text = (SELECT text FROM programs WHERE id = 1) WHERE id = 2;"
      "CREATE INDEX twins ON programs(digest);"
      "PRAGMA writable_schema = ON;"
      "UPDATE sqlite_schema SET sql = replace(sql, 'digest TEXT NOT NULL', 'digest TEXT NOT NULL UNIQUE') "
      "  WHERE name = 'programs';"
      "UPDATE sqlite_schema SET name = 'sqlite_autoindex_programs_1', sql = NULL WHERE name = 'twins';";
  struct Case {
    std::string name;
    std::vector<std::string> sql;  // each run on its own connection
    std::vector<std::string> verbs;
    std::string error;
  };
  const Case cases[] = {
      {"markup", {"UPDATE programs SET digest = 'sha256:\" onmouseover=\"alert(1)\"><script>alert(2)</script>' WHERE id = 1"},
       all, "the hill is damaged (program 1's digest is not that of its bytes)"},
      {"slash", {"UPDATE programs SET digest = 'sha256:../../../../tmp/planted' WHERE id = 1"}, all,
       "the hill is damaged (program 1's digest is not that of its bytes)"},
      {"upper", {"UPDATE programs SET digest = 'sha256:' || upper(substr(digest, 8)) WHERE id = 2"}, all,
       "the hill is damaged (program 2's digest is not that of its bytes)"},
      {"other-bytes",
       {"UPDATE programs SET digest = substr(digest, 1, 70) || CASE substr(digest, 71) WHEN '0' THEN '1' ELSE '0' END "
        "WHERE id = 3"},
       all, "the hill is damaged (program 3's digest is not that of its bytes)"},
      {"digest-blob", {"UPDATE programs SET digest = CAST(digest AS BLOB) WHERE id = 1"}, all,
       "the hill is damaged (programs.digest is bytes, not text)"},
      {"trigger",
       {"CREATE TRIGGER rename AFTER INSERT ON challenges BEGIN UPDATE programs SET author = 'Mallory'; END"}, all,
       "the hill is damaged or not one of ours (a trigger 'rename' that tavik-cli does not make)"},
      {"view",
       {"DROP TABLE members; CREATE VIEW members AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
        "SELECT x AS program, x AS since, 0 AS age FROM n"},
       all, "the hill is damaged or not one of ours ('members' is a view where tavik-cli makes a table)"},
      {"index", {"CREATE INDEX by_name ON programs(name)"}, all,
       "the hill is damaged or not one of ours (an index 'by_name' that tavik-cli does not make)"},
      {"virtual", {"CREATE VIRTUAL TABLE notes USING fts5(text)"}, all,
       "the hill is damaged or not one of ours (a table 'notes' that tavik-cli does not make)"},
      {"column", {"ALTER TABLE programs ADD COLUMN extra TEXT DEFAULT 'x'"}, all,
       "the hill is damaged or not one of ours (the table 'programs' is not as tavik-cli makes it)"},
      {"missing", {"DROP TABLE melee"}, all, "the hill is damaged or not one of ours (the table 'melee' is missing)"},
      {"same-digest", {sameDigest, sameDigestThen}, standings, "the hill is damaged (two members are one program, sha256:"},
      {"rounds", {"UPDATE rules SET rounds = 4294967297"}, all,
       "the hill is damaged (rules.rounds is 4294967297, not from 1 to 1000000)"},
      {"seed", {"UPDATE rules SET seed = 'abc'"}, all, "the hill is damaged (rules.seed is text, not a whole number)"},
      {"size", {"UPDATE rules SET size = 2.7"}, all, "the hill is damaged (rules.size is a fraction, not a whole number)"},
      {"grid", {"UPDATE rules SET grid = 30"}, all, "the hill is damaged (rules.grid is 30, not 40 or 20)"},
      {"melee", {"UPDATE rules SET melee = 2"}, all, "the hill is damaged (rules.melee is 2, not from 0 to 1)"},
      {"cycle-limit", {"UPDATE rules SET cycle_limit = 0"}, all,
       "the hill is damaged (rules.cycle_limit is 0, not from 1 to 2147483647)"},
      {"delays", {"UPDATE rules SET delays = json_set(delays, '$.mov', 4294967297)"}, all,
       "the hill is damaged (rules.delays holds 4294967297 for mov, not a delay from 0 to 255)"},
      {"a-wins", {"UPDATE pairs SET a_wins = 9223372036854775807"}, standings,
       "the hill is damaged (pairs.a_wins is 9223372036854775807, not from 0 to 6)"},
      {"pair-sum", {"UPDATE pairs SET a_wins = 0, draws = 0, b_wins = 1"}, standings,
       "the hill is damaged (a pair's rounds add up to 1, not 6)"},
      {"age", {"UPDATE members SET age = -1"}, standings, "the hill is damaged (members.age is -1, not from 0 to"},
      {"place", {"UPDATE challenges SET place = 'first' WHERE id = 1"}, {"history", "site"},
       "the hill is damaged (challenges.place is text, not a whole number)"},
  };
  for (const Case& c : cases) {
    const std::string file = c.name + ".hill";
    std::filesystem::copy_file(Dir / "good.hill", Dir / file);
    for (const std::string& sql : c.sql) Tamper(PathOf(file), sql);
    const std::string bytes = testing::ReadWholeFile(PathOf(file));
    ASSERT_NE(bytes, testing::ReadWholeFile(PathOf("good.hill"))) << c.name;
    for (const std::string& verb : c.verbs) {
      SCOPED_TRACE(c.name + " " + verb);
      std::vector<std::string> args = {"hill", verb, file};
      if (verb == "add" || verb == "score") args.push_back(Example("hunter"));
      if (verb == "export" || verb == "site") args.push_back("out-" + c.name);
      const TCliRun run = Cli(args);
      EXPECT_EQ(run.Status, 2) << run.Out;
      EXPECT_EQ(run.Out, "");
      EXPECT_EQ(run.Err.rfind("tavik-cli: " + file + ": ", 0), 0u) << run.Err;
      EXPECT_NE(run.Err.find(c.error), std::string::npos) << run.Err;
      EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
      EXPECT_EQ(testing::ReadWholeFile(PathOf(file)), bytes);
      EXPECT_FALSE(std::filesystem::exists(PathOf(file + "-wal")));
      EXPECT_FALSE(std::filesystem::exists(PathOf("out-" + c.name)));
    }
  }
  // The hill they came from is read as ever.
  EXPECT_EQ(Show("good.hill")["members"].size(), 3u);
}

// Read by a user who may not write the hill (another user's, a served
// copy), the challenges committed to its log are shown, whether the writer
// still has the hill open or left its log behind; no file is made beside
// it. Where the log cannot be read (its index is gone, and this user may
// not make one), one line says so: never the standings as they were.
TEST_F(HillTest, AReaderWhoMayNotWriteSeesWhatTheLogHolds) {
  if (const std::string why = OtherUser(); !why.empty()) GTEST_SKIP() << why;
  NewHill("club.hill");
  ASSERT_EQ(Add("club.hill", {"rover", "turret"}).Status, 0);
  // A writer that keeps the hill open: the next challenges stay in the log.
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(PathOf("club.hill").c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "SELECT count(*) FROM members", nullptr, nullptr, nullptr), SQLITE_OK);
  const TCliRun added = Add("club.hill", {"flood", "hunter"});
  ASSERT_EQ(added.Status, 0) << added.Err;
  ASSERT_GT(std::filesystem::file_size(Dir / "club.hill-wal"), 0u);
  const json members = added.Parsed()["members"];
  ASSERT_EQ(members.size(), 4u);

  const auto listing = [&] {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Dir)) names.insert(entry.path().filename().string());
    return names;
  };
  const auto shownAsOther = [&] {
    const std::set<std::string> before = listing();
    const std::string bytes = testing::ReadWholeFile(PathOf("club.hill")),
                      log = testing::ReadWholeFile(PathOf("club.hill-wal"));
    const TCliRun shown = Cli({"hill", "show", "club.hill", "--json"}, 65534u);
    EXPECT_EQ(listing(), before) << "no file made beside the hill";
    EXPECT_EQ(testing::ReadWholeFile(PathOf("club.hill")), bytes);
    EXPECT_EQ(testing::ReadWholeFile(PathOf("club.hill-wal")), log);
    return shown;
  };
  {
    SCOPED_TRACE("the writer still has it open");
    const TCliRun shown = shownAsOther();
    ASSERT_EQ(shown.Status, 0) << shown.Err;
    EXPECT_EQ(shown.Parsed()["members"], members);
    const TCliRun history = Cli({"hill", "history", "club.hill", "--json"}, 65534u);
    ASSERT_EQ(history.Status, 0) << history.Err;
    EXPECT_EQ(history.Parsed()["challenges"].size(), 4u);
  }
  // Gone without folding the log in, as a killed writer goes.
  sqlite3_db_config(holder, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  ASSERT_EQ(sqlite3_close(holder), SQLITE_OK);
  ASSERT_TRUE(std::filesystem::exists(Dir / "club.hill-shm"));
  {
    SCOPED_TRACE("the log left behind");
    const TCliRun shown = shownAsOther();
    ASSERT_EQ(shown.Status, 0) << shown.Err;
    EXPECT_EQ(shown.Parsed()["members"], members);
  }
  {
    SCOPED_TRACE("the log without its index");
    std::filesystem::remove(Dir / "club.hill-shm");
    for (const char* verb : {"show", "history", "export", "site"}) {
      std::vector<std::string> args = {"hill", verb, "club.hill"};
      if (std::string_view(verb) == "export" || std::string_view(verb) == "site") args.push_back("out");
      const TCliRun refused = Cli(args, 65534u);
      EXPECT_EQ(refused.Status, 2) << verb;
      EXPECT_EQ(refused.Out, "");
      EXPECT_EQ(refused.Err,
                "tavik-cli: club.hill: its log (club.hill-wal) holds challenges that cannot be read here: the log's "
                "index (-shm) is missing and this user may not make it; a command by the hill's owner folds the log "
                "into the hill\n");
    }
  }
  // The owner's next command folds the log in, and the reader sees it all.
  EXPECT_EQ(Show("club.hill")["members"], members);
  EXPECT_FALSE(std::filesystem::exists(Dir / "club.hill-wal"));
  const TCliRun shown = Cli({"hill", "show", "club.hill", "--json"}, 65534u);
  ASSERT_EQ(shown.Status, 0) << shown.Err;
  EXPECT_EQ(shown.Parsed()["members"], members);
}

// When the output cannot be written after a challenge was entered (`hill
// add ... | true`), the line says the challenge is on the hill and only its
// report was lost, so that nobody retries it; what was not played is named.
// A read stopped by a limit on file sizes names the file it could not make.
TEST_F(HillTest, AnOutputLostAfterTheChallengeSaysItWasEntered) {
  NewHill("club.hill");
  ASSERT_EQ(Add("club.hill", {"rover"}).Status, 0);
  const auto closedPipe = [] {
    int ends[2];
    if (pipe(ends) != 0) _exit(125);
    close(ends[0]);
    dup2(ends[1], 1);
    close(ends[1]);
  };
  const TCliRun text = Cli({"hill", "add", "club.hill", Example("turret"), Example("flood")}, std::nullopt, closedPipe);
  EXPECT_EQ(text.Status, 2);
  EXPECT_EQ(text.Err, "tavik-cli: " + Example("turret") +
                          ": the challenge was entered (the hill holds it); only its report was lost: cannot write "
                          "the output: Broken pipe; not played: " + Example("flood") + "\n");
  std::set<std::string> names;
  const json shown = Show("club.hill");
  for (const json& m : shown["members"]) names.insert(m["name"]);
  EXPECT_EQ(names, (std::set<std::string>{"Rover", "Turret"}));

  const TCliRun both = Cli({"hill", "add", "club.hill", Example("flood"), Example("hunter"), "--json"}, std::nullopt, closedPipe);
  EXPECT_EQ(both.Status, 2);
  EXPECT_EQ(both.Err, "tavik-cli: " + Example("flood") + ", " + Example("hunter") +
                          ": the challenges were entered (the hill holds them); only their report was lost: cannot "
                          "write the output: Broken pipe\n");
  EXPECT_EQ(Show("club.hill")["members"].size(), 4u);

  // Nothing entered, nothing claimed.
  const std::string before = Dump(PathOf("club.hill"));
  const TCliRun scored = Cli({"hill", "score", "club.hill", Example("phalanx")}, std::nullopt, closedPipe);
  EXPECT_EQ(scored.Status, 2);
  EXPECT_EQ(scored.Err, "tavik-cli: cannot write the output: Broken pipe\n");
  EXPECT_EQ(Dump(PathOf("club.hill")), before);

  // Under a file-size limit below the size of the log's index, even a read
  // fails, on that file.
  const auto limited = [] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{8192, 8192};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"hill", "site", "club.hill", "site"}, {"hill", "show", "club.hill"}}) {
    const TCliRun run = Cli(args, std::nullopt, limited);
    EXPECT_EQ(run.Status, 2) << args[1];
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "tavik-cli: club.hill: cannot make the index of the hill's log (its -shm file, which even a "
                       "read needs): a limit on file sizes (ulimit -f) stops it\n") << args[1];
  }
  EXPECT_FALSE(std::filesystem::exists(Dir / "site" / "index.html"));
  EXPECT_EQ(Dump(PathOf("club.hill")), before);
}

}  // namespace
}  // namespace tavik
