#pragma once

#include <string>

#include "core/game_state.h"

namespace tavik {

inline constexpr const char* kSettingsFileName = "tavik.ini";

// Reads the delays from the settings file when it exists; a missing file
// changes nothing. Lines are "key?value": a 3-byte key (mov, trn, jmp, scn,
// crt, cmp, set, add, kll, rnd; case counts), one separator byte, and a value
// read by the number rule, of which the low 8 bits are kept. Other lines are
// ignored. A file that exists but cannot be read throws TFileError; the
// delays read before the failure stay. Returns whether there was a file.
bool LoadSettings(TGameState& S, const std::string& Path = kSettingsFileName);

// As LoadSettings, but a missing file is an error too.
void ReadSettingsFile(TGameState& S, const std::string& Path);

}  // namespace tavik
