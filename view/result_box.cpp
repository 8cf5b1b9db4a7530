/*
 * Turns a match into the few figures the result box reports, those into lines of text, and the
 * lines into a box at the centre of the back buffer. The figures are copied out first, so the
 * drawing needs neither the match nor the session and can repeat the same box frame after frame.
 */
#include "view/result_box.h"

#include "view/texts.h"

namespace tavik {

TResultFigures ResultFigures(const TGameState& S, const TSession& W) {
  TResultFigures result;
  result.Seconds = W.ElapsedSeconds;
  result.Cycles = S.CycleCount;
  // The winner's name, colour and generations are the loaded program's, not
  // a machine's copy.
  if (S.IsDraw || S.Winner == 0) {
    // Winner stays 0 and the name, colour and generations keep their defaults, so a reader has to
    // test IsDraw before using them. Programs count from 1, which leaves 0 free to mean none.
    result.IsDraw = true;
    return result;
  }
  const TProgram& winner = S.Programs[S.Winner];
  result.Winner = S.Winner;
  result.WinnerName = ProgramNameText(winner);
  result.WinnerColor = winner.Color;
  result.Generations = winner.MaxGeneration;
  return result;
}

QStringList ResultBoxLines(const TResultFigures& Result) {
  QStringList lines;
  lines << (Result.IsDraw ? TWindowTexts::DrawLine()
                          : TWindowTexts::WinnerLine(Result.Winner, Result.WinnerName));
  lines << TWindowTexts::ResultSecondsLine(Result.Seconds);
  lines << TWindowTexts::ResultCyclesLine(Result.Cycles);
  if (!Result.IsDraw) lines << TWindowTexts::ResultGenerationsLine(Result.Generations);
  return lines;
}

void DrawResultBox(TCanvas& Canvas, const TResultFigures& Result, const TScenePictures& Pictures,
                   int BufferWidth, int BufferHeight) {
  const int cx = BufferWidth / 2, cy = BufferHeight / 2;
  Canvas.StretchDraw(cx - 200, cy - 100, cx + 200, cy + 100, Pictures.BG);
  Canvas.SetBrushClear();
  Canvas.SetPenColor(kWhite);
  Canvas.Rectangle(cx - 200, cy - 100, cx + 200, cy + 100);
  Canvas.SetFontColor(kWhite);
  if (!Result.IsDraw) {
    Canvas.SetBrushColor(Result.WinnerColor);
    Canvas.Rectangle(cx - 190, cy - 88, cx - 180, cy - 78);
  }
  Canvas.SetBrushClear();
  const QStringList lines = ResultBoxLines(Result);
  // A win's four lines start at cy - 90, - 75, - 60 and - 45; a draw ends after the third.
  for (int i = 0; i < lines.size(); ++i) Canvas.TextOut(cx - 175, cy - 90 + 15 * i, lines[i]);
}

}  // namespace tavik
