// The whole command line of tavik-cli, run in this process: the bytes choose
// a command, its options and their values, and write the small files they
// name (programs, settings, a tavik.ini, odd file names, round records
// for merge, right or wrong in every field). Whatever they
// choose, the tool must keep its contract: exit 0 (or 1, from check
// --strict) with well-formed UTF-8 on standard output (JSON with --json) and
// nothing on standard error, or exit 2 with exactly one line on standard error and nothing on
// standard output. Sources are the exceptions a compiler makes: asm writes
// the program file byte for byte and its warnings on standard error, and a
// source that does not assemble is one error a line. Values that would make a run long (many cycles, many
// rounds) are left out of the choices; their limits are tested elsewhere.
//
// Beside its arguments, an input may hand the tool a hill file (h.hill) and
// an evolver's state (e.db): valid ones that the tool made at the start,
// tampered as the input chooses (tampered_database.h), and runs a hill or
// evolve command on them, read-only ones (show, history, site, export,
// score, evolve --report) and add and evolve on small settings. The same
// contract holds, and a command that only reads leaves both files as they
// were.

#include <fuzzer/FuzzedDataProvider.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "cli/tool.h"
#include "core/name_text.h"
#include "core/random.h"
#include "play/round_records.h"
#include "tampered_database.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const std::vector<std::string>& args,
                       const tavik::cli::TToolRun& run) {
  std::string line;
  for (const std::string& a : args) line += tavik::EscapeNonUtf8(a) + " ";
  std::fprintf(stderr, "cli_fuzzer: %s\n  args: %s\n  status %d\n  out: %s\n  err: %s\n", what.c_str(),
               line.c_str(), run.Status, tavik::EscapeNonUtf8(run.Out).c_str(),
               tavik::EscapeNonUtf8(run.Err).c_str());
  std::abort();
}

// One JSON document, or JSON Lines: one document on each line.
bool IsJson(const std::string& out) {
  if (nlohmann::json::accept(out)) return true;
  std::size_t start = 0;
  for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
    if (!nlohmann::json::accept(out.substr(start, end - start))) return false;
  return start == out.size() && !out.empty();
}

bool HasControls(std::string_view text) {
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if ((b < 0x20 && b != '\n') || b == 0x7F) return true;
  }
  return false;
}

// The files an input may write and name. One name is no UTF-8 and holds an
// escape character; one is a FIFO, which must be refused, never waited on.
const char* const kFiles[] = {"a.prg", "b.prg", "c\xFF\x1B[1m.prg", "s.ini", "tavik.ini", "r.jsonl", "q.jsonl", "d.tas"};

const char* const kWords[] = {
    "check", "trace", "match", "merge", "bogus", "--shard", "1/2", "2/2", "3/3", "r.jsonl", "q.jsonl", "--force",
    "--json", "--help", "--version", "--pairs", "--map", "--strict",
    "--grid", "--settings", "--seed", "--cycles", "--rounds", "--cycle-limit", "--threads",
    "--program", "--machine", "--every", "--rounds-out", "--", "-", "", "a.prg", "b.prg", "c\xFF\x1B[1m.prg", "s.ini",
    "hill", "new", "add", "score", "show", "history", "export", "site", "x.hill", "--author", "--melee", "--size",
    "--records", "evolve", "--against", "--hill", "--out", "--state", "--from", "--population", "--generations",
    "--report", "--minutes", "out", "r.html",
    "tavik.ini", "missing.prg", "fifo.prg", ".", "/dev/zero", "asm", "disasm", "-o", "d.tas", "out.prg",
    // values
    "0", "1", "2", "3", "17", "20", "40", "-1", "+1", "0x10", " 2", "abc", "1.5",
    "2147483648", "18446744073709551616", "99999999999999999999",
    "1,1,1,1", "2,3,4,2", "1,20,20,3", "1,41,1,1", "1,1,1,5", "3,1,1,1", "1,1,1", "1,1,1,1,",
};

// Values a field of round records may be given: right ones, and ones of
// every wrong type and range that merge must refuse without narrowing.
const char* const kRecordValues[] = {
    "0", "1", "2", "3", "-1", "1.5", "2.0", "true", "false", "null", "\"1\"", "[]", "[1]", "[1,2]", "[2,1]", "[1,1]",
    "[1,2,3]", "{}", "49", "50", "51", "4294967298", "2147483648", "18446744073709551615", "18446744073709551616",
    "-9223372036854775808", "1e300", "-1e300", "[4294967297]"};

// A field's value: mostly the right one, now and then one of the table.
std::string Value(FuzzedDataProvider& input, const std::string& right) {
  if (input.ConsumeIntegralInRange(0, 7) != 0) return right;
  return kRecordValues[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kRecordValues) - 1)];
}

