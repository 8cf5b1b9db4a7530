/*
 * Makes a hill's pages as HTML strings in memory and, for a static site, writes them out.
 * RenderSite copies what it needs from the store within read transactions, closes them, and then
 * composes name and content pairs from the copies. WriteSite takes those pairs with unserved links
 * and commits them to a folder together with the player's files, while PairSitePage makes a single
 * pair's page on request. Links to the hill's own pages go through TSiteLinks::Page, so the same
 * body code suits files lying side by side and paths on a server. Helpers that return HTML have
 * already escaped their text, so their results must not be passed through Html again.
 */
#include "hill/site.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <sstream>

#include "core/name_text.h"
#include "files/file_error.h"
#include "files/output_file.h"
#include "files/program_lint.h"
#include "files/program_loader.h"
#include "hill/challenge.h"
#include "hill/hall_of_fame.h"
#include "hill/output_folder.h"
#include "hill/pair_rounds.h"
#include "hill/player_assets.h"
#include "hill/standings.h"
#include "play/fixed_text.h"

namespace tavik::hill {

namespace {

// Rounds to tenths of a percent before formatting: 170 points of 300 give 566.67, rounded to 567,
// shown as 56.7. With nothing to be taken the result is 0.0 and no division is made.
std::string Percent(std::int64_t points, std::int64_t most) {
  return most == 0 ? "0.0" : play::FixedText(std::round(1000.0 * static_cast<double>(points) / static_cast<double>(most)) / 10.0, 1);
}

// The shade of a head-to-head cell, as a class: from red (nothing taken)
// through pale yellow to green (everything taken), light enough for black
// text, in 21 steps. A class and not a style attribute, so that a served page
// can forbid inline style.
constexpr int kShades = 20;
// Points must lie between 0 and most, or the class has no rule in ShadeRules. With 170 of 300, 20
// times 0.567 is 11.33, so the class is shade-11. When nothing could be taken the share counts as
// a half, giving the middle shade-10.
std::string Shade(std::int64_t points, std::int64_t most) {
  const double share = most == 0 ? 0.5 : static_cast<double>(points) / static_cast<double>(most);
  return "shade-" + std::to_string(static_cast<int>(std::lround(kShades * share)));
}

// Writes one rule for each class Shade can name, both ends included, from the same kShades, so
// changing that constant keeps the two in step. The hue runs from 0 (red) to 120 (green): step 11
// gives 120 * 11 / 20 = 66.
std::string ShadeRules() {
  std::string rules;
  for (int step = 0; step <= kShades; ++step)
    rules += "table.matrix td.shade-" + std::to_string(step) + " { background: hsl(" +
             std::to_string(120 * step / kShades) + ",70%,80%); }\n";
  return rules;
}

// The class names are shared with the markup made below, so a rename has to be done in both
// places: long and short belong to Heading, date and nowrap to DateCell, margin to ScoreCell. The
// tr:target rule lights up the listing row that a jump's link leads to. The shade rules are not
// here because they are computed; SiteStyle appends them.
const char* const kStyle = R"css(
:root { color-scheme: light; }
body { font-family: system-ui, sans-serif; margin: 0 auto; padding: 1rem; max-width: 70rem; line-height: 1.4;
       color: #1a1a1a; background: #fdfdfb; }
nav { display: flex; flex-wrap: wrap; gap: .25rem 1rem; margin-bottom: 1rem; }
nav a { font-weight: 600; }
h1 { font-size: 1.5rem; margin: .25rem 0 .5rem; }
h2 { font-size: 1.2rem; margin-top: 1.5rem; }
p.rules { color: #555; margin-top: 0; }
.scroll { overflow-x: auto; -webkit-overflow-scrolling: touch; }
table { border-collapse: collapse; }
th, td { padding: .3rem .5rem; border-bottom: 1px solid #ddd; text-align: left; white-space: nowrap; }
th { background: #f0efe9; position: sticky; top: 0; }
td.n, th.n { text-align: right; font-variant-numeric: tabular-nums; }
table.matrix td { text-align: center; font-variant-numeric: tabular-nums; border: 1px solid #fff; }
table.matrix td.self { background: #e5e5e5; }
table.matrix tbody th { position: sticky; left: 0; background: #f0efe9; }  /* names stay while the cells scroll */
pre, code, table.listing td { font-family: ui-monospace, "DejaVu Sans Mono", monospace; }
table.listing td { border-bottom: none; padding: 0 .6rem; }
table.listing tr:target { background: #fff3b0; }
a { color: #0b57a4; }
.margin { color: #666; }
.who { color: #555; font-size: .85em; }
pre.source { background: #f6f5f0; padding: .5rem; overflow-x: auto; }
.short { display: none; }
.nowrap { white-space: nowrap; }
@media (max-width: 40rem) {
  body { padding: .5rem; font-size: .85rem; }
  th, td { padding: .25rem .2rem; }
  td.date { white-space: normal; }
  .long { display: none; }
  .short { display: inline; }
}
)css";

}  // namespace

std::string SiteStyle() { return kStyle + ShadeRules(); }

// Turns the name a page is written under into the address it is linked by. The special names and
// the program- prefix must be tested before the general endings, which would otherwise give them
// an address directly under Base.
std::string TSiteLinks::Page(const std::string& file) const {
  // In a written site the files lie in one folder, so the bare name is already a working relative
  // link.
  if (!Served) return file;
  if (file == "index.html") return Base;
  if (file == "fame.html") return Base + "programs";  // the hall of fame: every program ever entered
  // Cuts the 8 characters of the prefix and the 5 of the ending, 13 in all: a name of 29
  // characters leaves the 16 digits between them.
  if (file.starts_with("program-") && file.ends_with(".html"))
    return Base + "programs/" + file.substr(8, file.size() - 13);
  // The program file keeps its ending, which tells its address from that of the same program's
  // page.
  if (file.starts_with("program-") && file.ends_with(".prg")) return Base + "programs/" + file.substr(8);
  // The player's files and scripts keep their names; the hill's other pages
  // are served without ".html" (pairs, history, pair-A-B).
  if (!file.ends_with(".html") || FindPlayerAsset(file) != nullptr) return Base + file;
  // Drops the five characters of the ending, so pairs.html is served as pairs.
  return Base + file.substr(0, file.size() - 5);
}

// The title is plain text and is escaped here; body and links.Head go in as they are and must be
// HTML already. Base and Stylesheet are also put into attributes unescaped, so they must hold no
// quote or other markup.
std::string SitePage(const TSiteLinks& links, const std::string& title, const std::string& body) {
  std::string nav = "<nav><a href=\"" + links.Page("index.html") + "\">Standings</a> <a href=\"" +
                    links.Page("pairs.html") + "\">Head to head</a> <a href=\"" + links.Page("history.html") +
                    "\">History</a> <a href=\"" + links.Page("fame.html") + "\">Hall of fame</a> <a href=\"" +
                    links.Page("play.html") + "\">Play</a>";
  // Both parts of a further link are plain text and are escaped here, unlike Head.
  for (const auto& [href, text] : links.More) nav += " <a href=\"" + Html(href) + "\">" + Html(text) + "</a>";
  nav += "</nav>\n";
  // An empty Stylesheet puts the whole style into the page, which then needs no other file for its
  // looks; otherwise the page only links to the sheet.
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n" + links.Head + "<title>" +
         Html(title) + "</title>\n" +
         (links.Stylesheet.empty() ? "<style>" + SiteStyle() + "</style>\n"
                                   : "<link rel=\"stylesheet\" href=\"" + links.Stylesheet + "\">\n") +
         "</head>\n<body>\n" + nav + body + "</body>\n</html>\n";
}

namespace {

// Takes the present number of members separately, as the rules hold only the hill's size: 12
// members on a hill of 20 read "12 of 20 members". The result contains an entity, so it is HTML.
std::string RulesLine(const THillRules& r, std::size_t members) {
  std::ostringstream line;
  line << (r.Melee ? "A melee hill" : "A hill of pairs") << ": " << members << " of " << r.Size << " members, "
       << r.Rounds << (r.Melee ? " rounds a field" : " rounds a pair") << ", arena " << r.Grid << " &times; " << r.Grid
       << ", draw after " << r.CycleLimit << " cycles, seed " << r.Seed << '.';
  return line.str();
}

// Returns HTML in both cases: a dash for an empty author, the escaped name otherwise.
std::string Author(const std::string& author) { return author.empty() ? "&ndash;" : Html(author); }

// A date cell: on a narrow screen the time goes under the day.
std::string DateCell(const std::string& date) {
  // Splits at the first space only. Each half is kept unbroken by its span, and the space between
  // the spans is the one place where the line may break, which the style sheet allows on narrow
  // screens alone. A date without a space goes in whole, and an empty one gives an empty cell.
  const std::size_t space = date.find(' ');
  if (space == std::string::npos) return "<td class=\"date\">" + Html(date) + "</td>";
  return "<td class=\"date\"><span class=\"nowrap\">" + Html(date.substr(0, space)) + "</span> <span class=\"nowrap\">" +
         Html(date.substr(space + 1)) + "</span></td>";
}

// A column heading, shortened on a narrow screen ("Wins", "W").
std::string Heading(const char* text, const char* shortText, bool number = true) {
  // Both texts are always in the page and the style sheet shows one of them; the short one is
  // hidden from screen readers so that a heading is not read twice. The texts are inserted
  // unescaped, so they must be literals fit for HTML.
  return std::string(number ? "<th class=\"n\">" : "<th>") + "<span class=\"long\">" + text +
         "</span><span class=\"short\" aria-hidden=\"true\">" + shortText + "</span></th>";
}

// A source's text to show: UTF-8 as it is, other bytes as the names are
// read (Windows-1251), line by line.
std::string DecodeSource(const std::string& text) {
  // The test is made on the whole text: one byte sequence that is not UTF-8 sends every line
  // through DecodeName.
  if (IsUtf8(text)) return text;
  std::string out;
  std::size_t start = 0;
  // The last line may lack a newline, so find's npos is brought down to the text's size. A newline
  // is added back only where one was found, so the text ends as it did before. Setting start one
  // past the end stops the loop, also for an empty text.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    // DecodeName is given pieces of ten bytes at most: a line of 25 bytes goes in as 10, 10 and 5.
    // The inner minimum keeps the last piece from taking in the newline.
    for (std::size_t i = start; i < end; i += 10) out += DecodeName(text.substr(i, std::min<std::size_t>(10, end - i)));
    if (end < text.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

// The page of a pair's rounds, named by both digests, the first sorting first.
std::string PairPage(const TStanding& a, const TStanding& b) {
  // Gives the same name for (a, b) and (b, a), so both cells of a pair in the head-to-head table
  // lead to one page.
  const bool first = a.Digest < b.Digest;
  return "pair-" + ShortDigest(first ? a.Digest : b.Digest) + "-" + ShortDigest(first ? b.Digest : a.Digest) + ".html";
}

// The caller must pass the program with the smaller digest as a: it plays in slot 1, and PairPage
// puts its digest first in the page's name. PairRounds plays the rounds again on each call, so the
// cost grows with rules.Rounds.
std::string PairBody(const THillRules& rules, const TEntrant& a, const TEntrant& b) {
  std::ostringstream body;
  body << "<h1>" << Html(a.Name) << " against " << Html(b.Name) << "</h1>\n<p class=\"rules\">" << rules.Rounds
       << " rounds; " << Html(a.Name) << " plays in game slot 1. Each round's link plays it in the browser.</p>\n"
       << "<div class=\"scroll\"><table id=\"rounds\">\n<thead><tr><th class=\"n\">Round</th><th class=\"n\">Seed</th>"
          "<th>Winner</th><th class=\"n\">Cycles</th><th></th></tr></thead>\n<tbody>\n";
  // Winner is a slot number: 0 is a draw, 1 is a, and anything else is shown as b. The watch link
  // names the programs in the same order, so that the slots agree with the table.
  for (const TPairRound& r : PairRounds(rules, a, b))
    body << "<tr data-winner=\"" << r.Winner << "\" data-cycles=\"" << r.Cycles << "\"><td class=\"n\">" << r.Number
         << "</td><td class=\"n\">" << r.Seed << "</td><td>"
         << (r.Winner == 0 ? std::string("draw") : Html(r.Winner == 1 ? a.Name : b.Name)) << "</td><td class=\"n\">"
         << r.Cycles << "</td><td><a class=\"watch\" href=\"" << Html(WatchLink(rules, r.Seed, {&a, &b}))
         << "\">watch</a></td></tr>\n";
  body << "</tbody></table></div>\n";
  return body.str();
}

// The # marks a register: 5 is shown as #5 when it names one and as 5 when it is a plain value.
std::string Operand(int value, bool isReg) { return (isReg ? "#" : "") + std::to_string(value); }

// A score and its margin, "41.3 ± 2.9": the 95 % interval of its mean.
std::string ScoreCell(const TStanding& s) {
  return "<td class=\"n\">" + play::FixedText(s.Score(), 1) + " <span class=\"margin\">&plusmn; " +
         play::FixedText(s.Margin(), 1) + "</span></td>";
}

}  // namespace

std::string ProgramPage(const std::string& digest) {
  // A file name only from hex the store has checked: never a path.
  if (!IsProgramDigest(digest)) throw THillError("a page's name asked of what is not a program's digest");
  // Takes the 16 characters after the colon. Without a colon, npos + 1 wraps round to 0 and the
  // digest is read from its start.
  return "program-" + digest.substr(digest.find(':') + 1, 16) + ".html";
}

// Commit is reached only after Write has succeeded. A TFileError from any of the three steps comes
// out as a THillError with the path in front, so callers have one type to catch.
void WriteWholeFile(const std::string& path, const std::string& bytes) {
  try {
    TOutputFile file(path);
    file.Write(bytes);
    file.Commit();
  } catch (const TFileError& e) {
    throw THillError(e.Path() + ": " + e.what());
  }
}

std::vector<std::string> WriteSite(const THillStore& store, const std::string& dir) {
  // The files are written together once all are made: what an earlier site
  // here wrote and this one does not (a page of a program that has left) is
  // removed then. The hall of fame is to write such pages, each saying
  // plainly that its program is a former member, for as long as it lists
  // them.
  TOutputFolder folder(dir, kSiteList, {store.Path()});
  std::vector<std::string> written;
  // The default links are unserved, so the pages link to each other by file name and the pages of
  // pairs are included.
  for (const auto& [name, bytes] : RenderSite(store, TSiteLinks{})) {
    folder.Add(name, bytes);
    written.push_back(name);
  }
  // The browser player beside the pages, so that the site plays its rounds
  // offline from file:// as well.
  for (const TPlayerAsset& asset : PlayerAssets()) {
    folder.Add(std::string(asset.Name), std::string(asset.Bytes));
    written.emplace_back(asset.Name);
  }
  folder.Commit();
  return written;
}

// Returns the pages in the order they are made, each under its file name even when served; only
// the links inside them change with links. An exception on the way leaves the caller with no pages
// at all.
std::vector<std::pair<std::string, std::string>> RenderSite(const THillStore& store, const TSiteLinks& links) {
  store.BeginRead();
  const THillRules rules = store.Rules();
  const std::vector<TStanding> standings = CurrentStandings(store, rules);
  const std::vector<TChallengeRecord> history = store.History();
  // Holds the present members only, and link relies on that: an id found here has a page, any
  // other has none.
  std::map<std::int64_t, TEntrant> entrants;
  for (const TStanding& s : standings) entrants.emplace(s.Program, store.Entrant(s.Program));
  std::map<std::int64_t, std::pair<std::string, std::string>> everyone;
  // Covers programs that are no longer members too, as the history names them after they have
  // left.
  for (auto& [id, name, author] : store.ProgramNames()) everyone[id] = {std::move(name), std::move(author)};
  store.Commit();
  // Called between the two read transactions, while neither of them is open.
  const std::vector<TFameEntry> fame = HallOfFame(store);
  store.BeginRead();
  // Each result is kept under both orders, so three members give six entries and a lookup need not
  // sort its ids. Which side is A does not follow from the key but from the digests, as against
  // works out. On a melee hill the map stays empty.
  std::map<std::pair<std::int64_t, std::int64_t>, TPairResult> pairs;
  if (!rules.Melee)
    for (const TStanding& a : standings)
      for (const TStanding& b : standings)
        if (a.Program != b.Program)
          if (const auto p = store.Pair(a.Program, b.Program, rules.Rounds)) pairs[{a.Program, b.Program}] = *p;
  store.Commit();

  std::vector<std::pair<std::string, std::string>> written;
  const auto Page = [&](const std::string& title, const std::string& body) { return SitePage(links, title, body); };
  const auto write = [&](const std::string& name, const std::string& html) { written.emplace_back(name, html); };
  // Takes plain text and returns HTML. A program that is not a member gets its escaped name alone,
  // because no page is written for it.
  const auto link = [&](std::int64_t program, const std::string& text) {
    if (!entrants.contains(program)) return Html(text);
    return "<a href=\"" + links.Page(ProgramPage(entrants.at(program).Digest)) + "\">" + Html(text) + "</a>";
  };
  // A member's wins, draws and losses against another, and its points.
  const auto against = [&](const TStanding& a, const TStanding& b) {
    // The side with the smaller digest is A, so wins and losses are swapped when a is the other
    // one. With 50 wins and 20 draws the points are 3 * 50 + 20 = 170. The lookup throws when the
    // pair has no stored result, so this must not be called on a melee hill.
    const TPairResult& p = pairs.at({a.Program, b.Program});
    const bool first = a.Digest < b.Digest;
    const std::int64_t wins = first ? p.AWins : p.BWins, losses = first ? p.BWins : p.AWins;
    return std::array<std::int64_t, 4>{wins, p.Draws, losses, 3 * wins + p.Draws};
  };

  {
    std::ostringstream body;
    body << "<h1>The hill</h1>\n<p class=\"rules\">" << RulesLine(rules, standings.size()) << "</p>\n"
         << "<div class=\"scroll\"><table id=\"standings\">\n<thead><tr>" << Heading("Place", "#")
         << "<th>Name</th><th>Author</th>" << Heading("Score", "%") << Heading("Wins", "W") << Heading("Draws", "D")
         << Heading("Losses", "L") << Heading("Age", "Age") << "<th>Entered</th></tr></thead>\n<tbody>\n";
    // All names are counted before the first row is written, so that the first of two members with
    // the same name also gets its author and date beside it.
    std::map<std::string, int> shown;  // names, and how many members show each
    for (const TStanding& s : standings) ++shown[s.Name];
    for (const TStanding& s : standings)
      body << "<tr><td class=\"n\">" << s.Place << "</td><td>" << link(s.Program, s.Name)
           << (shown[s.Name] > 1 ? " <span class=\"who\">(by " + Author(s.Author) + ", " + Html(s.Entered) + ")</span>" : "")
           << "</td><td>" << Author(s.Author) << "</td>" << ScoreCell(s) << "<td class=\"n\">" << s.Wins
           << "</td><td class=\"n\">" << s.Draws << "</td><td class=\"n\">" << s.Losses << "</td><td class=\"n\">"
           << s.Age << "</td>" << DateCell(s.Entered) << "</tr>\n";
    body << "</tbody></table></div>\n";
    if (standings.empty()) body << "<p>No program has challenged the hill yet.</p>\n";
    body << (rules.Survival ? "<p>Score: in each round of the field a program takes 3 points times the share of the "
                              "others it outlasted (the winner 3, the first out 0); its points as a percentage of the "
                              "most it could take."
                            : "<p>Score: the points a program took from the other members (3 a win, 1 a draw) as a "
                              "percentage of the most it could take.")
         << " &plusmn;: the 95&nbsp;% interval of its mean points a round; two scores closer than their margins "
            "may swap places on another set of rounds. Age: the challenges it has survived.</p>\n";
    write("index.html", Page("The hill: standings", body.str()));
  }
  {
    std::ostringstream body;
    body << "<h1>Head to head</h1>\n";
    if (rules.Melee) {
      body << "<p>A melee hill plays no pairs: every challenge puts the whole field in one arena. The standings show "
              "each member's rounds in the last field.</p>\n";
    } else {
      body << "<p class=\"rules\">Each cell: the row's wins, draws and losses against the column in "
           << rules.Rounds << " rounds, shaded by the row's score against it (green: all taken, red: none).</p>\n"
           << "<div class=\"scroll\"><table class=\"matrix\" id=\"pairs\">\n<thead><tr><th></th>";
      for (const TStanding& s : standings) body << "<th class=\"n\" title=\"" << Html(s.Name) << "\">" << s.Place << "</th>";
      body << "</tr></thead>\n<tbody>\n";
      for (const TStanding& a : standings) {
        body << "<tr><th>" << a.Place << ". " << link(a.Program, a.Name) << "</th>";
        for (const TStanding& b : standings) {
          if (a.Program == b.Program) {
            body << "<td class=\"self\"></td>";
            continue;
          }
          const auto r = against(a, b);
          // Widened before the multiplication, so that it is not done in int. At 3 points a round,
          // 100 rounds make 300, which both the shade and the percentage are measured against.
          const std::int64_t most = 3 * static_cast<std::int64_t>(rules.Rounds);
          body << "<td class=\"" << Shade(r[3], most) << "\" title=\"" << Html(a.Name) << " against "
               << Html(b.Name) << ": " << Percent(r[3], most) << "%\"><a href=\"" << links.Page(PairPage(a, b)) << "\">"
               << r[0] << '-' << r[1] << '-' << r[2] << "</a></td>";
        }
        body << "</tr>\n";
      }
      body << "</tbody></table></div>\n";
    }
    write("pairs.html", Page("The hill: head to head", body.str()));
  }
  // Each pair's rounds, played again from their seeds, each linked to the
  // player; the player's files and the programs it resolves lie beside.
  std::vector<const TEntrant*> members;
  // The pointers lead into entrants, which is not changed from here on, so they stay valid for
  // ProgramsScript.
  for (const auto& [id, e] : entrants) members.push_back(&e);
  // The test on the digests takes each pair once, three pages for three members, and hands
  // PairBody the smaller digest first, as the page's name requires. A served site skips this
  // because each page means playing its rounds again.
  if (!links.Served)
    for (const TStanding& a : standings)
      for (const TStanding& b : standings)
        if (!rules.Melee && a.Digest < b.Digest)
          write(PairPage(a, b), Page("The hill: " + a.Name + " against " + b.Name,
                                     PairBody(rules, entrants.at(a.Program), entrants.at(b.Program))));
  // Made for a served site and for a melee hill as well, as it holds the members and not the
  // pairs.
  write("programs.js", ProgramsScript(members));
  {
    std::ostringstream body;
    body << "<h1>History</h1>\n<div class=\"scroll\"><table id=\"history\">\n<thead><tr><th class=\"n\">#</th>"
            "<th>Date (UTC)</th><th>Challenger</th><th>Author</th><th>Result</th><th class=\"n\">Score</th>"
            "<th>Against (wins-draws-losses)</th><th>Left the hill</th></tr>"
            "</thead>\n<tbody>\n";
    // Walks the store's list from its end to its start.
    for (auto c = history.rbegin(); c != history.rend(); ++c) {
      // An id without a name gets an empty entry and so a blank name, not an exception. The
      // references stay valid while later lookups add entries, since a std::map does not move its
      // elements.
      const auto& [name, author] = everyone[c->Program];
      body << "<tr id=\"c" << c->Id << "\"><td class=\"n\">" << c->Id << "</td>" << DateCell(c->Date) << "<td>"
           << link(c->Program, name) << "</td><td>" << Author(author) << "</td><td>"
           << (c->Withdrawal ? std::string("withdrawn")
               : c->Place    ? "place " + std::to_string(*c->Place)
                             : std::string("did not get on"))
           << "</td>";
      // A challenge for which no score can be given shows a dash, which keeps the columns in line.
      if (const auto score = ChallengeScore(*c, rules)) body << ScoreCell(*score);
      else body << "<td class=\"n\">&ndash;</td>";
      body << "<td class=\"against\">";
      bool first = true;
      for (const TMeleeResult& r : c->Results) {
        // In a melee the challenger is in the field itself, and its own result does not belong
        // under Against.
        if (rules.Melee && r.Program == c->Program) continue;
        body << (first ? "" : ", ") << link(r.Program, everyone[r.Program].first) << "&nbsp;" << r.Wins << '-'
             << r.Draws << '-' << r.Losses;
        // The comma depends on this flag and not on the position, because the first result may
        // have been skipped above.
        first = false;
      }
      body << "</td><td>";
      for (std::size_t i = 0; i < c->Left.size(); ++i)
        body << (i > 0 ? ", " : "") << link(c->Left[i].first, everyone[c->Left[i].first].first);
      body << "</td></tr>\n";
    }
    body << "</tbody></table></div>\n";
    if (history.empty()) body << "<p>No challenge yet.</p>\n";
    if (rules.Melee) body << "<p>Against: on a melee hill, each program's rounds in the challenge's field.</p>\n";
    write("history.html", Page("The hill: history", body.str()));
  }
  {
    std::ostringstream body;
    body << "<h1>Hall of fame</h1>\n<p class=\"rules\">Every program that ever challenged the hill.</p>\n"
         << "<div class=\"scroll\"><table id=\"fame\">\n<thead><tr><th>Name</th><th>Author</th>"
         << Heading("Best place", "Best") << Heading("Now", "Now") << Heading("Challenges survived", "Surv.")
         << "<th>Entered</th><th>Left</th></tr></thead>\n<tbody>\n";
    // A present place is looked at before Left, so a member now on the hill is shown as such
    // whatever Left holds. With no place, an empty Left means that the program never got on.
    for (const TFameEntry& e : fame)
      body << "<tr><td>" << link(e.Program.Id, e.Program.Name) << "</td><td>" << Author(e.Program.Author)
           << "</td><td class=\"n\">" << (e.BestPlace ? std::to_string(*e.BestPlace) : "&ndash;")
           << "</td><td class=\"n\">" << (e.Place ? std::to_string(*e.Place) : "&ndash;") << "</td><td class=\"n\">"
           << e.Survived << "</td>" << DateCell(e.Program.Entered)
           << (e.Place ? "<td>on the hill</td>" : e.Left.empty() ? "<td>never got on</td>" : DateCell(e.Left))
           << "</tr>\n";
    body << "</tbody></table></div>\n";
    if (fame.empty()) body << "<p>No program has challenged the hill yet.</p>\n";
    write("fame.html", Page("The hill: hall of fame", body.str()));
  }
  for (const TStanding& s : standings) {
    const TEntrant& e = entrants.at(s.Program);
    auto code = std::make_unique<TProgram>();
    // Returns the number of entries read; they are numbered from 1, and the listing below runs
    // from 1 to n.
    const int n = ReadProgramBytes(e.Text, *code);
    std::ostringstream body;
    // Replaces the five characters of .html, so the program file and the page share the same
    // digits, which TSiteLinks::Page relies on for both addresses.
    const std::string prg = ProgramPage(s.Digest).substr(0, ProgramPage(s.Digest).size() - 5) + ".prg";
    // These are the program's own bytes, not HTML, and go into the same list as the pages.
    write(prg, e.Text);
    body << "<h1>" << Html(s.Name) << "</h1>\n<p class=\"rules\">Place " << s.Place << ", score <span id=\"score\">"
         << play::FixedText(s.Score(), 1) << " &plusmn; " << play::FixedText(s.Margin(), 1) << "</span>, age " << s.Age
         << ". By " << Author(s.Author) << ", entered " << Html(s.Entered) << ". <code>" << Html(s.Digest)
         << "</code></p>\n<p><a id=\"prg\" href=\"" << links.Page(prg) << "\" download>The program file (.prg)</a></p>\n";
    if (!e.Source.empty())
      body << "<h2>Source</h2>\n<pre class=\"source\" id=\"source\">" << Html(DecodeSource(e.Source)) << "</pre>\n";
    body << "<h2>Listing</h2>\n<div class=\"scroll\"><table class=\"listing\">\n";
    for (int entry = 1; entry <= n; ++entry) {
      const TInstruction& i = code->Code[entry];
      // What check shows beside the entry: where a jmp lands, what a crt copies.
      std::string shown = EntryNote(*code, entry);
      std::string cell = Html(shown);
      // Only a note made of the arrow and digits alone can become a link; other notes stay as
      // escaped text. The digits start at position 3, so "-> 12" gives target 12.
      if (shown.starts_with("-> ") && shown.find_first_not_of("0123456789", 3) == std::string::npos) {
        const int target = std::stoi(shown.substr(3));
        // Row e12 exists only if the program has at least 12 entries. A target outside 1 to n
        // keeps its plain text, so no link leads to a missing row.
        if (target >= 1 && target <= n) cell = "&rarr; <a href=\"#e" + shown.substr(3) + "\">" + shown.substr(3) + "</a>";
      }
      body << "<tr id=\"e" << entry << "\"><td class=\"n\">" << entry << "</td><td>" << Html(DecodeName(i.Op.View()))
           << "</td><td>" << Operand(i.A, i.AIsReg != 0) << ", " << Operand(i.B, i.BIsReg != 0) << "</td><td>" << cell
           << "</td></tr>\n";
    }
    body << "</table></div>\n<h2>Results</h2>\n";
    if (rules.Melee) {
      body << "<p>In the last field of " << rules.Rounds << " rounds: " << s.Wins << " wins, " << s.Draws
           << " draws, " << s.Losses << " losses.</p>\n";
    } else {
      body << "<div class=\"scroll\"><table id=\"results\">\n<thead><tr><th>Against</th><th class=\"n\">Wins</th>"
              "<th class=\"n\">Draws</th><th class=\"n\">Losses</th><th class=\"n\">Score</th></tr></thead>\n<tbody>\n";
      for (const TStanding& other : standings) {
        if (other.Program == s.Program) continue;
        // Counted from the side of the page's program, so the same pair shows wins and losses
        // swapped on the other member's page.
        const auto r = against(s, other);
        body << "<tr><td>" << other.Place << ". " << link(other.Program, other.Name) << "</td><td class=\"n\">" << r[0]
             << "</td><td class=\"n\">" << r[1] << "</td><td class=\"n\">" << r[2] << "</td><td class=\"n\">"
             << Percent(r[3], 3 * static_cast<std::int64_t>(rules.Rounds)) << "</td></tr>\n";
      }
      body << "</tbody></table></div>\n";
    }
    write(ProgramPage(s.Digest), Page("The hill: " + s.Name, body.str()));
  }
  return written;
}

// Needs no prepared pages: it finds the two members by their short digests and plays their rounds
// when asked.
std::optional<std::string> PairSitePage(const THillStore& store, const TSiteLinks& links, std::string_view a,
                                        std::string_view b) {
  store.BeginRead();
  const THillRules rules = store.Rules();
  std::optional<TEntrant> first, second;
  for (const TMember& m : store.Members()) {
    TEntrant e = store.Entrant(m.Program);
    // If a and b are the same, every match goes to first and second stays empty, so the answer is
    // none.
    if (ShortDigest(e.Digest) == a) first = e;
    else if (ShortDigest(e.Digest) == b) second = std::move(e);
  }
  // Closed before the rounds are played, so the read transaction does not last as long as they do.
  store.Commit();
  // The two digests in the wrong order give none, not the page with the sides exchanged, so a pair
  // has one address and the smaller digest plays in slot 1, as in a written site.
  if (rules.Melee || !first || !second || !(first->Digest < second->Digest)) return std::nullopt;
  return SitePage(links, "The hill: " + first->Name + " against " + second->Name, PairBody(rules, *first, *second));
}

}  // namespace tavik::hill
