/*
 * Paints a frame back to front, each layer over the ones before it, so the order of the calls in
 * Draw decides what covers what. The steps share one canvas and its pen, brush and font colour: a
 * step either sets what it needs or relies on what Draw set just before it. Cells count from 1,
 * and cell (X, Y) starts at pixel 10 + (X - 1) * CellSize, 10 + (Y - 1) * CellSize. Between frames
 * only the figures of a shown result are kept.
 */
#include "view/scene.h"

#include "view/standings.h"
#include "view/texts.h"

#ifndef TAVIK_VERSION
// Has to be a string literal when the build sets it, since DrawBottomLines joins it to "Tavik "
// inside QStringLiteral.
#define TAVIK_VERSION "dev"
#endif
#ifndef TAVIK_HOME_PAGE
#define TAVIK_HOME_PAGE ""
#endif

namespace tavik {

namespace {

constexpr std::uint32_t kBlack = RGB(0, 0, 0);
constexpr std::uint32_t kGrey = RGB(180, 180, 180);
constexpr std::uint32_t kArenaBlue = RGB(23, 52, 79);
constexpr std::uint32_t kSlate = RGB(75, 100, 122);
constexpr std::uint32_t kRingYellow = RGB(255, 230, 0);

constexpr int kArenaOrigin = 10;  // the arena's top-left pixel, in x and y

}  // namespace

QFont SceneFont() {
  QFont font(QStringLiteral("Liberation Sans"));
  // Pixels, not points: the texts stand at fixed pixel positions, and a point size would grow or
  // shrink with the screen's resolution.
  font.setPixelSize(11);
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
  return font;
}

TSceneRenderer::TSceneRenderer(QImage& Buffer, TScenePictures Pictures, const TSceneLayout& Lay)
    : Canvas(Buffer), Pics(std::move(Pictures)), Layout(Lay) {
  // Set once here; no drawing step sets a font again, and DrawCaption measures its texts with this
  // one.
  Canvas.SetFont(SceneFont());
}

void TSceneRenderer::Draw(const TGameState& S, const TSession& W, int WindowHeight, std::optional<QPoint> Ring) {
  Canvas.Begin();
  Canvas.SetFontColor(kWhite);
  Canvas.SetBrushClear();
  // Covers the whole buffer, so nothing of the previous frame shows through.
  Canvas.StretchDraw(0, 0, Layout.BufferWidth, Layout.BufferHeight, Pics.BG);
  DrawToolbar(W);
  // For DrawArena, which sets no pen of its own: the lattice and the frame of the large arena both
  // come out in this grey.
  Canvas.SetPenColor(kGrey);
  DrawArena(S, W);
  if (W.Running) {
    DrawMachines(S, W);
  } else {
    DrawIdleDiscs(S, W);
  }
  // After the machines, because the ring reaches over the neighbouring cells and their discs would
  // cut into it.
  if (Ring) DrawRing(S, W, *Ring);
  DrawStandings(Canvas, S, W, Pics);
  DrawBottomLines(S, W, WindowHeight);
  // Two results need at least one frame without the box between them: that frame empties
  // ShownResult, which makes the next box take new figures.
  if (!W.ResultShown) ShownResult.reset();
  if (W.ResultShown) {
    if (!ShownResult) ShownResult = ResultFigures(S, W);
    DrawResultBox(Canvas, *ShownResult, Pics, Layout.BufferWidth, Layout.BufferHeight);
  } else if (W.PickerShown) {
    // Reached only without a result box; with both flags set, the box is drawn and the panel is
    // not.
    DrawPickerPanel();
  }
  Canvas.End();
}

void TSceneRenderer::DrawToolbar(const TSession& W) {
  auto draw = [this](const TButtonRect& rect, const QImage& picture) {
    Canvas.Draw(rect.Left, rect.Top, picture);
  };
  draw(Layout.OpenButtonRect, W.Running ? Pics.OpenProgUS : Pics.OpenProg);
  DrawCaption(11, 464, TWindowTexts::kOpenCaption, TWindowTexts::OpenCaption());
  draw(Layout.ClearButtonRect, Pics.ClearList);
  DrawCaption(59, 464, TWindowTexts::kClearCaption, TWindowTexts::ClearCaption());
  draw(Layout.StartButtonRect, Pics.RunProg);
  DrawCaption(114, 464, TWindowTexts::kStartCaption, TWindowTexts::StartCaption());
  if (W.Running) {
    draw(Layout.Speed1ButtonRect, Pics.Spd1);
    draw(Layout.Speed2ButtonRect, Pics.Spd2);
    draw(Layout.PauseButtonRect, Pics.Spd3);
  } else {
    draw(Layout.TournamentButtonRect, Pics.BtnTurnam);
    DrawCaption(159, 464, TWindowTexts::kTournamentCaption, TWindowTexts::TournamentCaption());
    DrawCaption(218, 428, TWindowTexts::kArenaSizeLabel, TWindowTexts::ArenaSizeLabel());
  }
}

void TSceneRenderer::DrawCaption(int X, int Y, const char* Written, const QString& Shown) {
  const QString written = QString::fromUtf8(Written);
  // Moves the text by half the difference in width, so both have the same middle: with 40 pixels
  // written and 30 shown it starts at X + 5, with 50 shown at X - 5. An untranslated caption stays
  // at X without being measured.
  Canvas.TextOut(Shown == written ? X : X + (Canvas.TextWidth(written) - Canvas.TextWidth(Shown)) / 2, Y, Shown);
}

void TSceneRenderer::DrawArena(const TGameState& S, const TSession& W) {
  // Both looks end at the same pixel: 10 + 40 * 10 and 10 + 20 * 20 are both 410.
  const int n = S.GridSize, size = W.CellSize, far = kArenaOrigin + n * size;
  if (W.ArenaStyle == 2) {
    Canvas.SetBrushColor(kArenaBlue);
    Canvas.Rectangle(kArenaOrigin, kArenaOrigin, far, far);
    // The large look has no lattice; its cells are told apart by the discs drawn over this
    // rectangle.
    return;
  }
  // A lattice; the lines of the loop reach one pixel further than the first
  // two, which closes the corners.
  Canvas.MoveTo(kArenaOrigin, kArenaOrigin);
  Canvas.LineTo(kArenaOrigin, far);
  Canvas.MoveTo(kArenaOrigin, kArenaOrigin);
  Canvas.LineTo(far, kArenaOrigin);
  for (int k = 1; k <= n; ++k) {
    const int at = kArenaOrigin + k * size;
    Canvas.MoveTo(at, kArenaOrigin);
    Canvas.LineTo(at, far + 1);
    Canvas.MoveTo(kArenaOrigin, at);
    Canvas.LineTo(far + 1, at);
  }
}

void TSceneRenderer::DrawMachines(const TGameState& S, const TSession& W) {
  const int n = S.GridSize, size = W.CellSize, half = size / 2;
  const bool small = W.ArenaStyle == 1;
  auto segment = [this](int x1, int y1, int x2, int y2) {
    Canvas.MoveTo(x1, y1);
    Canvas.LineTo(x2, y2);
  };
  for (int Y = 1; Y <= n; ++Y) {
    for (int X = 1; X <= n; ++X) {
      if (S.Arena(X, Y).Free) continue;
      // In the large look cell (3, 2) starts at 10 + 2 * 10 = 30 across and 10 + 1 * 10 = 20 down.
      const int x0 = kArenaOrigin + (X - 1) * size, y0 = kArenaOrigin + (Y - 1) * size;
      const std::uint32_t color = S.Arena.Color(X, Y);
      Canvas.SetBrushColor(color);
      Canvas.SetPenColor(small ? kWhite : color);
      Canvas.Ellipse(x0 + 1, y0 + 1, x0 + size - 1, y0 + size - 1);
      // White again for the mark: in the large look the pen still has the disc's own colour, and
      // the mark would vanish in it.
      Canvas.SetPenColor(kWhite);
      // Small cells get a chevron, large ones a single pixel on the side the
      // machine faces.
      switch (S.Arena(X, Y).Dir) {
        case kDirLeft:
          if (small) {
            // Two diagonal strokes that meet at the side faced. The plain offsets, here and in the
            // other three directions, fit the 20 pixel cell of the small look and have to change
            // with it.
            segment(x0 + 7, y0 + 13, x0 + 3, y0 + 9);
            segment(x0 + 4, y0 + 9, x0 + 8, y0 + 5);
          } else {
            segment(x0 + 2, y0 + half - 1, x0 + 3, y0 + half - 1);
          }
          break;
        case kDirUp:
          if (small) {
            segment(x0 + 13, y0 + 7, x0 + 9, y0 + 3);
            segment(x0 + 9, y0 + 4, x0 + 5, y0 + 8);
          } else {
            segment(x0 + half - 1, y0 + 2, x0 + half - 1, y0 + 3);
          }
          break;
        case kDirRight:
          if (small) {
            segment(x0 + size - 8, y0 + 13, x0 + size - 4, y0 + 9);
            segment(x0 + size - 5, y0 + 9, x0 + size - 9, y0 + 5);
          } else {
            // The 7 mirrors the 2 of the left mark within a cell of 10 pixels, numbered 0 to 9, so
            // this mark too depends on that cell size.
            segment(x0 + 7, y0 + half - 1, x0 + 8, y0 + half - 1);
          }
          break;
        case kDirDown:
          if (small) {
            segment(x0 + 13, y0 + size - 8, x0 + 9, y0 + size - 4);
            segment(x0 + 9, y0 + size - 5, x0 + 5, y0 + size - 9);
          } else {
            segment(x0 + half - 1, y0 + 7, x0 + half - 1, y0 + 8);
          }
          break;
        default:
          break;  // no mark for a direction that names no neighbour
      }
    }
  }
}

// Two yellow circles round the cell, over its neighbours' edges: seen on
// every colour of machine and on a crowded arena.
void TSceneRenderer::DrawRing(const TGameState& S, const TSession& W, QPoint Cell) {
  // A cell outside the arena gets no ring, rather than one drawn over the toolbar or the
  // standings.
  if (Cell.x() < 1 || Cell.y() < 1 || Cell.x() > S.GridSize || Cell.y() > S.GridSize) return;
  const int size = W.CellSize;
  const int x0 = kArenaOrigin + (Cell.x() - 1) * size, y0 = kArenaOrigin + (Cell.y() - 1) * size;
  // Without this the circles would be filled and hide the machine they mark.
  Canvas.SetBrushClear();
  Canvas.SetPenColor(kRingYellow);
  // For a 10 pixel cell starting at 30 this circle spans 26 to 44 and the next one 27 to 43, which
  // together make a line two pixels thick.
  Canvas.Ellipse(x0 - 4, y0 - 4, x0 + size + 4, y0 + size + 4);
  Canvas.Ellipse(x0 - 3, y0 - 3, x0 + size + 3, y0 + size + 3);
}

void TSceneRenderer::DrawIdleDiscs(const TGameState& S, const TSession& W) {
  // The small look shows its bare lattice while idle.
  if (W.ArenaStyle != 2) return;
  const int n = S.GridSize, size = W.CellSize;
  Canvas.SetBrushColor(kBlack);
  // Pen and brush stay black after the loop; the later steps that draw shapes set their own.
  Canvas.SetPenColor(kBlack);
  for (int Y = 1; Y <= n; ++Y) {
    for (int X = 1; X <= n; ++X) {
      const int x0 = kArenaOrigin + (X - 1) * size, y0 = kArenaOrigin + (Y - 1) * size;
      Canvas.Ellipse(x0 + 1, y0 + 1, x0 + size - 1, y0 + size - 1);
    }
  }
}

void TSceneRenderer::DrawBottomLines(const TGameState& S, const TSession& W, int WindowHeight) {
  Canvas.SetFontColor(kWhite);
  // The standings leave the last row's program colour in the brush.
  Canvas.SetBrushClear();
  // This line and the next follow the window's height, while the two counters below stand at fixed
  // pixels.
  Canvas.TextOut(3, WindowHeight - 47, QStringLiteral("Tavik " TAVIK_VERSION));
  Canvas.TextOut(Layout.BufferWidth - 120, WindowHeight - 47, QStringLiteral(TAVIK_HOME_PAGE));
  Canvas.TextOut(310, 433, TWindowTexts::SecondsLine(W.ElapsedSeconds));
  Canvas.TextOut(310, 448, TWindowTexts::CyclesLine(S.CycleCount));
}

void TSceneRenderer::DrawPickerPanel() {
  Canvas.SetBrushColor(kSlate);
  Canvas.SetPenColor(kWhite);
  // The same 95 pixels are left free on both sides, so the panel stays centred for any buffer
  // width. It is painted before the buttons, which lie on it.
  Canvas.RoundRect(95, 30, Layout.BufferWidth - 95, 300, 20, 20);
  Canvas.Draw(Layout.BtnAddPos.x(), Layout.BtnAddPos.y(), Pics.BtnAdd);
  Canvas.Draw(Layout.BtnDelPos.x(), Layout.BtnDelPos.y(), Pics.BtnDel);
  Canvas.Draw(Layout.BtnEditPos.x(), Layout.BtnEditPos.y(), Pics.BtnEdit);
  Canvas.Draw(Layout.BtnOkPos.x(), Layout.BtnOkPos.y(), Pics.BtnOk);
  Canvas.Draw(Layout.BtnDelAllPos.x(), Layout.BtnDelAllPos.y(), Pics.BtnDelAll);
}

}  // namespace tavik
