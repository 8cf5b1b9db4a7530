#include "cli/trace_command.h"

#include <charconv>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/output_text.h"
#include "core/cycle.h"
#include "core/host.h"
#include "core/match.h"
#include "core/name_text.h"
#include "files/program_loader.h"

namespace tavik::cli {

namespace {

// Reads "K,X,Y,DIR" and checks it against the game it goes into.
TPlacement ParseMachine(const std::string& text, const TGameState& S) {
  const std::string where = "--machine " + text;
  int values[4];
  const char* p = text.data();
  const char* const end = text.data() + text.size();
  for (int i = 0; i < 4; ++i) {
    const auto [next, error] = std::from_chars(p, end, values[i]);
    const bool separated = i < 3 ? next != end && *next == ',' : next == end;
    if (error != std::errc() || !separated) throw TUsageError(where + ": expected K,X,Y,DIR as four whole numbers");
    p = next + 1;
  }
  const TPlacement m{values[0], values[1], values[2], values[3]};
  if (m.Owner < 1 || m.Owner > S.ProgramCount)
    throw TUsageError(where + ": there is no program " + std::to_string(m.Owner) + " (" +
                      std::to_string(S.ProgramCount) + " given)");
  if (m.X < 1 || m.X > S.GridSize || m.Y < 1 || m.Y > S.GridSize)
    throw TUsageError(where + ": the cell lies outside the " + std::to_string(S.GridSize) + " x " +
                      std::to_string(S.GridSize) + " arena");
  if (m.Dir < 1 || m.Dir > 4) throw TUsageError(where + ": the direction must be 1 to 4");
  return m;
}

std::vector<TPlacement> ParseMachines(const std::vector<std::string>& texts, const TGameState& S) {
  std::vector<TPlacement> machines;
  for (const std::string& text : texts) {
    const TPlacement m = ParseMachine(text, S);
    for (const TPlacement& other : machines)
      if (other.X == m.X && other.Y == m.Y) throw TUsageError("--machine " + text + ": the cell is already taken");
    machines.push_back(m);
  }
  return machines;
}

std::string Describe(const TGameState& S, std::uint64_t seed, bool json) {
  Json programs = Json::array();
  Json machines = Json::array();
  std::ostringstream text;
  text << "seed " << seed << ", grid " << S.GridSize << ", cycles " << S.CycleCount << ", winner " << int{S.Winner} << '\n';
  for (int k = 1; k <= S.ProgramCount; ++k) {
    const std::string name = DecodeName(S.Programs[k].Name.View());
    programs.push_back({{"slot", k},
                        {"name", name},
                        {"live", S.LiveCount[k]},
                        {"max_generation", S.Programs[k].MaxGeneration}});
    text << "program " << k << " " << name << ": live " << S.LiveCount[k] << ", max generation "
         << S.Programs[k].MaxGeneration << '\n';
  }
  for (int Y = 1; Y <= S.GridSize; ++Y) {
    for (int X = 1; X <= S.GridSize; ++X) {
      const TCell& c = S.Arena(X, Y);
      if (c.Free) continue;
      Json regs = Json::array();
      text << "(" << X << "," << Y << ") owner " << int{c.Owner} << " dir " << int{c.Dir} << " ip "
           << int{c.IP} << " wait " << int{c.Wait} << " generation " << c.Generation << " regs";
      for (int r = 1; r <= 12; ++r) {
        regs.push_back(S.Arena.Prog(X, Y).Regs[r]);
        text << ' ' << int{S.Arena.Prog(X, Y).Regs[r]};
      }
      text << '\n';
      machines.push_back({{"x", X},
                          {"y", Y},
                          {"owner", c.Owner},
                          {"dir", c.Dir},
                          {"ip", c.IP},
                          {"wait", c.Wait},
                          {"generation", c.Generation},
                          {"regs", regs}});
    }
  }
  if (!json) return text.str();
  Json result = {{"grid", S.GridSize},
                 {"cycle_count", S.CycleCount},
                 {"winner", S.Winner},
                 {"programs", programs},
                 {"machines", machines}};
  return Dump(result);
}

}  // namespace

std::string RunTrace(const TTraceOptions& options) {
  if (options.Cycles < 0) throw TUsageError("--cycles: must be 0 or more");
  if (options.Programs.size() > kMaxPrograms)
    throw TUsageError("--program: at most " + std::to_string(kMaxPrograms) + " programs");
  auto S = NewGame(options.Game);
  for (const std::string& path : options.Programs) FileErrorsAsUsage([&] { LoadProgram(*S, path); });

  const std::uint64_t seed = options.Seed ? *options.Seed : ClockSeed();  // shown, so any trace can be repeated
  THeadlessHost host(seed);
  if (options.Machines.empty()) {
    StartMatch(*S, host);
  } else {
    const std::vector<TPlacement> machines = ParseMachines(options.Machines, *S);
    StartMatchAt(*S, host, machines);
  }

  for (int cycle = 0; cycle < options.Cycles; ++cycle) {
    StepCycle(*S, host);
    if (S->ResultShown) DismissResult(*S, host);  // at once: the first winner stays
  }
  return Describe(*S, seed, options.Json);
}

}  // namespace tavik::cli
