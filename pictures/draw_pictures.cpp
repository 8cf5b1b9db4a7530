// tavik-draw-pictures: draws every picture of the Tavik window and writes it
// as a BMP file into the directory given as the only argument. The BMPs live
// in the tree next to this file; run it again only after changing a picture.
//
// The buttons are 32 x 32: a dark slate-blue ground, a 1-pixel white frame
// and a pale symbol, antialiased into the ground. Coordinates below are in
// pixels; P(x, y) is the centre of pixel (x, y), so a 1-pixel line through
// pixel centres covers exactly one row or column of pixels.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int kButtonSide = 32;

const QColor kWhite(255, 255, 255);
const QColor kGround(49, 60, 102);      // dark slate blue of every button
const QColor kPaleBlue(217, 237, 247);  // symbols of the game buttons
const QColor kPaleCyan(208, 244, 245);  // symbols of the program-list buttons
const QColor kSlate(84, 95, 136);       // inside of outlined shapes
const QColor kInnerField(40, 47, 73);   // darker field behind the clear symbol
const QColor kInk(22, 27, 48);          // dark outline of the cyan symbols

// ---------------------------------------------------------------------------
// BMP files

using TBytes = std::vector<unsigned char>;

void PutLittleEndian(TBytes& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

int RowBytes(int width, int bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

// BITMAPFILEHEADER and BITMAPINFOHEADER of an uncompressed, bottom-up BMP.
TBytes BmpHeaders(int width, int height, int bitsPerPixel, int paletteColours) {
  const auto imageBytes = static_cast<std::uint32_t>(RowBytes(width, bitsPerPixel) * height);
  const auto pixelOffset = static_cast<std::uint32_t>(14 + 40 + 4 * paletteColours);
  TBytes out{'B', 'M'};
  PutLittleEndian(out, pixelOffset + imageBytes, 4);
  PutLittleEndian(out, 0, 4);  // reserved
  PutLittleEndian(out, pixelOffset, 4);
  PutLittleEndian(out, 40, 4);  // size of BITMAPINFOHEADER
  PutLittleEndian(out, static_cast<std::uint32_t>(width), 4);
  PutLittleEndian(out, static_cast<std::uint32_t>(height), 4);  // positive: bottom row first
  PutLittleEndian(out, 1, 2);                                    // planes
  PutLittleEndian(out, static_cast<std::uint32_t>(bitsPerPixel), 2);
  PutLittleEndian(out, 0, 4);  // BI_RGB, no compression
  PutLittleEndian(out, imageBytes, 4);
  PutLittleEndian(out, 2835, 4);  // 72 dpi, as pixels per metre
  PutLittleEndian(out, 2835, 4);
  PutLittleEndian(out, static_cast<std::uint32_t>(paletteColours), 4);
  PutLittleEndian(out, 0, 4);  // every colour is important
  return out;
}

TBytes Bmp24(const QImage& image) {
  TBytes out = BmpHeaders(image.width(), image.height(), 24, 0);
  const int padding = RowBytes(image.width(), 24) - 3 * image.width();
  for (int y = image.height() - 1; y >= 0; --y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      out.push_back(static_cast<unsigned char>(qBlue(pixel)));
      out.push_back(static_cast<unsigned char>(qGreen(pixel)));
      out.push_back(static_cast<unsigned char>(qRed(pixel)));
    }
    out.insert(out.end(), static_cast<std::size_t>(padding), 0);
  }
  return out;
}

// The sixteen colours of Windows, in the order of its 16-colour bitmaps.
enum TVga : std::uint8_t {
  kBlack, kMaroon, kGreen, kOlive, kNavy, kPurple, kTeal, kSilver,
  kGrey, kRed, kLime, kYellow, kBlue, kFuchsia, kAqua, kVgaWhite,
};
constexpr std::array<QRgb, 16> kVgaPalette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

constexpr int kIconSide = 32;
using TIcon = std::array<std::array<std::uint8_t, kIconSide>, kIconSide>;  // [y][x] palette index

TBytes Bmp4(const TIcon& icon) {
  TBytes out = BmpHeaders(kIconSide, kIconSide, 4, 16);
  for (const QRgb colour : kVgaPalette) {
    out.push_back(static_cast<unsigned char>(qBlue(colour)));
    out.push_back(static_cast<unsigned char>(qGreen(colour)));
    out.push_back(static_cast<unsigned char>(qRed(colour)));
    out.push_back(0);
  }
  const int padding = RowBytes(kIconSide, 4) - kIconSide / 2;
  for (int y = kIconSide - 1; y >= 0; --y) {
    for (int x = 0; x < kIconSide; x += 2) {
      out.push_back(static_cast<unsigned char>(icon[y][x] << 4 | icon[y][x + 1]));
    }
    out.insert(out.end(), static_cast<std::size_t>(padding), 0);
  }
  return out;
}

bool WriteFile(const std::filesystem::path& path, const TBytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) std::cerr << "tavik-draw-pictures: cannot write " << path.string() << '\n';
  return static_cast<bool>(file);
}

