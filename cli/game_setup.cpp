#include "cli/game_setup.h"

#include "files/settings_loader.h"

namespace tavik::cli {

std::unique_ptr<TGameState> NewGame(const TGameOptions& options) {
  auto S = std::make_unique<TGameState>();
  ApplyStartupDefaults(*S);
  SelectGrid(*S, options.Grid);
  FileErrorsAsUsage([&] {
    if (options.SettingsPath) ReadSettingsFile(*S, *options.SettingsPath);
    else LoadSettings(*S);
  });
  return S;
}

}  // namespace tavik::cli
