/*
 * Lets the rounds of one challenge be played in parts, each written as a file of JSON lines, and
 * joins the parts into results. ShareWriter and ShareReader each return a function that is later
 * called with the rules and line-ups. Both plan the run with PlanLineUps, so round numbers, seeds
 * and slots agree on either side. The reader holds the header and every round against its own
 * plan, requires the set to be complete and has the sampled rounds replayed before it gives
 * results.
 */
#include "hill/shares.h"

#include <map>
#include <mutex>
#include <set>

#include "files/file_error.h"
#include "files/output_file.h"
#include "play/play_error.h"
#include "play/digest.h"
#include "play/records_file.h"
#include "play/round_player.h"
#include "play/round_records.h"

namespace tavik::hill {

namespace {

using play::Json;

// The first line of a share: everything that fixes the challenge's rounds.
Json ShareHeader(const THillRules& rules, const std::string& challenger, const std::vector<TLineUp>& lineUps,
                 int shard, int shards) {
  Json delays = Json::object();
  for (const TOpcode op : kAllOpcodes) delays[std::string(OpcodeName(op))] = rules.Delays[op];
  Json ups = Json::array();
  for (const TLineUp& lineUp : lineUps) ups.push_back(lineUp.Digests);
  // The reader builds this object anew and compares it whole, so a field added or changed here
  // makes it refuse shares written before.
  return {{"tavik_hill_share", 1}, {"seed", rules.Seed},  {"rounds", rules.Rounds}, {"melee", rules.Melee},
          {"grid", rules.Grid},    {"cycle_limit", rules.CycleLimit}, {"delays", delays},
          {"challenger", challenger}, {"line_ups", ups}, {"shard", {shard, shards}}};
}

// A share's rounds: the run's rounds r with (r - 1) mod shards = shard - 1.
class TShareRounds : public play::TRoundSource {
 public:
  TShareRounds(const std::vector<play::TRound>& rounds, int shard, int shards)
      : Rounds(rounds), Shard(static_cast<std::uint64_t>(shard)), Shards(static_cast<std::uint64_t>(shards)) {}
  std::uint64_t Count() const override { return play::ShardCount(Rounds.size(), static_cast<int>(Shard), static_cast<int>(Shards)); }
  // k counts from 0. For share 2 of 3, k = 0 gives index 1, which is round 2, and k = 1 gives
  // index 4, round 5.
  void Get(std::uint64_t k, play::TRound& round) const override { round = Rounds[k * Shards + Shard - 1]; }

