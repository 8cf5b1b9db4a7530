/*
 * Chooses by the path's name alone: a source is assembled and passes through Assembled, anything
 * else is read directly as a program file, leaving Source and Errors empty.
 */
#include "files/program_input.h"

#include "files/program_loader.h"

namespace tavik {

namespace {

std::unique_ptr<TProgramInput> Assembled(const std::string& path, TAssembly assembly) {
  auto input = std::make_unique<TProgramInput>();
  input->Source = std::move(assembly);
  // TProgramInput::Ok() looks only at Errors, so a failed assembly must give non-empty text here;
  // Program and Instructions then keep their zero defaults.
  if (input->Source->Ok()) input->Instructions = input->Source->Fill(input->Program);
  else input->Errors = SourceErrorText(path, *input->Source);
  return input;
}

}  // namespace

std::unique_ptr<TProgramInput> ReadProgramOrSource(const std::string& path) {
  if (IsSourcePath(path)) return Assembled(path, AssembleSourceFile(path));
  auto input = std::make_unique<TProgramInput>();
  input->Instructions = ReadProgramFile(path, input->Program);
  return input;
}

std::unique_ptr<TProgramInput> ReadProgramOrSourceBytes(const std::string& path, std::string_view bytes) {
  if (IsSourcePath(path)) return Assembled(path, AssembleSourceText(path, bytes));
  auto input = std::make_unique<TProgramInput>();
  input->Instructions = ReadProgramBytes(bytes, input->Program);
  return input;
}

}  // namespace tavik
