/*
 * Turns scores and the results against each opponent into text and JSON for the hill commands.
 * AgainstText and AgainstJson choose the score of a row the same way: in a melee the opponent's
 * own, otherwise the challenger's against it, through Alone.
 */
#include "cli/hill_report.h"

#include <algorithm>
#include <iomanip>
#include <map>
#include <sstream>

#include "play/fixed_text.h"

namespace tavik::cli {

namespace {

// One opponent's rounds as a standing of the challenger alone against it.
hill::TStanding Alone(const hill::TAgainst& a, int rounds) {
  hill::TStanding s;
  s.Wins = a.Wins;
  s.Draws = a.Draws;
  s.Losses = a.Losses;
  // At three points a round at most, 100 rounds give 300. The cast comes first, so the product is
  // made in 64 bits.
  s.MostPoints = 3 * static_cast<std::int64_t>(rounds);
  return s;
}

}  // namespace

std::string ScoreWithMargin(const hill::TStanding& s) {
  return play::FixedText(s.Score(), 1) + " \u00b1 " + play::FixedText(s.Margin(), 1);
}

void AddScore(Json& json, const hill::TStanding& s) {
  // Read back from the printed text, so JSON and tables show the same rounded number.
  json["score"] = std::stod(play::FixedText(s.Score(), 1));
  json["score_margin"] = std::stod(play::FixedText(s.Margin(), 1));
}

std::string AuthorText(const std::string& author) { return author.empty() ? "-" : InlineText(author); }

std::string AgainstText(const std::vector<hill::TAgainst>& against, int rounds, bool melee) {
  if (against.empty()) return "";
  std::size_t nameWidth = 12;
  for (const hill::TAgainst& a : against) nameWidth = std::max(nameWidth, DisplayWidth(InlineText(a.Opponent.Name)) + 2);
  std::ostringstream out;
  // The heading is 4 wider than the names because each row begins with its place in 4 columns,
  // such as "3." and two spaces.
  out << "  " << PadRight(melee ? "the field" : "against", nameWidth + 4) << std::right << std::setw(6) << "wins"
      << std::setw(7) << "draws" << std::setw(8) << "losses" << "  " << (melee ? "its score" : "score") << '\n';
  for (const hill::TAgainst& a : against) {
    const hill::TStanding alone = melee ? a.Opponent : Alone(a, rounds);
    out << "  " << std::left << std::setw(4) << (std::to_string(a.Opponent.Place) + ".")
        << PadRight(InlineText(a.Opponent.Name), nameWidth) << std::right << std::setw(6) << a.Wins << std::setw(7) << a.Draws
        << std::setw(8) << a.Losses << "  " << ScoreWithMargin(alone) << '\n';
  }
  return out.str();
}

Json AgainstJson(const std::vector<hill::TAgainst>& against, int rounds, bool melee) {
  Json list = Json::array();
  for (const hill::TAgainst& a : against) {
    Json item = {{"name", a.Opponent.Name}, {"digest", a.Opponent.Digest}, {"place", a.Opponent.Place},
                 {"wins", a.Wins},          {"draws", a.Draws},            {"losses", a.Losses}};
    AddScore(item, melee ? a.Opponent : Alone(a, rounds));
    list.push_back(item);
  }
  return list;
}

std::vector<std::string> SharedNames(const std::vector<hill::TStanding>& standings) {
  std::map<std::string, int> count;
  for (const hill::TStanding& s : standings) ++count[s.Name];
  std::vector<std::string> shared;
  // Names are compared as stored. For the names A, B, A the digests of the first and third are
  // returned, in the order of the standings.
  for (const hill::TStanding& s : standings)
    if (count[s.Name] > 1) shared.push_back(s.Digest);
  return shared;
}

}  // namespace tavik::cli
