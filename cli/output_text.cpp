/*
 * Makes outside text fit to print and writes JSON documents. Text output passes through one
 * escaping loop, which differs only in whether line feeds are kept; the width functions are meant
 * for its result.
 */
#include "cli/output_text.h"

#include <cstdint>

#include "core/name_text.h"

namespace tavik::cli {

namespace {

// Writes the digits from the highest down: 0x1B with two digits gives 1, then B.
void AppendEscape(std::string& out, const char* prefix, unsigned value, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += prefix;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 15];
}

std::string Escaped(std::string_view bytes, bool keepLineFeeds) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const TUtf8Step step = Utf8StepAt(bytes, i);
    if (!step.Complete) {
      // Only one byte is escaped before trying again, so a good character right after a bad byte
      // is kept.
      AppendEscape(out, "\\x", static_cast<std::uint8_t>(bytes[i]), 2);
      ++i;
      continue;
    }
    const char32_t c = CodePointAt(bytes, i, step.Length);
    if (!IsControlCharacter(c) || (c == '\n' && keepLineFeeds)) out.append(bytes.substr(i, step.Length));
    else if (c < 0x80) AppendEscape(out, "\\x", c, 2);
    else AppendEscape(out, "\\u", c, 4);
    i += step.Length;
  }
  return out;
}

}  // namespace

std::string TerminalText(std::string_view bytes) { return Escaped(bytes, true); }

std::string InlineText(std::string_view bytes) { return Escaped(bytes, false); }

std::size_t DisplayWidth(std::string_view utf8) {
  std::size_t width = 0;
  // UTF-8 continuation bytes have the top bits 10 and are not counted, so "é" is two bytes but one
  // column.
  for (const char ch : utf8) width += (static_cast<std::uint8_t>(ch) & 0xC0) != 0x80;
  return width;
}

std::string PadRight(std::string_view text, std::size_t width) {
  std::string out(text);
  const std::size_t shown = DisplayWidth(text);
  // Text that is already wide enough is returned uncut; the test also keeps the unsigned
  // subtraction from wrapping.
  if (shown < width) out.append(width - shown, ' ');
  return out;
}

std::string JsonText(std::string_view bytes) { return EscapeNonUtf8(bytes); }

std::string Dump(const Json& document) {
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string DumpLine(const Json& document) {
  return document.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace tavik::cli
