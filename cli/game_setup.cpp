/*
 * Builds a game from the command-line options, words its opcode delays for output and reads
 * program files. File errors leave here as usage errors, and source that does not assemble as
 * TSourceErrors.
 */
#include "cli/game_setup.h"

#include "cli/output_text.h"
#include "files/program_loader.h"
#include "files/settings_loader.h"

namespace tavik::cli {

std::unique_ptr<TGameState> NewGame(const TGameOptions& options, std::string* settingsRead) {
  auto S = std::make_unique<TGameState>();
  ApplyStartupDefaults(*S);
  SelectGrid(*S, options.Grid);
  // Without an explicit path, LoadSettings tells whether there was a file to read. An explicit
  // path is either read or throws, so it counts as read.
  const bool read = FileErrorsAsUsage([&] {
    if (!options.SettingsPath) return LoadSettings(*S);
    ReadSettingsFile(*S, *options.SettingsPath);
    return true;
  });
  if (settingsRead) *settingsRead = read ? options.SettingsPath.value_or(kSettingsFileName) : "";
  return S;
}

std::string DelaysLine(const TOpcodeDelays& delays, const std::string& settingsRead) {
  std::string listed;
  for (const TOpcode op : kAllOpcodes) {
    if (delays[op] == 0) continue;
    listed += (listed.empty() ? "" : ", ") + std::string(OpcodeName(op)) + " " + std::to_string(delays[op]);
  }
  if (listed.empty()) return {};
  return "delays (from " + InlineText(settingsRead) + "): " + listed + "\n";
}

std::unique_ptr<TProgramInput> ReadProgramInput(const std::string& path) {
  auto input = FileErrorsAsUsage([&] { return ReadProgramOrSource(path); });
  if (!input->Ok()) throw TSourceErrors(input->Errors);
  return input;
}

}  // namespace tavik::cli
