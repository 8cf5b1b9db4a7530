#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/game_state.h"

namespace tavik {

// Loads the program file at Path into the next slot, ProgramCount + 1: its
// name (the first 10 characters of line 1, ProgramNameOf), up to 100 instruction lines, the slot's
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

// A program is at most 101 useful lines, so a file far larger is a mistake
// (a log, a disk image picked by accident), and reading all of it would
// hold up the window for seconds per gigabyte. Such a file is refused before
// its first byte is read, with a TFileError that says why.
inline constexpr std::uint64_t kMaxProgramFileSize = std::uint64_t{16} << 20;
class TLineReader;
void RefuseHugeProgramFile(const TLineReader& file, const std::string& Path);

// Reads a program's file bytes held in memory (as a hill stores them) the
// same way.
int ReadProgramBytes(std::string_view Bytes, TProgram& Program);

}  // namespace tavik
