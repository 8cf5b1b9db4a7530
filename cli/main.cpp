// tavik-cli: headless Tavik for players and for checking the interpreter:
// check a program or settings file, trace a few cycles, play many matches.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <iostream>
#include <string>
#include <unistd.h>

#include "cli/check_command.h"
#include "cli/game_setup.h"
#include "cli/match_command.h"
#include "cli/trace_command.h"

namespace {

using namespace tavik::cli;

void AddGameOptions(CLI::App& command, TGameOptions& game) {
  command.add_option("--grid", game.Grid, "Arena side: 40 (large) or 20 (small)")
      ->check(CLI::IsMember({tavik::kLargeGrid, tavik::kSmallGrid}));
  command.add_option("--settings", game.SettingsPath,
                     "Settings file with the delays (default: tavik.ini here, if present)");
}

// A seed is any whole number that fits in 64 bits, and nothing else: CLI11
// would quietly wrap a negative one or clamp one that is too large.
CLI::Option* AddSeedOption(CLI::App& command, std::optional<std::uint64_t>& seed, const std::string& help) {
  return command.add_option_function<std::string>(
      "--seed",
      [&seed](const std::string& text) {
        std::uint64_t value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        if (text.empty() || error != std::errc() || stop != end)
          throw CLI::ValidationError("--seed", "must be a whole number from 0 to 18446744073709551615, not '" + text + "'");
        seed = value;
      },
      help);
}

int Fail(const std::string& message) {
  std::string line = message;
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::cerr << "tavik-cli: " << line << '\n';
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Tavik without a window: check programs, trace cycles, play matches."};
  app.name("tavik-cli");
  app.require_subcommand(1);

  TCheckOptions check;
  CLI::App* checkCommand = app.add_subcommand("check", "Show how a program (or a .ini settings file) is read");
  checkCommand->add_option("FILE", check.File, "A .prg program or a .ini settings file")->required();
  checkCommand->add_flag("--json", check.Json, "Print JSON");

  TTraceOptions trace;
  CLI::App* traceCommand = app.add_subcommand("trace", "Run a few cycles and show every machine");
  AddGameOptions(*traceCommand, trace.Game);
  AddSeedOption(*traceCommand, trace.Seed, "Seed of the match");
  traceCommand->add_option("--cycles", trace.Cycles, "Cycles to run (default 1)");
  traceCommand->add_option("--program", trace.Programs, "Program file for the next slot")->required();
  traceCommand->add_option("--machine", trace.Machines, "Place a machine: K,X,Y,DIR");
  traceCommand->add_flag("--json", trace.Json, "Print JSON");

  TMatchOptions match;
  CLI::App* matchCommand = app.add_subcommand("match", "Play tournaments and tally the results");
  AddGameOptions(*matchCommand, match.Game);
  AddSeedOption(*matchCommand, match.Seed, "Seed of the run");
  matchCommand->add_option("--rounds", match.Rounds, "Rounds to play (default 1)");
  matchCommand->add_option("--cycle-limit", match.CycleLimit, "Cycles before a draw (default 50000)");
  matchCommand->add_option("--threads", match.Threads, "Threads (default: all cores)");
  matchCommand->add_flag("--pairs", match.Pairs, "Every pair plays the rounds (a round robin)");
  matchCommand->add_flag("--json", match.Json, "Print JSON");
  matchCommand->add_option("FILES", match.Files, "Program files")->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);  // --help
  } catch (const CLI::ParseError& e) {
    return Fail(e.what());
  }

  if (isatty(STDERR_FILENO)) {
    // Long runs show how far they are, on the terminal only.
    match.Progress = [](std::size_t done, std::size_t total) {
      std::cerr << "\r" << done << " of " << total << " rounds played" << (done == total ? "\r\033[K" : "")
                << std::flush;
    };
  }

  try {
    std::string output;
    if (checkCommand->parsed()) output = RunCheck(check);
    else if (traceCommand->parsed()) output = RunTrace(trace);
    else output = RunMatch(match);
    std::cout << output << std::flush;
    return std::cout ? 0 : 1;
  } catch (const TUsageError& e) {
    return Fail(e.what());
  }
}
