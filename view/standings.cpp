/*
 * Decides which program stands in which row and paints the table from that. DrawStandings gets the
 * order from StandingsOrder on each call and keeps nothing between frames. Rows and programs both
 * count from 1 while the arrays of the order count from 0, so row n is read from Program[n - 1],
 * and that number then indexes the match's own tables.
 */
#include "view/standings.h"

#include <utility>

#include "view/texts.h"

namespace tavik {

namespace {
constexpr int kStandingsRight = 710;  // the client area's width
}  // namespace

TStandingsOrder StandingsOrder(const TGameState& S, const TSession& W) {
  TStandingsOrder order;
  order.Rows = S.ProgramCount;
  order.Ranked = W.Running && !W.TournamentMode;
  std::array<std::int32_t, kMaxPrograms> key{};
  for (int p = 0; p < order.Rows; ++p) {
    key[p] = S.LiveCount[p + 1];
    order.Program[p] = p + 1;
  }
  if (!order.Ranked) return order;
  // Every pair both ways, not only b > a: this leaves the counts descending
  // and fixes where equal counts end up.
  for (int a = 0; a < order.Rows; ++a) {
    for (int b = 0; b < order.Rows; ++b) {
      // Counts and program numbers are exchanged together, or a row would show the wrong program.
      // With counts 1, 1, 2 the last pass swaps the first and third, giving 2, 1, 1 for programs
      // 3, 2, 1: of the two equal ones, program 2 now stands before program 1.
      if (key[a] > key[b]) {
        std::swap(key[a], key[b]);
        std::swap(order.Program[a], order.Program[b]);
      }
    }
  }
  return order;
}

void DrawStandings(TCanvas& Canvas, const TGameState& S, const TSession& W, const TScenePictures& Pictures) {
  if (S.ProgramCount == 0) return;
  Canvas.SetFontColor(kWhite);
  Canvas.SetBrushClear();
  Canvas.TextOut(424, 8, TWindowTexts::StandingsHeader());

  const TStandingsOrder order = StandingsOrder(S, W);
  for (int n = 1; n <= order.Rows; ++n) {
    const int k = order.Program[n - 1];
    const TProgram& program = S.Programs[k];
    const int top = StandingsRowTop(n);
    // Asked of ranked rows only, so an idle table or a tournament highlights nothing.
    if (order.Ranked && S.LiveCount[k] == 0) {
      Canvas.SetBrushClear();
      Canvas.SetPenColor(kWhite);
      Canvas.StretchDraw(426, top, 700, top + 14, Pictures.BGWiner);
      Canvas.Rectangle(426, top, 700, top + 14);
    }
    Canvas.SetBrushClear();
    Canvas.SetPenColor(kWhite);
    Canvas.TextOut(437, top, QString::number(n));
    Canvas.TextOut(490, top, QString::number(k) + u':');
    // Each text within its column, two pixels short of the next one.
    Canvas.TextOutWithin(510, top, 600 - 2 - 510, ProgramNameText(program));
    Canvas.TextOutWithin(600, top, 662 - 2 - 600, QString::number(S.LiveCount[k]));
    Canvas.TextOutWithin(662, top, kStandingsRight - 662, QString::number(program.MaxGeneration));
    Canvas.SetBrushColor(program.Color);
    Canvas.Rectangle(478, top + 2, 488, top + 12);
  }
}

}  // namespace tavik
