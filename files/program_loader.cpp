/*
 * Turns program text, from a file or from memory, into a TProgram and fills the game's slots with
 * programs. Both readers share ReadProgram, which takes the name from the first line and one
 * instruction from each line after it. LoadProgram reads directly into the next slot and
 * AddProgram copies a record there; TakeSlot then completes the slot and raises ProgramCount.
 */
#include "files/program_loader.h"

#include <cassert>

#include "core/name_text.h"
#include "files/file_error.h"
#include "files/instruction_parser.h"
#include "files/line_reader.h"

namespace tavik {

void RefuseHugeProgramFile(const TLineReader& file, const std::string& Path) {
  if (file.Size() > kMaxProgramFileSize)
    throw TFileError(Path, "larger than 16 MiB; a program has at most 100 instructions");
}

namespace {

int ReadProgram(TLineReader& file, TProgram& Program) {
  TNameReader name;
  if (!file.AtEnd()) file.ReadLine([&](char ch) { return name.Feed(ch); });
  Program.Name.Assign(name.Name());

  int n = 0;
  while (!file.AtEnd() && n < 100) {
    ++n;
    TInstructionReader line;
    file.ReadLine([&](char ch) {
      line.Feed(ch);
      return !line.Settled();
    });
    Program.Code[n] = line.Finish();
  }
  // The record may hold an older program: after 3 instruction lines, entries 4 to 100 are cleared.
  for (int j = n + 1; j <= 100; ++j) Program.Code[j].Op.Clear();
  return n;
}

}  // namespace

int ReadProgramFile(const std::string& Path, TProgram& Program) {
  TLineReader file(Path);
  RefuseHugeProgramFile(file, Path);
  return ReadProgram(file, Program);
}

int ReadProgramBytes(std::string_view Bytes, TProgram& Program) {
  TLineReader text(Bytes);
  return ReadProgram(text, Program);
}

namespace {

// Counts slot k, just filled with a program, as loaded.
void TakeSlot(TGameState& S, int k) {
  // Set once the program is in place, because AddProgram's assignment overwrites the whole record,
  // colour included.
  S.Programs[k].Color = S.Palette[k];
  S.LiveCount[k] = 0;
  S.ProgramCount = static_cast<std::uint8_t>(k);
}

}  // namespace

void LoadProgram(TGameState& S, const std::string& Path) {
  assert(S.ProgramCount < kMaxPrograms);
  const int k = S.ProgramCount + 1;
  ReadProgramFile(Path, S.Programs[k]);  // may throw: then the slot is not taken
  TakeSlot(S, k);
}

void AddProgram(TGameState& S, const TProgram& Program) {
  assert(S.ProgramCount < kMaxPrograms);
  const int k = S.ProgramCount + 1;
  S.Programs[k] = Program;
  TakeSlot(S, k);
}

}  // namespace tavik
