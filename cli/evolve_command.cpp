#include "cli/evolve_command.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "cli/output_text.h"
#include "files/program_lint.h"
#include "core/random.h"
#include "core/name_text.h"
#include "evolve/final.h"
#include "evolve/report.h"
#include "evolve/state.h"
#include "files/output_file.h"
#include "files/program_loader.h"
#include "files/source_disassembler.h"
#include "hill/challenge.h"
#include "hill/player_assets.h"
#include "hill/site.h"
#include "hill/store.h"
#include "play/digest.h"
#include "play/fixed_text.h"
#include "play/round_records.h"

namespace tavik::cli {

namespace {

using evolve::TCandidate;

// The best few of every generation are written out, and at the end of the
// run the winners of its final; the rest live in the state.
constexpr int kWritten = 3;

// Tuned with short runs against the examples: a small population bred
// often climbs faster than a large one bred seldom, and ten rounds an
// opponent tell a program that wins from one that does not.
constexpr int kDefaultPopulation = 20;
constexpr int kDefaultRounds = 10;
// Rounds against a field of files are drawn after 10,000 cycles, not the
// tournament's 50,000: a candidate that has not won by then seldom wins
// later, and the long draws of floods would take most of the time.
constexpr std::int32_t kDefaultCycleLimit = 10'000;

// k counts from 1: with dir "out", k = 1 gives "out/best-1.tas". Evolve checks these same paths
// against its inputs before anything is written, so both must go on using this one function.
std::string BestPath(const std::string& dir, int k) { return dir + "/best-" + std::to_string(k) + ".tas"; }

// Only the last part of the path is kept: "field/hunter.prg" becomes "hunter.prg". Opponents from
// different folders can therefore share a name; the digests are what a rerun compares.
std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The field and the programs to start from, as read from their files.
struct TRun {
  // Field.Opponents, Field.Digests and Names run in parallel: entry k of each is the same
  // opponent. Both readers below add to all three together, and RunOptions relies on it.
  evolve::TField Field;
  std::vector<std::string> Names;  // of the opponents, for the report
  // Starters and StarterDigests are parallel in the same way, filled in the order of --from.
  std::vector<evolve::TStarter> Starters;
  std::vector<std::string> StarterDigests;
};

void ReadFiles(const TEvolveOptions& o, TRun& run) {
  for (const std::string& file : o.Against) {
    const auto input = ReadProgramInput(file);
    run.Field.Opponents.push_back(input->Program);
    // The parsed source is passed along when the file was one, and null for a plain program file.
    run.Field.Digests.push_back(
        FileErrorsAsUsage([&] { return play::ProgramDigest(file, input->Source ? &*input->Source : nullptr); }));
    run.Names.push_back(FileName(file));
  }
  // A whole game is set up only to take its arena size and opcode delays, so that the command's
  // game options decide them. The cycle limit is set apart, with the evolver's own default.
  const auto setup = NewGame(o.Game);
  run.Field.Setup = {setup->GridSize, setup->OpcodeDelay, o.CycleLimit.value_or(kDefaultCycleLimit)};
}

void ReadHill(const TEvolveOptions& o, TRun& run) {
  try {
    const hill::THillStore store(*o.Hill, hill::THillStore::TAccess::Read);
    store.BeginRead();
    const hill::THillRules rules = store.Rules();
    // A melee hill scores a program by all its members in one arena; the
    // evolver plays head to head, and would breed for another game.
    if (rules.Melee)
      throw TUsageError(*o.Hill + ": a melee hill, and evolve plays head to head only: breed against its members "
                                  "with --against, or against a hill of pairs");
    for (const hill::TMember& m : store.Members()) {
      const hill::TEntrant e = store.Entrant(m.Program);
      TProgram program{};
      ReadProgramBytes(e.Text, program);
      run.Field.Opponents.push_back(program);
      run.Field.Digests.push_back(e.Digest);
      run.Names.push_back(e.Name);
    }
    store.Commit();
    run.Field.Setup = {rules.Grid, rules.Delays, o.CycleLimit.value_or(rules.CycleLimit)};
  } catch (const hill::THillError& e) {
    throw TUsageError(e.what());
  }
  if (run.Field.Opponents.empty()) throw TUsageError(*o.Hill + ": the hill has no members to play against");
}

// What makes the run the run it is: stored at its start, compared at every
// rerun.
evolve::TRunOptions RunOptions(const evolve::TEvolveSettings& s, const TRun& run) {
  evolve::TRunOptions o;
  o.Settings = s;
  o.Setup = run.Field.Setup;
  for (const std::string& name : run.Names) o.OpponentNames.push_back(JsonText(name));
  o.OpponentDigests = run.Field.Digests;
  o.From = run.StarterDigests;
  return o;
}

// The options of a run: those given, the rest as the state has them (or
// the defaults, for a new run). One given that differs from the state's is
// refused in one line.
evolve::TEvolveSettings Settle(const TEvolveOptions& o, const std::string& statePath,
                               const std::optional<evolve::TRunOptions>& stored, const TRun& run) {
  evolve::TEvolveSettings s;
  const auto refuse = [&](const std::string& what) {
    throw TUsageError(statePath + ": a run with other options (" + what +
                      "): give the same ones, or another --state for a new run");
  };
  if (!stored) {
    s.Population = o.Population.value_or(kDefaultPopulation);
    s.Rounds = o.Rounds.value_or(kDefaultRounds);
    s.Seed = o.Seed ? *o.Seed : ClockSeed();
    return s;
  }
  s = stored->Settings;
  if (o.Population && *o.Population != s.Population)
    refuse("--population " + std::to_string(s.Population) + ", not " + std::to_string(*o.Population));
  if (o.Rounds && *o.Rounds != s.Rounds) refuse("--rounds " + std::to_string(s.Rounds) + ", not " + std::to_string(*o.Rounds));
  if (o.Seed && *o.Seed != s.Seed) refuse("--seed " + std::to_string(s.Seed) + ", not " + std::to_string(*o.Seed));
  const play::TRoundSetup& was = stored->Setup;
  if (was.Grid != run.Field.Setup.Grid) refuse("grid " + std::to_string(was.Grid));
  if (was.CycleLimit != run.Field.Setup.CycleLimit) refuse("--cycle-limit " + std::to_string(was.CycleLimit));
  if (play::DelaysJson(was.Delays) != play::DelaysJson(run.Field.Setup.Delays)) refuse("other delays: another settings file");
  if (stored->OpponentDigests != run.Field.Digests) refuse("another field of opponents, or the same in another order");
  if (!o.From.empty() && stored->From != run.StarterDigests) refuse("other programs to start --from");
  return s;
}

// Whether the program of a genome, as it is written without the code that
// never runs, draws no warning from check: a bred program with a fault in
// code that runs (a copy running off its end, a jump out of the program)
// is no candidate, so that every best passes check --strict.
bool PassesCheck(const evolve::TGenome& genome) {
  const evolve::TGenome tidy = evolve::WithoutDeadCode(genome);
  TProgramText text;
  std::istringstream lines(evolve::ProgramText("", tidy));
  std::getline(lines, text.Name);
  for (std::string line; std::getline(lines, line);) text.Lines.push_back(line);
  TProgram program{};
  evolve::FillProgram("", tidy, program);
  return LintProgram(text, program, static_cast<int>(tidy.size())).empty();
}

// A best program as a commented source, without the code that never
// runs: the notes first, then the program.
void WriteSource(const std::string& path, const TCandidate& c, const std::vector<std::string>& notes) {
  TSourceNotes comments;
  // A parent's file name is the user's: it must not end a comment's line.
  for (const std::string& note : notes) comments.BeforeName.push_back(InlineText(note));
  const evolve::TGenome genome = evolve::WithoutDeadCode(c.Genome);
  TProgram program{};
  evolve::FillProgram(c.Name, genome, program);
  const std::string source = DisassembleProgram(c.Name, program, static_cast<int>(genome.size()), comments);
  try {
    TOutputFile file(path);
    file.Write(source);
    file.Commit();
  } catch (const TFileError& e) {
    throw TUsageError(e.Path() + ": " + e.what());
  }
}

std::string Tally(const evolve::TEvaluation& e) {
  return std::to_string(e.Wins) + " wins, " + std::to_string(e.Draws) + " draws, " + std::to_string(e.Losses) +
         " losses in " + std::to_string(e.Rounds) + " rounds";
}

std::string Opponents(const TRun& run) {
  return std::to_string(run.Names.size()) + (run.Names.size() == 1 ? " opponent" : " opponents");
}

// The best programs of the generation, as the run goes: a run stopped by
// a kill keeps them.
void WriteBest(const std::string& dir, const evolve::TGenerationResult& g, const TRun& run, int rounds) {
  for (std::size_t k = 0; k < g.Survivors.size() && k < kWritten; ++k) {
    const TCandidate& c = g.Survivors[k];
    const evolve::TEvaluation& score = c.Score;
    WriteSource(BestPath(dir, static_cast<int>(k) + 1), c,
                {"Bred by tavik-cli evolve against " + Opponents(run) + ": place " + std::to_string(k + 1) +
                     " of generation " + std::to_string(g.Number) + ", born in generation " + std::to_string(c.Born) + ".",
                 "Score " + play::FixedText(evolve::ScorePercent(score, run.Field, rounds), 1) + " (" + Tally(score) +
                     (score.Complete ? "" : ", stopped short of the cut") + ").",
                 "Parents: " + c.Parents + "."});
  }
}

// The winners of the final, which take the place of the last generation's
// best.
void WriteWinners(const std::string& dir, const std::vector<evolve::TFinalScore>& final, int generation, const TRun& run,
                  int rounds) {
  for (std::size_t k = 0; k < final.size() && k < kWritten; ++k) {
    const evolve::TFinalScore& f = final[k];
    const TCandidate& c = f.Finalist.Candidate;
    std::vector<std::string> notes = {
        "Bred by tavik-cli evolve against " + Opponents(run) + ": place " + std::to_string(k + 1) + " of " +
            std::to_string(final.size()) + " in the final after generation " + std::to_string(generation) + ", as " +
            f.Finalist.Entry + ".",
        "Final score " + play::FixedText(f.Percent(), 1) + " ± " + play::FixedText(f.Margin(), 1) +
            " (percent of the most it could take, ± the 95 % interval of its mean points a round: " +
            play::FixedText(evolve::MeanPoints(f.Points(), f.Rounds()), 2) + " ± " +
            play::FixedText(f.Margin() * 3 / 100, 2) + ").",
        "Against the field: " + Tally(f.Field) + "; against the other finalists: " + Tally(f.Others) + ", " +
            std::to_string(rounds) + " rounds a pairing."};
    if (c.Born > 0) notes.push_back("Born in generation " + std::to_string(c.Born) + "; parents: " + c.Parents + ".");
    WriteSource(BestPath(dir, static_cast<int>(k) + 1), c, notes);
  }
}

void WriteReport(const TEvolveOptions& o, const std::string& statePath, const TEmit& emit) {
  struct stat info {};
  if (::stat(statePath.c_str(), &info) != 0) throw TUsageError(statePath + ": no such state (a run makes it)");
  std::vector<evolve::TGenerationRecord> history;
  std::string title = "Evolved programs";
  evolve::TReportPlayer reportPlayer;
  {
    const evolve::TEvolveState state(statePath, evolve::TEvolveState::TUse::Read);
    history = state.History();
    if (const auto options = state.Options()) {
      state.Survivors(*options);  // read only to know the state whole
      std::string names;
      for (const std::string& name : options->OpponentNames) names += (names.empty() ? "" : ", ") + name;
      if (!names.empty()) title += " against " + names;
      reportPlayer.Grid = options->Setup.Grid;
      reportPlayer.CycleLimit = options->Setup.CycleLimit;
      reportPlayer.Delays = options->Setup.Delays;
    }
  }
  try {
    RefuseInputAsOutput(*o.Report, {statePath});
    if (!MayReplace(*o.Report, evolve::kReportStart))
      throw TFileError(*o.Report, "holds no evolver's report, so it is kept; nothing was written");
    // The browser player in a folder of its own beside the page, named after it.
    const std::filesystem::path page(*o.Report);
    reportPlayer.Folder = page.stem().string() + "-player";
    const std::filesystem::path playerDir = page.parent_path() / reportPlayer.Folder;
    std::error_code made;
    std::filesystem::create_directories(playerDir, made);
    if (made) throw TFileError(playerDir.string(), made.message());
    hill::WritePlayerAssets(playerDir.string());
    TOutputFile file(*o.Report);
    file.Write(evolve::ReportPage(title, history, &reportPlayer));
    file.Commit();
  } catch (const TFileError& e) {
    throw TUsageError(e.Path() + ": " + e.what());
  } catch (const hill::THillError& e) {
    throw TUsageError(e.what());
  }
  emit(o.Json ? DumpLine({{"report", JsonText(*o.Report)}, {"generations", history.size()}})
              : "report of " + std::to_string(history.size()) + " generations written to " + InlineText(*o.Report) + "\n");
}

// The end of every run that has a generation, however it ends: the
// finalists play the field and each other, and the winners are the best
// programs written. Ctrl-C has been pressed already when a run stopped by
// it comes here, so the final is played to its end (a second Ctrl-C ends
// the program at once, leaving the files of the last generation). A rerun
// with nothing left to play plays the same final again and writes the same
// files, which also puts right files a kill left a generation behind.
void Final(const TEvolveOptions& o, const evolve::TEvolveSettings& s, const evolve::TEvolveState& state, int generation,
           const std::vector<TCandidate>& survivors, const TRun& run, const TEmit& emit) {
  const std::vector<evolve::TGenerationRecord> history = state.History();
  const std::vector<evolve::TFinalist> finalists = evolve::Finalists(generation, survivors, history);
  const int rounds = evolve::FinalRounds(s);
  const unsigned threads = o.Threads ? static_cast<unsigned>(*o.Threads) : 0;
  const auto progress = [&](std::uint64_t done, std::uint64_t total) {
    if (o.Progress)
      o.Progress("\rfinal: " + std::to_string(done) + " of " + std::to_string(total) + " rounds played\033[K");
  };
  const std::vector<evolve::TFinalScore> final =
      evolve::PlayFinal(s, generation, finalists, run.Field, rounds, threads, progress);
  if (o.Progress) o.Progress("\r\033[K");
  WriteWinners(o.Out, final, generation, run, rounds);
  const int held = evolve::GenerationsHeld(history);
  const bool heldLong = held >= evolve::kHeldLong;
  if (o.Json) {
    Json best = Json::array();
    for (std::size_t k = 0; k < final.size() && k < kWritten; ++k) {
      const evolve::TFinalScore& f = final[k];
      best.push_back({{"place", k + 1}, {"name", f.Finalist.Candidate.Name}, {"entry", f.Finalist.Entry},
                      {"score", std::round(10 * f.Percent()) / 10}, {"score_margin", std::round(10 * f.Margin()) / 10},
                      {"points", f.Points()}, {"rounds", f.Rounds()}, {"file", JsonText(BestPath(o.Out, static_cast<int>(k) + 1))}});
    }
    emit(DumpLine({{"final", {{"generation", generation}, {"finalists", final.size()}, {"rounds_per_pairing", rounds},
                              {"best", best}, {"best_held_generations", held}}}}));
    return;
  }
  emit("final after generation " + std::to_string(generation) + ": " + std::to_string(final.size()) + " finalists, " +
       std::to_string(rounds) + " rounds a pairing\n");
  for (std::size_t k = 0; k < final.size() && k < kWritten; ++k) {
    const evolve::TFinalScore& f = final[k];
    emit("  " + std::to_string(k + 1) + ". " + f.Finalist.Candidate.Name + " " + play::FixedText(f.Percent(), 1) +
         " ± " + play::FixedText(f.Margin(), 1) + " (" + f.Finalist.Entry + ") -> " +
         InlineText(BestPath(o.Out, static_cast<int>(k) + 1)) + "\n");
  }
  if (heldLong)
    emit(history.back().BestName + " has been the best of the last " + std::to_string(held) +
         " generations: the field may have no more to teach at " + std::to_string(s.Rounds) +
         " rounds; try more --rounds or a stronger field (with another --state)\n");
}

bool Evolve(const TEvolveOptions& o, const std::string& statePath, const TEmit& emit) {
  if (o.Against.empty() == !o.Hill) throw TUsageError("evolve: give the field to play against: --against FILE... or --hill HILL");
  if (o.Out.empty()) throw TUsageError("evolve: --out DIR is needed (the best programs go there)");
  if (o.Generations && o.Minutes) throw TUsageError("evolve: --generations or --minutes, not both");
  TRun run;
  if (o.Hill) ReadHill(o, run);
  else ReadFiles(o, run);
  for (const std::string& file : o.From) {
    const auto input = ReadProgramInput(file);
    if (input->Instructions == 0) throw TUsageError(file + ": no instructions to start from");
    run.Starters.push_back({FileName(file), evolve::GenomeOf(input->Program, input->Instructions)});
    run.StarterDigests.push_back(
        FileErrorsAsUsage([&] { return play::ProgramDigest(file, input->Source ? &*input->Source : nullptr); }));
  }
  // The field and the programs to start from are the user's: no output
  // of the run may take the place of one.
  std::vector<std::string> inputs = o.Against;
  inputs.insert(inputs.end(), o.From.begin(), o.From.end());
  if (o.Hill) inputs.push_back(*o.Hill);
  try {
    RefuseInputAsOutput(statePath, inputs);
    for (int k = 1; k <= kWritten; ++k) RefuseInputAsOutput(BestPath(o.Out, k), inputs);
  } catch (const TFileError& e) {
    throw TUsageError(e.Path() + ": " + e.what());
  }

  std::error_code made;
  std::filesystem::create_directories(o.Out, made);
  if (made) throw TUsageError(o.Out + ": " + made.message());
  evolve::TEvolveState state(statePath, evolve::TEvolveState::TUse::Run);
  const std::optional<evolve::TRunOptions> stored = state.Options();
  const evolve::TEvolveSettings s = Settle(o, statePath, stored, run);
  const evolve::TRunOptions options = RunOptions(s, run);
  state.History();  // read whole before a generation is played: a damaged state is refused at once
  int generation = state.Generations();
  std::vector<TCandidate> survivors = state.Survivors(stored ? *stored : options);
  if (!stored) state.SetOptions(options);

  const auto started = std::chrono::steady_clock::now();
  const auto timeUp = [&] {
    return o.Minutes && std::chrono::steady_clock::now() - started >= std::chrono::duration<double>(60 * *o.Minutes);
  };
  const unsigned threads = o.Threads ? static_cast<unsigned>(*o.Threads) : 0;
  bool stopped = false;
  while (!(o.Generations && generation >= *o.Generations) && !timeUp()) {
    if (o.Stop != nullptr && o.Stop->load()) {
      stopped = true;
      break;
    }
    const int next = generation + 1;
    std::vector<TCandidate> candidates =
        next == 1 ? evolve::FirstCandidates(s, run.Starters, PassesCheck) : evolve::NextCandidates(s, next, survivors, PassesCheck);
    const auto progress = [&](int done, int total) {
      if (o.Progress)
        o.Progress("\rgeneration " + std::to_string(next) + ": " + std::to_string(done) + " of " + std::to_string(total) +
                   " candidates played\033[K");
    };
    evolve::TGenerationResult g = evolve::PlayGeneration(s, next, std::move(candidates), run.Field, threads, o.Stop, progress);
    if (o.Progress) o.Progress("\r\033[K");
    if (g.Number == 0) {
      stopped = true;
      break;
    }
    const TCandidate& best = g.Survivors.front();
    state.Finish({g.Number, g.Best, g.Mean, g.Evaluations, g.StoppedEarly, g.Seconds, best.Name, best.Text}, g.Survivors);
    WriteBest(o.Out, g, run, s.Rounds);
    generation = g.Number;
    survivors = std::move(g.Survivors);
    const double rate = g.Seconds > 0 ? g.Evaluations / g.Seconds : 0;
    if (o.Json) {
      emit(DumpLine({{"generation", g.Number}, {"best", g.Best}, {"best_name", best.Name}, {"mean", g.Mean},
                     {"evaluations", g.Evaluations}, {"stopped_early", g.StoppedEarly}, {"seconds", g.Seconds},
                     {"evaluations_per_second", rate}, {"machine_turns", g.MachineTurns}}));
    } else {
      emit("generation " + std::to_string(g.Number) + ": best " + play::FixedText(g.Best, 1) + " (" + InlineText(best.Name) + "), mean " +
           play::FixedText(g.Mean, 1) + ", " + std::to_string(g.Evaluations) + " evaluations (" + std::to_string(g.StoppedEarly) +
           " stopped early), " + play::FixedText(rate, 1) + " evaluations/s\n");
    }
  }
  if (!o.Json && stopped)
    emit("stopped: the generation under way was dropped; a rerun goes on from generation " +
         std::to_string(generation + 1) + "\n");
  if (generation > 0) Final(o, s, state, generation, survivors, run, emit);
  return stopped;
}

}  // namespace

bool RunEvolve(const TEvolveOptions& options, const TEmit& emit) {
  const std::string statePath = options.State.value_or(options.Out + "/evolve.db");
  try {
    if (options.Report) {
      // The default path is built from --out, which a report does not need, so the state must be
      // named.
      if (!options.State) throw TUsageError("evolve --report: give the run's --state FILE.db");
      WriteReport(options, statePath, emit);
      return false;
    }
    return Evolve(options, statePath, emit);
  } catch (const evolve::TEvolveError& e) {
    throw TUsageError(e.what());
  } catch (const hill::THillError& e) {
    throw TUsageError(e.what());
  }
}

}  // namespace tavik::cli
