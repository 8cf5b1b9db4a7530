// The hill's web pages in a real browser, run headless: the standings it
// renders are those hill show prints, every link lands on a page (and an
// anchor) that exists, and nothing is fetched from elsewhere or run.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "temp_files.h"

namespace tavik {
namespace {

using testing::TCliRun;

constexpr const char* kChromium = "/usr/bin/chromium";

// The text of an element's inner HTML: tags dropped, entities of the pages
// turned back into characters.
std::string TextOf(std::string html) {
  html = std::regex_replace(html, std::regex("<[^>]*>"), "");
  for (const auto& [entity, ch] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&ndash;", "\u2013"}, {"&amp;", "&"}})
    for (std::size_t at = html.find(entity); at != std::string::npos; at = html.find(entity, at + ch.size()))
      html.replace(at, entity.size(), ch);
  return html;
}

class HillSiteTest : public testing::TempFilesTest {
 protected:
  void SetUp() override {
    TempFilesTest::SetUp();
    if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed (scripts/setup.sh installs it)";
  }

  // The page's DOM once the browser has rendered it. Each run has a profile
  // of its own: a browser still closing would take over the next run's.
  std::string RenderedDom(const std::string& page) {
    ++Runs;
    const TCliRun run = testing::RunProgram(
        {kChromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--user-data-dir=" + PathOf("browser-" + std::to_string(Runs)), "--dump-dom", "file://" + PathOf("site/" + page)},
        Dir.string(), std::nullopt, {}, 120);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("</html>"), std::string::npos) << page << ": " << run.Err;
    return run.Out;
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
  const std::regex row("<tr>(.*?)</tr>"), cell("<td[^>]*>(.*?)</td>");
  for (auto r = std::sregex_iterator(body.begin(), body.end(), row); r != std::sregex_iterator(); ++r) {
    const std::string cells = (*r)[1];
    rows.emplace_back();
    for (auto c = std::sregex_iterator(cells.begin(), cells.end(), cell); c != std::sregex_iterator(); ++c)
      rows.back().push_back(TextOf((*c)[1]));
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
  for (const auto& p : written["pages"]) pages.insert(p.get<std::string>());
  EXPECT_EQ(pages.size(), 3 + members.size()) << "index, pairs, history and a page per member";
  std::map<std::string, std::string> doms;
  for (const std::string& page : pages) doms[page] = RenderedDom(page);
  const std::regex href("href=\"([^\"]*)\""), source("(src|srcset|action)=");
  int links = 0;
  for (const auto& [page, dom] : doms) {
    SCOPED_TRACE(page);
    EXPECT_NE(dom.find("<table"), std::string::npos);
    EXPECT_EQ(dom.find("<script"), std::string::npos);
    EXPECT_EQ(dom.find("<link"), std::string::npos);
    EXPECT_FALSE(std::regex_search(dom, source));
    EXPECT_EQ(dom.find("url("), std::string::npos);
    for (auto h = std::sregex_iterator(dom.begin(), dom.end(), href); h != std::sregex_iterator(); ++h) {
      const std::string target = (*h)[1];
      ++links;
      const std::size_t hash = target.find('#');
      const std::string file = hash == std::string::npos ? target : target.substr(0, hash);
      const std::string to = file.empty() ? page : file;
      ASSERT_TRUE(doms.contains(to)) << target;
      if (hash != std::string::npos) {
        EXPECT_NE(doms[to].find("id=\"" + target.substr(hash + 1) + "\""), std::string::npos) << target;
      }
    }
  }
  EXPECT_GT(links, 30);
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
