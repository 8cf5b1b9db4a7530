// The browser player's way into the game: the very core and file readers
// that tavik-cli and the window use, behind a few C functions the page calls
// (web/js/engine.js wraps them). The module keeps one game; a page that
// seeks starts it again from the same seed, which gives the same match.

#include <emscripten/emscripten.h>

#include <charconv>
#include <memory>
#include <string>
#include <string_view>

#include "core/cycle.h"
#include "core/match.h"
#include "core/name_text.h"
#include "files/line_reader.h"
#include "files/program_input.h"
#include "files/program_lint.h"
#include "files/program_loader.h"
#include "files/source_lint.h"
#include "web/json_text.h"

namespace tavik::web {
namespace {

struct TPlayer {
  std::unique_ptr<TGameState> Game = std::make_unique<TGameState>();
  std::unique_ptr<TTurnLog> Log = std::make_unique<TTurnLog>();
  std::int32_t Limit = kTournamentCycleLimit;
  bool Ended = false;
  // How turns are given (tv_turn_way): grouped by kind unless told. The
  // game times a cycle each way now and then to choose, but a browser's
  // clock is coarsened to 0.1 ms, longer than a cycle, so it would choose
  // by noise; and built to WebAssembly the grouped turns are the quicker
  // way on the arenas measured (bench/web_speed.sh), the full ones most.
  int Way = 2;
  // Whether Log holds the last cycle played: not when a match ended inside a
  // run of cycles before its last, which was to be noted.
  bool LogCurrent = true;
  // The board for drawing, a word a cell of the active square, row by row:
  // owner | dir << 8 (0 for a free cell), and its colour beside it.
  std::uint32_t Board[2 * TArena::Side * TArena::Side];
  std::string Reply;  // the last JSON handed out; valid until the next call
};

TPlayer& Player() {
  static TPlayer player;
  return player;
}

std::string Num(long long v) { return std::to_string(v); }

const char* Hand(std::string text) {
  Player().Reply = std::move(text);
  return Player().Reply.c_str();
}

// Where the game ends for the page: a winner as the victory check found it
// (the first stays), or a draw at the cycle limit.
void NoteEnd() {
  TPlayer& p = Player();
  const TGameState& S = *p.Game;
  if (S.Winner != 0 || S.CycleCount >= p.Limit) p.Ended = true;
}

std::string WarningsJson(const std::vector<TLintWarning>& warnings) {
  std::string out = "[";
  for (const TLintWarning& w : warnings) {
    if (out.size() > 1) out += ',';
    out += "{\"line\":" + Num(w.Line) + ",\"column\":" + Num(w.Column) + ",\"code\":" + JsonString(w.Code) +
           ",\"message\":" + JsonString(w.Message) + "}";
  }
  return out + "]";
}

// The lines of a program file held in memory, as the checker takes them.
TProgramText ProgramTextOf(std::string_view bytes) {
  TProgramText text;
  TLineReader file(bytes);
  auto keep = [](std::string& line) { return [&line](char ch) { line += ch; }; };
  if (!file.AtEnd()) file.ReadLine(keep(text.Name));
  while (!file.AtEnd()) {
    if (text.Lines.size() == static_cast<std::size_t>(kCodeEntries)) {
      text.MoreLines = true;
      break;
    }
    text.Lines.emplace_back();
    file.ReadLine(keep(text.Lines.back()));
  }
  return text;
}

// An entry as the inspector lists it: the line a program file would hold
// for it; an entry that is no instruction shows its text as written.
std::string EntryText(const TInstruction& in) {
  if (in.Op.Empty()) return "";
  const TOpcode op = in.Op.Opcode();
  if (op == TOpcode::None) return DecodeName(in.Op.View());
  return InstructionLine(op, OperandsOf(op).Count(), in.A, in.AIsReg != 0, in.B, in.BIsReg != 0);
}

std::string MachineJson(int X, int Y, bool full) {
  const TGameState& S = *Player().Game;
  const TCell& c = S.Arena(X, Y);
  std::string out = "{\"x\":" + Num(X) + ",\"y\":" + Num(Y) + ",\"owner\":" + Num(c.Owner) + ",\"dir\":" +
                    Num(c.Dir) + ",\"ip\":" + Num(c.IP) + ",\"wait\":" + Num(c.Wait) + ",\"generation\":" +
                    Num(c.Generation) + ",\"did\":" + JsonString(DidName(Player().Log->At(X, Y))) + ",\"regs\":[";
  for (int r = 1; r <= 12; ++r) out += (r > 1 ? "," : "") + Num(S.Arena.Regs(X, Y)[r]);
  out += "]";
  if (full) {
    out += ",\"machine\":" + Num(c.Machine) + ",\"name\":" + JsonString(DecodeName(S.Arena.Name(X, Y).View())) +
           ",\"code\":[";
    const TCode& code = S.Arena.Code(X, Y);
    for (int e = 1; e <= kCodeEntries; ++e) out += (e > 1 ? "," : "") + JsonString(EntryText(code[e]));
    out += "]";
  }
  return out + "}";
}

}  // namespace
}  // namespace tavik::web