// ---------------------------------------------------------------------------
// Shared drawing helpers

QPointF P(double x, double y) { return {x + 0.5, y + 0.5}; }

QPainterPath Polygon(std::initializer_list<QPointF> points) {
  QPainterPath path;
  path.addPolygon(QPolygonF(QList<QPointF>(points)));
  path.closeSubpath();
  return path;
}

// A button: the ground, the symbol drawn by `symbol`, then the white frame,
// put on last so that nothing drawn can soften it.
QImage Button(const std::function<void(QPainter&)>& symbol) {
  QImage image(kButtonSide, kButtonSide, QImage::Format_RGB32);
  image.fill(kGround);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    symbol(painter);
  }
  for (int i = 0; i < kButtonSide; ++i) {
    image.setPixelColor(i, 0, kWhite);
    image.setPixelColor(i, kButtonSide - 1, kWhite);
    image.setPixelColor(0, i, kWhite);
    image.setPixelColor(kButtonSide - 1, i, kWhite);
  }
  return image;
}

void StrokePath(QPainter& painter, const QPainterPath& path, const QColor& colour, double width,
                Qt::PenCapStyle cap = Qt::RoundCap, Qt::PenJoinStyle join = Qt::RoundJoin) {
  painter.strokePath(path, QPen(colour, width, Qt::SolidLine, cap, join));
}

// The look of the game buttons: a shape filled slate blue with a thin pale outline.
void OutlinedShape(QPainter& painter, const QPainterPath& shape) {
  painter.fillPath(shape, kSlate);
  StrokePath(painter, shape, kPaleBlue, 1.0, Qt::FlatCap, Qt::MiterJoin);
}

// The look of the program-list buttons: a solid pale-cyan shape with a dark outline.
void InkedShape(QPainter& painter, const QPainterPath& shape) {
  painter.fillPath(shape, kPaleCyan);
  StrokePath(painter, shape, kInk, 1.0, Qt::FlatCap, Qt::MiterJoin);
}

// The outline of a band `width` wide along `centreLine`.
QPainterPath Band(const QPainterPath& centreLine, double width, Qt::PenCapStyle cap,
                  Qt::PenJoinStyle join) {
  QPainterPathStroker stroker;
  stroker.setWidth(width);
  stroker.setCapStyle(cap);
  stroker.setJoinStyle(join);
  return stroker.createStroke(centreLine).simplified();
}

// A picture `width` wide in which every row has one colour, `rowColour(y)`.
QImage Rows(int width, int height, const std::function<QColor(int)>& rowColour) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    const QColor colour = rowColour(y);
    for (int x = 0; x < width; ++x) image.setPixelColor(x, y, colour);
  }
  return image;
}

// `from` up to row `first`, `to` from row `last` on, evenly in between.
QColor RowBlend(int y, int first, int last, const QColor& from, const QColor& to) {
  const double t = std::clamp(static_cast<double>(y - first) / (last - first), 0.0, 1.0);
  const auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
  return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()),
                mix(from.blue(), to.blue()));
}

// ---------------------------------------------------------------------------
// Backgrounds

QImage Background() {
  const QColor steelBlue(104, 143, 161);
  return Rows(10, 465, [&](int y) { return RowBlend(y, 54, 442, kGround, steelBlue); });
}

