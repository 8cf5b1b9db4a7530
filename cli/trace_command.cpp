/*
 * Plays a game cycle by cycle and renders its state as text or JSON. RunTrace fills the program
 * slots first, because placements are checked against the game they go into, then starts the match
 * and steps it. Each cycle updates one shared turn log, which Describe reads together with the
 * game through a TShow, so a state has to be described before the next cycle is stepped. Arguments
 * that don't fit the game end the run with a TUsageError.
 */
#include "cli/trace_command.h"

#include <charconv>
#include <iomanip>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/output_text.h"
#include "core/cycle.h"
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
  // The first three numbers must be followed by a comma and the fourth by the end of the text:
  // "1,5,7,2" passes, while "1,5,7" and "1,5,7,2," fail. from_chars skips no blanks and takes no
  // plus sign, so "1, 5,7,2" fails too. A minus sign parses and is left to the range checks below.
  for (int i = 0; i < 4; ++i) {
    const auto [next, error] = std::from_chars(p, end, values[i]);
    const bool separated = i < 3 ? next != end && *next == ',' : next == end;
    if (error != std::errc() || !separated) throw TUsageError(where + ": expected K,X,Y,DIR as four whole numbers");
    p = next + 1;
  }
  const TPlacement m{values[0], values[1], values[2], values[3]};
  // Slots count from 1, and ProgramCount is only right once the programs have been added to the
  // game.
  if (m.Owner < 1 || m.Owner > S.ProgramCount)
    throw TUsageError(where + ": there is no program " + std::to_string(m.Owner) + " (" +
                      std::to_string(S.ProgramCount) + " given)");
  if (m.X < 1 || m.X > S.GridSize || m.Y < 1 || m.Y > S.GridSize)
    throw TUsageError(where + ": the cell lies outside the " + std::to_string(S.GridSize) + " x " +
                      std::to_string(S.GridSize) + " arena");
  if (m.Dir < 1 || m.Dir > 4) throw TUsageError(where + ": the direction must be 1 to 4");
  return m;
}

// Keeps the order of the arguments. One program may have several machines, but two machines may
// not share a cell, whoever owns them.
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

// The character of a program slot on the map: 1 to 9, then A for 10 on.
char SlotMark(int slot) { return static_cast<char>(slot <= 9 ? '0' + slot : 'A' + slot - 10); }

// Where a machine faces, as an arrow.
const char* DirMark(int dir) {
  // Index 0 catches a direction outside 1 to 4. An arrow takes several bytes in UTF-8, hence
  // strings here and not single characters as in SlotMark.
  static const char* const kArrows[] = {"?", "\u2190", "\u2191", "\u2192", "\u2193"};
  return kArrows[dir >= 1 && dir <= 4 ? dir : 0];
}

// The delays as JSON, with the file they came from; nothing when all are 0.
Json SettingsJson(const TGameState& S, const std::string& settingsRead) {
  // Uses the same test as the text output, so both forms mention the delays in the same cases. The
  // nullptr becomes a JSON null, which Describe looks for.
  if (DelaysLine(S.OpcodeDelay, settingsRead).empty()) return nullptr;
  Json delays = Json::object();
  for (const TOpcode op : kAllOpcodes) delays[std::string(OpcodeName(op))] = S.OpcodeDelay[op];
  return {{"file", JsonText(settingsRead)}, {"delays", delays}};
}

// Holds references to locals of RunTrace and must not outlive them. As Log refers to the live log,
// one TShow serves every state shown during the run.
struct TShow {
  std::uint64_t Seed;
  std::string SettingsRead;
  const std::vector<std::string>& Files;  // of each slot, slot 1 first
  const std::vector<bool>& Placed;        // whether each slot got a machine at the start
  bool Json, Map, Lines;  // Lines: one JSON object per line
  const TTurnLog& Log;    // what each machine did in the last cycle
};

