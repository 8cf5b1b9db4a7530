/*
 * Turns the tallies of a run into its final output, for a match just played and for merged shards
 * alike. The JSON form lists programs by slot and returns early; the table form sorts them by
 * score, gives tied programs one place, and adds the head-to-head table for a pairs run. Both call
 * the standings partial when fewer rounds were tallied than planned.
 */
#include "cli/match_report.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "cli/game_setup.h"
#include "cli/output_text.h"

namespace tavik::cli {

namespace {

using play::DelaysJson;
using play::TPairTally;
using play::TRunHeader;
using play::TTally;
using play::TTotals;

// The head-to-head table: each row a program, each column an opponent, each
// cell the row's wins-draws-losses against it.
std::string HeadToHead(const TTotals& totals, const std::vector<std::string>& names) {
  const std::size_t n = names.size();
  // A pair is looked up with its smaller index first, so cells below the diagonal swap the wins.
  // If the first program beat the second 5 times, lost 3 and drew 2, row 1 shows "5-2-3" and row 2
  // shows "3-2-5".
  auto cell = [&](std::size_t row, std::size_t column) {
    if (row == column) return std::string("-");
    const bool first = row < column;
    const TPairTally p = first ? totals.Pair(row, column) : totals.Pair(column, row);
    return std::to_string(first ? p.AWins : p.BWins) + "-" + std::to_string(p.Draws) + "-" +
           std::to_string(first ? p.BWins : p.AWins);
  };
  // All columns share the width of the widest cell plus two blanks, and at least five: "10-0-2"
  // has six characters and makes every column eight wide.
  std::size_t width = 5;
  for (std::size_t r = 0; r < n; ++r)
    for (std::size_t c = 0; c < n; ++c) width = std::max(width, cell(r, c).size() + 2);
  std::ostringstream out;
  out << "\nhead to head (wins-draws-losses of the row against the column):\n"
      << std::left << std::setw(6) << "slot" << std::setw(12) << "name" << std::right;
  for (std::size_t c = 0; c < n; ++c) out << std::setw(static_cast<int>(width)) << c + 1;
  out << '\n';
  for (std::size_t r = 0; r < n; ++r) {
    // PadRight does not cut, so a name longer than 12 columns pushes its own row to the right.
    out << std::left << std::setw(6) << r + 1 << PadRight(InlineText(names[r]), 12) << std::right;
    for (std::size_t c = 0; c < n; ++c) out << std::setw(static_cast<int>(width)) << cell(r, c);
    out << '\n';
  }
  return out.str();
}

}  // namespace

std::string FormatStandings(const TRunHeader& run, const TTotals& totals, std::uint64_t planned, double seconds,
                            bool json) {
  const std::size_t n = run.Files.size();
  const bool partial = totals.Rounds < planned;
  // An empty line here also decides that the JSON has no "settings" entry.
  const std::string delays = DelaysLine(run.Delays, run.Settings);
  if (json) {
    Json list = Json::array();
    // Programs stay in slot order, so that the numbers in "pairs" refer to the slots given here;
    // no place is worked out for JSON.
    for (std::size_t i = 0; i < n; ++i) {
      const TTally& t = totals.Tally[i];
      list.push_back({{"slot", i + 1},
                      {"file", JsonText(run.Files[i])},
                      {"name", run.Names[i]},
                      {"wins", t.Wins},
                      {"draws", t.Draws},
                      {"losses", t.Losses},
                      {"score", t.Score()}});
    }
    // This "rounds" is the number the run was asked for; the one under "stats" is the number
    // actually tallied.
    Json document = {{"seed", run.Seed}, {"rounds", run.Rounds}, {"programs", list}};
    if (run.Pairs) {
      Json pairs = Json::array();
      // Each pair appears once, smaller slot first: three programs give 1-2, 1-3 and 2-3.
      for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a + 1; b < n; ++b) {
          const TPairTally p = totals.Pair(a, b);
          pairs.push_back({{"a", a + 1}, {"b", b + 1}, {"a_wins", p.AWins}, {"draws", p.Draws}, {"b_wins", p.BWins}});
        }
      document["pairs"] = pairs;
    }
    if (!delays.empty()) document["settings"] = {{"file", JsonText(run.Settings)}, {"delays", DelaysJson(run.Delays)}};
    document["stats"] = {{"rounds", totals.Rounds},
                         {"cycles", totals.Stats.Cycles},
                         {"cycles_run", totals.Stats.CyclesRun()},
                         {"cycles_skipped", totals.Stats.CyclesSkipped},
                         {"machine_turns", totals.Stats.MachineTurns},
                         {"cycles_by_way", {{"order", totals.Stats.CyclesGiven[0]},
                                            {"grouped", totals.Stats.CyclesGiven[1]},
                                            {"wide", totals.Stats.CyclesGiven[kGivenWide]}}},
                         {"seconds", seconds}};
    if (run.Shards > 1) document["shard"] = {run.Shard, run.Shards};
    // The key is present only for a partial run, so a reader must take its absence as a full one.
    if (partial) {
      document["partial"] = true;
      document["stats"]["rounds_cut_short"] = totals.RoundsCutShort;
    }
    return Dump(document);
  }