// A file of round records of a run of a.prg and b.prg (cycle limit 50),
// shard I/N: a header and the shard's rounds, right in the main and with
// fields that are wrong in type, range or outcome; some rounds are left out
// or given twice. Shards beyond the rounds have none.
std::string RecordsFile(FuzzedDataProvider& input) {
  const int shards = input.ConsumeIntegralInRange(1, 3), shard = input.ConsumeIntegralInRange(1, shards);
  const int rounds = input.ConsumeIntegralInRange(1, 3);
  const std::string digest = "\"sha256:" + std::string(64, '0') + "\"";
  std::string text = "{\"tavik_match\":" + Value(input, "1") + ",\"version\":\"" +
                     std::string(tavik::play::ToolVersion()) + "\",\"seed\":" + Value(input, "1") +
                     ",\"rounds\":" + Value(input, std::to_string(rounds)) + ",\"pairs\":" + Value(input, "false") +
                     ",\"grid\":" + Value(input, "40") + ",\"cycle_limit\":" + Value(input, "50") +
                     ",\"delays\":{\"mov\":" + Value(input, "0") +
                     ",\"trn\":0,\"jmp\":0,\"scn\":0,\"crt\":0,\"cmp\":0,\"set\":0,\"add\":0,\"kll\":0,\"rnd\":0}"
                     ",\"settings\":" + Value(input, "null") + ",\"programs\":[{\"slot\":" + Value(input, "1") +
                     ",\"file\":\"a.prg\",\"name\":\"A\",\"digest\":" + digest + "},{\"slot\":2,\"file\":\"b.prg\""
                     ",\"name\":\"B\",\"digest\":" + digest + "}],\"shard\":[" + Value(input, std::to_string(shard)) + "," +
                     std::to_string(shards) + "]}\n";
  for (int r = shard; r <= rounds; r += shards) {
    const int copies = input.ConsumeIntegralInRange(0, 7) == 0 ? input.ConsumeIntegralInRange(0, 2) : 1;
    const bool draw = input.ConsumeBool();
    for (int c = 0; c < copies; ++c)
      text += "{\"round\":" + Value(input, std::to_string(r)) + ",\"seed\":" +
              Value(input, std::to_string(tavik::MixSeed(1, static_cast<std::uint64_t>(r - 1)))) +
              ",\"slots\":" + Value(input, "[1,2]") + ",\"winner\":" + Value(input, draw ? "0" : "1") +
              ",\"alive\":" + Value(input, draw ? "[1,2]" : "[1]") + ",\"cycles\":" + Value(input, draw ? "50" : "10") +
              ",\"cycles_skipped\":" + Value(input, draw ? "40" : "0") + ",\"machine_turns\":" +
              Value(input, "20") + "}\n";
  }
  return text;
}

// Programs of the seed hills and state, and challengers: each stops for
// good at once (it runs off its end), so that no round lasts, whatever
// cycle limit a tampered hill gives.
const char* const kSeedPrograms[][2] = {
    {"seeds/p1.prg", "One\ntrn 1\n"}, {"seeds/p2.prg", "Two\nscn\n"}, {"seeds/p3.prg", "Three\nkll\n"}};

tavik::cli::TToolRun Tool(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  return tavik::cli::RunTool(static_cast<int>(args.size()), argv.data());
}

// Runs one command of the seeds, which must work.
void Seed(std::vector<std::string> args) {
  args.insert(args.begin(), "tavik-cli");
  const tavik::cli::TToolRun run = Tool(args);
  if (run.Status != 0) Fail("a seed could not be made", args, run);
}

// The valid files that inputs tamper with: a hill of pairs, a melee hill,
// and the state of an evolver's run of one generation.
std::unique_ptr<tavik::fuzz::TTamperedDatabase> Hills[2], State;

void MakeSeeds() {
  ::mkdir("seeds", 0700);
  for (const auto& [name, text] : kSeedPrograms)
    if (std::FILE* file = std::fopen(name, "wb")) {
      std::fputs(text, file);
      std::fclose(file);
    }
  const char* const hills[] = {"seeds/pairs.hill", "seeds/melee.hill"};
  for (int melee = 0; melee < 2; ++melee) {
    std::vector<std::string> made = {"hill", "new", hills[melee], "--size", "3", "--rounds", "2", "--cycle-limit", "50",
                                     "--seed", "1"};
    if (melee) made.push_back("--melee");
    Seed(made);
    Seed({"hill", "add", hills[melee], "seeds/p1.prg", "seeds/p2.prg", "--author", "Ann", "--threads", "1"});
    Hills[melee] = std::make_unique<tavik::fuzz::TTamperedDatabase>(hills[melee]);
  }
  Seed({"evolve", "--against", "seeds/p1.prg", "--out", "seeds/evolved", "--population", "2", "--rounds", "1",
        "--cycle-limit", "50", "--generations", "1", "--seed", "1", "--threads", "1"});
  State = std::make_unique<tavik::fuzz::TTamperedDatabase>("seeds/evolved/evolve.db");
}

