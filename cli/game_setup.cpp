#include "cli/game_setup.h"

#include "files/file_error.h"
#include "files/program_loader.h"
#include "files/settings_loader.h"

namespace tavik::cli {

namespace {

[[noreturn]] void FailOnFile(const TFileError& e) {
  throw TUsageError(e.Path() + ": " + e.what());
}

}  // namespace

std::unique_ptr<TGameState> NewGame(const TGameOptions& options) {
  auto S = std::make_unique<TGameState>();
  ApplyStartupDefaults(*S);
  SelectGrid(*S, options.Grid);
  try {
    if (options.SettingsPath) ReadSettingsFile(*S, *options.SettingsPath);
    else LoadSettings(*S);
  } catch (const TFileError& e) {
    FailOnFile(e);
  }
  return S;
}

void LoadProgramOrFail(TGameState& S, const std::string& path) {
  try {
    LoadProgram(S, path);
  } catch (const TFileError& e) {
    FailOnFile(e);
  }
}

int ReadProgramOrFail(const std::string& path, TProgram& program) {
  try {
    return ReadProgramFile(path, program);
  } catch (const TFileError& e) {
    FailOnFile(e);
  }
}

}  // namespace tavik::cli
