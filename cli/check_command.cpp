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
#include "cli/program_lint.h"
#include "cli/source_lint.h"
#include "files/settings_loader.h"

namespace tavik::cli {

namespace {

std::string Operand(int value, bool isReg) { return (isReg ? "#" : "") + std::to_string(value); }

struct TFileCheck {
  std::string Text;
  Json Document;
  bool Warned = false;
};

TFileCheck CheckProgram(const std::string& path) {
  const auto input = ReadProgramInput(path);
  const TProgram* const program = &input->Program;
  const int n = input->Instructions;
  const std::vector<TLintWarning> found =
      input->Source ? LintSource(*input->Source, *program, n)
                    : LintProgram(FileErrorsAsUsage([&] { return ReadProgramText(path); }), *program, n);

  Json code = Json::array();
  std::ostringstream text;
  text << "name: " << DecodeName(program->Name.View()) << '\n' << "instructions: " << n << '\n';
  for (int entry = 1; entry <= n; ++entry) {
    const TInstruction& e = program->Code[entry];
    code.push_back({{"entry", entry},
                    {"op", DecodeName(e.Op.View())},
                    {"a", e.A},
                    {"b", e.B},
                    {"a_is_reg", e.AIsReg != 0},
                    {"b_is_reg", e.BIsReg != 0}});
    std::ostringstream row;
    row << std::setw(5) << entry << "  " << PadRight(DecodeName(e.Op.View()), 3) << "  " << Operand(e.A, e.AIsReg)
        << ", " << Operand(e.B, e.BIsReg);
    const std::string note = EntryNote(*program, entry);
    text << (note.empty() ? row.str() : PadRight(row.str(), 24) + note) << '\n';
  }
  Json warnings = Json::array();
  for (const TLintWarning& w : found) {
    warnings.push_back({{"entry", w.Entry},
                        {"line", w.Line},
                        {"column", w.Column},
                        {"code", w.Code},
                        {"message", w.Message}});
    text << path << ':' << w.Line << ':' << w.Column << ": warning: " << w.Message << " [" << w.Code << "]\n";
  }
  return {text.str(),
          Json{{"name", DecodeName(program->Name.View())},
               {"instructions", n},
               {"code", code},
               {"warnings", warnings}},
          !found.empty()};
}

TFileCheck CheckFile(const std::string& path) {
  if (!path.ends_with(".ini")) return CheckProgram(path);
  auto S = std::make_unique<TGameState>();
  FileErrorsAsUsage([&] { ReadSettingsFile(*S, path); });
  Json delays = Json::object();
  std::ostringstream text;
  text << "delays:";
  for (const TOpcode op : kAllOpcodes) {
    delays[std::string(OpcodeName(op))] = S->OpcodeDelay[op];
    text << ' ' << OpcodeName(op) << ' ' << int{S->OpcodeDelay[op]};
  }
  text << '\n';
  return {text.str(), Json{{"delays", delays}}, false};
}

}  // namespace

TCheckResult RunCheck(const TCheckOptions& options) {
  // Every file is read before anything is shown: an error leaves no
  // partial output.
  std::vector<TFileCheck> checks;
  for (const std::string& path : options.Files) checks.push_back(CheckFile(path));
  TCheckResult result;
  for (std::size_t i = 0; i < checks.size(); ++i) {
    result.Warned |= checks[i].Warned;
    if (options.Json) {
      result.Output += DumpLine(checks[i].Document);
    } else {
      if (checks.size() > 1) result.Output += (i > 0 ? "\nfile: " : "file: ") + options.Files[i] + "\n";
      result.Output += checks[i].Text;
    }
  }
  return result;
}

}  // namespace tavik::cli
