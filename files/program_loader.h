#pragma once

#include <string>
#include <string_view>

#include "core/game_state.h"

namespace tavik {

// Loads the program file at Path into the next slot, ProgramCount + 1: its
// name (the first 10 bytes of line 1), up to 100 instruction lines, the slot's
// colour from the palette, and a live count of 0. Content never fails. A
// file-system failure throws TFileError and leaves ProgramCount as it was, so
// a half-read slot never plays.
void LoadProgram(TGameState& S, const std::string& Path);

// Puts a program read earlier into the next slot, exactly as LoadProgram
// leaves the slot it fills: its colour from the palette, a live count of 0.
void AddProgram(TGameState& S, const TProgram& Program);

// Reads a program file the same way into a record of its own, without any
// game; returns the number of instruction lines read (0 to 100).
int ReadProgramFile(const std::string& Path, TProgram& Program);

// Reads a program's file bytes held in memory (as a hill stores them) the
// same way.
int ReadProgramBytes(std::string_view Bytes, TProgram& Program);

}  // namespace tavik