QImage WinnerBackground() {
  const QColor light(151, 0, 0), dark(82, 0, 0);
  return Rows(10, 14, [&](int y) { return RowBlend(y, 2, 12, light, dark); });
}

// ---------------------------------------------------------------------------
// Game buttons

void OpenSymbol(QPainter& painter) {
  // A sheet of paper with its lower-right corner folded over.
  OutlinedShape(painter, Polygon({P(5, 6), P(18, 6), P(18, 20), P(13, 25), P(5, 25)}));
  painter.fillPath(Polygon({P(13, 25), P(13, 20), P(18, 20)}), kPaleBlue);
  // Lines of writing, the last one short.
  QPainterPath lines;
  for (const int y : {10, 13, 16}) {
    lines.moveTo(P(8, y));
    lines.lineTo(P(15, y));
  }
  lines.moveTo(P(8, 19));
  lines.lineTo(P(11, 19));
  StrokePath(painter, lines, kPaleBlue, 1.0, Qt::FlatCap);
  // The arrow beside it, out to the right.
  painter.fillRect(QRectF(21, 14.5, 2.5, 3), kPaleBlue);
  painter.fillPath(Polygon({{23, 11}, {27.5, 16}, {23, 21}}), kPaleBlue);
}

QImage OpenPrograms() { return Button(OpenSymbol); }

// The open button while it cannot be used: every other pixel of the symbol
// goes back to the ground, in a checkerboard.
QImage OpenProgramsUnavailable() {
  return Button([](QPainter& painter) {
    QImage symbol(kButtonSide, kButtonSide, QImage::Format_RGB32);
    symbol.fill(kGround);
    {
      QPainter symbolPainter(&symbol);
      symbolPainter.setRenderHint(QPainter::Antialiasing);
      OpenSymbol(symbolPainter);
    }
    for (int y = 0; y < kButtonSide; ++y) {
      for (int x = (y + 1) % 2; x < kButtonSide; x += 2) symbol.setPixelColor(x, y, kGround);
    }
    painter.drawImage(0, 0, symbol);
  });
}