  // Indices are sorted instead of the tallies, so each row can still find its slot, name and file.
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  // The sort is stable, so programs with equal scores keep their slot order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return totals.Tally[a].Score() > totals.Tally[b].Score(); });
  std::ostringstream out;
  out << delays;
  out << std::left << std::setw(6) << "place" << std::setw(6) << "slot" << std::setw(12) << "name" << std::right
      << std::setw(6) << "wins" << std::setw(7) << "draws" << std::setw(8) << "losses" << std::setw(7) << "score"
      << "  file\n";
  // Equal scores share a place, and the next place is counted past them
  // (1, 2, 2, 4).
  std::size_t place = 0;
  for (std::size_t rank = 0; rank < n; ++rank) {
    const std::size_t i = order[rank];
    const TTally& t = totals.Tally[i];
    // A row with the score of the row above keeps its place. Scores 9, 7, 7, 4 give the third row
    // place 2 again, and the fourth gets rank 3 + 1 = 4. Testing for the first row comes first
    // because it has no row above to compare with.
    if (rank == 0 || t.Score() != totals.Tally[order[rank - 1]].Score()) place = rank + 1;
    out << std::left << std::setw(6) << place << std::setw(6) << i + 1 << PadRight(InlineText(run.Names[i]), 12)
        << std::right << std::setw(6) << t.Wins << std::setw(7) << t.Draws << std::setw(8) << t.Losses
        << std::setw(7) << t.Score() << "  " << InlineText(run.Files[i]) << '\n';
  }
  if (run.Pairs) out << HeadToHead(totals, run.Names);
  // A shard's standings are of its own rounds only.
  if (run.Shards > 1) out << "shard " << run.Shard << "/" << run.Shards << ": ";
  out << "seed " << run.Seed << ", " << totals.Rounds << " rounds, " << totals.Stats.Cycles << " cycles";
  // A draw that is certain early is not played out; its cycles count all the same.
  if (totals.Stats.CyclesSkipped > 0) out << " (" << totals.Stats.CyclesSkipped << " skipped as certain draws)";
  // The fixed format stays set on the stream, but the numbers written after this are whole and are
  // not changed by it.
  out << ", " << totals.Stats.MachineTurns << " machine turns, " << std::fixed << std::setprecision(3) << seconds
      << " s\n";
  if (partial) {
    out << "partial: stopped after " << totals.Rounds << " of " << planned << " rounds";
    // Rounds cut short are named apart because the played count on this line leaves them out.
    if (totals.RoundsCutShort > 0)
      out << "; " << totals.RoundsCutShort << (totals.RoundsCutShort == 1 ? " round" : " rounds")
          << " cut short and not counted";
    out << "\n";
  }
  return out.str();
}

}  // namespace tavik::cli
