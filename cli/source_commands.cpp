/*
 * Turns sources into program files and back. RunAsm assembles and checks a source, then hands back
 * the program text or writes it to a file; the warnings come back in both cases. RunDisasm reads a
 * program file and gives the checks' warnings to the disassembler as comments, sorted by the entry
 * they belong to.
 */
#include "cli/source_commands.h"

#include "cli/game_setup.h"
#include "files/program_lint.h"
#include "files/source_lint.h"
#include "core/name_text.h"
#include "files/output_file.h"
#include "files/program_loader.h"
#include "files/source_disassembler.h"

namespace tavik::cli {

TAsmResult RunAsm(const TAsmOptions& options) {
  if (!IsSourcePath(options.Source))
    throw TUsageError(options.Source + ": a source's name ends in .tas (a program file needs no assembling)");
  const auto input = ReadProgramInput(options.Source);
  TAsmResult result;
  for (const TLintWarning& w : LintSource(*input->Source, input->Program, input->Instructions))
    result.Warnings += options.Source + ":" + std::to_string(w.Line) + ":" + std::to_string(w.Column) +
                       ": warning: " + w.Message + " [" + w.Code + "]\n";
  const std::string program = input->Source->ProgramText();
  if (!options.Out) {
    result.Program = program;
    return result;
  }
  FileErrorsAsUsage([&] {
    // Checked before the output is opened, so a source named as its own output is left as it was.
    RefuseInputAsOutput(*options.Out, {options.Source});
    TOutputFile out(*options.Out);
    out.Write(program);
    out.Commit();
  });
  return result;
}

std::string RunDisasm(const std::string& path) {
  TProgram program{};
  const int n = FileErrorsAsUsage([&] { return ReadProgramFile(path, program); });
  const TProgramText text = FileErrorsAsUsage([&] { return ReadProgramText(path); });
  TSourceNotes notes;
  for (const TLintWarning& w : LintProgram(text, program, n)) {
    const std::string comment = "warning: " + w.Message + " [" + w.Code + "]";
    // Entry 7 is Lines[6]. The line is quoted once, ahead of its first warning, so two warnings
    // make three comments. A warning whose entry is 0 or past n has no instruction to stand
    // before, and goes before the name or to the end.
    if (w.Entry >= 1 && w.Entry <= n) {
      std::vector<std::string>& before = notes.BeforeEntry[w.Entry];
      if (before.empty())
        before.push_back("line " + std::to_string(w.Line) + " of the program file reads '" +
                         EscapeNonUtf8(text.Lines[static_cast<std::size_t>(w.Entry - 1)]) + "'");
      before.push_back(comment);
    } else {
      (w.Line == 1 ? notes.BeforeName : notes.AtEnd).push_back(comment);
    }
  }
  return DisassembleProgram(text.Name, program, n, notes);
}

}  // namespace tavik::cli