QImage ClearList() {
  return Button([](QPainter& painter) {
    const QRectF field(3, 3, 26, 26);
    QPainterPath rounded;
    rounded.addRoundedRect(field.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    painter.fillPath(rounded, kInnerField);
    StrokePath(painter, rounded, QColor(217, 237, 247, 70), 1.0);
    QPainterPath cross;
    cross.moveTo(8, 8);
    cross.lineTo(24, 24);
    cross.moveTo(24, 8);
    cross.lineTo(8, 24);
    StrokePath(painter, cross, kPaleBlue, 3.0);
  });
}

// One blade of the trefoil, pointing up from the origin: a slice of a ring
// between radii `inner` and `outer`, `spread` degrees wide, its corners
// rounded off.
QPainterPath Blade(double inner, double outer, double spread) {
  constexpr double kCorner = 1.6;
  const double a = inner + kCorner, b = outer - kCorner;
  // Shrink the slice by the corner radius, then grow it back with round joins.
  const double half = spread / 2 - kCorner / ((a + b) / 2) * 180 / std::numbers::pi;
  QPainterPath slice;
  slice.arcMoveTo(QRectF(-b, -b, 2 * b, 2 * b), 90 - half);
  slice.arcTo(QRectF(-b, -b, 2 * b, 2 * b), 90 - half, 2 * half);
  slice.arcTo(QRectF(-a, -a, 2 * a, 2 * a), 90 + half, -2 * half);
  slice.closeSubpath();
  return Band(slice, 2 * kCorner, Qt::RoundCap, Qt::RoundJoin).united(slice).simplified();
}

QImage RunPrograms() {
  return Button([](QPainter& painter) {
    const QPointF middle(16, 17);
    for (const double angle : {0.0, 120.0, 240.0}) {
      QTransform turn;
      turn.translate(middle.x(), middle.y());
      turn.rotate(angle);
      OutlinedShape(painter, turn.map(Blade(5.5, 12.5, 60)));
    }
    QPainterPath ring;
    ring.addEllipse(middle, 2.5, 2.5);
    OutlinedShape(painter, ring);
  });
}

QImage Speed1() {
  return Button([](QPainter& painter) {
    OutlinedShape(painter, Polygon({P(10, 8), P(10, 23), {23.5, 16}}));
  });
}

QImage Speed2() {
  return Button([](QPainter& painter) {
    OutlinedShape(painter, Polygon({P(4, 9), P(4, 22), {15.5, 16}}));
    OutlinedShape(painter, Polygon({P(15, 9), P(15, 22), {26.5, 16}}));
  });
}

QImage Speed3() {
  return Button([](QPainter& painter) {
    for (const int left : {9, 18}) {
      QPainterPath bar;
      bar.addRect(QRectF(P(left, 8), P(left + 4, 23)));
      OutlinedShape(painter, bar);
    }
  });
}

QImage Tournament() {
  return Button([](QPainter& painter) {
    // The band's middle line: in from the lower right, round to the left and
    // back out to the right, where the arrow head takes over.
    constexpr double kTop = 11.5, kBottom = 23.5, kTurn = 14.5, kHeadBase = 19.5;
    constexpr double kBend = (kBottom - kTop) / 2;
    QPainterPath line;
    line.moveTo(26.5, kBottom);
    line.lineTo(kTurn, kBottom);
    line.arcTo(QRectF(kTurn - kBend, kTop, 2 * kBend, 2 * kBend), 270, -180);
    line.lineTo(kHeadBase, kTop);
    const QPainterPath band = Band(line, 6, Qt::FlatCap, Qt::RoundJoin);
    const QPainterPath head = Polygon({{kHeadBase, kTop - 6}, {27.5, kTop}, {kHeadBase, kTop + 6}});
    OutlinedShape(painter, band.united(head));
  });
}

// ---------------------------------------------------------------------------
// Program-list buttons

QImage AddProgram() {
  return Button([](QPainter& painter) {
    InkedShape(painter, Polygon({{5.5, 12.5}, {15.5, 12.5}, {15.5, 6.5}, {26.5, 16}, {15.5, 25.5},
                                 {15.5, 19.5}, {5.5, 19.5}}));
  });
}

QImage DeleteProgram() { return AddProgram().mirrored(true, false); }

QImage EditProgram() {
  return Button([](QPainter& painter) {
    // Three lines of handwriting, the pen resting at the end of the last one.
    constexpr double kLeft = 5;
    for (const auto& [y, end] :
         {std::pair{13.5, 11.0}, std::pair{18.5, 17.0}, std::pair{23.5, 21.0}}) {
      QPainterPath wave;
      wave.moveTo(kLeft, y);
      for (double x = kLeft; x < end; x += 6) {  // one wave up and down every 6 pixels
        wave.cubicTo(x + 1, y - 2, x + 2, y - 2, x + 3, y);
        wave.cubicTo(x + 4, y + 2, x + 5, y + 2, x + 6, y);
      }
      StrokePath(painter, wave, kPaleBlue, 1.2);
    }
    // The pen, drawn along the x axis with its point at the origin, then laid
    // from the upper left down to the end of the last line.
    constexpr double kHalf = 2.6, kNib = 6, kLength = 22;
    const QPainterPath pen =
        Polygon({{0, 0}, {-kNib, -kHalf}, {-kLength, -kHalf}, {-kLength, kHalf}, {-kNib, kHalf}});
    QPainterPath nibEdge;
    nibEdge.moveTo(-kNib, -kHalf);
    nibEdge.lineTo(-kNib, kHalf);
    QTransform lay;
    lay.translate(kLeft + 18.5, 23.5);
    lay.rotate(45);
    InkedShape(painter, lay.map(pen));
    StrokePath(painter, lay.map(nibEdge), kInk, 1.0, Qt::FlatCap);
  });
}

QImage Ok() {
  return Button([](QPainter& painter) {
    QPainterPath tick;
    tick.moveTo(7, 16.5);
    tick.lineTo(13, 22.5);
    tick.lineTo(25, 9.5);
    InkedShape(painter, Band(tick, 4.5, Qt::RoundCap, Qt::MiterJoin));
  });
}

// ---------------------------------------------------------------------------
// Window icon

// A tiny pixel font: lower-case letters on seven rows, a dot row, a gap, four
// rows of body and one of descender.
std::vector<std::string_view> Glyph(char letter) {
  switch (letter) {
    case 'm': return {".....", ".....", "####.", "#.#.#", "#.#.#", "#.#.#", "....."};
    case 'o': return {"...", "...", "###", "#.#", "#.#", "###", "..."};
    case 'v': return {"...", "...", "#.#", "#.#", "#.#", ".#.", "..."};
    case 'j': return {"..#", "...", "..#", "..#", "..#", "..#", "##."};
    case 'p': return {"...", "...", "###", "#.#", "#.#", "###", "#.."};
    default: return {};
  }
}

// Writes `word` in white with its top-left corner at (left, top), a blank
// column between letters.
void PutWord(TIcon& icon, int left, int top, std::string_view word) {
  for (const char letter : word) {
    const auto rows = Glyph(letter);
    const int width = static_cast<int>(rows.front().size());
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
      for (int column = 0; column < width; ++column) {
        if (rows[row][column] == '#') icon[top + row][left + column] = kVgaWhite;
      }
    }
    left += width + 1;
  }
}

