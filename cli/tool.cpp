/*
 * Builds the command line, picks the command that was given and runs it, turning its outcome into
 * a TToolRun of exit status and texts. Each Add function declares one command's options, which the
 * parser writes into a shared options object, and appends entries to a table. RunTool fills the
 * table, checks the command words itself, parses, takes the last entry whose command was parsed,
 * and runs it with an emitter for its output. Expected errors arrive as exceptions and become
 * status 2 with a message. The order of the table matters for hill and its nested commands.
 */
#include "cli/tool.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <functional>
#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <string_view>
#include <thread>

#include "cli/check_command.h"
#include "cli/evolve_command.h"
#include "cli/game_setup.h"
#include "cli/hill_command.h"
#include "cli/match_command.h"
#include "cli/merge_command.h"
#include "cli/number_option.h"
#include "cli/output_text.h"
#include "cli/serve_command.h"
#include "cli/source_commands.h"
#include "cli/trace_command.h"
#include "cli/watch_command.h"
#include "evolve/evolver.h"
#include "hill/rules.h"
#include "play/play_error.h"

namespace tavik::cli {

namespace {

// The upper bound for counts that have no tighter limit of their own.
constexpr int kIntMax = std::numeric_limits<int>::max();

// --verify of merge and hill add --records: how much of each shard is played
// again, "all", "none" or a fraction above 0 and at most 1, in plain decimal.
template <class Verify>
void AddVerifyOption(CLI::App& command, Verify& verify, const std::string& help) {
  // The function runs during parsing and only if the option is given; otherwise verify keeps the
  // value it was made with. A ValidationError is one of CLI11's parse errors, so RunTool reports
  // it like any other bad command line.
  command.add_option_function<std::string>(
      "--verify",
      [&verify](const std::string& text) {
        // "none" is the one way to get 0, since the fraction check below refuses "0".
        if (text == "all" || text == "none") {
          verify = play::TVerify{text == "all" ? 1.0 : 0.0};
          return;
        }
        double fraction = 0;
        const char* end = text.data() + text.size();
        // The fixed format takes no exponent: "1e-2" is read up to the "e", stop is not at the
        // end, and the text is refused. "0.01" is read whole.
        const auto [stop, error] = std::from_chars(text.data(), end, fraction, std::chars_format::fixed);
        // The range test is written as a negation so that "nan", which from_chars accepts as a
        // number, fails it too; fraction <= 0 || fraction > 1 would let it through.
        if (text.empty() || error != std::errc() || stop != end || !(fraction > 0 && fraction <= 1))
          throw CLI::ValidationError("--verify", "must be all, none, or a fraction above 0 and at most 1 (0.01 is "
                                                 "1 %), not '" + text + "'");
        verify = play::TVerify{fraction};
      },
      help + ": FRACTION, all or none (default 0.01, and at least one round a shard)");
}

void AddGameOptions(CLI::App& command, TGameOptions& game) {
  command
      .add_option_function<std::string>(
          "--grid",
          [&game](const std::string& text) {
            if (text.empty()) throw CLI::ValidationError("--grid", "the value is missing");
            // Compared as text, not as a number, so "040" and "20.0" are refused as well.
            if (text != "40" && text != "20")
              throw CLI::ValidationError("--grid", "must be 40 (large) or 20 (small), not '" + text + "'");
            game.Grid = text == "40" ? kLargeGrid : kSmallGrid;
          },
          "Arena side: 40 (large) or 20 (small)");
  command.add_option("--settings", game.SettingsPath,
                     "Settings file with the delays (default: tavik.ini here, if present)");
}

void AddSeedOption(CLI::App& command, std::optional<std::uint64_t>& seed, const std::string& help) {
  // The whole 64-bit range is open, 0 included, so no number could stand for "not given"; the
  // empty optional does that.
  AddNumberOption<std::uint64_t>(command, "--seed", 0, std::numeric_limits<std::uint64_t>::max(),
                                 [&seed](std::uint64_t value) { seed = value; }, help);
}

// --shard I/N: share I of N of a run's rounds.
void AddShardOption(CLI::App& command, int& shard, int& shards, const std::string& help) {
  command.add_option_function<std::string>(
      "--shard",
      [&shard, &shards](const std::string& text) {
        const std::size_t slash = text.find('/');
        int i = 0, n = 0;
        const char* end = text.data() + text.size();
        // The slash is looked for first, because the pointer sums after it need a real position.
        // Both numbers must be read to their ends: "2/8" gives i = 2 and n = 8, while "2/8x" stops
        // before the "x" and fails.
        const bool read = slash != std::string::npos &&
                          std::from_chars(text.data(), text.data() + slash, i).ptr == text.data() + slash &&
                          std::from_chars(text.data() + slash + 1, end, n).ptr == end && slash > 0 &&
                          slash + 1 < text.size();
        // A number too large for int leaves i or n at 0, as from_chars stores nothing on overflow,
        // so it is refused here along with a 0 or a negative share.
        if (!read || n < 1 || i < 1 || i > n)
          throw CLI::ValidationError("--shard", "must be I/N with 1 <= I <= N, not '" + text + "'");
        // Both are set together and only after the check, so the two always belong to one valid
        // I/N.
        shard = i;
        shards = n;
      },
      help);
}

// Bad input: one line on standard error, exit status 2, nothing on standard
// output.
TToolRun Failure(const std::string& message) {
  // Some messages run over several lines; the breaks become spaces to keep the promise of one
  // line. The text then goes through TerminalText, because it can quote file names and arguments
  // as the user typed them.
  std::string line = message;
  std::replace(line.begin(), line.end(), '\n', ' ');
  return {2, "", TerminalText("tavik-cli: " + line) + "\n"};
}

// The word at argv[at] names one of command's subcommands (a "command" of
// the tool's, a "verb" of hill's). One missing, or one that is none, is
// named back with the list, rather than left to CLI11's "A subcommand is
// required"; an option there (--help, --version) is left to CLI11.
std::string UnknownCommand(const CLI::App& command, const std::string& what, int argc, const char* const* argv, int at) {
  // An empty result means that there is nothing to complain of. It also tells RunTool that
  // argv[at] exists, since running out of words gives a message instead.
  if (at < argc && argv[at][0] == '-') return {};
  std::string known;
  // With a filter, CLI11 goes through all declared subcommands; without one it would give just
  // those already parsed, and nothing has been parsed when this runs.
  for (const CLI::App* sub : command.get_subcommands([](const CLI::App*) { return true; })) {
    if (at < argc && sub->get_name() == argv[at]) return {};
    known += (known.empty() ? "" : ", ") + sub->get_name();
  }
  // Only a nested command has a parent, so "hill foo" gives "hill: unknown verb 'foo'" and a wrong
  // first word gets no prefix.
  const std::string prefix = command.get_parent() != nullptr ? command.get_name() + ": " : "";
  const std::string list = " (the " + what + "s are " + known + ")";
  if (at >= argc) return prefix + "a " + what + " is needed" + list;
  return prefix + "unknown " + what + " '" + argv[at] + "'" + list;
}

}  // namespace

// Gives a failed write the same form as other failures, status 2 and one line; RunTool uses it for
// a TOutputError thrown while a command runs.
TToolRun OutputFailure(const TOutputError& error) {
  return Failure(std::string("cannot write the output: ") + error.what());
}

// hardware_concurrency may return 0 when the count is not known, which is taken as one core. With
// 8 cores the limit is 32, with an unknown count 4.
unsigned MaxThreads() { return 4 * std::max(1u, std::thread::hardware_concurrency()); }

namespace {

// A command of the tool as the table below makes it: where the parser marks
// it chosen, whether its output is JSON (passed on as it is, not made safe
// for a terminal), and what runs it, setting the run's status (asm also its
// streams). Its options live as long as the entry.
struct TCommand {
  // Owned by the CLI::App in RunTool, so an entry must not be used after that app is gone.
  CLI::App* Command = nullptr;
  // A function and not a bool, because the table is filled before parsing and the flag gets its
  // value only then.
  std::function<bool()> Json;
  std::function<void(const TEmit&, TToolRun&)> Run;
};
using TCommands = std::vector<TCommand>;

// The pattern of the commands below: the parser keeps references into the options object, and the
// lambdas in the table hold shared pointers to it, so it is still there when the command runs
// after this function has returned.
void AddCheck(CLI::App& app, const TToolIo&, TCommands& commands) {
  auto check = std::make_shared<TCheckOptions>();
  CLI::App* command = app.add_subcommand("check", "Show how a program (or a .ini settings file) is read");
  command->add_option("FILE", check->Files, "Programs (.prg) or settings files (.ini)")->required();
  command->add_flag("--json", check->Json, "Print JSON, one object per file and line");
  command->add_flag("--strict", check->Strict, "Exit with status 1 when there is any warning");
  commands.push_back({command, [check] { return check->Json; }, [check](const TEmit& emit, TToolRun& run) {
                        const bool warned = RunCheck(*check, emit);
                        // Without --strict, warnings alone leave the status at 0.
                        run.Status = check->Strict && warned ? 1 : 0;
                      }});
}

// Options that the parser can store directly are bound to their field; numbers go through
// AddNumberOption with their range and are set by a small function.
void AddTrace(CLI::App& app, const TToolIo&, TCommands& commands) {
  auto trace = std::make_shared<TTraceOptions>();
  CLI::App* command = app.add_subcommand("trace", "Run a few cycles and show every machine");
  AddGameOptions(*command, trace->Game);
  AddSeedOption(*command, trace->Seed, "Seed of the match");
  AddNumberOption(*command, "--cycles", 0, kIntMax, [trace](int n) { trace->Cycles = n; }, "Cycles to run (default 1)");
  AddNumberOption(*command, "--every", 1, kIntMax, [trace](int n) { trace->Every = n; },
                  "Also show the state after every N-th cycle");
  command->add_flag("--map", trace->Map, "Draw the arena as text: owners, and where each machine faces");
  command->add_option("--program", trace->Programs, "Program file for the next slot")->required();
  command->add_option("--machine", trace->Machines, "Place a machine: K,X,Y,DIR");
  command->add_flag("--json", trace->Json, "Print JSON");
  commands.push_back({command, [trace] { return trace->Json; },
                      [trace](const TEmit& emit, TToolRun&) { RunTrace(*trace, emit); }});
}

void AddMatch(CLI::App& app, const TToolIo& io, TCommands& commands) {
  auto match = std::make_shared<TMatchOptions>();
  CLI::App* command = app.add_subcommand("match", "Play tournaments and tally the results");
  AddGameOptions(*command, match->Game);
  AddSeedOption(*command, match->Seed, "Seed of the run");
  AddNumberOption(*command, "--rounds", 1, kIntMax, [match](int n) { match->Rounds = n; },
                  "Rounds to play (default 1)");
  AddNumberOption(*command, "--cycle-limit", 1, kIntMax, [match](int n) { match->CycleLimit = n; },
                  "Cycles before a draw (default 50000)");
  AddNumberOption(*command, "--threads", 1, static_cast<int>(MaxThreads()), [match](int n) { match->Threads = n; },
                  "Threads (default: all cores; at most 4 per core)");
  command->add_flag("--pairs", match->Pairs, "Every pair plays the rounds (a round robin)");
  command->add_flag("--json", match->Json, "Print JSON");
  command->add_option("--rounds-out", match->RoundsOut,
                      "Write a JSON line per round to this file: its seed, slots, winner and cycles");
  // With 2/4, r - 1 must leave 1 when divided by 4, so rounds 2, 6, 10 and so on are played.
  // Shares 1/4 to 4/4 together cover each round once.
  AddShardOption(*command, match->Shard, match->Shards,
                 "Play only the rounds r with (r - 1) mod N = I - 1 (give --rounds-out, then merge)");
  command->add_option("FILES", match->Files, "Program files")->required();
  commands.push_back({command, [match] { return match->Json; }, [match, &io](const TEmit& emit, TToolRun& run) {
                        // Progress and the stop signal come from the caller of RunTool and not
                        // from the command line, so they are filled in just before the run. The
                        // lambda holds io by reference, which holds good because it runs inside
                        // the same RunTool call.
                        match->Progress = io.Progress;
                        match->Stop = io.Stop;
                        const TMatchResult result = RunMatch(*match);
                        emit(result.Output);
                        // A run cut short still prints what it has, and then ends with 130, the
                        // status shells give a program stopped by Ctrl-C.
                        run.Status = result.Partial ? 130 : 0;
                      }});
}

void AddMerge(CLI::App& app, const TToolIo&, TCommands& commands) {
  auto merge = std::make_shared<TMergeOptions>();
  CLI::App* command = app.add_subcommand("merge", "Print what a sharded match prints, from the shards' round records");
  command->add_option("FILE", merge->Files, "Round records written by match --shard I/N --rounds-out")->required();
  command->add_flag("--json", merge->Json, "Print JSON");
  command->add_flag("--force", merge->Force, "Merge shards that different versions of tavik-cli wrote");
  AddVerifyOption(*command, merge->Verify, "Rounds of each shard played again to check it");
  commands.push_back({command, [merge] { return merge->Json; },
                      [merge](const TEmit& emit, TToolRun&) { emit(RunMerge(*merge)); }});
}

void AddWatch(CLI::App& app, const TToolIo&, TCommands& commands) {
  auto watch = std::make_shared<TWatchOptions>();
  CLI::App* command =
      app.add_subcommand("watch", "Print the browser player's link to each round that match --rounds-out recorded");
  command->add_option("RECORDS", watch->Records, "Round records written by match --rounds-out")->required();
  command->add_option("--round", watch->Round, "Only this round, and only its link");
  command->add_option("--player", watch->Player,
                      "Write the player (watch.html, play.html, ...) into this folder; links are its file:// address");
  // There is no JSON form here, so the links pass through TerminalText like other text.
  commands.push_back({command, [] { return false; }, [watch](const TEmit& emit, TToolRun&) { RunWatch(*watch, emit); }});
}

void AddAsm(CLI::App& app, const TToolIo& io, TCommands& commands) {
  auto assemble = std::make_shared<TAsmOptions>();
  CLI::App* command = app.add_subcommand("asm", "Assemble a source (.tas) into the program file it stands for");
  command->add_option("SRC", assemble->Source, "Source (.tas): labels, comments, .name")->required();
  command->add_option("-o", assemble->Out, "Write the program file here (default: standard output)");
  // Leaves emit unused on purpose: emit would pass the text through TerminalText, and the program
  // has to come out unchanged. The warnings go to the error text instead, so redirecting the
  // output into a file does not mix them in. With -o, Program is empty and nothing reaches
  // standard output.
  commands.push_back({command, [] { return false; }, [assemble, &io](const TEmit&, TToolRun& run) {
                        const TAsmResult result = RunAsm(*assemble);
                        run.Err = TerminalText(result.Warnings);
                        // The program file byte for byte, to be redirected into a file.
                        if (io.Write) io.Write(result.Program);
                        else run.Out += result.Program;
                      }});
}

void AddDisasm(CLI::App& app, const TToolIo&, TCommands& commands) {
  // A path is all this command takes, so a shared string stands in place of an options struct.
  auto disassemble = std::make_shared<std::string>();
  CLI::App* command =
      app.add_subcommand("disasm", "Write a program file as a source, with labels and the checks' warnings");
  command->add_option("FILE", *disassemble, "Program file (.prg)")->required();
  commands.push_back({command, [] { return false; },
                      [disassemble](const TEmit& emit, TToolRun&) { emit(RunDisasm(*disassemble)); }});
}

// The hill: a standing field that programs challenge, kept in one file; its
// verbs, and the hill online (serve, submit), each a command of its own.
void AddHill(CLI::App& app, const TToolIo& io, TCommands& commands) {
  // One options object serves all the verbs made by hillVerb. They cannot disturb each other,
  // since require_subcommand(1) lets only one verb through per call.
  auto hill = std::make_shared<THillOptions>();
  CLI::App* hillCommand = app.add_subcommand("hill", "Keep a hill: a ranked field that new programs challenge");
  hillCommand->require_subcommand(1);
  // Shared because the run function reads the list after AddHill has returned. The hillVerb helper
  // captures by reference and may be called only within this function.
  auto hillVerbs = std::make_shared<std::vector<std::pair<CLI::App*, std::string>>>();
  const auto hillVerb = [&](const std::string& verb, const std::string& help) {
    CLI::App* command = hillCommand->add_subcommand(verb, help);
    command->add_option("HILL", hill->Hill, "The hill's file")->required();
    hillVerbs->emplace_back(command, verb);
    return command;
  };
  CLI::App* hillNew = hillVerb("new", "Make a new hill with its rules, fixed from then on");
  AddGameOptions(*hillNew, hill->Game);
  AddSeedOption(*hillNew, hill->Seed, "Seed of every pair's rounds, with the programs' digests");
  hillNew->add_flag("--melee", hill->Melee, "Every challenge puts the whole field in one arena");
  AddNumberOption(*hillNew, "--per-author", 1, hill::kMaxHillSize, [hill](int n) { hill->PerAuthor = n; },
                  "Members one author may hold (default: no cap)");
  AddNumberOption(*hillNew, "--size", hill::kMinHillSize, hill::kMaxHillSize, [hill](int n) { hill->Size = n; }, "Members it holds (default 20)");
  AddNumberOption(*hillNew, "--rounds", 1, hill::kMaxHillRounds, [hill](int n) { hill->Rounds = n; },
                  "Rounds per pair (default 100)");
  AddNumberOption(*hillNew, "--cycle-limit", 1, kIntMax, [hill](int n) { hill->CycleLimit = n; },
                  "Cycles before a draw (default 50000)");
  // The two verbs take the same files and thread count. Only add changes the hill, so the options
  // for author, shards and records after the continue are declared for it alone.
  for (const auto& [verb, help] : {std::pair<std::string, std::string>{"add", "Challenge the hill: get on, push the last off"},
                                   {"score", "Play the hill as a challenge would, changing nothing"}}) {
    CLI::App* command = hillVerb(verb, help);
    command->add_option("FILES", hill->Files, "Program files or sources (.tas), each challenging in turn")->required();
    AddNumberOption(*command, "--threads", 1, static_cast<int>(MaxThreads()), [hill](int n) { hill->Threads = n; },
                    "Threads (default: all cores; at most 4 per core)");
    if (verb != "add") continue;
    command->add_option("--author", hill->Author, "Who wrote the programs");
    AddShardOption(*command, hill->Shard, hill->Shards,
                   "Play only share I of N of the challenge's rounds into --rounds-out; the hill is not changed");
    command->add_option("--rounds-out", hill->RoundsOut, "With --shard: the file for the share's round records");
    command->add_option("--records", hill->Records, "Enter the challenge from its shares' round records")
        ->expected(1, -1);
    AddVerifyOption(*command, hill->Verify, "With --records: rounds of each share played again to check it");
  }
  hillVerb("show", "Show the standings");
  hillVerb("history", "Show every challenge: who came, the place taken, who left");
  hillVerb("export", "Write the members as .prg files into a folder")->add_option("DIR", hill->Dir, "Folder")->required();
  hillVerb("site", "Write the hill's web pages into a folder")->add_option("DIR", hill->Dir, "Folder")->required();
  hillVerb("withdraw", "Take a member off the hill (by name or digest); the others re-rank")
      ->add_option("MEMBER", hill->Member, "The member's name or digest")
      ->required();
  hillVerb("programs", "Show every program ever entered: the hall of fame");
  // Has to follow the last hillVerb call, or a verb made later would lack --json. serve and submit
  // are not in this list: submit declares its own flag, and serve has none.
  for (const auto& [command, verb] : *hillVerbs) command->add_flag("--json", hill->Json, "Print JSON");
  commands.push_back({hillCommand, [hill] { return hill->Json; }, [hill, hillVerbs, &io](const TEmit& emit, TToolRun& run) {
                        hill->Progress = io.Progress;
                        hill->Stop = io.Stop;
                        // The parser marks the verb's own command as parsed; its name is copied
                        // into the options here, as RunHill chooses what to do by Verb.
                        for (const auto& [command, verb] : *hillVerbs)
                          if (command->parsed()) hill->Verb = verb;
                        run.Status = RunHill(*hill, emit).Stopped ? 130 : 0;
                      }});

  // The hill online: served to browsers and to hill submit.
  auto serve = std::make_shared<TServeCommandOptions>();
  CLI::App* hillServe = hillCommand->add_subcommand("serve", "Serve hills on the web: pages, a JSON API, submissions");
  hillServe->add_option("HILL", serve->Hills, "Hill files, each served as /hills/NAME/")->required()->expected(1, -1);
  hillServe->add_option("--listen", serve->Listen, "HOST:PORT to listen on (default 127.0.0.1:8080; port 0: any free one)");
  AddNumberOption(*hillServe, "--workers", 1, 1024, [serve](int n) { serve->Workers = n; },
                  "Connections served at once (default 32)");
  AddNumberOption(*hillServe, "--threads", 1, static_cast<int>(MaxThreads()), [serve](int n) { serve->Threads = n; },
                  "Threads of a challenge's rounds (default: all cores; at most 4 per core); with --slurm, each share's cores (default 1)");
  hillServe->add_flag("--slurm", serve->Slurm, "Play each challenge as a Slurm job array of shares, entered as --records enters them");
  hillServe->add_option("--partition", serve->Partition, "With --slurm: the partition the shares run in (default: the cluster's)");
  AddNumberOption(*hillServe, "--shares", 1, 1000, [serve](int n) { serve->Shares = n; },
                  "With --slurm: the shares (array tasks) of a challenge (default 8)");
  hillServe->add_option("--slurm-dir", serve->SlurmDir,
                        "With --slurm: the folder of the shares' files, on a file system the nodes share (default: NAME.slurm beside each hill)");
  // Parsing "hill serve" marks both hill and serve as parsed. RunTool searches the table from its
  // end, so this entry must be added after hill's own; before it, hill would be chosen with no
  // verb set. The same goes for submit below.
  commands.push_back({hillServe, [] { return false; }, [serve](const TEmit&, TToolRun&) { RunServe(*serve); }});

  auto submit = std::make_shared<TSubmitOptions>();
  CLI::App* hillSubmit = hillCommand->add_subcommand("submit", "Send a program to a served hill and wait for its result");
  hillSubmit->add_option("URL", submit->Url, "The hill's address: http://HOST:PORT/hills/NAME/")->required();
  hillSubmit->add_option("FILE", submit->File, "Program file or source (.tas)")->required();
  // Required here though optional for hill add, because the token is looked up and stored under
  // this name.
  hillSubmit->add_option("--author", submit->Author, "Who wrote it (the token for this name is kept)")->required();
  hillSubmit->add_option("--token-file", submit->TokenFile,
                         "Where authors' tokens are kept (default $XDG_CONFIG_HOME/tavik/tokens.json)");
  hillSubmit->add_flag("--no-wait", submit->NoWait, "Print where to follow it, and do not wait");
  hillSubmit->add_flag("--json", submit->Json, "Print JSON (the result as hill add --json gives it)");
  commands.push_back({hillSubmit, [submit] { return submit->Json; },
                      [submit](const TEmit& emit, TToolRun&) { emit(RunSubmit(*submit)); }});
}

// The evolver: programs bred against a field, a generation at a time.
void AddEvolve(CLI::App& app, const TToolIo& io, TCommands& commands) {
  auto evolve = std::make_shared<TEvolveOptions>();
  CLI::App* command = app.add_subcommand(
      "evolve", "Breed programs against a field of opponents; resumable, a generation at a time");
  // The parser itself requires none of this command's options: a --report call names neither a
  // field nor an output folder. The footer shows which options belong together, as the option list
  // alone cannot.
  command->footer(
      "Run:    tavik-cli evolve --against FILE... | --hill HILL  --out DIR [OPTIONS]\n"
      "        (a rerun with the same --state goes on from its last finished generation)\n"
      "Report: tavik-cli evolve --report PAGE.html --state FILE.db");
  command->add_option("--against", evolve->Against, "The field: programs or sources to play against")
      ->expected(1, -1);
  command->add_option("--hill", evolve->Hill, "The field: a hill's members, played by its rules");
  command->add_option("--out", evolve->Out, "Folder for the best programs (best-1.tas, ...)");
  command->add_option("--state", evolve->State, "The run's state, made or resumed (default: OUT/evolve.db)");
  command->add_option("--from", evolve->From, "Start from these programs instead of random ones")->expected(1, -1);
  AddNumberOption(*command, "--population", tavik::evolve::kLeastPopulation, tavik::evolve::kMostPopulation,
                  [evolve](int n) { evolve->Population = n; }, "Programs kept from one generation to the next (default 20)");
  AddNumberOption(*command, "--rounds", tavik::evolve::kLeastRounds, tavik::evolve::kMostRounds,
                  [evolve](int n) { evolve->Rounds = n; }, "Rounds per opponent and candidate (default 10)");
  AddSeedOption(*command, evolve->Seed, "Seed of the run (default: from the clock, then stored)");
  AddNumberOption(*command, "--cycle-limit", 1, kIntMax, [evolve](int n) { evolve->CycleLimit = n; },
                  "Cycles before a draw (default 10000, or the hill's)");
  AddGameOptions(*command, evolve->Game);
  AddNumberOption(*command, "--generations", 1, kIntMax, [evolve](int n) { evolve->Generations = n; },
                  "Stop once the run has this many generations");
  // The upper bound is about 69 days.
  AddNumberOption(*command, "--minutes", 1, 100'000, [evolve](int n) { evolve->Minutes = n; },
                  "Stop after the generation under way when this many minutes are up");
  AddNumberOption(*command, "--threads", 1, static_cast<int>(MaxThreads()), [evolve](int n) { evolve->Threads = n; },
                  "Threads (default: all cores; at most 4 per core)");
  command->add_flag("--json", evolve->Json, "Print a JSON line per generation");
  command->add_option("--report", evolve->Report,
                      "Write the HTML page of --state's run (scores by generation) and do nothing else");
  commands.push_back({command, [evolve] { return evolve->Json; }, [evolve, &io](const TEmit& emit, TToolRun& run) {
                        evolve->Progress = io.Progress;
                        evolve->Stop = io.Stop;
                        // True from RunEvolve gives 130, the same status as a match cut short or a
                        // hill command that was stopped.
                        run.Status = RunEvolve(*evolve, emit) ? 130 : 0;
                      }});
}

// The tool's commands, in the order --help lists them. A new command is a
// function above and a line here.
constexpr void (*kCommands[])(CLI::App&, const TToolIo&, TCommands&) = {
    AddCheck, AddTrace, AddMatch, AddMerge, AddWatch, AddAsm, AddDisasm, AddHill, AddEvolve};

}  // namespace

// Returns the outcome instead of exiting. With io.Write set, output is passed on piece by piece
// and run.Out stays empty; without it, the output is gathered in run.Out for the caller to print.
TToolRun RunTool(int argc, const char* const* argv, const TToolIo& io) {
  CLI::App app{"Tavik without a window: check programs, trace cycles, play matches."};
  app.name("tavik-cli");
  app.require_subcommand(1);
  app.set_version_flag("--version", "Tavik " TAVIK_VERSION, "Show the game's name and version");
  TCommands commands;
  // Runs before the word check below, since UnknownCommand takes the list of valid names from the
  // commands declared here.
  for (const auto add : kCommands) add(app, io, commands);

  std::string unknown = UnknownCommand(app, "command", argc, argv, 1);
  // Reading argv[1] is in bounds: with no first word, UnknownCommand has already returned a
  // message and the left side is false. The verb is looked at only after "hill", the one command
  // that has subcommands.
  if (unknown.empty() && std::string_view(argv[1]) == "hill")
    unknown = UnknownCommand(*app.get_subcommand("hill"), "verb", argc, argv, 2);
  if (!unknown.empty()) return Failure(unknown);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    // --help and --version arrive as CLI::Success, which derives from ParseError, so this handler
    // has to stand before the other one or a request for help would be reported as a failure.
    // Passing the streams to exit collects the text rather than printing it straight to standard
    // output.
    std::ostringstream out, err;  // --help
    const int status = app.exit(e, out, err);
    return {status, TerminalText(out.str()), TerminalText(err.str())};
  } catch (const CLI::ParseError& e) {
    return Failure(e.what());
  }
  // The command chosen: the last in the table that was, so that hill serve
  // and hill submit go before the hill's other verbs.
  const auto chosen = std::find_if(commands.rbegin(), commands.rend(),
                                   [](const TCommand& c) { return c.Command->parsed(); });
  if (chosen == commands.rend()) return Failure("a command is needed");

