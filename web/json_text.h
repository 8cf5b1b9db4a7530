#pragma once

// A few lines of JSON for the page, written by hand: the module is built
// with Emscripten's own headers, which do not reach the system's
// nlohmann-json, and what it sends is a handful of flat objects.

#include <cstdio>
#include <string>
#include <string_view>

namespace tavik::web {

// text as a JSON string, quotes included; text is UTF-8 (names come out of
// DecodeName, messages out of the assembler and the checker).
inline std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

}  // namespace tavik::web