// Builds the text and the JSON in the same pass and returns one of them, so a field added to one
// form should be added to the other here.
std::string Describe(const TGameState& S, const TShow& show) {
  Json programs = Json::array();
  Json machines = Json::array();
  std::ostringstream text;
  // The int{} conversions here and below make the stream print numbers; a character-sized field
  // would otherwise come out as a character.
  text << "seed " << show.Seed << ", grid " << S.GridSize << ", cycles " << S.CycleCount << ", winner "
       << int{S.Winner} << '\n';
  text << DelaysLine(S.OpcodeDelay, show.SettingsRead);
  for (int k = 1; k <= S.ProgramCount; ++k) {
    const std::string name = DecodeName(S.Programs[k].Name.View());
    const std::string& file = show.Files[static_cast<std::size_t>(k - 1)];
    programs.push_back({{"slot", k},
                        {"file", JsonText(file)},
                        {"name", name},
                        {"placed", show.Placed[static_cast<std::size_t>(k - 1)]},
                        {"live", S.LiveCount[k]},
                        {"max_generation", S.Programs[k].MaxGeneration}});
    text << "program " << k << " " << InlineText(name) << ": live " << S.LiveCount[k] << ", max generation "
         << S.Programs[k].MaxGeneration << ", file " << InlineText(file) << '\n';
  }
  Json owners = Json::array(), facing = Json::array();
  // Without --map the loop ends at once and both arrays stay empty.
  for (int Y = 1; show.Map && Y <= S.GridSize; ++Y) {
    std::string ownerRow, dirRow;
    for (int X = 1; X <= S.GridSize; ++X) {
      const TCell& c = S.Arena(X, Y);
      ownerRow += c.Free ? '.' : SlotMark(c.Owner);
      dirRow += c.Free ? "." : DirMark(c.Dir);
    }
    // Owners on the left, directions on the right. In a grid 3 wide, slot 1 facing right at X 1
    // and slot 10 facing down at X 3 give "1.A  →.↓".
    text << ownerRow << "  " << dirRow << '\n';
    owners.push_back(ownerRow);
    facing.push_back(dirRow);
  }
  // Machines are listed by position, row by row, and not grouped by owner.
  for (int Y = 1; Y <= S.GridSize; ++Y) {
    for (int X = 1; X <= S.GridSize; ++X) {
      const TCell& c = S.Arena(X, Y);
      if (c.Free) continue;
      Json regs = Json::array();
      const std::string did(DidName(show.Log.At(X, Y)));
      text << "(" << X << "," << Y << ") owner " << int{c.Owner} << " dir " << int{c.Dir} << " ip "
           << int{c.IP} << " wait " << int{c.Wait} << " generation " << c.Generation << " did " << did << " regs";
      // Registers count from 1, but the JSON array counts from 0: regs[0] there is register 1.
      for (int r = 1; r <= 12; ++r) {
        regs.push_back(S.Arena.Regs(X, Y)[r]);
        text << ' ' << int{S.Arena.Regs(X, Y)[r]};
      }
      text << '\n';
      machines.push_back({{"x", X},
                          {"y", Y},
                          {"owner", c.Owner},
                          {"dir", c.Dir},
                          {"ip", c.IP},
                          {"wait", c.Wait},
                          {"generation", c.Generation},
                          {"did", did},
                          {"regs", regs}});
    }
  }
  if (!show.Json) return text.str();
  Json result = {{"seed", show.Seed},
                 {"grid", S.GridSize},
                 {"cycle_count", S.CycleCount},
                 {"winner", S.Winner},
                 {"programs", programs},
                 {"machines", machines}};
  // The "settings" key is left out when there are no delays to report, instead of appearing as
  // null.
  if (const Json settings = SettingsJson(S, show.SettingsRead); !settings.is_null()) result["settings"] = settings;
  if (show.Map) {
    result["map"] = owners;
    result["map_directions"] = facing;
  }
  // With Every several states may follow each other, so each is put on a line of its own that a
  // reader can parse separately.
  return show.Lines ? DumpLine(result) : Dump(result);
}

}  // namespace

void RunTrace(const TTraceOptions& options, const TEmit& emit) {
  // Checked before any program file is read.
  if (options.Programs.size() > kMaxPrograms)
    throw TUsageError("--program: at most " + std::to_string(kMaxPrograms) + " programs");
  std::string settingsRead;
  auto S = NewGame(options.Game, &settingsRead);
  // The order of the options decides the slots: the first program becomes slot 1.
  for (const std::string& path : options.Programs) AddProgram(*S, ReadProgramInput(path)->Program);

  const std::uint64_t seed = options.Seed ? *options.Seed : ClockSeed();  // shown, so any trace can be repeated
  std::vector<bool> placed(options.Programs.size(), true);
  if (options.Machines.empty()) {
    StartMatch(*S, seed);
  } else {
    // Needs the programs added above: ParseMachine checks K against their count.
    const std::vector<TPlacement> machines = ParseMachines(options.Machines, *S);
    StartMatchAt(*S, seed, machines);
    // From here a slot counts as placed only if some --machine names it.
    placed.assign(placed.size(), false);
    for (const TPlacement& m : machines) placed[static_cast<std::size_t>(m.Owner - 1)] = true;
    // A program left out of --machine plays no part; say so, as it is most
    // likely a --machine forgotten.
    std::string none;
    // Serves both the separators and the plural. With programs a, b and c and a machine only for
    // 2, the note lists "1 (a), 3 (c)".
    int count = 0;
    for (std::size_t k = 0; k < placed.size(); ++k)
      if (!placed[k])
        none += (count++ > 0 ? ", " : "") + std::to_string(k + 1) + " (" + options.Programs[k] + ")";
    // The note is plain text and would spoil JSON output; there the "placed" field of each program
    // tells the same.
    if (count > 0 && !options.Json)
      emit("note: no --machine places program" + std::string(count > 1 ? "s " : " ") + none +
           (count > 1 ? ", which have no machine\n" : ", which has no machine\n"));
  }

  const auto log = std::make_unique<TTurnLog>();
  const TShow show{seed, settingsRead, options.Programs, placed, options.Json, options.Map,
                   options.Every.has_value(), *log};
  // With Cycles 5 and Every 2, states appear after cycles 2, 4 and 5. With Cycles 4 they appear
  // after 2 and 4: the test against Cycles keeps the last state from being shown twice. Every must
  // not be 0, as it is the divisor.
  for (int cycle = 1; cycle <= options.Cycles; ++cycle) {
    StepCycleLogged(*S, *log);  // the first winner stays the match's
    if (options.Every && cycle % *options.Every == 0 && cycle < options.Cycles) {
      emit(Describe(*S, show));
      if (!show.Json) emit("\n");
    }
  }
  emit(Describe(*S, show));
}

}  // namespace tavik::cli
