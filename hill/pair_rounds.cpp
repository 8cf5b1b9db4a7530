/*
 * Plays a pair's rounds again to learn each one's winner and length, and writes the links and the
 * program table that the browser player works from. Links and table both shorten digests with
 * ShortDigest, so a link's d= matches a key of the table.
 */
#include "hill/pair_rounds.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include "files/program_loader.h"
#include "hill/line_ups.h"
#include "play/round_player.h"

namespace tavik::hill {

std::string ShortDigest(const std::string& digest) {
  const std::size_t colon = digest.find(':');
  return digest.substr(colon == std::string::npos ? 0 : colon + 1, 16);
}

std::vector<TPairRound> PairRounds(const THillRules& rules, const TEntrant& a, const TEntrant& b) {
  // PlanLineUps goes by address, so two objects give a index 0 and b index 1 even if their texts
  // are equal.
  auto pa = std::make_unique<TProgram>(), pb = std::make_unique<TProgram>();
  ReadProgramBytes(a.Text, *pa);
  ReadProgramBytes(b.Text, *pb);
  TLineUpRun run = PlanLineUps(rules, {TLineUp{{pa.get(), pb.get()}, {a.Digest, b.Digest}}});
  std::vector<TPairRound> rounds(run.Rounds.size());
  // Filled before play, so that the callback can find its entry by round number in whatever order
  // rounds finish.
  for (std::size_t k = 0; k < run.Rounds.size(); ++k) rounds[k] = {run.Rounds[k].Number, run.Rounds[k].Seed, 0, 0};
  play::TPlayOptions options;
  options.Played = [&](const play::TRoundRecord& r) {
    // With slots {1, 2}, winner 2 is found at position 1 and stored as 2. A winner matching no
    // slot leaves the 0 of a draw.
    TPairRound& round = rounds[r.Round - 1];
    // The record names run slots; the pair's program a is run slot 1.
    for (std::size_t slot = 0; slot < r.Slots.size(); ++slot)
      if (r.Slots[slot] == r.Winner) round.Winner = static_cast<int>(slot + 1);
    round.Cycles = r.Stats.Cycles;
  };
  const play::TRoundList list(run.Rounds);
  play::PlayRounds(list, {rules.Grid, rules.Delays, rules.CycleLimit}, run.Programs, options);
  return rounds;
}

std::string WatchLink(const THillRules& rules, std::uint64_t seed, const std::vector<const TEntrant*>& players) {
  std::vector<std::string> programs;
  for (const TEntrant* p : players) programs.push_back("d=" + ShortDigest(p->Digest));
  return "watch.html#" + WatchFragment(rules.Grid, seed, rules.CycleLimit, rules.Delays, programs);
}

std::string ProgramsScript(const std::vector<const TEntrant*>& entrants) {
  // Names are no part of it: a digest and base64url hold no character that
  // could end the string or the script.
  std::string out = "// The programs of this site, for watch.html: d= resolved by digest.\nwindow.TavikPrograms = {\n";
  for (const TEntrant* e : entrants) out += "  \"" + ShortDigest(e->Digest) + "\": \"" + Base64Url(e->Text) + "\",\n";
  return out + "};\n";
}

}  // namespace tavik::hill
