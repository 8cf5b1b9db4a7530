#include "cli/merge_command.h"

#include <chrono>
#include <fstream>
#include <optional>

#include "cli/game_setup.h"
#include "cli/match_report.h"
#include "core/random.h"

namespace tavik::cli {

namespace {

// The records of one file, line by line, each error named by file and line.
class TRecordFile {
 public:
  explicit TRecordFile(const std::string& path) : Path(path), In(path, std::ios::binary) {
    if (!In) throw TUsageError(path + ": cannot be read");
  }

  // The next line as JSON, or nothing at the end of the file.
  std::optional<Json> Next() {
    std::string line;
    if (!std::getline(In, line)) {
      if (In.bad()) throw TUsageError(path() + ": cannot be read");
      return std::nullopt;
    }
    ++Line;
    if (!Json::accept(line)) Fail("not a JSON line");
    return Json::parse(line);
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw TUsageError(Path + ":" + std::to_string(Line) + ": " + what);
  }
  const std::string& path() const { return Path; }

 private:
  std::string Path;
  std::ifstream In;
  std::uint64_t Line = 0;
};

}  // namespace

std::string RunMerge(const TMergeOptions& options) {
  if (options.Files.empty()) throw TUsageError("merge: no files of round records given");
  const auto started = std::chrono::steady_clock::now();
  std::optional<TRunHeader> run;
  std::optional<TRoundPlan> plan;
  std::optional<TTotals> totals;
  std::vector<bool> seen;  // one bit per round of the run
  std::vector<int> players;

  for (const std::string& path : options.Files) {
    TRecordFile file(path);
    const std::optional<Json> first = file.Next();
    if (!first) file.Fail("empty: no header");
    TRunHeader header;
    try {
      header = TRunHeader::FromJson(*first);
    } catch (const Json::exception& e) {
      file.Fail(std::string("a header that cannot be read: ") + e.what());
    } catch (const TUsageError& e) {
      file.Fail(e.what());
    }
    if (!run) {
      run = header;
      plan.emplace(static_cast<int>(header.Files.size()), header.Rounds, header.Pairs);
      if (plan->Count() == 0) file.Fail("more rounds than can be counted");
      totals.emplace(header.Files.size(), header.Pairs);
      seen.assign(plan->Count(), false);
    } else if (!run->SameRun(header)) {
      file.Fail("the header describes another run than " + options.Files.front() + " does");
    }

    while (const std::optional<Json> line = file.Next()) {
      TRoundRecord round;
      try {
        round = TRoundRecord::FromJson(*line, header.Files.size());
      } catch (const Json::exception& e) {
        file.Fail(std::string("a round record that cannot be read: ") + e.what());
      } catch (const TUsageError& e) {
        file.Fail(e.what());
      }
      if (round.Round < 1 || round.Round > plan->Count()) file.Fail("there is no round " + std::to_string(round.Round));
      const std::uint64_t index = round.Round - 1;
      if (index % static_cast<std::uint64_t>(header.Shards) != static_cast<std::uint64_t>(header.Shard - 1))
        file.Fail("round " + std::to_string(round.Round) + " is not one of shard " + std::to_string(header.Shard));
      if (seen[index]) file.Fail("round " + std::to_string(round.Round) + " is there twice");
      plan->Players(index, players);
      bool sameSlots = players.size() == round.Slots.size();
      for (std::size_t i = 0; sameSlots && i < players.size(); ++i) sameSlots = players[i] + 1 == round.Slots[i];
      if (!sameSlots || round.Seed != MixSeed(header.Seed, index))
        file.Fail("round " + std::to_string(round.Round) + " is not the round this run plays");
      seen[index] = true;
      totals->Add(round);
    }
  }
  for (std::uint64_t i = 0; i < seen.size(); ++i)
    if (!seen[i]) throw TUsageError("merge: round " + std::to_string(i + 1) + " is in none of the files");

  run->Shard = run->Shards = 1;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return FormatStandings(*run, *totals, plan->Count(), seconds, options.Json);
}

}  // namespace tavik::cli
