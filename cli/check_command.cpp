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
#include "files/program_loader.h"
#include "files/settings_loader.h"

namespace tavik::cli {

namespace {

std::string CheckSettings(const TCheckOptions& options) {
  auto S = std::make_unique<TGameState>();
  FileErrorsAsUsage([&] { ReadSettingsFile(*S, options.File); });
  std::ostringstream out;
  if (options.Json) {
    Json delays = Json::object();
    for (const TOpcode op : kAllOpcodes) delays[std::string(OpcodeName(op))] = S->OpcodeDelay[op];
    out << Dump(Json{{"delays", delays}});
  } else {
    out << "delays:";
    for (const TOpcode op : kAllOpcodes) out << ' ' << OpcodeName(op) << ' ' << int{S->OpcodeDelay[op]};
    out << '\n';
  }
  return out.str();
}

// Why a machine stalls on this entry, or nothing when it is an instruction.
std::string StallWarning(const TInstruction& entry) {
  if (entry.Op.Opcode() != TOpcode::None) return {};
  if (entry.Op.Empty()) return "empty entry: no instruction, a machine stalls here";
  std::string lower(entry.Op.View());
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string quoted = "\"" + DecodeName(entry.Op.View()) + "\"";
  if (DecodeOpcode(lower) != TOpcode::None)
    return quoted + " is no instruction (instructions are lower case): a machine stalls here";
  return quoted + " is no instruction: a machine stalls here";
}

std::string Operand(int value, bool isReg) { return (isReg ? "#" : "") + std::to_string(value); }

std::string CheckProgram(const TCheckOptions& options) {
  auto program = std::make_unique<TProgram>();
  const int n = FileErrorsAsUsage([&] { return ReadProgramFile(options.File, *program); });

  Json code = Json::array();
  Json warnings = Json::array();
  std::ostringstream text;
  text << "name: " << DecodeName(program->Name.View()) << '\n' << "instructions: " << n << '\n';
  std::ostringstream warningText;
  for (int entry = 1; entry <= n; ++entry) {
    const TInstruction& e = program->Code[entry];
    code.push_back({{"entry", entry},
                    {"op", DecodeName(e.Op.View())},
                    {"a", e.A},
                    {"b", e.B},
                    {"a_is_reg", e.AIsReg != 0},
                    {"b_is_reg", e.BIsReg != 0}});
    text << std::setw(5) << entry << "  " << std::left << std::setw(3) << DecodeName(e.Op.View())
         << std::right << "  " << Operand(e.A, e.AIsReg) << ", " << Operand(e.B, e.BIsReg) << '\n';
    if (const std::string warning = StallWarning(e); !warning.empty()) {
      warnings.push_back({{"entry", entry}, {"message", warning}});
      warningText << "warning: entry " << entry << ": " << warning << '\n';
    }
  }
  if (options.Json) {
    Json result = {{"name", DecodeName(program->Name.View())},
                   {"instructions", n},
                   {"code", code},
                   {"warnings", warnings}};
    return Dump(result);
  }
  return text.str() + warningText.str();
}

}  // namespace

std::string RunCheck(const TCheckOptions& options) {
  return options.File.ends_with(".ini") ? CheckSettings(options) : CheckProgram(options);
}

}  // namespace tavik::cli
