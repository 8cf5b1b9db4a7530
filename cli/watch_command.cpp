/*
 * Turns a file of round records into links that replay its rounds in the browser player. RunWatch
 * reads the header first, since each record is decoded against it, and gathers the wanted rounds
 * before it emits a link. Programs are loaded when a round first needs them, checked against the
 * digest in the header and kept encoded for later rounds. Failures on the way are reported as
 * usage errors where this code catches them.
 */
#include "cli/watch_command.h"

#include <filesystem>
#include <memory>

#include "cli/output_text.h"
#include "core/name_text.h"
#include "files/source_assembler.h"
#include "hill/challenge.h"
#include "hill/pair_rounds.h"
#include "hill/player_assets.h"
#include "hill/store.h"
#include "play/digest.h"
#include "play/records_file.h"

namespace tavik::cli {

namespace {

// The program file's bytes of a program as a run read it: a program file
// as it is, a source as the program file it assembles to.
std::string ProgramBytes(const std::string& path) {
  if (IsSourcePath(path)) return ReadProgramInput(path)->Source->ProgramText();
  try {
    return hill::ReadProgramFile(path);  // a regular file, read whole, as a hill takes one
  } catch (const hill::THillError& e) {
    throw TUsageError(e.what());
  }
}

// The path is made absolute and its "." and ".." parts are folded, so the link doesn't depend on
// the folder it is opened from.
std::string AbsoluteUrl(const std::filesystem::path& file) {
  return "file://" + hill::UrlPath(std::filesystem::absolute(file).lexically_normal().string());
}

}  // namespace

void RunWatch(const TWatchOptions& options, const TEmit& emit) {
  play::TRecordsReader reader(options.Records);
  const std::optional<play::Json> first = reader.Next();
  if (!first) reader.Fail("no header: not a file of round records");
  const play::TRunHeader run = play::TRunHeader::FromJson(*first);
  std::vector<play::TRoundRecord> rounds;
  // Reads to the end of the file even with --round, so every record with that number is kept.
  while (const std::optional<play::Json> line = reader.Next()) {
    play::TRoundRecord r = play::TRoundRecord::FromJson(*line, run);
    if (!options.Round || r.Round == *options.Round) rounds.push_back(std::move(r));
  }
  if (options.Round && rounds.empty())
    throw TUsageError("--round " + std::to_string(*options.Round) + ": " + options.Records + " holds no such round");
  if (rounds.empty()) throw TUsageError(options.Records + ": no round recorded");

  // The programs as the run read them: a file as it was given, or beside
  // the records; and it must be the very file the run played.
  const std::filesystem::path beside = std::filesystem::path(options.Records).parent_path();
  // One entry per slot of the run, empty until loaded. The "p=" prefix keeps a loaded entry from
  // ever being empty. The vector isn't resized, so the references handed out stay valid.
  std::vector<std::string> programs(run.Files.size());
  const auto program = [&](int slot) -> const std::string& {
    std::string& bytes = programs[static_cast<std::size_t>(slot - 1)];
    if (!bytes.empty()) return bytes;
    std::string file = run.Files[static_cast<std::size_t>(slot - 1)];
    // The path as given wins. For records in "out/r" a missing "a" is looked up as "out/a"; a
    // missing absolute path is left as it is.
    if (!std::filesystem::exists(file) && std::filesystem::path(file).is_relative()) file = (beside / file).string();
    const std::string digest = FileErrorsAsUsage([&] { return play::ProgramDigest(file); });
    // Only programs of the rounds being linked get here, so a change to one that sat out the
    // chosen round doesn't matter.
    if (digest != run.Digests[static_cast<std::size_t>(slot - 1)])
      throw TUsageError(InlineText(file) + ": changed since the run (its digest is not the one recorded)");
    bytes = "p=" + hill::Base64Url(ProgramBytes(file));
    return bytes;
  };

  std::string page = "watch.html";
  if (options.Player) {
    // A folder that already exists is no error.
    std::error_code made;
    std::filesystem::create_directories(*options.Player, made);
    if (made) throw TUsageError("--player " + InlineText(*options.Player) + ": " + made.message());
    try {
      hill::WritePlayerAssets(*options.Player);
    } catch (const hill::THillError& e) {
      throw TUsageError(std::string("--player: ") + e.what());
    }
    page = AbsoluteUrl(std::filesystem::path(*options.Player) / "watch.html");
  }
  for (const play::TRoundRecord& r : rounds) {
    std::vector<std::string> parts;
    for (const int slot : r.Slots) parts.push_back(program(slot));
    // Everything about the round follows the "#", a part of the address that browsers don't send
    // to a server.
    const std::string link =
        page + "#" + hill::WatchFragment(run.Grid, r.Seed, run.CycleLimit, run.Delays, parts);
    // A chosen round gives the bare link, without the result line.
    if (options.Round) {
      emit(link + "\n");
      continue;
    }
    // Winner counts from 1 and 0 means a draw: Winner 2 takes its name from Names[1].
    const std::string result =
        r.Winner == 0 ? "draw"
                      : "won by " + std::to_string(r.Winner) + " " + InlineText(run.Names[static_cast<std::size_t>(r.Winner - 1)]);
    emit("round " + std::to_string(r.Round) + ": " + result + ", " + std::to_string(r.Stats.Cycles) + " cycles\n  " +
         link + "\n");
  }
}

}  // namespace tavik::cli
