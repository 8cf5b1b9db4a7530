/*
 * Joins the round records of a run's shards into the standings of the whole run. Each file is read
 * once for its header and rounds, which the merge takes in, while a sample of its rounds may be
 * picked out. After the last file the merge is finished, the picked rounds are replayed with the
 * run's program files, and only then are the standings formatted.
 */
#include "cli/merge_command.h"

#include <chrono>
#include <optional>

#include "cli/game_setup.h"
#include "cli/match_report.h"
#include "play/digest.h"
#include "play/play_error.h"
#include "play/records_file.h"
#include "play/records_merge.h"

namespace tavik::cli {

namespace {

// The programs the run played, read from the files its header names (from
// here), each the very program the shards played: its digest is the
// header's.
std::vector<TProgram> RunPrograms(const play::TRunHeader& run) {
  std::vector<TProgram> programs;
  for (std::size_t i = 0; i < run.Files.size(); ++i) {
    const std::string& path = run.Files[i];
    // Each failure below carries this hint, since the usual cause is merging in a place where the
    // program files are missing or differ.
    const std::string why = " (merge replays a sample of the rounds with the run's program files: merge where "
                            "the shards were played, or say --verify none)";
    std::unique_ptr<TProgramInput> input;
    std::string digest;
    try {
      input = ReadProgramInput(path);
      digest = play::ProgramDigest(path, input->Source ? &*input->Source : nullptr);
    } catch (const TUsageError& e) {
      throw play::TPlayError(std::string(e.what()) + why);
    } catch (const TFileError& e) {
      throw play::TPlayError(e.Path() + ": " + e.what() + why);
    } catch (const TSourceErrors& e) {
      throw play::TPlayError(path + ": does not assemble" + why);
    }
    // Replaying another program would make honest records look wrong, so a changed file is refused
    // before any round is played again.
    if (digest != run.Digests[i])
      throw play::TPlayError(path + ": not the program the shards played (its digest differs)" + why);
    programs.push_back(input->Program);
  }
  return programs;
}

}  // namespace

std::string RunMerge(const TMergeOptions& options) {
  if (options.Files.empty()) throw play::TPlayError("merge: no files of round records given");
  const auto started = std::chrono::steady_clock::now();
  play::TRecordsMerge merge(options.Force);
  std::vector<play::TReplayPick> picks;
  for (const std::string& path : options.Files) {
    play::TRecordsReader file(path);
    const std::optional<play::Json> first = file.Next();
    if (!first) file.Fail("empty: no header");
    // What is wrong with a line is told at its file and line.
    auto atLine = [&](auto&& add) {
      // The merge knows what is wrong but not where; the reader adds the place, so add must run
      // before the next line is read.
      try {
        return add();
      } catch (const play::TPlayError& e) {
        file.Fail(e.what());
      }
    };
    atLine([&] { merge.AddHeader(*first, path); });
    // The sample is drawn from the whole file's bytes, read before its
    // rounds are.
    std::optional<play::TShardSample> sample;
    // With a fraction of zero there is no sample, and the file's digest is not taken either.
    if (options.Verify.Fraction > 0) {
      std::string digest;
      try {
        digest = play::FileDigest(path);
      } catch (const TFileError& e) {
        throw play::TPlayError(e.Path() + ": " + e.what());
      }
      sample.emplace(options.Verify, merge.Run().Seed, digest, path);
    }
    // The round joins the merge before it is offered to the sample, so a round the merge refuses
    // is never picked.
    while (const std::optional<play::Json> line = file.Next()) {
      const play::TRoundRecord round = atLine([&] { return merge.AddRound(*line); });
      if (sample) sample->Offer(round, file.LineNumber());
    }
    if (sample) sample->Close(picks);
  }
  merge.Finish();
  const play::TRunHeader run = merge.Run();
  // Without picks the program files are not opened at all, so such a merge works where they are
  // absent.
  if (!picks.empty()) play::ReplayPicks(picks, {run.Grid, run.Delays, run.CycleLimit}, RunPrograms(run));
  // This is the time the merge took, replays included, not the time the shards spent playing.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return FormatStandings(run, merge.Totals(), run.RoundCount(), seconds, options.Json);
}

}  // namespace tavik::cli
