#include "files/settings_loader.h"

#include <unistd.h>

#include <string_view>

#include "files/line_reader.h"
#include "files/number_reader.h"

namespace tavik {

void ReadSettingsFile(TGameState& S, const std::string& Path) {
  TLineReader file(Path);
  while (!file.AtEnd()) {
    char key[3];
    // Only the first five columns matter, so the count stops there: a line
    // may be longer than any integer counts.
    int position = 0;
    TOpcode op = TOpcode::None;
    TNumberReader value;
    file.ReadLine([&](char ch) {
      if (position < 5) ++position;
      if (position <= 3) {
        key[position - 1] = ch;
        if (position == 3) op = DecodeOpcode(std::string_view(key, 3));  // the keys are the opcode names
        return position < 3 || op != TOpcode::None;  // a line with no key is skipped
      }
      if (position == 5) value.Feed(ch);
      return !value.Settled();
    });
    if (op != TOpcode::None) S.OpcodeDelay[op] = static_cast<std::uint8_t>(value.Finish() & 0xFF);
  }
}

bool LoadSettings(TGameState& S, const std::string& Path) {
  if (::access(Path.c_str(), F_OK) != 0) return false;
  ReadSettingsFile(S, Path);
  return true;
}

}  // namespace tavik
