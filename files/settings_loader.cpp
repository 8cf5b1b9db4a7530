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
    int position = 0;
    TOpcode op = TOpcode::None;
    TNumberReader value;
    file.ReadLine([&](char ch) {
      ++position;
      if (position <= 3) {
        key[position - 1] = ch;
        if (position == 3) op = DecodeOpcode(std::string_view(key, 3));  // the keys are the opcode names
      } else if (position >= 5 && op != TOpcode::None) {
        value.Feed(ch);
      }
    });
    if (op != TOpcode::None) S.OpcodeDelay[op] = static_cast<std::uint8_t>(value.Finish() & 0xFF);
  }
}

void LoadSettings(TGameState& S, const std::string& Path) {
  if (::access(Path.c_str(), F_OK) != 0) return;
  ReadSettingsFile(S, Path);
}

}  // namespace tavik
