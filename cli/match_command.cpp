/*
 * Plays a match from its options to its printed standings. The options are checked first, then the
 * game and programs are loaded and the run header is filled in; that header feeds both the round
 * records and the report. Records, when asked for, are opened before play, take each round as it
 * is played, and are committed only after play has returned.
 */
#include "cli/match_command.h"

#include <chrono>
#include <iomanip>
#include <optional>
#include <sstream>

#include "cli/match_report.h"
#include "cli/output_text.h"
#include "core/name_text.h"
#include "core/random.h"
#include "files/program_loader.h"
#include "play/digest.h"
#include "play/records_file.h"
#include "play/round_player.h"

namespace tavik::cli {

namespace {

// Runs action on the records' file; its errors name the option.
template <class Action>
void Checked(Action&& action) {
  // Only file errors are reworded as usage errors; anything else the action throws passes through
  // unchanged.
  try {
    action();
  } catch (const TFileError& e) {
    throw TUsageError("--rounds-out " + e.Path() + ": " + e.what());
  }
}

// A progress line: how far, and how fast.
std::string ProgressLine(const play::TProgress& progress) {
  std::ostringstream line;
  line << "\r" << progress.Done << " of " << progress.Total << " rounds played";
  // No rate is shown until some time has passed, which also keeps the division from a zero. 50
  // rounds in 4 seconds show as 12.5 rounds/s.
  if (progress.Seconds > 0)
    line << ", " << std::fixed << std::setprecision(1) << progress.Done / progress.Seconds << " rounds/s, "
         << progress.MachineTurns / progress.Seconds / 1e6 << " M machine turns/s";
  // Clears to the end of the row, or a shorter line would leave the tail of the longer one it
  // overwrites.
  line << "\033[K";
  return line.str();
}

}  // namespace

TMatchResult RunMatch(const TMatchOptions& options) {
  const int n = static_cast<int>(options.Files.size());
  if (n < 2) throw TUsageError("match: at least two program files are needed");
  if (!options.Pairs && n > kMaxPrograms)
    throw TUsageError("match: at most " + std::to_string(kMaxPrograms) + " programs share one arena (use --pairs)");
  const play::TRoundPlan plan(n, static_cast<std::uint64_t>(options.Rounds), options.Pairs);
  if (plan.Count() == 0) throw TUsageError("--rounds: more rounds in all than can be counted");

  play::TRunHeader run;
  const auto setup = NewGame(options.Game, &run.Settings);
  std::vector<TProgram> programs(options.Files.size());
  // The whole inputs are kept, not just the programs, since the digests below use the assembled
  // source.
  std::vector<std::unique_ptr<TProgramInput>> read(options.Files.size());
  for (std::size_t i = 0; i < options.Files.size(); ++i) {
    read[i] = ReadProgramInput(options.Files[i]);
    programs[i] = read[i]->Program;
  }
  // The seed drawn from the clock is stored in the header too, so the report can name it and the
  // match can be repeated.
  run.Seed = options.Seed ? *options.Seed : ClockSeed();
  run.Rounds = options.Rounds;
  run.Pairs = options.Pairs;
  run.Grid = setup->GridSize;
  run.CycleLimit = options.CycleLimit;
  run.Delays = setup->OpcodeDelay;
  // Paths as JSON can hold them; printed, they look the same.
  for (const std::string& file : options.Files) run.Files.push_back(JsonText(file));
  for (const TProgram& p : programs) run.Names.push_back(DecodeName(p.Name.View()));
  run.Shard = options.Shard;
  run.Shards = options.Shards;

  std::optional<play::TRecordsWriter> records;
  if (options.RoundsOut) {
    // Refused before anything is written: an output is never an input.
    std::vector<std::string> inputs = options.Files;
    if (!run.Settings.empty()) inputs.push_back(run.Settings);
    Checked([&] { play::RefuseRecordsPath(*options.RoundsOut, inputs); });
    // A source is known by the program it stands for, as asm writes it.
    // A source is assembled once, above.
    for (std::size_t i = 0; i < options.Files.size(); ++i) {
      const TAssembly* assembled = read[i]->Source ? &*read[i]->Source : nullptr;
      run.Digests.push_back(FileErrorsAsUsage([&] { return play::ProgramDigest(options.Files[i], assembled); }));
    }
    // Only the records' copy of the header gets the JSON form of the settings path; run keeps the
    // raw path for the report.
    play::TRunHeader header = run;
    header.Settings = JsonText(run.Settings);
    Checked([&] { records.emplace(*options.RoundsOut, header); });
  }

  play::TPlayOptions play;
  play.Threads = options.Threads ? static_cast<unsigned>(*options.Threads) : 0;
  play.PairTallies = options.Pairs;
  play.Stop = options.Stop;
  // These callbacks hold references to locals and options, so they must not be used after this
  // function returns.
  if (records) play.Played = [&](const play::TRoundRecord& round) { Checked([&] { records->Add(round); }); };
  if (options.Progress) play.Progress = [&](const play::TProgress& p) { options.Progress(ProgressLine(p)); };
  const play::TMatchRounds rounds(plan, run.Seed, options.Shard, options.Shards);
  const play::TRoundSetup game{setup->GridSize, setup->OpcodeDelay, options.CycleLimit};

  const auto started = std::chrono::steady_clock::now();
  const play::TTotals totals = [&] {
    try {
      return play::PlayRounds(rounds, game, programs, play);
    } catch (...) {
      // The progress line is wiped before the error goes on, so that its message starts on a clear
      // row.
      if (options.Progress) options.Progress("\r\033[K");
      throw;
    }
  }();
  if (options.Progress) options.Progress("\r\033[K");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // An exception during play skips this, so the records are committed only when PlayRounds
  // returned.
  if (records) Checked([&] { records->Commit(); });
  // Partial compares the rounds played with those of this shard, not with the whole plan, so a
  // finished shard is not partial.
  return {FormatStandings(run, totals, rounds.Count(), seconds, options.Json), totals.Rounds < rounds.Count()};
}

}  // namespace tavik::cli