TIcon Icon() {
  TIcon icon{};
  for (auto& row : icon) row.fill(kGrey);
  for (int i = 0; i < kIconSide; ++i) {
    icon[0][i] = icon[kIconSide - 1][i] = icon[i][0] = icon[i][kIconSide - 1] = kBlack;
  }
  // The disc, 18 pixels across, with a white rim.
  constexpr double kMiddle = 11, kRadius = 9;
  const auto inDisc = [&](int x, int y) {
    return std::hypot(x + 0.5 - kMiddle, y + 0.5 - kMiddle) <= kRadius;
  };
  for (int y = 1; y < kIconSide - 1; ++y) {
    for (int x = 1; x < kIconSide - 1; ++x) {
      if (!inDisc(x, y)) continue;
      const bool rim =
          !inDisc(x - 1, y) || !inDisc(x + 1, y) || !inDisc(x, y - 1) || !inDisc(x, y + 1);
      icon[y][x] = rim ? kVgaWhite : kMaroon;
    }
  }
  // The chevron, two pixels thick, its point on the disc's two middle rows;
  // one pixel right of the middle, where it looks centred.
  constexpr int kPointX = 14, kPointTop = 10;
  for (int step = 0; step <= 4; ++step) {
    for (const int y : {kPointTop - step, kPointTop + 1 + step}) {
      icon[y][kPointX - step] = icon[y][kPointX - step - 1] = kVgaWhite;
    }
  }
  PutWord(icon, 17, 16, "mov");
  PutWord(icon, 17, 23, "jmp");
  return icon;
}

struct TPicture {
  const char* Name;
  QImage (*Draw)();
};

constexpr TPicture kPictures[] = {
    {"imgBG", Background},
    {"imgOpenProg", OpenPrograms},
    {"imgOpenProgUS", OpenProgramsUnavailable},
    {"imgClearList", ClearList},
    {"imgRunProg", RunPrograms},
    {"imgSpd1", Speed1},
    {"imgSpd2", Speed2},
    {"imgSpd3", Speed3},
    {"imgBtnTurnam", Tournament},
    {"imgBGWiner", WinnerBackground},
    {"imgBtnAdd", AddProgram},
    {"imgBtnDel", DeleteProgram},
    {"imgBtnEdit", EditProgram},
    {"imgBtnOk", Ok},
    {"imgBtnDelAll", ClearList},  // the same picture as the clear button
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tavik-draw-pictures DIRECTORY\n";
    return 2;
  }
  const std::filesystem::path directory = argv[1];
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  bool written = true;
  for (const TPicture& picture : kPictures) {
    written &= WriteFile(directory / (std::string(picture.Name) + ".bmp"), Bmp24(picture.Draw()));
  }
  written &= WriteFile(directory / "icon.bmp", Bmp4(Icon()));
  // The same icon for the desktop's menus, whose icon themes take PNG.
  const QImage icon(QString::fromStdString((directory / "icon.bmp").string()));
  written &= icon.save(QString::fromStdString((directory / "tavik.png").string()), "PNG");
  return written ? 0 : 1;
}
