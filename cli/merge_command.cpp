#include "cli/merge_command.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

#include "cli/game_setup.h"
#include "cli/match_report.h"
#include "core/random.h"
#include "files/line_reader.h"

namespace tavik::cli {

namespace {

// The records of one file, line by line, each error named by file and line.
// Only a regular file is read (a FIFO or a device might never end), and no
// line longer than a run's header can be is kept in memory.
class TRecordFile {
 public:
  explicit TRecordFile(const std::string& path) : Path(path) {
    const int fd = FileErrorsAsUsage([&] { return OpenRegularFile(path); });
    In = ::fdopen(fd, "rb");
    if (In == nullptr) {
      const int error = errno;
      ::close(fd);
      throw TUsageError(path + ": " + std::strerror(error));
    }
  }
  ~TRecordFile() { std::fclose(In); }
  TRecordFile(const TRecordFile&) = delete;
  TRecordFile& operator=(const TRecordFile&) = delete;

  // The next line as JSON, or nothing at the end of the file.
  std::optional<Json> Next() {
    std::string line;
    int ch;
    while ((ch = std::getc(In)) != EOF && ch != '\n') {
      if (line.size() == kLongestLine) {
        ++Line;
        Fail("a line longer than 16 MiB");
      }
      line.push_back(static_cast<char>(ch));
    }
    if (std::ferror(In)) throw TUsageError(Path + ": cannot be read");
    if (ch == EOF && line.empty()) return std::nullopt;
    ++Line;
    if (!Json::accept(line)) Fail("not a JSON line");
    return Json::parse(line);
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw TUsageError(Path + ":" + std::to_string(Line) + ": " + what);
  }

 private:
  // A header names each program by a path of at most 4 KiB and a digest:
  // thousands of programs fit.
  static constexpr std::size_t kLongestLine = std::size_t{16} << 20;

  std::string Path;
  std::FILE* In = nullptr;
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
