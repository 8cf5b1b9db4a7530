/*
 * Turns outside bytes into well-formed UTF-8 and picks a program's name out of a line. The reading
 * rests on one stepper that classifies the bytes at a position as a complete sequence, one cut
 * short by the end, or no sequence; the validity checks, the escaping and the name reader advance
 * by its length. The name reader is fed byte by byte and settles between counting characters and
 * counting bytes only when the name is asked for, since a late bad byte changes the answer.
 */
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

// Writes at most three bytes, which is enough because the code page table and the Cyrillic range
// stay below U+10000. U+0410, for example, becomes D0 90.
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
// fills the whole 10-byte name can have been cut.
std::optional<std::size_t> ValidUtf8Length(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const TUtf8Step step = Utf8StepAt(s, i);
    if (step.Complete) {
      i += step.Length;
      continue;
    }
    // A nonzero Length without Complete means the end of s came first, while zero means a bad
    // byte. Nine ASCII letters followed by D0 fill the 10 bytes, so 9 is returned; the same ending
    // on a shorter text makes it no UTF-8.
    const bool cut = step.Length > 0 && i + step.Length == s.size() && s.size() == kNameLength;
    if (!cut) return std::nullopt;
    return i;
  }
  return i;
}

}  // namespace

TUtf8Step Utf8StepAt(std::string_view s, std::size_t i) {
  const auto b = static_cast<std::uint8_t>(s[i]);
  if (b < 0x80) return {1, true};
  int more;
  std::uint8_t low = 0x80, high = 0xBF;  // the bounds of the second byte
  // C0 and C1 could only begin overlong forms, so two-byte leads start at C2. The caller must keep
  // i below s.size(), as s[i] is read unchecked.
  if (b >= 0xC2 && b <= 0xDF) more = 1;
  else if (b >= 0xE0 && b <= 0xEF) more = 2;
  else if (b >= 0xF0 && b <= 0xF4) more = 3;
  else return {0, false};
  // These bounds leave out overlong forms, surrogates and code points past
  // U+10FFFF.
  if (b == 0xE0) low = 0xA0;
  if (b == 0xED) high = 0x9F;
  if (b == 0xF0) low = 0x90;
  if (b == 0xF4) high = 0x8F;
  std::size_t length = 1;
  for (int n = 0; n < more; ++n, ++length) {
    if (i + length == s.size()) return {length, false};  // cut short by the end
    const auto t = static_cast<std::uint8_t>(s[i + length]);
    if (n == 0 ? (t < low || t > high) : (t & 0xC0) != 0x80) return {0, false};
  }
  return {length, true};
}

char32_t CodePointAt(std::string_view s, std::size_t i, std::size_t length) {
  // Indexed by sequence length, each mask keeps the payload bits of the lead byte. For D0 90, D0 &
  // 1F gives 10 hex, and shifting by 6 and adding 10 hex gives U+0410.
  static constexpr std::uint8_t kLead[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = static_cast<std::uint8_t>(s[i]) & kLead[length];
  for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<std::uint8_t>(s[i + k]) & 0x3F);
  return c;
}

bool IsControlCharacter(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

bool IsPrintableText(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const TUtf8Step step = Utf8StepAt(bytes, i);
    if (!step.Complete || IsControlCharacter(CodePointAt(bytes, i, step.Length))) return false;
    i += step.Length;
  }
  return true;
}

bool IsUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const TUtf8Step step = Utf8StepAt(bytes, i);
    if (!step.Complete) return false;
    i += step.Length;
  }
  return true;
}

std::string EscapeNonUtf8(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const TUtf8Step step = Utf8StepAt(bytes, i);
    if (step.Complete) {
      out.append(bytes.substr(i, step.Length));
      i += step.Length;
    } else {
      // Only one byte is consumed even when a longer cut-off sequence was found, so the bytes
      // after it are tried afresh and each gets its own escape.
      const auto b = static_cast<std::uint8_t>(bytes[i++]);
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

bool TNameReader::Feed(char ch) {
  if (KeptLength < sizeof Kept) Kept[KeptLength++] = ch;
  if (Utf8) {
    Pending[PendingLength++] = ch;
    // Pending cannot overflow: by its fourth byte a sequence is either complete or rejected, and
    // after a rejection it is no longer written.
    const TUtf8Step step = Utf8StepAt(std::string_view(Pending, PendingLength), 0);
    if (step.Complete) PendingLength = 0;
    else if (step.Length == 0) Utf8 = false;
  }
  // A line that is no UTF-8 takes its first 10 bytes (after a mark).
  return Utf8 || KeptLength < sizeof Kept;
}

std::string_view TNameReader::Name() const {
  std::string_view line(Kept, KeptLength);
  if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(kMark);
  // Bytes still pending mean the line ended inside a sequence, so it counts as no UTF-8 and the
  // byte rule applies.
  if (!Utf8 || PendingLength > 0) return line.substr(0, kNameLength);
  std::size_t end = 0;
  // Kept may end in mid-character, but ten characters take at most 40 bytes, so the loop stops
  // before reaching such a cut.
  for (std::size_t n = 0; n < kNameLength && end < line.size(); ++n) end += Utf8StepAt(line, end).Length;
  return line.substr(0, end);
}

std::string ProgramNameOf(std::string_view line) {
  TNameReader reader;
  for (const char ch : line)
    if (!reader.Feed(ch)) break;
  // The copy is needed because Name returns a view into the local reader.
  return std::string(reader.Name());
}

std::string DecodeName(std::string_view bytes) {
  // The choice holds for the whole text: one invalid byte makes every byte read as Windows-1251.
  // Empty input yields length 0, which is still a value, and so an empty string.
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
