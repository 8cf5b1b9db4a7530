/*
 * Builds a run's report as one HTML string from the records of its generations. ReportPage writes
 * the table rows, the explanatory text and the last generation's best program, and takes the chart
 * from Plot. Plot draws the frame from the first and last record and has Series draw each curve,
 * with TAxes turning generations and scores into SVG coordinates for both. The history must be in
 * ascending order of generation, since its ends set the axis and its last record is shown as the
 * latest.
 */
#include "evolve/report.h"

#include <algorithm>

#include "base/page_text.h"
#include "play/fixed_text.h"

namespace tavik::evolve {

namespace {

using play::FixedText;

// The plot's frame: scores 0 to 100 upwards, generations left to right.
constexpr double kWidth = 720, kHeight = 360, kLeft = 48, kRight = 16, kTop = 16, kBottom = 40;

// Maps data to the plot's inner area, 656 wide and 304 high. The defaults give an empty history an
// axis from 1 to 1.
struct TAxes {
  int First = 1, Last = 1;
  double X(int generation) const {
    // At least 1, so that a run of a single generation does not divide by zero; its point lies on
    // the left edge. From generation 1 to 11, generation 6 is at 48 + 656 * 5 / 10 = 376.
    const double span = std::max(1, Last - First);
    return kLeft + (kWidth - kLeft - kRight) * (generation - First) / span;
  }
  // SVG's y grows downwards, so the score is turned round: 100 is at 16, 75 at 16 + 304 * 0.25 =
  // 92, and 0 at 320.
  static double Y(double score) { return kTop + (kHeight - kTop - kBottom) * (100.0 - score) / 100.0; }
};

// Collects the line's points and the circles in one pass, so both use the same rounded
// coordinates. The circles come after the polyline in the result and are therefore painted over
// it. Each also carries its exact generation and its score to one decimal, as data attributes and
// as a tooltip.
std::string Series(const std::vector<TGenerationRecord>& history, const TAxes& axes, bool best) {
  const char* name = best ? "best" : "mean";
  std::string points, marks;
  for (const TGenerationRecord& r : history) {
    const double score = best ? r.Best : r.Mean;
    const std::string x = FixedText(axes.X(r.Number), 1), y = FixedText(TAxes::Y(score), 1);
    points += (points.empty() ? "" : " ") + x + "," + y;
    marks += "<circle class=\"" + std::string(name) + "\" cx=\"" + x + "\" cy=\"" + y + "\" r=\"3\" data-generation=\"" +
             std::to_string(r.Number) + "\" data-score=\"" + FixedText(score, 1) + "\"><title>generation " +
             std::to_string(r.Number) + ": " + name + " " + FixedText(score, 1) + "</title></circle>\n";
  }
  return "<polyline class=\"" + std::string(name) + "\" fill=\"none\" points=\"" + points + "\"/>\n" + marks;
}

std::string Plot(const std::vector<TGenerationRecord>& history) {
  TAxes axes;
  // An empty history keeps the default axes, as front() and back() need at least one record.
  if (!history.empty()) axes = {history.front().Number, history.back().Number};
  std::string svg = "<svg id=\"scores\" viewBox=\"0 0 " + FixedText(kWidth, 0) + " " + FixedText(kHeight, 0) +
                    "\" role=\"img\" aria-label=\"best and mean score by generation\">\n";
  for (int score = 0; score <= 100; score += 25) {
    const std::string y = FixedText(TAxes::Y(score), 1);
    svg += "<line class=\"grid\" x1=\"" + FixedText(kLeft, 0) + "\" x2=\"" + FixedText(kWidth - kRight, 0) + "\" y1=\"" + y +
           "\" y2=\"" + y + "\"/><text class=\"axis\" x=\"" + FixedText(kLeft - 6, 0) + "\" y=\"" + y +
           "\" text-anchor=\"end\" dominant-baseline=\"middle\">" + std::to_string(score) + "</text>\n";
  }
  for (const int g : {axes.First, axes.Last}) {
    svg += "<text class=\"axis\" x=\"" + FixedText(axes.X(g), 1) + "\" y=\"" + FixedText(kHeight - kBottom + 18, 0) +
           "\" text-anchor=\"middle\">" + std::to_string(g) + "</text>\n";
  }
  svg += "<text class=\"axis\" x=\"" + FixedText((kLeft + kWidth - kRight) / 2, 0) + "\" y=\"" + FixedText(kHeight - 4, 0) +
         "\" text-anchor=\"middle\">generation</text>\n";
  // SVG paints in document order, so the best curve goes last and lies on top where the two meet.
  svg += Series(history, axes, false) + Series(history, axes, true);
  return svg + "</svg>\n";
}

// The class names here are those that Series, Plot and ReportPage write into their elements;
// renaming one means changing both places.
const char* const kStyle = R"css(
:root { color-scheme: light; }
body { font-family: system-ui, sans-serif; margin: 0 auto; padding: 1rem; max-width: 60rem; line-height: 1.4;
       color: #1a1a1a; background: #fdfdfb; }
h1 { font-size: 1.5rem; margin: .25rem 0 .5rem; }
h2 { font-size: 1.2rem; margin-top: 1.5rem; }
svg { width: 100%; height: auto; max-width: 45rem; }
.grid { stroke: #ddd; }
.axis { font-size: 12px; fill: #555; }
polyline.best { stroke: #0b57a4; stroke-width: 2; }
polyline.mean { stroke: #c26b00; stroke-width: 2; stroke-dasharray: 5 3; }
circle.best { fill: #0b57a4; }
circle.mean { fill: #c26b00; }
.key span { display: inline-block; width: 1.5rem; height: .25rem; vertical-align: middle; margin: 0 .3rem 0 1rem; }
.scroll { overflow-x: auto; }
table { border-collapse: collapse; }
th, td { padding: .3rem .5rem; border-bottom: 1px solid #ddd; text-align: left; white-space: nowrap; }
th { background: #f0efe9; }
td.n, th.n { text-align: right; font-variant-numeric: tabular-nums; }
pre { font-family: ui-monospace, "DejaVu Sans Mono", monospace; background: #f4f4f0; padding: .5rem; }
)css";

}  // namespace

std::string ReportPage(const std::string& title, const std::vector<TGenerationRecord>& history,
                       const TReportPlayer* player) {
  // The figures are formatted numbers and go in as they are; the program's name is free text and
  // goes through Html, so that a < in it cannot open a tag.
  std::string rows;
  for (const TGenerationRecord& r : history)
    rows += "<tr><td class=\"n\">" + std::to_string(r.Number) + "</td><td class=\"n\">" + FixedText(r.Best, 1) +
            "</td><td class=\"n\">" + FixedText(r.Mean, 1) + "</td><td class=\"n\">" + std::to_string(r.Evaluations) +
            "</td><td class=\"n\">" + std::to_string(r.StoppedEarly) + "</td><td class=\"n\">" + FixedText(r.Seconds, 1) +
            "</td><td>" + Html(r.BestName) + "</td></tr>\n";
  std::string body = "<h1>" + Html(title) + "</h1>\n";
  body += "<p>" + std::to_string(history.size()) +
          " generations. Score: the points a program took from the field, 3 a win and 1 a draw it survived, in "
          "percent of the most it could take.</p>\n";
  // The key repeats the stroke colours of polyline.best and polyline.mean in kStyle, so a change
  // of colour has to be made in both.
  body += "<p class=\"key\"><span style=\"background:#0b57a4\"></span>best<span style=\"background:#c26b00\"></span>"
          "mean of those scored in full</p>\n";
  body += Plot(history);
  body += "<h2>Generations</h2>\n<div class=\"scroll\"><table id=\"generations\">\n<thead><tr><th class=\"n\">generation</th>"
          "<th class=\"n\">best</th><th class=\"n\">mean</th><th class=\"n\">evaluations</th><th class=\"n\">stopped "
          "early</th><th class=\"n\">seconds</th><th>best program</th></tr></thead>\n<tbody>\n" +
          rows + "</tbody>\n</table></div>\n";
  if (!history.empty())
    body += "<h2>The best of generation " + std::to_string(history.back().Number) + "</h2>\n<pre id=\"best\">" +
            Html(history.back().BestText) + "</pre>\n";
  // The program travels inside the link, encoded after the #, so the page refers to no separate
  // program file. A browser keeps that part of an address to itself and does not send it in the
  // request.
  if (!history.empty() && player != nullptr) {
    const std::string folder = UrlPath(player->Folder);
    const std::string watch = folder + "/watch.html#" +
                              WatchFragment(player->Grid, 1, player->CycleLimit, player->Delays,
                                                  {"p=" + Base64Url(history.back().BestText)});
    // Html is applied to the finished address, as it stands inside a quoted attribute.
    body += "<p id=\"player\"><a href=\"" + Html(watch) + "\">Watch it in the browser</a> (alone on the run's arena), or <a href=\"" +
            Html(folder + "/play.html") + "\">play it against others</a>.</p>\n";
  }
  // kReportStart leaves the head element open; the viewport, title and style written here complete
  // and close it. It is made a std::string first because a string_view cannot be joined to text
  // with +.
  return std::string(kReportStart) +
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         Html(title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n" + body + "</body>\n</html>\n";
}

}  // namespace tavik::evolve
