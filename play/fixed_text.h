#pragma once

#include <cstdio>
#include <string>

namespace tavik::play {

// A figure with a fixed number of decimals, "12.5", as the tool prints
// scores and rates and the pages show them: always with a point, whatever
// the user's locale (the tool sets none).
inline std::string FixedText(double value, int decimals) {
  const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
  std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, "%.*f", decimals, value);
  return text;
}

}  // namespace tavik::play
