// The hill's web pages in a real browser, run headless: the standings it
// renders are those hill show prints, every link lands on a page (and an
// anchor) that exists, and nothing is fetched from elsewhere or run.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "headless_browser.h"
#include "hill/player_assets.h"
#include "temp_files.h"

namespace tavik {
namespace {

using testing::TCliRun;

using testing::Pieces;
using testing::TextOf;

// Ties the command-line tool to the browser: Cli builds a hill and writes its site into the test's
// temporary folder, and RenderedDom loads those pages back from the same folder. The standings are
// then held against the JSON of hill show, and the set of pages against the JSON of hill site.
class HillSiteTest : public testing::TempFilesTest {
 protected:
  void SetUp() override {
    TempFilesTest::SetUp();
    // Skipping in SetUp keeps the test body from running at all, so a machine without the browser
    // reports a skip, not a failure.
    if (!testing::HaveBrowser()) GTEST_SKIP() << "chromium is not installed (scripts/setup.sh installs it)";
  }

  // The page's DOM once the browser has rendered it.
  std::string RenderedDom(const std::string& page) {
    // Counted up before the profile name is built, so the runs of one test use browser-1,
    // browser-2 and so on, never the same folder twice.
    ++Runs;
    return testing::RenderedDom(PathOf("site/" + page), Dir.string(), PathOf("browser-" + std::to_string(Runs)));
  }
  int Runs = 0;

