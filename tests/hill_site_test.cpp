// The hill's web pages in a real browser, run headless: the standings it
// renders are those hill show prints, every link lands on a page (and an
// anchor) that exists, and nothing is fetched from elsewhere or run.

#include <gtest/gtest.h>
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

class HillSiteTest : public testing::TempFilesTest {
 protected:
  void SetUp() override {
    TempFilesTest::SetUp();
    if (!testing::HaveBrowser()) GTEST_SKIP() << "chromium is not installed (scripts/setup.sh installs it)";
  }

  // The page's DOM once the browser has rendered it.
  std::string RenderedDom(const std::string& page) {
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
    char score[16];
    std::snprintf(score, sizeof score, "%.1f", m["score"].get<double>());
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
  std::set<std::string> player;  // the browser player's files and the programs it resolves
  for (const auto& p : written["pages"]) {
    const std::string name = p.get<std::string>();
    (hill::FindPlayerAsset(name) || name == "programs.js" ? player : pages).insert(name);
  }
  EXPECT_EQ(pages.size(), 3 + members.size() + members.size() * (members.size() - 1) / 2)
      << "index, pairs, history, a page per member and a page per pair";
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

}  // namespace
}  // namespace tavik
