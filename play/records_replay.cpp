#include "play/records_replay.h"

#include <cmath>
#include <limits>
#include <map>

#include "core/random.h"
#include "play/digest.h"
#include "play/play_error.h"

namespace tavik::play {

namespace {

// The first 16 hex digits of a digest ("sha256:..."), as a number.
std::uint64_t DigestBits(const std::string& digest) {
  const std::string hex = digest.substr(digest.find(':') + 1, 16);
  return std::stoull(hex, nullptr, 16);
}

// What differs between a record and its round played again, field by field
// in the record's order, or "" when nothing does.
std::string Difference(const TRoundRecord& recorded, const TRoundRecord& replayed) {
  const Json a = recorded.ToJson(), b = replayed.ToJson();
  for (auto field = a.begin(); field != a.end(); ++field)
    if (b[field.key()] != field.value())
      return field.key() + " " + field.value().dump() + ", played again " + b[field.key()].dump();
  return {};
}

}  // namespace

TShardSample::TShardSample(const TVerify& verify, std::uint64_t runSeed, const std::string& fileDigest,
                           std::string file)
    : Key(MixSeed(runSeed, DigestBits(BytesDigest(fileDigest + "/" + std::to_string(runSeed))))),
      Threshold(0),
      All(verify.Fraction >= 1),
      None(verify.Fraction <= 0),
      File(std::move(file)) {
  if (!All && !None)
    Threshold = static_cast<std::uint64_t>(std::ldexp(verify.Fraction, 64));  // below 2^64: Fraction < 1
}

void TShardSample::Offer(const TRoundRecord& record, std::uint64_t line) {
  if (None) return;
  const std::uint64_t draw = MixSeed(Key, record.Round);
  auto pick = [&] {
    TReplayPick p{File, line, record, {}};
    for (const int slot : record.Slots) p.Players.push_back(slot - 1);
    return p;
  };
  if (All || draw < Threshold) {
    Taken.push_back(pick());
    Least.reset();
  } else if (Taken.empty() && (!Least || draw < LeastDraw)) {
    Least = pick();
    LeastDraw = draw;
  }
}

void TShardSample::Close(std::vector<TReplayPick>& picks) {
  if (Taken.empty() && Least) Taken.push_back(std::move(*Least));
  for (TReplayPick& p : Taken) picks.push_back(std::move(p));
  Taken.clear();
  Least.reset();
}

void ReplayPicks(const std::vector<TReplayPick>& picks, const TRoundSetup& setup,
                 const std::vector<TProgram>& programs, unsigned threads) {
  if (picks.empty()) return;
  std::vector<TRound> rounds;
  rounds.reserve(picks.size());
  // Round numbers are told apart in the rounds played: a pick's place in
  // the list stands in for its number, which the records keep.
  for (std::size_t i = 0; i < picks.size(); ++i)
    rounds.push_back({static_cast<std::uint64_t>(i), picks[i].Record.Seed, picks[i].Players});
  std::map<std::size_t, std::string> differences;  // by pick: the first in the order given is told
  TPlayOptions options;
  options.Threads = threads;
  options.Played = [&](const TRoundRecord& played) {
    const auto i = static_cast<std::size_t>(played.Round);
    TRoundRecord replayed = played;
    replayed.Round = picks[i].Record.Round;
    const std::string difference = Difference(picks[i].Record, replayed);
    if (!difference.empty()) differences.emplace(i, difference);  // Played is called one at a time
  };
  PlayRounds(TRoundList(std::move(rounds)), setup, programs, options);
  if (differences.empty()) return;
  const auto& [i, difference] = *differences.begin();
  throw TPlayError(picks[i].File + ":" + std::to_string(picks[i].Line) + ": round " +
                   std::to_string(picks[i].Record.Round) + " does not replay as recorded: " + difference +
                   " (play the shard again)");
}

}  // namespace tavik::play
