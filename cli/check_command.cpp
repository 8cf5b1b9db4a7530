#include "cli/check_command.h"

#include <algorithm>
#include <cctype>
#include <iomanip>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/game_setup.h"
#include "cli/output_text.h"
#include "core/name_text.h"
#include "files/program_lint.h"
#include "cli/settings_lint.h"
#include "files/source_lint.h"
#include "files/program_loader.h"
#include "files/settings_loader.h"

namespace tavik::cli {

namespace {

std::string Operand(int value, bool isReg) { return (isReg ? "#" : "") + std::to_string(value); }

// The warnings about the file at path, as text lines after its listing and
// as JSON.
Json AddWarnings(const std::string& path, const std::vector<TLintWarning>& found, std::ostream& text) {
  Json warnings = Json::array();
  for (const TLintWarning& w : found) {
    warnings.push_back({{"entry", w.Entry},
                        {"line", w.Line},
                        {"column", w.Column},
                        {"code", w.Code},
                        {"message", w.Message}});
    text << InlineText(path) << ':' << w.Line << ':' << w.Column << ": warning: " << w.Message << " [" << w.Code << "]\n";
  }
  return warnings;
}

struct TFileCheck {
  std::string Text;
  Json Document;
  bool Warned = false;
};

// What the game reads from one file: a program and its count of entries, or
// the delays of a settings file.
struct TFileRead {
  std::string Path;
  std::unique_ptr<TProgramInput> Program;  // none for a settings file
  TOpcodeDelays Delays{};
};

TFileRead ReadFile(const std::string& path) {
  TFileRead read{path, nullptr, {}};
  if (path.ends_with(".ini")) {
    auto S = std::make_unique<TGameState>();
    FileErrorsAsUsage([&] { ReadSettingsFile(*S, path); });
    read.Delays = S->OpcodeDelay;
  } else {
    read.Program = ReadProgramInput(path);
  }
  return read;
}

TFileCheck CheckProgram(const TFileRead& read) {
  const std::string& path = read.Path;
  const TProgramInput& input = *read.Program;
  const TProgram& program = input.Program;
  const int n = input.Instructions;
  // A source's warnings are told at its own lines; a program file's text is
  // read again for the linter, which sees what each line looks like.
  const std::vector<TLintWarning> found =
      input.Source ? LintSource(*input.Source, program, n)
                   : LintProgram(FileErrorsAsUsage([&] { return ReadProgramText(path); }), program, n);

  Json code = Json::array();
  std::ostringstream text;
  text << "name: " << InlineText(DecodeName(program.Name.View())) << '\n' << "instructions: " << n << '\n';
  for (int entry = 1; entry <= n; ++entry) {
    const TInstruction& e = program.Code[entry];
    code.push_back({{"entry", entry},
                    {"op", DecodeName(e.Op.View())},
                    {"a", e.A},
                    {"b", e.B},
                    {"a_is_reg", e.AIsReg != 0},
                    {"b_is_reg", e.BIsReg != 0}});
    std::ostringstream row;
    row << std::setw(5) << entry << "  " << PadRight(InlineText(DecodeName(e.Op.View())), 3) << "  "
        << Operand(e.A, e.AIsReg) << ", " << Operand(e.B, e.BIsReg);
    const std::string note = EntryNote(program, entry);
    text << (note.empty() ? row.str() : PadRight(row.str(), 24) + note) << '\n';
  }
  const Json warnings = AddWarnings(path, found, text);
  return {text.str(),
          Json{{"file", JsonText(path)},
               {"name", DecodeName(program.Name.View())},
               {"instructions", n},
               {"code", code},
               {"warnings", warnings}},
          !found.empty()};
}

TFileCheck CheckFile(const TFileRead& read) {
  if (read.Program) return CheckProgram(read);
  Json delays = Json::object();
  std::ostringstream text;
  text << "delays:";
  for (const TOpcode op : kAllOpcodes) {
    delays[std::string(OpcodeName(op))] = read.Delays[op];
    text << ' ' << OpcodeName(op) << ' ' << int{read.Delays[op]};
  }
  text << '\n';
  const std::vector<TLintWarning> found = FileErrorsAsUsage([&] { return LintSettings(read.Path); });
  const Json warnings = AddWarnings(read.Path, found, text);
  return {text.str(), Json{{"file", JsonText(read.Path)}, {"delays", delays}, {"warnings", warnings}}, !found.empty()};
}

}  // namespace

bool RunCheck(const TCheckOptions& options, const TEmit& emit) {
  // Every file is read before anything is shown, so that one that cannot be
  // read leaves no partial output; what is kept meanwhile is small (a
  // program's entries, a settings file's delays), the listings are made and
  // shown one file at a time.
  std::vector<TFileRead> files;
  for (const std::string& path : options.Files) files.push_back(ReadFile(path));
  bool warned = false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const TFileCheck check = CheckFile(files[i]);
    files[i].Program.reset();
    warned |= check.Warned;
    if (options.Json) {
      emit(DumpLine(check.Document));
    } else {
      if (files.size() > 1) emit((i > 0 ? "\nfile: " : "file: ") + InlineText(files[i].Path) + "\n");
      emit(check.Text);
    }
  }
  return warned;
}

}  // namespace tavik::cli