  TCliRun Cli(const std::vector<std::string>& args) { return testing::RunCli(args, Dir.string()); }
};

TEST_F(HillSiteTest, RenderedStandingsAreThoseOfShowAndEveryLinkResolves) {
  ASSERT_EQ(Cli({"hill", "new", "club.hill", "--size", "4", "--rounds", "4", "--cycle-limit", "3000", "--seed", "3"}).Status, 0);
  std::vector<std::string> args = {"hill", "add", "club.hill", "--author", "Ann & <Bo>"};
  for (const char* name : {"breeder", "flood", "hunter", "phalanx", "rover", "turret"})
    args.push_back(testing::SourcePath(std::string("examples/") + name + ".prg"));
  ASSERT_EQ(Cli(args).Status, 0);
  const TCliRun site = Cli({"hill", "site", "club.hill", "site", "--json"});
  ASSERT_EQ(site.Status, 0) << site.Err;
  const TCliRun shown = Cli({"hill", "show", "club.hill", "--json"});
  ASSERT_EQ(shown.Status, 0) << shown.Err;
  const nlohmann::json members = shown.Parsed()["members"];
  ASSERT_EQ(members.size(), 4u);

  // The standings as the browser shows them.
  const std::string index = RenderedDom("index.html");
  const std::size_t table = index.find("<table id=\"standings\">");
  ASSERT_NE(table, std::string::npos) << index;
  const std::string body = index.substr(index.find("<tbody>", table), index.find("</tbody>", table) - index.find("<tbody>", table));
  std::vector<std::vector<std::string>> rows;
  for (const std::string& row : Pieces(body, "<tr>", "</tr>")) {
    rows.emplace_back();
    for (const std::string& cell : Pieces(row, "<td", "</td>", true)) rows.back().push_back(TextOf(cell));
  }
  ASSERT_EQ(rows.size(), members.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const nlohmann::json& m = members[i];
    char score[32];
    std::snprintf(score, sizeof score, "%.1f \u00b1 %.1f", m["score"].get<double>(), m["score_margin"].get<double>());
    const std::vector<std::string> expected = {std::to_string(m["place"].get<int>()), m["name"], m["author"], score,
                                               std::to_string(m["wins"].get<long>()),
                                               std::to_string(m["draws"].get<long>()),
                                               std::to_string(m["losses"].get<long>()),
                                               std::to_string(m["age"].get<int>()), m["entered"]};
    EXPECT_EQ(rows[i], expected) << "place " << i + 1;
  }

  // Every page: links to pages of the site only, each there, each anchor on
  // it; no script and nothing from elsewhere.
  std::set<std::string> pages;
  const nlohmann::json written = site.Parsed();
  std::set<std::string> files;   // the members' program files, linked from their pages
  std::set<std::string> player;  // the browser player's files and the programs it resolves
  for (const auto& p : written["pages"]) {
    const std::string name = p.get<std::string>();
    (name.ends_with(".prg") ? files : hill::FindPlayerAsset(name) || name == "programs.js" ? player : pages).insert(name);
  }
  EXPECT_EQ(pages.size(), 4 + members.size() + members.size() * (members.size() - 1) / 2)
      << "index, pairs, history, the hall of fame, a page per member and a page per pair";
  EXPECT_EQ(files.size(), members.size()) << "a program file per member";
  EXPECT_EQ(player.size(), hill::PlayerAssets().size() + 1);
  std::string programsScript;
  {
    std::ifstream in(Dir / "site" / "programs.js");
    programsScript.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::map<std::string, std::string> doms;
  for (const std::string& page : pages) doms[page] = RenderedDom(page);
  int links = 0, watchLinks = 0;
  for (const auto& [page, dom] : doms) {
    SCOPED_TRACE(page);
    EXPECT_NE(dom.find("<table"), std::string::npos);
    EXPECT_EQ(dom.find("<script"), std::string::npos);
    EXPECT_EQ(dom.find("<link"), std::string::npos);
    for (const char* fetches : {" src=", " srcset=", " action=", "@import"}) EXPECT_EQ(dom.find(fetches), std::string::npos);
    EXPECT_EQ(dom.find("url("), std::string::npos);
    for (const std::string& target : Pieces(dom, "href=\"", "\"")) {
      ++links;
      const std::size_t hash = target.find('#');
      const std::string file = hash == std::string::npos ? target : target.substr(0, hash);
      const std::string to = file.empty() ? page : file;
      if (files.contains(to)) continue;
      if (to == "watch.html" || to == "play.html") {
        // The player, beside the pages; the programs of a round by digest,
        // each of them in programs.js.
        EXPECT_TRUE(player.contains(to)) << target;
        if (to == "play.html") continue;
        ++watchLinks;
        std::istringstream parts(TextOf(target.substr(hash + 1)));
        int programs = 0;
        for (std::string part; std::getline(parts, part, '&');)
          if (part.starts_with("d=")) {
            ++programs;
            EXPECT_NE(programsScript.find("\"" + part.substr(2) + "\": \""), std::string::npos) << target;
          }
        EXPECT_EQ(programs, 2) << target;
        continue;
      }
      ASSERT_TRUE(doms.contains(to)) << target;
      if (hash != std::string::npos) {
        EXPECT_NE(doms[to].find("id=\"" + target.substr(hash + 1) + "\""), std::string::npos) << target;
      }
    }
  }
  EXPECT_GT(links, 30);
  EXPECT_EQ(watchLinks, 4 * 6) << "a link to each of the 4 rounds of the 6 pairs";
  // Each member's page names it and lists its code.
  for (const auto& m : members) {
    std::string page;
    for (const auto& [name, dom] : doms) {
      if (name.starts_with("program-") && dom.find(m["digest"].get<std::string>()) != std::string::npos) page = name;
    }
    ASSERT_FALSE(page.empty()) << m["name"];
    EXPECT_NE(doms[page].find("<h1>" + m["name"].get<std::string>() + "</h1>"), std::string::npos);
    EXPECT_NE(doms[page].find("id=\"e1\""), std::string::npos);
  }
}

// The history's scores and results, the hall of fame and a source's page,
// as the browser renders them, say what history, programs and export say.
TEST_F(HillSiteTest, HistoryHallOfFameAndSourcesAreThoseOfTheTool) {
  ASSERT_EQ(Cli({"hill", "new", "club.hill", "--size", "3", "--rounds", "6", "--cycle-limit", "2000", "--seed", "4"}).Status, 0);
  const auto example = [](const char* name) { return testing::SourcePath(std::string("examples/") + name); };
  ASSERT_EQ(Cli({"hill", "add", "club.hill", example("phalanx.prg"), example("breeder.prg"), example("turret.tas"),
                 example("rover.prg"), "--author", "Ann"}).Status, 0);
  ASSERT_EQ(Cli({"hill", "withdraw", "club.hill", "Breeder"}).Status, 0);
  const TCliRun site = Cli({"hill", "site", "club.hill", "site"});
  ASSERT_EQ(site.Status, 0) << site.Err;
  const nlohmann::json history = Cli({"hill", "history", "club.hill", "--json"}).Parsed()["challenges"];
  const nlohmann::json fame = Cli({"hill", "programs", "club.hill", "--json"}).Parsed()["programs"];

  const auto rows = [](const std::string& dom, const std::string& id) {
    const std::size_t table = dom.find("<table id=\"" + id + "\">");
    EXPECT_NE(table, std::string::npos) << dom;
    const std::size_t body = dom.find("<tbody>", table);
    std::vector<std::vector<std::string>> cells;
    for (const std::string& row : Pieces(dom.substr(body, dom.find("</tbody>", body) - body), "<tr", "</tr>", true)) {
      cells.emplace_back();
      for (const std::string& cell : Pieces(row, "<td", "</td>", true)) cells.back().push_back(TextOf(cell));
    }
    return cells;
  };
  // The history, newest first: each challenge's score with its margin, and
  // its rounds against each member.
  const auto shown = rows(RenderedDom("history.html"), "history");
  ASSERT_EQ(shown.size(), history.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const nlohmann::json& c = history[history.size() - 1 - i];
    SCOPED_TRACE(c.dump());
    ASSERT_EQ(shown[i].size(), 8u);
    EXPECT_EQ(shown[i][1].substr(0, 10), c["date"].get<std::string>().substr(0, 10));
    EXPECT_EQ(shown[i][2], c["name"]);
    if (c.contains("score")) {
      char score[32];
      std::snprintf(score, sizeof score, "%.1f \u00b1 %.1f", c["score"].get<double>(), c["score_margin"].get<double>());
      EXPECT_EQ(shown[i][5], score);
      std::string against;
      for (const auto& a : c["against"])
        against += (against.empty() ? "" : ", ") + a["name"].get<std::string>() + "&nbsp;" + std::to_string(a["wins"].get<int>()) +
                   "-" + std::to_string(a["draws"].get<int>()) + "-" + std::to_string(a["losses"].get<int>());
      EXPECT_EQ(shown[i][6], against);
    } else {
      EXPECT_EQ(shown[i][5], "\u2013");
    }
    const std::string result = c.contains("withdrawn") ? "withdrawn"
                               : c["place"].is_null()  ? "did not get on"
                                                       : "place " + std::to_string(c["place"].get<int>());
    EXPECT_EQ(shown[i][4], result);
  }
  EXPECT_EQ(shown[0][4], "withdrawn");

  // The hall of fame: everyone ever entered, as programs lists them.
  const auto famed = rows(RenderedDom("fame.html"), "fame");
  ASSERT_EQ(famed.size(), fame.size());
  ASSERT_EQ(fame.size(), 4u);
  for (std::size_t i = 0; i < famed.size(); ++i) {
    const nlohmann::json& p = fame[i];
    SCOPED_TRACE(p.dump());
    const auto number = [](const nlohmann::json& n) { return n.is_null() ? std::string("\u2013") : std::to_string(n.get<int>()); };
    EXPECT_EQ(famed[i][0], p["name"]);
    EXPECT_EQ(famed[i][1], p["author"]);
    EXPECT_EQ(famed[i][2], number(p["best_place"]));
    EXPECT_EQ(famed[i][3], number(p["place"]));
    EXPECT_EQ(famed[i][4], std::to_string(p["survived"].get<int>()));
    EXPECT_EQ(famed[i][6], !p["place"].is_null() ? "on the hill" : p["left"].is_null() ? "never got on" : p["left"].get<std::string>());
  }

  // Turret came as a source: its page shows the source with its comments,
  // and links the program file the hill plays, byte for byte.
  const nlohmann::json members = Cli({"hill", "show", "club.hill", "--json"}).Parsed()["members"];
  ASSERT_EQ(Cli({"hill", "export", "club.hill", "exported"}).Status, 0);
  for (const auto& m : members) {
    const std::string digest = m["digest"];
    const std::string page = "program-" + digest.substr(7, 16) + ".html";
    const std::string dom = RenderedDom(page);
    const std::vector<std::string> links = Pieces(dom, "<a id=\"prg\" href=\"", "\"");
    ASSERT_EQ(links.size(), 1u) << page;
    char name[64];
    std::snprintf(name, sizeof name, "%02d-%s.prg", m["place"].get<int>(), m["name"].get<std::string>().c_str());
    EXPECT_EQ(testing::ReadWholeFile(PathOf("site/" + links[0])), testing::ReadWholeFile(PathOf(std::string("exported/") + name)))
        << links[0];
    char score[32];
    std::snprintf(score, sizeof score, "%.1f \u00b1 %.1f", m["score"].get<double>(), m["score_margin"].get<double>());
    EXPECT_NE(dom.find(std::string("<span id=\"score\">") + score + "</span>"), std::string::npos) << page;
    const std::vector<std::string> source = Pieces(dom, "<pre class=\"source\" id=\"source\">", "</pre>");
    if (m["name"] == "Turret") {
      ASSERT_EQ(source.size(), 1u) << dom;
      EXPECT_EQ(TextOf(source[0]), testing::ReadWholeFile(example("turret.tas")));
    } else {
      EXPECT_TRUE(source.empty()) << page;
    }
  }
}

// What players and authors write reaches the pages as text: a name and an
// author made of markup render as those characters, and nothing of them
// runs or becomes an element. A hill whose digest was made into markup (or
// a path) is refused before a page is written: the site already there is
// left as it was, and no script of it runs in the browser.
TEST_F(HillSiteTest, MarkupFromTheHillNeverRunsAndATamperedDigestIsRefused) {
  const std::string author = "\"><script>document.title='ran'</script>";
  const std::string name = "\"><b id=q>";
  Write("markup.prg", name + "\nscn\njmp -1\n");
  ASSERT_EQ(Cli({"hill", "new", "club.hill", "--rounds", "2", "--cycle-limit", "2000", "--seed", "3"}).Status, 0);
  const TCliRun added = Cli({"hill", "add", "club.hill", "markup.prg", testing::SourcePath("examples/rover.prg"),
                             testing::SourcePath("examples/turret.prg"), "--author", author});
  ASSERT_EQ(added.Status, 0) << added.Err;
  const TCliRun site = Cli({"hill", "site", "club.hill", "site", "--json"});
  ASSERT_EQ(site.Status, 0) << site.Err;
  std::map<std::string, std::string> pages;  // each page's bytes as written
  const nlohmann::json written = site.Parsed();
  // Four pages, a page and a .prg file a member, a page a pair, and the
  // player beside them.
  ASSERT_EQ(written["pages"].size(), 4 + 3 * 2 + 3 + 1 + hill::PlayerAssets().size());
  for (const auto& page : written["pages"]) {
    const std::string file = page.get<std::string>();
    pages[file] = testing::ReadWholeFile(PathOf("site/" + file));
    // The hill's own pages run no script; the player's pages are its script.
    if (!file.ends_with(".html") || hill::FindPlayerAsset(file)) continue;
    const std::string dom = RenderedDom(file);
    SCOPED_TRACE(file);
    EXPECT_EQ(dom.find("<script"), std::string::npos);
    EXPECT_EQ(dom.find("<b id="), std::string::npos);
    EXPECT_EQ(dom.find("ran</title>"), std::string::npos);
    EXPECT_NE(dom.find("<title>The hill"), std::string::npos);
  }
  // The author as typed, in every row of the standings.
  const std::string index = RenderedDom("index.html");
  int rows = 0;
  for (const std::string& row : Pieces(index, "<tr>", "</tr>")) {
    const std::vector<std::string> cells = Pieces(row, "<td", "</td>", true);
    if (cells.size() < 3) continue;
    ++rows;
    EXPECT_EQ(TextOf(cells[2]), author);
  }
  EXPECT_EQ(rows, 3);

  // The member's digest made into markup, or into a path out of the folder.
  for (const std::string& digest :
       {std::string("sha256:\"><script>document.title='ran'</script>"), std::string("sha256:../../planted")}) {
    SCOPED_TRACE(digest);
    std::filesystem::copy_file(Dir / "club.hill", Dir / "tampered.hill", std::filesystem::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(PathOf("tampered.hill").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* update = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE programs SET digest = ? WHERE name = ?", -1, &update, nullptr), SQLITE_OK);
    sqlite3_bind_text(update, 1, digest.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(update, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(update), SQLITE_DONE);
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_finalize(update);
    ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
    for (const char* dir : {"site", "fresh"}) {
      const TCliRun refused = Cli({"hill", "site", "tampered.hill", dir});
      EXPECT_EQ(refused.Status, 2);
      EXPECT_EQ(refused.Out, "");
      EXPECT_EQ(refused.Err, "tavik-cli: tampered.hill: the hill is damaged (program 1's digest is not that of its bytes)\n");
    }
    EXPECT_FALSE(std::filesystem::exists(Dir / "fresh"));
    EXPECT_FALSE(std::filesystem::exists(Dir / "planted"));
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Dir / "site")) {
      ++files;
      const std::string file = entry.path().filename().string();
      if (file.starts_with(".")) {  // the site's list of what it wrote
        --files;
        continue;
      }
      EXPECT_EQ(testing::ReadWholeFile(entry.path().string()), pages[file]) << file;
    }
    EXPECT_EQ(files, pages.size());
  }
  const std::string dom = RenderedDom("index.html");
  EXPECT_EQ(dom.find("<script"), std::string::npos);
  EXPECT_NE(dom.find("<title>The hill: standings</title>"), std::string::npos);
}

}  // namespace
}  // namespace tavik