using namespace tavik;
using namespace tavik::web;

extern "C" {

// A fresh game as the window has it after start-up, with the arena size and
// the cycle limit of the match to come; every delay 0 and no program.
EMSCRIPTEN_KEEPALIVE int tv_new(int grid, int limit) {
  if (grid != kLargeGrid && grid != kSmallGrid) return 0;
  TPlayer& p = Player();
  *p.Game = TGameState{};
  ApplyStartupDefaults(*p.Game);
  SelectGrid(*p.Game, grid);
  p.Limit = limit > 0 ? limit : kTournamentCycleLimit;
  p.Ended = false;
  p.Log->Clear();
  return 1;
}

// The delay of the op-th instruction in the settings file's order (1 mov .. 10 rnd).
EMSCRIPTEN_KEEPALIVE int tv_delay(int op, int cycles) {
  if (op < 1 || op > kOpcodeCount || cycles < 0 || cycles > 255) return 0;
  Player().Game->OpcodeDelay[kAllOpcodes[op - 1]] = static_cast<std::uint8_t>(cycles);
  return 1;
}

// A program file's bytes into the next slot, read as the game reads the
// file; the number of slots filled, or 0 when all 30 are.
EMSCRIPTEN_KEEPALIVE int tv_add(const char* bytes, int length) {
  TGameState& S = *Player().Game;
  if (S.ProgramCount >= kMaxPrograms) return 0;
  TProgram program{};
  ReadProgramBytes(std::string_view(bytes, static_cast<std::size_t>(length)), program);
  AddProgram(S, program);
  return S.ProgramCount;
}

// The way turns are given from the next start on (0 as the game chooses by
// timing, 1 in visiting order, 2 grouped by kind, the default): the same
// game each way.
EMSCRIPTEN_KEEPALIVE int tv_turn_way(int way) {
  if (way < 0 || way > 2) return 0;
  Player().Way = way;
  return 1;
}

// Starts the match with the seed written in decimal, as tavik-cli trace --seed takes it.
EMSCRIPTEN_KEEPALIVE int tv_start(const char* seedText) {
  TPlayer& p = Player();
  std::uint64_t seed = 0;
  const std::string_view text(seedText);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (error != std::errc() || end != text.data() + text.size() || p.Game->ProgramCount == 0) return 0;
  p.Ended = false;
  p.LogCurrent = true;
  p.Log->Clear();
  StartMatch(*p.Game, seed);
  if (p.Way != 0) p.Game->TurnOrder = TTurnOrder::PinnedTo(p.Way == 1 ? ETurnWay::InOrder : ETurnWay::Grouped);
  NoteEnd();
  return 1;
}

// Up to n cycles, fewer when the match ends; the last one is noted turn by
// turn for the inspector (the same game, in the plain visiting order).
// Returns 1 once the match has ended.
EMSCRIPTEN_KEEPALIVE int tv_step(int n) {
  TPlayer& p = Player();
  for (int k = 1; k <= n && !p.Ended; ++k) {
    p.LogCurrent = k == n;
    if (p.LogCurrent) {
      StepCycleLogged(*p.Game, *p.Log);
    } else {
      StepCycle(*p.Game);
    }
    NoteEnd();
  }
  return p.Ended ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int tv_log_current() { return Player().LogCurrent ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int tv_cycle() { return Player().Game->CycleCount; }
EMSCRIPTEN_KEEPALIVE int tv_ended() { return Player().Ended ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int tv_winner() { return Player().Game->Winner; }
EMSCRIPTEN_KEEPALIVE double tv_turns() { return static_cast<double>(Player().Game->Stats.MachineTurns); }

// The board of the active square (see TPlayer::Board), refreshed.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* tv_board() {
  TPlayer& p = Player();
  const TGameState& S = *p.Game;
  const int n = S.GridSize;
  std::uint32_t* at = p.Board;
  for (int Y = 1; Y <= n; ++Y)
    for (int X = 1; X <= n; ++X) {
      const TCell& c = S.Arena(X, Y);
      at[0] = c.Free ? 0 : c.Owner | static_cast<std::uint32_t>(c.Dir) << 8;
      at[1] = S.Arena.Color(X, Y);
      at += 2;
    }
  return p.Board;
}

// The programs: slot, name (as text), live machines, highest generation, colour.
EMSCRIPTEN_KEEPALIVE const char* tv_programs() {
  const TGameState& S = *Player().Game;
  std::string out = "[";
  for (int k = 1; k <= S.ProgramCount; ++k) {
    if (k > 1) out += ',';
    out += "{\"slot\":" + Num(k) + ",\"name\":" + JsonString(DecodeName(S.Programs[k].Name.View())) +
           ",\"live\":" + Num(S.LiveCount[k]) + ",\"generation\":" + Num(S.Programs[k].MaxGeneration) +
           ",\"color\":" + Num(S.Programs[k].Color) + "}";
  }
  return Hand(out + "]");
}

// The machine in a cell, as the inspector shows it; "null" for a free cell.
EMSCRIPTEN_KEEPALIVE const char* tv_machine(int X, int Y) {
  const TGameState& S = *Player().Game;
  if (X < 1 || Y < 1 || X > S.GridSize || Y > S.GridSize || S.Arena(X, Y).Free) return Hand("null");
  return Hand(MachineJson(X, Y, true));
}

// Where the machine numbered `machine` is now, as X + 64 * Y; 0 when it
// has left the arena (the inspector follows a machine as it moves).
EMSCRIPTEN_KEEPALIVE int tv_find(int machine) {
  const TGameState& S = *Player().Game;
  for (int Y = 1; Y <= S.GridSize; ++Y)
    for (int X = 1; X <= S.GridSize; ++X)
      if (!S.Arena(X, Y).Free && S.Arena(X, Y).Machine == machine) return X + 64 * Y;
  return 0;
}

// Every machine, row by row, with the fields of tavik-cli trace --json.
EMSCRIPTEN_KEEPALIVE const char* tv_machines() {
  const TGameState& S = *Player().Game;
  std::string out = "[";
  for (int Y = 1; Y <= S.GridSize; ++Y)
    for (int X = 1; X <= S.GridSize; ++X) {
      if (S.Arena(X, Y).Free) continue;
      if (out.size() > 1) out += ',';
      out += MachineJson(X, Y, false);
    }
  return Hand(out + "]");
}

// A source (.tas) assembled and checked: {"ok", "errors": [{line, column,
// message}], "warnings": [...], "program": the program file's text}. name
// is what a source without .name is called (its file's name, without a
// folder, ".tas" or control characters: the page takes them off).
EMSCRIPTEN_KEEPALIVE const char* tv_assemble(const char* bytes, int length, const char* name) {
  const auto input =
      ReadProgramOrSourceBytes(std::string(name) + ".tas", std::string_view(bytes, static_cast<std::size_t>(length)));
  const TAssembly& source = *input->Source;
  std::string errors = "[";
  for (const TSourceError& e : source.Errors) {
    if (errors.size() > 1) errors += ',';
    errors += "{\"line\":" + Num(e.Line) + ",\"column\":" + Num(e.Column) + ",\"message\":" +
              JsonString(e.Message) + "}";
  }
  errors += "]";
  if (!source.Ok()) return Hand("{\"ok\":false,\"errors\":" + errors + ",\"warnings\":[],\"program\":\"\"}");
  const TProgram& program = input->Program;
  const std::string text = source.ProgramText();
  return Hand("{\"ok\":true,\"errors\":[],\"warnings\":" +
              WarningsJson(LintSource(source, program, input->Instructions)) + ",\"program\":" + JsonString(text) +
              ",\"name\":" + JsonString(DecodeName(program.Name.View())) + "}");
}

// A program file's checks: {"name", "instructions", "warnings": [...]}.
EMSCRIPTEN_KEEPALIVE const char* tv_check(const char* bytes, int length) {
  const std::string_view data(bytes, static_cast<std::size_t>(length));
  TProgram program{};
  const int instructions = ReadProgramBytes(data, program);
  return Hand("{\"name\":" + JsonString(DecodeName(program.Name.View())) + ",\"instructions\":" +
              Num(instructions) + ",\"warnings\":" +
              WarningsJson(LintProgram(ProgramTextOf(data), program, instructions)) + "}");
}

}  // extern "C"