// The files a hill or evolve command of an input may write, removed before
// each input.
const char* const kScratch[] = {"x.hill", "x.hill-wal", "x.hill-shm", "h.hill", "h.hill-wal", "h.hill-shm", "h.hill-journal", "e.db", "e.db-wal",
                                "e.db-shm", "e.db-journal", "r.html"};

// A hill or evolve command on h.hill and e.db (those the input made), with
// small settings; whether it only reads them.
struct TFileCommand {
  std::vector<std::string> Args;
  bool ReadOnly = false;
};
TFileCommand FileCommand(FuzzedDataProvider& input, bool hill, bool state) {
  const std::string author = input.ConsumeBool() ? "Bo" : input.ConsumeRandomLengthString(48);
  std::vector<TFileCommand> choices;
  if (hill) {
    choices.push_back({{"hill", "show", "h.hill"}, true});
    choices.push_back({{"hill", "history", "h.hill"}, true});
    choices.push_back({{"hill", "site", "h.hill", "out"}, true});
    choices.push_back({{"hill", "export", "h.hill", "out"}, true});
    choices.push_back({{"hill", "score", "h.hill", "seeds/p3.prg", "--threads", "1"}, true});
    choices.push_back({{"hill", "add", "h.hill", "seeds/p3.prg", "--threads", "1", "--author", author}, false});
    choices.push_back({{"hill", "add", "h.hill", "seeds/p1.prg", "seeds/p3.prg", "--threads", "1"}, false});
    std::vector<std::string> evolve = {"evolve", "--hill", "h.hill", "--out", "out", "--population", "2", "--rounds", "1",
                                       "--cycle-limit", "50", "--generations", "1", "--seed", "1", "--threads", "1"};
    if (state) evolve.insert(evolve.end(), {"--state", "e.db"});
    choices.push_back({evolve, !state});
  }
  if (state) {
    choices.push_back({{"evolve", "--report", "r.html", "--state", "e.db"}, true});
    // On with the stored options (but the cycle limit, whose default for
    // files is not the seed's), or with them all given again.
    choices.push_back({{"evolve", "--against", "seeds/p1.prg", "--out", "out", "--state", "e.db", "--generations", "2",
                        "--cycle-limit", "50", "--threads", "1"}, false});
    choices.push_back({{"evolve", "--against", "seeds/p1.prg", "--out", "out", "--state", "e.db", "--generations", "2",
                        "--population", "2", "--rounds", "1", "--cycle-limit", "50", "--seed", "1", "--threads", "1"},
                       false});
  }
  TFileCommand command = choices[input.ConsumeIntegralInRange<std::size_t>(0, choices.size() - 1)];
  command.Args.insert(command.Args.begin(), "tavik-cli");
  if (input.ConsumeBool()) command.Args.push_back("--json");
  return command;
}

std::string Contents(const char* path) {
  std::string bytes;
  if (std::FILE* file = std::fopen(path, "rb")) {
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    std::fclose(file);
  }
  return bytes;
}

}  // namespace

