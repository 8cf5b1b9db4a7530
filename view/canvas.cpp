/*
 * Draws a frame into the caller's image by two routes that share the same pixels: lines, boxes and
 * shape runs are stored through a raw pointer, while pictures and texts go through a QPainter.
 * Begin opens the painter and refreshes that pointer, so drawing comes after it and before End.
 * Colours, fonts and the line position live in the canvas and carry over from frame to frame.
 * Ellipses and rounded boxes are first turned into runs of pixels, then coloured and clipped span
 * by span.
 */
#include "view/canvas.h"

#include <QFontMetrics>

#include <algorithm>
#include <cstdlib>

namespace tavik {

namespace {

// Enough laid-out texts for every string of a busy frame; when a long match
// has produced more distinct numbers than this, the cache starts over.
constexpr qsizetype kMaxCachedTexts = 4096;

}  // namespace

TCanvas::TCanvas(QImage& Target) : Image(Target) {
  Q_ASSERT(Target.format() == QImage::Format_RGB32);
}

void TCanvas::Begin() {
  Painter.begin(&Image);
  // Taken after the painter has the image to itself: a copy of the image
  // made since the last frame would otherwise leave us the shared pixels.
  Bits = Image.bits();
  Stride = Image.bytesPerLine();
  ImageWidth = Image.width();
  ImageHeight = Image.height();
  Painter.setRenderHint(QPainter::Antialiasing, false);
  Painter.setRenderHint(QPainter::TextAntialiasing, true);
  Painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // A painter starts each frame with default settings, so the font and text colour kept by the
  // setters are handed over again here.
  Painter.setFont(Font);
  Painter.setPen(QColor::fromRgb(FontColor));
}

void TCanvas::End() { Painter.end(); }

void TCanvas::SetPenColor(std::uint32_t Color) { Pen = ToQRgb(Color); }

void TCanvas::SetBrushClear() { BrushSolid = false; }

void TCanvas::SetBrushColor(std::uint32_t Color) {
  Brush = ToQRgb(Color);
  BrushSolid = true;
}

void TCanvas::SetFont(const QFont& NewFont) {
  Font = NewFont;
  // The cache is keyed by the string alone, so layouts made for the old font must go.
  Texts.clear();
  if (Painter.isActive()) Painter.setFont(Font);
}

void TCanvas::SetFontColor(std::uint32_t Color) {
  FontColor = ToQRgb(Color);
  // The painter's pen carries the text colour; the outline colour stays in Pen and is used only
  // for direct pixel writes.
  if (Painter.isActive()) Painter.setPen(QColor::fromRgb(FontColor));
}

void TCanvas::MoveTo(int X, int Y) {
  PenX = X;
  PenY = Y;
}

// Bresenham's line from the current position, the end point left out.
void TCanvas::LineTo(int X, int Y) {
  // dy is kept negative, so err weighs both axes in one number. From (0,0) to (3,1), dx = 3, dy =
  // -1 and err starts at 2; the pixels set are (0,0), (1,0) and (2,1).
  const int dx = std::abs(X - PenX), dy = -std::abs(Y - PenY);
  const int sx = PenX < X ? 1 : -1, sy = PenY < Y ? 1 : -1;
  int x = PenX, y = PenY, err = dx + dy;
  while (x != X || y != Y) {
    SetPixel(x, y, Pen);
    // Both tests use this one value although the first changes err; a diagonal step passes both.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  PenX = X;
  PenY = Y;
}

void TCanvas::FillSpan(int X1, int X2, int Y, QRgb Color) {
  // The row is checked before Row(Y) forms a pointer from it.
  if (Y < 0 || Y >= ImageHeight) return;
  X1 = std::max(X1, 0);
  X2 = std::min(X2, ImageWidth);
  if (X1 < X2) std::fill(Row(Y) + X1, Row(Y) + X2, Color);
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
  if (X2 <= X1 || Y2 <= Y1) return;
  FillSpan(X1, X2, Y1, Pen);
  for (int y = Y1 + 1; y < Y2 - 1; ++y) {
    SetPixel(X1, y, Pen);
    if (BrushSolid) FillSpan(X1 + 1, X2 - 1, y, Brush);
    SetPixel(X2 - 1, y, Pen);
  }
  FillSpan(X1, X2, Y2 - 1, Pen);
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
  FillShape(X1, Y1, ShapeOf(X2 - X1, Y2 - Y1, 0, 0));
}

void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int CornerWidth, int CornerHeight) {
  FillShape(X1, Y1, ShapeOf(X2 - X1, Y2 - Y1, CornerWidth, CornerHeight));
}

void TCanvas::Draw(int X, int Y, const QImage& Picture) { Painter.drawImage(X, Y, Picture); }

void TCanvas::StretchDraw(int X1, int Y1, int X2, int Y2, const QImage& Picture) {
  const int width = X2 - X1, height = Y2 - Y1;
  if (width <= 0 || height <= 0 || Picture.isNull()) return;
  // The cache key changes when a picture's pixels are modified, so an altered picture is scaled
  // afresh.
  auto [it, added] = Stretched.try_emplace({Picture.cacheKey(), width, height});
  if (added) it->second = Picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  Painter.drawImage(X1, Y1, it->second);
}

void TCanvas::TextOut(int X, int Y, const QString& Text) {
  auto it = Texts.find(Text);
  if (it == Texts.end()) {
    if (Texts.size() >= kMaxCachedTexts) Texts.clear();
    QStaticText laidOut(Text);
    // Keeps Qt from reading a text that looks like markup as rich text.
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.prepare(QTransform(), Font);
    it = Texts.insert(Text, laidOut);
  }
  Painter.drawStaticText(X, Y, *it);
}

void TCanvas::TextOutWithin(int X, int Y, int Width, const QString& Text) {
  const QFontMetrics metrics(Font);
  TextOut(X, Y, metrics.horizontalAdvance(Text) <= Width ? Text : metrics.elidedText(Text, Qt::ElideRight, Width));
}

int TCanvas::TextWidth(const QString& Text) const { return QFontMetrics(Font).horizontalAdvance(Text); }

// QPainter rasterises the shape once, pen and brush in two marker colours;
// the markers then say which pixels each of them covers.
const TCanvas::TShape& TCanvas::ShapeOf(int Width, int Height, int CornerWidth,
                                        int CornerHeight) {
  // Colours are left out of the key because runs record only coverage. A box without width or
  // height keeps an empty run list and draws nothing.
  auto [it, added] = Shapes.try_emplace({Width, Height, CornerWidth, CornerHeight});
  TShape& shape = it->second;
  if (!added || Width <= 0 || Height <= 0) return shape;

  constexpr QRgb kPenMark = 0xffff0000, kBrushMark = 0xff00ff00;
  QImage scratch(Width, Height, QImage::Format_RGB32);
  scratch.fill(Qt::black);
  {
    QPainter p(&scratch);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor::fromRgb(kPenMark));
    p.setBrush(QColor::fromRgb(kBrushMark));
    const QRect box(0, 0, Width - 1, Height - 1);  // with its pen, QRect reaches one further
    if (CornerWidth > 0 && CornerHeight > 0) {
      // Corner sizes are full widths and heights, while Qt takes radii: a corner 5 wide gets
      // radius 2.5.
      p.drawRoundedRect(box, CornerWidth / 2.0, CornerHeight / 2.0);
    } else {
      p.drawEllipse(box);
    }
  }
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width;) {
      const QRgb c = scratch.pixel(x, y);
      int end = x + 1;
      while (end < Width && scratch.pixel(end, y) == c) ++end;
      // Black pixels yield no run, so what lies behind the corners survives. A row of one pen,
      // three brush and one pen pixel becomes runs 0..1, 1..4 and 4..5, ends excluded.
      if (c == kPenMark || c == kBrushMark) shape.Runs.push_back({y, x, end, c == kPenMark});
      x = end;
    }
  }
  return shape;
}

void TCanvas::FillShape(int X1, int Y1, const TShape& Shape) {
  for (const TRun& run : Shape.Runs) {
    if (run.PenRun || BrushSolid) FillSpan(X1 + run.X1, X1 + run.X2, Y1 + run.Y, run.PenRun ? Pen : Brush);
  }
}

}  // namespace tavik
