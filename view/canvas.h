#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace tavik {

// The drawing surface of the window picture, with the rules our layout is
// measured in: a line leaves its end point out; a box (rectangle, ellipse,
// rounded rectangle) given by corners (X1, Y1)..(X2, Y2) covers X1..X2-1 and
// Y1..Y2-1, its 1-pixel pen outline inside and its brush filling the rest; a
// picture is copied opaquely at its natural size or stretched over a box; a
// text is placed by the top-left corner of its first character. Colours are
// the game's RGB values. Shapes are never antialiased; texts are smoothed as
// their font asks.
//
// Lines, boxes and the shapes of ellipses are written straight into the
// image: a full arena is 1,600 discs a frame, and the pixels stay exactly
// where the rules put them. Ellipse and rounded-corner shapes are rasterised
// once per size by QPainter and kept; so are stretched pictures and laid-out
// texts, which is why one canvas lives as long as its image.
class TCanvas {
 public:
  // Target must be Format_RGB32 and keep its size for the canvas's life.
  explicit TCanvas(QImage& Target);

  // Open and close one frame; every call below lies between the two.
  void Begin();
  void End();

  void SetPenColor(std::uint32_t Color);
  void SetBrushClear();
  void SetBrushColor(std::uint32_t Color);  // also makes the brush solid
  void SetFont(const QFont& Font);
  void SetFontColor(std::uint32_t Color);

  void MoveTo(int X, int Y);
  void LineTo(int X, int Y);
  void Rectangle(int X1, int Y1, int X2, int Y2);
  void Ellipse(int X1, int Y1, int X2, int Y2);
  void RoundRect(int X1, int Y1, int X2, int Y2, int CornerWidth, int CornerHeight);
  void Draw(int X, int Y, const QImage& Picture);
  void StretchDraw(int X1, int Y1, int X2, int Y2, const QImage& Picture);
  void TextOut(int X, int Y, const QString& Text);
  // A text within Width pixels from X: one too wide is cut short with an
  // ellipsis, so it never runs into what lies beyond.
  void TextOutWithin(int X, int Y, int Width, const QString& Text);
  // The width in pixels a text takes in the canvas's font.
  int TextWidth(const QString& Text) const;

 private:
  // Which pixels of a box a shape's pen and brush cover, as runs along rows.
  struct TRun {
    int Y, X1, X2;  // X1..X2-1 of row Y, relative to the box
    bool PenRun;    // the pen's, or else the brush's
  };
  struct TShape {
    std::vector<TRun> Runs;
  };
  using TShapeKey = std::tuple<int, int, int, int>;  // width, height, corner w, h

  const TShape& ShapeOf(int Width, int Height, int CornerWidth, int CornerHeight);
  void FillShape(int X1, int Y1, const TShape& Shape);
  QRgb* Row(int Y) { return reinterpret_cast<QRgb*>(Bits + Y * Stride); }
  void SetPixel(int X, int Y, QRgb Color) {
    if (X >= 0 && Y >= 0 && X < ImageWidth && Y < ImageHeight) Row(Y)[X] = Color;
  }
  // Pixels X1..X2-1 of row Y, clipped to the image.
  void FillSpan(int X1, int X2, int Y, QRgb Color);

  QImage& Image;
  uchar* Bits = nullptr;
  qsizetype Stride = 0;
  int ImageWidth = 0, ImageHeight = 0;
  QPainter Painter;

  QRgb Pen = 0xffffffff;
  QRgb Brush = 0xffffffff;
  bool BrushSolid = false;
  QRgb FontColor = 0xffffffff;
  QFont Font;
  int PenX = 0, PenY = 0;

  std::map<TShapeKey, TShape> Shapes;
  std::map<std::tuple<qint64, int, int>, QImage> Stretched;
  QHash<QString, QStaticText> Texts;
};

// A game colour as Qt's pixel value.
constexpr QRgb ToQRgb(std::uint32_t Color) {
  return 0xff000000u | ((Color & 0xffu) << 16) | (Color & 0xff00u) | ((Color >> 16) & 0xffu);
}

}  // namespace tavik