// Each process runs the tool in a directory of its own, which its inputs
// fill; libFuzzer itself stays where it started, where its corpus paths lead.
static int Home = -1, Work = -1;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/tavik-cli-fuzz-XXXXXX";
  Home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Home < 0 || ::mkdtemp(dir) == nullptr) std::abort();
  Work = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Work < 0 || ::mkfifoat(Work, "fifo.prg", 0600) != 0 || ::fchdir(Work) != 0) std::abort();
  MakeSeeds();
  if (::fchdir(Home) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  if (::fchdir(Work) != 0) std::abort();
  struct TBack {
    ~TBack() {
      if (::fchdir(Home) != 0) std::abort();
    }
  } back;

  for (const char* name : kFiles) ::unlink(name);
  for (const char* name : kFiles) {
    if (!input.ConsumeBool()) continue;
    const bool records = std::string_view(name).ends_with(".jsonl") && input.ConsumeBool();
    const std::string bytes = records ? RecordsFile(input) : input.ConsumeRandomLengthString(400);
    if (std::FILE* file = std::fopen(name, "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
    }
  }

  // A hill and an evolver's state, now and then, and a command on them.
  for (const char* name : kScratch) ::unlink(name);
  std::error_code removed;
  std::filesystem::remove_all("out", removed);
  const bool hill = input.ConsumeIntegralInRange(0, 2) == 0, state = input.ConsumeIntegralInRange(0, 2) == 0;
  if (hill) Hills[input.ConsumeBool()]->Write("h.hill", input);
  if (state) State->Write("e.db", input);
  const std::string hillBefore = Contents("h.hill"), stateBefore = Contents("e.db");

  std::vector<std::string> args = {"tavik-cli"};
  bool readOnly = false;
  if ((hill || state) && input.ConsumeIntegralInRange(0, 3) != 0) {
    TFileCommand command = FileCommand(input, hill, state);
    args = std::move(command.Args);
    readOnly = command.ReadOnly;
  } else {
    const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, 14);
    for (std::size_t i = 0; i < count && input.remaining_bytes() > 0; ++i) {
      if (input.ConsumeIntegralInRange(0, 15) == 0) args.push_back(input.ConsumeRandomLengthString(12));
      else args.emplace_back(kWords[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kWords) - 1)]);
    }
    // A match plays up to 50,000 cycles a round unless told otherwise: keep
    // every input quick.
    if (args.size() > 1 && args[1] == "match" && std::find(args.begin(), args.end(), "--cycle-limit") == args.end())
      args.insert(args.begin() + 2, {"--cycle-limit", "50"});
    // An evolver's run goes on until told to stop, 20 programs a generation:
    // one generation of two, unless the input says otherwise.
    static const char* const kSmallRun[][2] = {
        {"--generations", "1"}, {"--population", "2"}, {"--rounds", "1"}, {"--cycle-limit", "50"}, {"--threads", "1"}};
    if (args.size() > 1 && args[1] == "evolve")
      for (const auto& [option, value] : kSmallRun)
        if (std::find(args.begin(), args.end(), option) == args.end()) args.insert(args.begin() + 2, {option, value});
  }
  const tavik::cli::TToolRun run = Tool(args);
  for (const auto& [file, before] : {std::pair<const char*, const std::string&>{"h.hill", hillBefore}, {"e.db", stateBefore}}) {
    const std::string after = Contents(file);
    if (!readOnly || after == before) continue;
    std::size_t at = 0;
    while (at < std::min(after.size(), before.size()) && after[at] == before[at]) ++at;
    Fail(std::string("a command that only reads changed ") + file + " (" + std::to_string(before.size()) + " bytes, then " +
             std::to_string(after.size()) + "; the first change at byte " + std::to_string(at) + ")",
         args, run);
  }

  bool json = false, help = false;
  for (const std::string& a : args) {
    json |= a == "--json";
    // --help, or -h alone or among other short flags ("-he"), or --version:
    // help and the version are text.
    help |= a == "--help" || a == "--version" ||
            (a.size() > 1 && a[0] == '-' && a[1] != '-' && a.find('h') != std::string::npos);
  }
  bool strict = false;
  for (const std::string& a : args) strict |= a == "--strict";
  // Lines of standard error that all say the same kind of thing about a
  // source: "FILE:LINE:COL: KIND: ...", or that there were too many.
  const auto sourceLines = [&run](const char* kind) {
    if (run.Err.empty() || run.Err.back() != '\n' || !tavik::IsUtf8(run.Err)) return false;
    std::size_t at = 0;
    for (std::size_t end; (end = run.Err.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = run.Err.substr(at, end - at);
      if (HasControls(line) || (line.find(kind) == std::string::npos && !line.ends_with("the rest was not checked")))
        return false;
    }
    return true;
  };
  const bool assembling = args.size() > 1 && args[1] == "asm";
  if (run.Status == 0 && assembling) {
    // The program file, byte for byte, whatever bytes its name holds; the
    // warnings about the source on standard error.
    if (!run.Err.empty() && !sourceLines(": warning: ")) Fail("asm warnings that are no warning lines", args, run);
  } else if (run.Status == 2 && run.Out.empty() && sourceLines(": error: ")) {
    // A source that does not assemble: its errors, one a line.
  } else if (run.Status == 0 || (run.Status == 1 && strict)) {
    if (!run.Err.empty()) Fail("exit 0 with something on standard error", args, run);
    // Every run that ends well shows something, help and the version too
    // (they once went nowhere).
    if (run.Out.empty()) Fail("exit 0 with nothing on standard output", args, run);
    if (!tavik::IsUtf8(run.Out)) Fail("output that is no UTF-8", args, run);
    if (json && !help && !IsJson(run.Out)) Fail("--json output that is no JSON", args, run);
    if (!json && HasControls(run.Out)) Fail("a control character in text output", args, run);
  } else if (run.Status == 2) {
    if (!run.Out.empty()) Fail("an error with output", args, run);
    if (run.Err.empty() || run.Err.find('\n') != run.Err.size() - 1)
      Fail("an error that is not exactly one line", args, run);
    if (!tavik::IsUtf8(run.Err) || HasControls(run.Err.substr(0, run.Err.size() - 1)))
      Fail("an error line with bytes a terminal would act on", args, run);
  } else {
    Fail("an exit status other than 0 or 2", args, run);
  }
  return 0;
}
