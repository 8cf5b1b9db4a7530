// Any bytes at all, read as a program source. The assembler must never
// crash; its errors must name a place in the source; and whatever it
// accepts must stand for a program that the disassembler writes back as a
// source that assembles to a program the game reads identically. The same
// bytes are read as a program file too, as disasm reads one: what it prints
// (after the tool's text output, which escapes control characters) must
// assemble to the program the game reads from the file, whatever bytes its
// name and lines hold.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/game_setup.h"
#include "cli/output_text.h"
#include "cli/source_commands.h"
#include "core/name_text.h"
#include "core/records.h"
#include "files/file_error.h"
#include "files/program_loader.h"
#include "files/source_assembler.h"
#include "files/source_disassembler.h"
#include "scratch_file.h"

namespace tavik {
namespace {

[[noreturn]] void Fail(const std::string& what, std::string_view source) {
  std::fprintf(stderr, "source_assembler_fuzzer: %s\n--- source ---\n%s\n", what.c_str(),
               EscapeNonUtf8(source).c_str());
  std::abort();
}

// The lines of a disassembled source: it holds no carriage return nor byte 26.
TAssembly AssembleLines(std::string_view text) {
  TSourceAssembler assembler;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    assembler.AddLine(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return assembler.Finish();
}

// The entries of two programs read alike, and so do their names.
void ExpectSame(const TProgram& program, const TProgram& back, int n, const std::string& source, std::string_view bytes) {
  if (back.Name.View() != program.Name.View()) Fail("the disassembly has another name\n" + source, bytes);
  for (int j = 1; j <= n; ++j) {
    const TInstruction &a = program.Code[j], &b = back.Code[j];
    if (a.Op.View() != b.Op.View() || a.Op.Opcode() != b.Op.Opcode() || a.A != b.A || a.B != b.B ||
        a.AIsReg != b.AIsReg || a.BIsReg != b.BIsReg)
      Fail("entry " + std::to_string(j) + " differs after the disassembly\n" + source, bytes);
  }
}

// The disassembly of a program, assembled again, is the program.
void ExpectRoundTrip(const std::string& source, const TProgram& program, int n, std::string_view bytes) {
  if (cli::TerminalText(source) != source) Fail("text output would change the disassembly\n" + EscapeNonUtf8(source), bytes);
  const TAssembly second = AssembleLines(source);
  if (!second.Ok())
    Fail("the disassembly does not assemble: " + second.Errors.front().Message + " at line " +
             std::to_string(second.Errors.front().Line) + "\n--- disassembly ---\n" + source,
         bytes);
  TProgram back{};
  if (second.Fill(back) != n) Fail("the disassembly has another number of entries\n" + source, bytes);
  ExpectSame(program, back, n, source, bytes);
}

// The bytes as a program file: disasm's output, as the tool prints it.
void CheckProgramFile(std::string_view bytes, TScratchFile& scratch) {
  const std::string& path = scratch.Write(bytes);
  TProgram program{};
  int n = 0;
  std::string printed;
  try {
    n = ReadProgramFile(path, program);
    printed = cli::TerminalText(cli::RunDisasm(path));
  } catch (const TFileError&) {
    return;  // a file the game refuses too
  } catch (const cli::TUsageError&) {
    return;
  }
  ExpectRoundTrip(printed, program, n, bytes);
}

void Check(std::string_view bytes, TScratchFile& scratch) {
  CheckProgramFile(bytes, scratch);
  TAssembly first;
  try {
    first = AssembleSourceFile(scratch.Write(bytes));
  } catch (const TFileError& e) {
    Fail(std::string("a file error on a regular file: ") + e.what(), bytes);
  }
  if (!first.Ok()) {
    if (first.Errors.size() > TAssembly::kMaxErrors) Fail("more errors than kept", bytes);
    for (const TSourceError& e : first.Errors)
      if (e.Line < 1 || e.Column < 1 || e.Message.empty() || !IsUtf8(e.Message))
        Fail("an error at line " + std::to_string(e.Line) + ", column " + std::to_string(e.Column) + ": " + e.Message,
             bytes);
    return;
  }
  if (first.Lines.size() > 100 || first.Places.size() != first.Lines.size()) Fail("entries miscounted", bytes);
  TProgram program{};
  const int n = first.Fill(program);

  ExpectRoundTrip(DisassembleProgram(first.NameLine, program, n), program, n, bytes);
}

}  // namespace
}  // namespace tavik

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tavik::TScratchFile scratch;
  tavik::Check(std::string_view(reinterpret_cast<const char*>(data), size), scratch);
  return 0;
}
