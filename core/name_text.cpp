#include "core/name_text.h"

#include <cstdint>
#include <optional>

#include "core/records.h"

namespace tavik {

namespace {

// Windows-1251 from 0x80 to 0xBF; 0xC0 to 0xFF are U+0410 to U+044F.
constexpr char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The length of the valid UTF-8 text in bytes once a cut-off sequence at its
// end is dropped, or nothing when the bytes are no UTF-8. Only a text that
// fills the whole 10-byte name can have been cut, and only the start of a
// well-formed sequence counts as one cut short.
std::optional<std::size_t> ValidUtf8Length(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    int more;
    char32_t c;
    if (b < 0x80) { ++i; continue; }
    if (b >= 0xC2 && b <= 0xDF) { more = 1; c = b & 0x1F; }
    else if (b >= 0xE0 && b <= 0xEF) { more = 2; c = b & 0x0F; }
    else if (b >= 0xF0 && b <= 0xF4) { more = 3; c = b & 0x07; }
    else return std::nullopt;
    std::size_t j = i + 1;
    for (int n = 0; n < more; ++n, ++j) {
      if (j == s.size()) {  // cut short by the end: drop it
        if (s.size() != kNameLength) return std::nullopt;
        const auto second = static_cast<std::uint8_t>(n > 0 ? s[i + 1] : 0);
        if (n > 0 && ((b == 0xE0 && second < 0xA0) || (b == 0xED && second > 0x9F) ||
                      (b == 0xF0 && second < 0x90) || (b == 0xF4 && second > 0x8F)))
          return std::nullopt;
        return i;
      }
      const auto t = static_cast<std::uint8_t>(s[j]);
      if ((t & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (t & 0x3F);
    }
    const bool overlong = (more == 2 && c < 0x800) || (more == 3 && c < 0x10000);
    if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    i = j;
  }
  return i;
}

}  // namespace

std::string DecodeName(std::string_view bytes) {
  if (const auto length = ValidUtf8Length(bytes)) return std::string(bytes.substr(0, *length));
  std::string out;
  for (const char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (b < 0x80) out += ch;
    else if (b < 0xC0) AppendUtf8(out, kCp1251High[b - 0x80]);
    else AppendUtf8(out, 0x0410 + (b - 0xC0));
  }
  return out;
}

}  // namespace tavik
