#include "view/result_box.h"

#include "view/texts.h"

namespace tavik {

QStringList ResultBoxLines(const TGameState& S) {
  QStringList lines;
  const TProgram* winner = S.IsDraw || S.Winner == 0 ? nullptr : &S.Programs[S.Winner];
  if (winner) {
    lines << QString::number(S.Winner) + QStringLiteral(": ") + ProgramNameText(*winner) +
                 QStringLiteral(" победил.");
  } else {
    lines << QStringLiteral("Ничья!");
  }
  lines << QStringLiteral("Общее количество времени эмуляции: ") +
               QString::number(S.ElapsedSeconds) + QStringLiteral(" секунд.");
  lines << QStringLiteral("Общее количество циклов эмуляции: ") + QString::number(S.CycleCount) +
               u'.';
  if (winner) {
    lines << QStringLiteral("Количество поколений процессов: ") +
                 QString::number(winner->MaxGeneration) + u'.';
  }
  return lines;
}

void DrawResultBox(TCanvas& Canvas, const TGameState& S, const TScenePictures& Pictures,
                   int BufferWidth, int BufferHeight) {
  const int cx = BufferWidth / 2, cy = BufferHeight / 2;
  Canvas.StretchDraw(cx - 200, cy - 100, cx + 200, cy + 100, Pictures.BG);
  Canvas.SetBrushClear();
  Canvas.SetPenColor(kWhite);
  Canvas.Rectangle(cx - 200, cy - 100, cx + 200, cy + 100);
  Canvas.SetFontColor(kWhite);
  if (!S.IsDraw && S.Winner != 0) {
    Canvas.SetBrushColor(S.Programs[S.Winner].Color);
    Canvas.Rectangle(cx - 190, cy - 88, cx - 180, cy - 78);
  }
  Canvas.SetBrushClear();
  const QStringList lines = ResultBoxLines(S);
  for (int i = 0; i < lines.size(); ++i) Canvas.TextOut(cx - 175, cy - 90 + 15 * i, lines[i]);
}

}  // namespace tavik