 private:
  // Held by reference, so the planned run has to outlive this source.
  const std::vector<play::TRound>& Rounds;
  std::uint64_t Shard, Shards;
};

}  // namespace

// The returned function gives no results even when all went well; played, set only after the
// commit, is what tells success from a stop. It is captured by reference and must outlive that
// function, while the other arguments are copied.
TLineUpPlayer ShareWriter(const std::string& challengerDigest, int shard, int shards, const std::string& out,
                          const TPlayControl& control, bool& played) {
  return [=, &played](const THillRules& rules,
                      const std::vector<TLineUp>& lineUps) -> std::optional<std::vector<TLineUpResult>> {
    const TLineUpRun run = PlanLineUps(rules, lineUps);
    try {
      TOutputFile file(out);
      file.Write(ShareHeader(rules, challengerDigest, lineUps, shard, shards).dump() + "\n");
      play::TPlayOptions options;
      options.Threads = control.Threads ? static_cast<unsigned>(*control.Threads) : 0;
      options.Stop = control.Stop;
      // Lines may come in any order, since each record carries its round number and the reader
      // goes by that.
      options.Played = [&](const play::TRoundRecord& round) { file.Write(round.ToJson().dump() + "\n"); };
      const TShareRounds rounds(run.Rounds, shard, shards);
      const play::TTotals totals =
          play::PlayRounds(rounds, RoundSetup(rules, run), run.Programs, options);
      if (totals.Rounds < rounds.Count()) return std::nullopt;  // stopped: no share file
      file.Commit();
    } catch (const TFileError& e) {
      throw THillError(e.Path() + ": " + e.what());
    }
    played = true;
    return std::nullopt;
  };
}

TLineUpPlayer ShareReader(const std::vector<std::string>& files, const std::string& challengerDigest,
                          const play::TVerify& verify, int threads) {
  return [=](const THillRules& rules, const std::vector<TLineUp>& lineUps) -> std::optional<std::vector<TLineUpResult>> {
    const TLineUpRun run = PlanLineUps(rules, lineUps);
    // What a round record is checked against: a run of these programs.
    play::TRunHeader checks;
    checks.Pairs = run.Pairs;
    checks.Grid = rules.Grid;
    checks.CycleLimit = rules.CycleLimit;
    checks.Rounds = rules.Rounds;
    checks.Files.resize(run.Programs.size());
    play::TTotals totals(run.Programs.size(), run.Pairs);
    // Kept across all files, so a round repeated in another share is caught too.
    std::set<std::uint64_t> seen;
    std::optional<int> shards;
    std::set<int> shardsGiven;
    std::vector<play::TReplayPick> picks;
    for (const std::string& path : files) {
      try {
        // The sample of the share's rounds is drawn from the whole file.
        std::optional<play::TShardSample> sample;
        if (verify.Fraction > 0) sample.emplace(verify, rules.Seed, play::FileDigest(path), path);
        play::TRecordsReader reader(path);
        const std::optional<Json> header = reader.Next();
        if (!header || !header->is_object() || !header->contains("tavik_hill_share"))
          reader.Fail("no share of a hill's challenge (hill add --shard I/N --rounds-out)");
        // A missing "shard" becomes null and fails the array test below with a plain message.
        const Json shard = header->value("shard", Json());
        if (!shard.is_array() || shard.size() != 2 || !shard[0].is_number_integer() || !shard[1].is_number_integer())
          reader.Fail("\"shard\" is no I/N");
        const int i = shard[0].get<int>(), n = shard[1].get<int>();
        // Checked before n divides round numbers below and before both numbers go into the
        // expected header.
        if (n < 1 || i < 1 || i > n) reader.Fail("\"shard\" is no I/N");
        // The share numbers come from the file itself, so a mismatch here lies in some other
        // field.
        if (*header != ShareHeader(rules, challengerDigest, lineUps, i, n))
          reader.Fail("a share of another challenge (another hill, program or set of members, or the hill has "
                      "changed since: play the shares again)");
        if (shards && *shards != n) reader.Fail("a share of " + std::to_string(n) + ", the others of " + std::to_string(*shards));
        shards = n;
        if (!shardsGiven.insert(i).second) reader.Fail("share " + std::to_string(i) + " is given twice");
        while (const std::optional<Json> line = reader.Next()) {
          try {
            const play::TRoundRecord round = play::TRoundRecord::FromJson(*line, checks);
            // Has to come before the plan is indexed with the number minus one.
            if (round.Round < 1 || round.Round > run.Rounds.size())
              throw play::TPlayError("round " + std::to_string(round.Round) + " is no round of the challenge");
            // In share 2 of 3, round 5 passes, as 4 mod 3 is 1, and round 6 does not, as 5 mod 3
            // is 2.
            if ((round.Round - 1) % static_cast<std::uint64_t>(n) != static_cast<std::uint64_t>(i - 1))
              throw play::TPlayError("round " + std::to_string(round.Round) + " is not one of this share's");
            const play::TRound& planned = run.Rounds[round.Round - 1];
            std::vector<int> slots;
            // Records count slots from 1 and the plan from 0: players {0, 2} are expected as {1,
            // 3}.
            for (const int p : planned.Players) slots.push_back(p + 1);
            if (round.Seed != planned.Seed || round.Slots != slots)
              throw play::TPlayError("round " + std::to_string(round.Round) + " was not played as the hill plays it");
            if (RoundSetup(rules, run).ExitCycles && round.Out.empty())
              throw play::TPlayError("round " + std::to_string(round.Round) +
                                     " does not say when each program went out (\"out\"), which this hill scores by");
            // Tested before the totals take the round, or a repeated one would count twice.
            if (!seen.insert(round.Round).second)
              throw play::TPlayError("round " + std::to_string(round.Round) + " is there twice");
            totals.Add(round);
            if (sample) sample->Offer(round, reader.LineNumber());
          } catch (const play::TPlayError& e) {
            reader.Fail(e.what());
          } catch (const Json::exception& e) {
            reader.Fail(e.what());
          }
        }
        if (sample) sample->Close(picks);
      } catch (const play::TPlayError& e) {
        throw THillError(e.what());
      } catch (const TFileError& e) {
        throw THillError(e.Path() + ": " + e.what());
      }
    }
    // Strays and repeats were refused above, so only gaps are left to find. If round 6 is lacking
    // among 3 shares, 5 mod 3 + 1 names share 3. With no files at all, the message speaks of share
    // 1 of 1.
    for (std::uint64_t r = 1; r <= run.Rounds.size(); ++r)
      if (!seen.contains(r))
        throw THillError("round " + std::to_string(r) + " of the challenge is in none of the shares (share " +
                         std::to_string((r - 1) % static_cast<std::uint64_t>(shards.value_or(1)) + 1) + " of " +
                         std::to_string(shards.value_or(1)) + " is missing or cut short)");
    try {
      // Picks were gathered from all shares, and a replay that throws keeps the results from being
      // returned.
      play::ReplayPicks(picks, RoundSetup(rules, run), run.Programs,
                        static_cast<unsigned>(threads));
    } catch (const play::TPlayError& e) {
      throw THillError(e.what());
    }
    return LineUpResults(run, totals);
  };
}

}  // namespace tavik::hill
