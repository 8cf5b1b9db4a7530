#include "cli/evolve_command.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "cli/output_text.h"
#include "core/host.h"
#include "core/name_text.h"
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

// The best few of every generation are written out; the rest live in the state.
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

std::string BestPath(const std::string& dir, int k) { return dir + "/best-" + std::to_string(k) + ".tas"; }

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The field and the programs to start from, as read from their files.
struct TRun {
  evolve::TField Field;
  std::vector<std::string> Names;  // of the opponents, for the report
  std::vector<evolve::TStarter> Starters;
  std::vector<std::string> StarterDigests;
};

void ReadFiles(const TEvolveOptions& o, TRun& run) {
  for (const std::string& file : o.Against) {
    const auto input = ReadProgramInput(file);
    run.Field.Opponents.push_back(input->Program);
    run.Field.Digests.push_back(
        FileErrorsAsUsage([&] { return play::ProgramDigest(file, input->Source ? &*input->Source : nullptr); }));
    run.Names.push_back(FileName(file));
  }
  const auto setup = NewGame(o.Game);
  run.Field.Setup = {setup->GridSize, setup->OpcodeDelay, o.CycleLimit.value_or(kDefaultCycleLimit)};
}

void ReadHill(const TEvolveOptions& o, TRun& run) {
  try {
    const hill::THillStore store(*o.Hill, hill::THillStore::TAccess::Read);
    store.BeginRead();
    const hill::THillRules rules = store.Rules();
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
Json RunOptions(const evolve::TEvolveSettings& s, const TRun& run) {
  Json opponents = Json::array();
  for (std::size_t k = 0; k < run.Names.size(); ++k)
    opponents.push_back({{"name", JsonText(run.Names[k])}, {"digest", run.Field.Digests[k]}});
  Json from = Json::array();
  for (const std::string& d : run.StarterDigests) from.push_back(d);
  return {{"population", s.Population}, {"rounds", s.Rounds}, {"seed", s.Seed},
          {"grid", run.Field.Setup.Grid}, {"cycle_limit", run.Field.Setup.CycleLimit},
          {"delays", play::DelaysJson(run.Field.Setup.Delays)}, {"opponents", opponents}, {"from", from}};
}

// The options of a run: those given, the rest as the state has them (or
// the defaults, for a new run). One given that differs from the state's is
// refused in one line.
evolve::TEvolveSettings Settle(const TEvolveOptions& o, const std::string& statePath, const std::optional<Json>& stored,
                               TRun& run) {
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
  const Json& j = *stored;
  s.Population = j.value("population", 0);
  s.Rounds = j.value("rounds", 0);
  s.Seed = j.value("seed", std::uint64_t{0});
  if (o.Population && *o.Population != s.Population)
    refuse("--population " + std::to_string(s.Population) + ", not " + std::to_string(*o.Population));
  if (o.Rounds && *o.Rounds != s.Rounds) refuse("--rounds " + std::to_string(s.Rounds) + ", not " + std::to_string(*o.Rounds));
  if (o.Seed && *o.Seed != s.Seed) refuse("--seed " + std::to_string(s.Seed) + ", not " + std::to_string(*o.Seed));
  const Json now = RunOptions(s, run);
  if (j.value("grid", 0) != now["grid"]) refuse("grid " + j.value("grid", Json()).dump());
  if (j.value("cycle_limit", Json()) != now["cycle_limit"]) refuse("--cycle-limit " + j.value("cycle_limit", Json()).dump());
  if (j.value("delays", Json()) != now["delays"]) refuse("other delays: another settings file");
  std::vector<std::string> digests;
  for (const auto& opponent : j.value("opponents", Json::array())) digests.push_back(opponent.value("digest", ""));
  if (digests != run.Field.Digests) refuse("another field of opponents, or the same in another order");
  if (!o.From.empty() && j.value("from", Json::array()) != now["from"]) refuse("other programs to start --from");
  return s;
}

// The best programs of the generation as commented sources.
void WriteBest(const std::string& dir, const evolve::TGenerationResult& g, const TRun& run, int rounds) {
  std::error_code made;
  std::filesystem::create_directories(dir, made);
  if (made) throw TUsageError(dir + ": " + made.message());
  for (std::size_t k = 0; k < g.Survivors.size() && k < kWritten; ++k) {
    const TCandidate& c = g.Survivors[k];
    evolve::TEvaluation score = c.Score;
    TSourceNotes notes;
    notes.BeforeName.push_back("Bred by tavik-cli evolve against " + std::to_string(run.Names.size()) +
                               " opponents: place " + std::to_string(k + 1) + " of generation " +
                               std::to_string(g.Number) + ", born in generation " + std::to_string(c.Born) + ".");
    notes.BeforeName.push_back("Score " + play::FixedText(evolve::ScorePercent(score, run.Field, rounds), 1) + " (" +
                               std::to_string(score.Wins) + " wins, " + std::to_string(score.Draws) + " draws, " +
                               std::to_string(score.Losses) + " losses in " + std::to_string(score.Rounds) +
                               " rounds" + (score.Complete ? "" : ", stopped short of the cut") + ").");
    notes.BeforeName.push_back("Parents: " + c.Parents + ".");
    TProgram program{};
    evolve::FillProgram(c.Name, c.Genome, program);
    const std::string source = DisassembleProgram(c.Name, program, static_cast<int>(c.Genome.size()), notes);
    try {
      TOutputFile file(BestPath(dir, static_cast<int>(k) + 1));
      file.Write(source);
      file.Commit();
    } catch (const TFileError& e) {
      throw TUsageError(e.Path() + ": " + e.what());
    }
  }
}

void WriteReport(const TEvolveOptions& o, const std::string& statePath, const TEmit& emit) {
  struct stat info {};
  if (::stat(statePath.c_str(), &info) != 0) throw TUsageError(statePath + ": no such state (a run makes it)");
  std::vector<evolve::TGenerationRecord> history;
  std::string title = "Evolved programs";
  evolve::TReportPlayer reportPlayer;
  {
    const evolve::TEvolveState state(statePath);
    history = state.History();
    if (const auto options = state.Options()) {
      const Json j = Json::parse(*options, nullptr, false);
      std::string names;
      if (j.is_object())
        for (const auto& opponent : j.value("opponents", Json::array()))
          names += (names.empty() ? "" : ", ") + opponent.value("name", std::string("?"));
      if (!names.empty()) title += " against " + names;
      if (j.is_object()) {
        reportPlayer.Grid = j.value("grid", kLargeGrid);
        reportPlayer.CycleLimit = j.value("cycle_limit", kTournamentCycleLimit);
        const Json delays = j.value("delays", Json::object());
        for (const TOpcode op : kAllOpcodes)
          reportPlayer.Delays[op] = static_cast<std::uint8_t>(delays.value(std::string(OpcodeName(op)), 0));
      }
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
  std::vector<std::string> inputs = o.Against;
  inputs.insert(inputs.end(), o.From.begin(), o.From.end());
  try {
    RefuseInputAsOutput(statePath, inputs);
    for (int k = 1; k <= kWritten; ++k) RefuseInputAsOutput(BestPath(o.Out, k), inputs);
  } catch (const TFileError& e) {
    throw TUsageError(e.Path() + ": " + e.what());
  }

  std::error_code made;
  std::filesystem::create_directories(o.Out, made);
  if (made) throw TUsageError(o.Out + ": " + made.message());
  evolve::TEvolveState state(statePath);
  std::optional<Json> stored;
  if (const auto text = state.Options()) {
    stored = Json::parse(*text, nullptr, false);
    if (!stored->is_object()) throw TUsageError(statePath + ": the state is damaged (its options)");
  }
  const evolve::TEvolveSettings s = Settle(o, statePath, stored, run);
  if (!stored) state.SetOptions(RunOptions(s, run).dump());

  const auto started = std::chrono::steady_clock::now();
  const auto timeUp = [&] {
    return o.Minutes && std::chrono::steady_clock::now() - started >= std::chrono::duration<double>(60 * *o.Minutes);
  };
  int generation = state.Generations();
  std::vector<TCandidate> survivors = state.Survivors();
  const unsigned threads = o.Threads ? static_cast<unsigned>(*o.Threads) : 0;
  bool stopped = false;
  while (!(o.Generations && generation >= *o.Generations) && !timeUp()) {
    if (o.Stop != nullptr && o.Stop->load()) {
      stopped = true;
      break;
    }
    const int next = generation + 1;
    std::vector<TCandidate> candidates =
        next == 1 ? evolve::FirstCandidates(s, run.Starters) : evolve::NextCandidates(s, next, survivors);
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
      emit("generation " + std::to_string(g.Number) + ": best " + play::FixedText(g.Best, 1) + " (" + best.Name + "), mean " +
           play::FixedText(g.Mean, 1) + ", " + std::to_string(g.Evaluations) + " evaluations (" + std::to_string(g.StoppedEarly) +
           " stopped early), " + play::FixedText(rate, 1) + " evaluations/s\n");
    }
  }
  // Once more at the end: a run killed between a generation's commit and
  // its files leaves them a generation behind, and a rerun with nothing
  // left to play puts them right.
  if (generation > 0) {
    evolve::TGenerationResult last;
    last.Number = generation;
    last.Survivors = survivors;
    WriteBest(o.Out, last, run, s.Rounds);
  }
  if (!o.Json) {
    if (stopped) emit("stopped: the generation under way was dropped; a rerun goes on from generation " +
                      std::to_string(generation + 1) + "\n");
    if (generation > 0)
      emit(std::to_string(generation) + " generations; the best programs are in " + InlineText(o.Out) +
           "/best-1.tas and on\n");
  }
  return stopped;
}

}  // namespace

bool RunEvolve(const TEvolveOptions& options, const TEmit& emit) {
  const std::string statePath = options.State.value_or(options.Out + "/evolve.db");
  try {
    if (options.Report) {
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
