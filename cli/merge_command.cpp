/*
 * Rebuilds the report of a whole run from the records of its shards. Each file's header goes into
 * the merge before its rounds, and after the last file the merged header and totals go to
 * FormatStandings, as in a match.
 */
#include "cli/merge_command.h"

#include <chrono>
#include <optional>

#include "cli/match_report.h"
#include "play/play_error.h"
#include "play/records_file.h"
#include "play/records_merge.h"

namespace tavik::cli {

std::string RunMerge(const TMergeOptions& options) {
  if (options.Files.empty()) throw play::TPlayError("merge: no files of round records given");
  const auto started = std::chrono::steady_clock::now();
  play::TRecordsMerge merge(options.Force);
  for (const std::string& path : options.Files) {
    play::TRecordsReader file(path);
    const std::optional<play::Json> first = file.Next();
    // Fail must not return, as first is dereferenced below.
    if (!first) file.Fail("empty: no header");
    // What is wrong with a line is told at its file and line.
    auto atLine = [&](auto&& add) {
      try {
        add();
      } catch (const play::TPlayError& e) {
        file.Fail(e.what());
      }
    };
    atLine([&] { merge.AddHeader(*first, path); });
    while (const std::optional<play::Json> line = file.Next()) atLine([&] { merge.AddRound(*line); });
  }
  // Runs once all files are in, before the header and totals are taken.
  merge.Finish();
  // This is the time the merge took, not the time spent playing.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const play::TRunHeader run = merge.Run();
  return FormatStandings(run, merge.Totals(), run.RoundCount(), seconds, options.Json);
}

}  // namespace tavik::cli