  // Everything printed goes through here: text made safe for a terminal,
  // and straight on, or kept, as it comes.
  TToolRun run;
  // Asked once after parsing, when the flag has its final value, and then used for each piece.
  const bool json = chosen->Json();
  const TEmit emit = [&](std::string_view piece) {
    // JSON goes out unchanged, because a program reading it needs the exact text; other output may
    // hold names from program files and is made fit for a terminal.
    const std::string shown = json ? std::string(piece) : TerminalText(piece);
    if (io.Write) io.Write(shown);
    else run.Out += shown;
  };
  try {
    // If this throws, the result is a new TToolRun: text gathered in run.Out is dropped, while
    // pieces already passed to io.Write cannot be taken back.
    chosen->Run(emit, run);
    return run;
  } catch (const TUsageError& e) {
    return Failure(e.what());
  } catch (const play::TPlayError& e) {
    return Failure(e.what());
  } catch (const TSourceErrors& e) {
    // Does not go through Failure, which would fold the text into one line; a source can have
    // several errors, and their line breaks are kept.
    return {2, "", TerminalText(e.Text())};
  } catch (const TOutputError& e) {
    return OutputFailure(e);
  } catch (const std::bad_alloc&) {
    // Exceptions of types not listed here leave RunTool and are the caller's to handle.
    return Failure("out of memory");
  }
}

}  // namespace tavik::cli
