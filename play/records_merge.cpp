/*
 * Checks the records of a run's shards one by one and adds them up as one run. The first header
 * fixes the run that later ones must match, while rounds are checked against the latest header, so
 * AddHeader comes before the rounds of its file. Finish follows the last file and looks for gaps
 * in the set of rounds seen; Run, too, needs a header to have been added.
 */
#include "play/records_merge.h"

#include "play/play_error.h"
#include "play/round_plan.h"

namespace tavik::play {

bool TRoundSet::Insert(std::uint64_t index) {
  // Index 2050 is bit 2 of page 2; the page is made here, all clear, if it is not there yet.
  std::bitset<kPage>& page = Pages[index / kPage];
  if (page.test(index % kPage)) return false;
  page.set(index % kPage);
  ++Count;
  return true;
}

std::optional<std::uint64_t> TRoundSet::FirstMissing(std::uint64_t limit) const {
  // The pages before the first one not full are full: at most one more page
  // than the set holds is looked at.
  for (std::uint64_t start = 0; start < limit; start += kPage) {
    const auto found = Pages.find(start / kPage);
    if (found == Pages.end()) return start;
    if (found->second.all()) continue;
    // The last page may reach past limit: with a limit of 1500, the search of the second page
    // stops after 1499.
    for (std::uint64_t i = start; i < limit && i < start + kPage; ++i)
      if (!found->second.test(i % kPage)) return i;
  }
  return std::nullopt;
}

void TRecordsMerge::AddHeader(const Json& line, const std::string& file) {
  TRunHeader header = TRunHeader::FromJson(line);
  if (!First) {
    First = header;
    FirstFile = file;
    Tallies.emplace(header.Files.size(), header.Pairs);
  } else if (!First->SameRun(header)) {
    throw TPlayError("the header describes another run than " + FirstFile + " does");
  } else if (header.Version != First->Version && !Force) {
    throw TPlayError("written by tavik-cli " + header.Version + ", " + FirstFile + " by " +
                     First->Version + " (merge --force merges them all the same)");
  }
  // A shard may come in several files; the first one given is kept to name it in messages.
  ShardFiles.try_emplace(header.Shard, file);
  Current = std::move(header);
}

TRoundRecord TRecordsMerge::AddRound(const Json& line) {
  const TRunHeader& run = *Current;
  const TRoundRecord round = TRoundRecord::FromJson(line, run);
  const std::uint64_t count = run.RoundCount();
  if (round.Round > count) throw TPlayError("there is no round " + std::to_string(round.Round));
  const std::uint64_t index = round.Round - 1;
  // Rounds are dealt to the shards in turn: with 3 shards, round 5 has index 4, and 4 % 3 = 1
  // makes it one of shard 2.
  if (index % static_cast<std::uint64_t>(run.Shards) != static_cast<std::uint64_t>(run.Shard - 1))
    throw TPlayError("round " + std::to_string(round.Round) + " is not one of shard " + std::to_string(run.Shard));
  TRoundPlan(static_cast<int>(run.Files.size()), static_cast<std::uint64_t>(run.Rounds), run.Pairs).Players(index, Players);
  bool sameSlots = Players.size() == round.Slots.size();
  for (std::size_t i = 0; sameSlots && i < Players.size(); ++i) sameSlots = Players[i] + 1 == round.Slots[i];
  if (!sameSlots || round.Seed != RoundSeed(run.Seed, index))
    throw TPlayError("round " + std::to_string(round.Round) + " is not the round this run plays");
  // Marked only once the record has passed the checks above, and before the tally, so a repeated
  // round is not counted twice.
  if (!Seen.Insert(index)) throw TPlayError("round " + std::to_string(round.Round) + " is there twice");
  Tallies->Add(round);
  return round;
}

void TRecordsMerge::Finish() const {
  if (!First) throw TPlayError("merge: no round records");
  const std::optional<std::uint64_t> missing = Seen.FirstMissing(First->RoundCount());
  if (!missing) return;
  const std::string round = "round " + std::to_string(*missing + 1);
  const int shard = static_cast<int>(*missing % static_cast<std::uint64_t>(First->Shards)) + 1;
  const std::string name = "shard " + std::to_string(shard) + "/" + std::to_string(First->Shards);
  if (First->Shards == 1) throw TPlayError("merge: " + round + " is in none of the files");
  const auto file = ShardFiles.find(shard);
  if (file == ShardFiles.end())
    throw TPlayError("merge: " + name + " is missing: " + round + " is in none of the files");
  throw TPlayError("merge: " + round + " is in none of the files (" + name + ", " + file->second + ", lacks it)");
}

TRunHeader TRecordsMerge::Run() const {
  TRunHeader run = *First;
  run.Shard = run.Shards = 1;
  return run;
}

}  // namespace tavik::play
