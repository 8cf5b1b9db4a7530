/*
 * Turns text, paths and bytes into forms that fit in markup or an address. Each function builds a
 * new string from its arguments and changes no shared state. WatchFragment joins programs exactly
 * as given, so the caller encodes them first.
 */
#include "base/page_text.h"

#include <cctype>

namespace tavik {

namespace {

const char kBase64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

}  // namespace

std::string Html(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += ch;
    }
  }
  return out;
}

std::string Base64Url(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Positions past the end read as 0; the cast stops bytes from 0x80 up sign-extending over
    // their neighbours.
    const auto at = [&](std::size_t k) { return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u; };
    const unsigned n = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    // One byte left gives 2 characters, two give 3, otherwise 4: a lone 0xFF makes n 0xFF0000,
    // written "_w".
    const std::size_t chars = std::min<std::size_t>(4, bytes.size() - i + 1);
    for (std::size_t k = 0; k < chars; ++k) out += kBase64Url[(n >> (18 - 6 * k)) & 63];
  }
  return out;
}

std::string UrlPath(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url;
  for (const char ch : path) {
    // A plain char may be negative, which isalnum and the kHex index cannot take.
    const auto byte = static_cast<unsigned char>(ch);
    if (std::isalnum(byte) || ch == '/' || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
      url += ch;
    } else {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 15];
    }
  }
  return url;
}

std::string WatchFragment(int grid, std::uint64_t seed, std::int32_t cycleLimit, const TOpcodeDelays& delays,
                          const std::vector<std::string>& programs) {
  std::string fragment = "grid=" + std::to_string(grid) + "&seed=" + std::to_string(seed);
  if (cycleLimit != kTournamentCycleLimit) fragment += "&limit=" + std::to_string(cycleLimit);
  std::string listed;
  // Zero delays are skipped; if all are zero, the delays key is left out too.
  for (const TOpcode op : kAllOpcodes)
    if (delays[op] != 0)
      listed += (listed.empty() ? "" : ",") + std::string(OpcodeName(op)) + ":" + std::to_string(delays[op]);
  if (!listed.empty()) fragment += "&delays=" + listed;
  for (const std::string& p : programs) fragment += "&" + p;
  return fragment;
}

}  // namespace tavik
