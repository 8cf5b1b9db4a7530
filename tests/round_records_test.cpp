#include "play/round_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "play/play_error.h"
#include "play/tally.h"

namespace tavik::play {
namespace {

// A run of three programs, every pair 2 rounds, cycle limit 1000.
TRunHeader PairsRun() {
  TRunHeader run;
  run.Seed = 5;
  run.Rounds = 2;
  run.Pairs = true;
  run.CycleLimit = 1000;
  run.Delays[TOpcode::kll] = 7;
  run.Files = {"a.prg", "b.prg", "c.prg"};
  // Files, Names and Digests run in parallel, one entry for each program.
  run.Names = {"A", "B", "C"};
  run.Digests.assign(3, "sha256:" + std::string(64, 'e'));
  // Shard counts from 1, so this is the second of three shards, and 4 of 3 is refused below.
  run.Shard = 2;
  run.Shards = 3;
  return run;
}

TEST(RunHeader, ReadsWhatItWrites) {
  const TRunHeader run = PairsRun();
  const Json json = run.ToJson();
  // This looks at the serialized text, not the parsed value, so what dump puts first matters.
  EXPECT_TRUE(json.dump().starts_with(kRecordsStart));
  EXPECT_EQ(json["version"], std::string(ToolVersion()));
  const TRunHeader read = TRunHeader::FromJson(json);
  EXPECT_EQ(read.ToJson(), json);
  // Three programs make three pairs, and 2 rounds for each give 6. The count covers the whole run,
  // though this header is for shard 2 of 3.
  EXPECT_EQ(read.RoundCount(), 6u);
  TRunHeader other = run;
  // Shard and version may differ between headers of one run; a different seed makes it another
  // run.
  other.Shard = 1;
  other.Version = "0.0.1";
  EXPECT_TRUE(run.SameRun(other));
  other.Seed = 6;
  EXPECT_FALSE(run.SameRun(other));
}

// What match could never have written is refused, naming the field: every
// type and range exactly, no narrowing.
TEST(RunHeader, RefusesWhatMatchCouldNeverHaveWritten) {
  struct Case {
    const char* field;
    Json value;
    const char* error;
  };
  // 4294967299 is 2^32 + 3, so cutting it to 32 bits would give 3, a valid round count. 2147483648
  // is one more than the largest cycle limit allowed. The values 40.0 and true test the JSON type,
  // since a plain conversion would turn them into numbers in range.
  const Case cases[] = {
      {"rounds", 4294967299.0, "\"rounds\": must be a whole number from 1 to 2147483647, not 4294967299.0"},
      {"rounds", 4294967299u, "\"rounds\": must be a whole number from 1 to 2147483647, not 4294967299"},
      {"rounds", 0, "\"rounds\""},
      {"rounds", true, "\"rounds\""},
      {"seed", -1, "\"seed\": must be a whole number from 0 to 18446744073709551615, not -1"},
      {"seed", 1e300, "\"seed\""},
      {"seed", "5", "\"seed\""},
      {"pairs", 1, "\"pairs\": must be true or false, not 1"},
      {"grid", 30, "\"grid\": must be 40 or 20, not 30"},
      {"grid", 40.0, "\"grid\""},
      {"cycle_limit", 0, "\"cycle_limit\""},
      {"cycle_limit", 2147483648u, "\"cycle_limit\""},
      {"delays", Json::object(), "\"mov\" is missing"},
      {"settings", 3, "\"settings\": must be a string"},
      {"programs", Json::array(), "\"programs\": a run has two or more"},
      {"shard", Json::array({4, 3}), "\"shard\": must be a whole number from 1 to 3, not 4"},
      {"shard", Json::array({1}), "\"shard\": must be [I, N]"},
      {"version", 1, "\"version\": must be a string"},
      {"tavik_match", 2, "records of another format"},
  };
  // Each case starts from a fresh valid header, so only the replaced field can be at fault.
  for (const Case& c : cases) {
    Json json = PairsRun().ToJson();
    json[c.field] = c.value;
    try {
      TRunHeader::FromJson(json);
      ADD_FAILURE() << c.field << " = " << c.value.dump() << " was read";
    } catch (const TPlayError& e) {
      // The expected text is a substring, so the short entries check only that the message names
      // the field.
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
  // More than one arena holds, a slot out of turn, a digest that is none,
  // and a key left out.
  Json crowd = PairsRun().ToJson();
  crowd["pairs"] = false;
  // The header has 3 programs, and i from 4 to 31 adds 28 copies of the first, making 31. The
  // copies all carry slot 1, so they are renumbered next; otherwise the slot check could refuse
  // the header instead of the count.
  for (int i = 4; i <= 31; ++i) crowd["programs"].push_back(crowd["programs"][0]);
  for (int i = 0; i < 31; ++i) crowd["programs"][i]["slot"] = i + 1;
  EXPECT_THROW(TRunHeader::FromJson(crowd), TPlayError);
  crowd["pairs"] = true;
  // The same 31 programs are accepted as pairs, where a round has only two of them.
  EXPECT_NO_THROW(TRunHeader::FromJson(crowd));
  // Slot 3 exists in this run, but the first entry must be slot 1.
  for (const auto& [key, value] : std::vector<std::pair<std::string, Json>>{{"slot", 3}, {"digest", "sha256:xyz"}}) {
    Json json = PairsRun().ToJson();
    json["programs"][0][key] = value;
    EXPECT_THROW(TRunHeader::FromJson(json), TPlayError) << key;
  }
  Json missing = PairsRun().ToJson();
  missing.erase("cycle_limit");
  EXPECT_THROW(TRunHeader::FromJson(missing), TPlayError);
  EXPECT_THROW(TRunHeader::FromJson(Json::array()), TPlayError);
}

// Builds a round that PairsRun allows: slots 1 and 3 play, and 3 wins after 400 of at most 1000
// cycles. Each key in changes replaces the base value whole, and nothing else is adjusted, so a
// case that changes the winner must also change alive to stay consistent.
Json Record(const Json& changes) {
  Json record = {{"round", 4},      {"seed", 77},        {"slots", {1, 3}},         {"winner", 3},
                 {"alive", {3}},    {"cycles", 400},     {"cycles_skipped", 0},     {"machine_turns", 5000}};
  for (const auto& [key, value] : changes.items()) record[key] = value;
  return record;
}

TEST(RoundRecord, ReadsWhatItWrites) {
  const TRunHeader run = PairsRun();
  // The three are a plain win, a draw at the limit of 1000 with both alive and 600 cycles skipped,
  // and a win for slot 1 with nobody alive. That last outcome is refused for slot 3 in the next
  // test.
  for (const Json& json : {Record({}), Record({{"winner", 0}, {"alive", {1, 3}}, {"cycles", 1000}, {"cycles_skipped", 600}}),
                           Record({{"winner", 1}, {"alive", Json::array()}})}) {
    const TRoundRecord r = TRoundRecord::FromJson(json, run);
    EXPECT_EQ(r.ToJson(), json);
  }
}

// Every record is read strictly, and must be a round that could have ended
// so in this run.
TEST(RoundRecord, RefusesWhatNoRoundOfTheRunCouldEndWith) {
  const TRunHeader run = PairsRun();
  struct Case {
    Json changes;
    const char* error;
  };
  // The cases keep other fields valid where they could fail first: the draw with one program alive
  // has 1000 cycles, so only the alive count is wrong. Skipped cycles are bounded by the record's
  // own 400 cycles, and even 10 is refused because the round was won. For turns, 400 * 1600 is
  // 640000, and the case goes one over.
  const Case cases[] = {
      {{{"winner", 4294967299u}}, "\"winner\": must be a whole number from 0 to 3, not 4294967299"},
      {{{"winner", 3.0}}, "\"winner\": must be a whole number from 0 to 3, not 3.0"},
      {{{"winner", true}}, "\"winner\": must be a whole number from 0 to 3, not true"},
      {{{"winner", -3}}, "\"winner\""},
      {{{"winner", 2}}, "the winner did not play in the round"},
      {{{"winner", 1}}, "the winner is not the only program alive"},
      {{{"winner", 3}, {"alive", {1, 3}}}, "the winner is not the only program alive"},
      {{{"winner", 3}, {"alive", Json::array()}}, "the winner is not the only program alive"},
      {{{"winner", 0}, {"alive", {3}}, {"cycles", 1000}}, "a draw with fewer than two programs alive"},
      {{{"winner", 0}, {"alive", {1, 3}}, {"cycles", 999}}, "a draw after 999 cycles, not the limit of 1000"},
      {{{"cycles", 1001}}, "\"cycles\": must be a whole number from 0 to 1000, not 1001"},
      {{{"cycles", -5}}, "\"cycles\""},
      {{{"cycles", 1e300}}, "\"cycles\": must be a whole number from 0 to 1000, not 1e+300"},
      {{{"cycles", 0}, {"machine_turns", 0}}, "a round is won in a cycle"},
      {{{"cycles_skipped", 401}}, "\"cycles_skipped\": must be a whole number from 0 to 400"},
      {{{"cycles_skipped", 10}}, "a round that was won skipped cycles"},
      {{{"machine_turns", 400 * 1600 + 1}}, "\"machine_turns\": must be a whole number from 0 to 640000"},
      {{{"slots", {1, 4}}}, "\"slots\": must be a whole number from 1 to 3, not 4"},
      {{{"slots", {3, 3}}}, "\"slots\" names slot 3 twice"},
      {{{"slots", {1, 2, 3}}}, "\"slots\": a round of this run has 2 programs"},
      {{{"slots", "1,3"}}, "\"slots\": must be a list"},
      {{{"alive", {2}}}, "\"alive\" names slot 2, which did not play in the round"},
      {{{"round", 0}}, "\"round\""},
      {{{"seed", -1}}, "\"seed\""},
  };
  for (const Case& c : cases) {
    try {
      TRoundRecord::FromJson(Record(c.changes), run);
      ADD_FAILURE() << c.changes.dump() << " was read";
    } catch (const TPlayError& e) {
      // An exception of another type is not caught here and fails the test.
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.changes.dump() << ": " << e.what();
    }
  }
  Json missing = Record({});
  missing.erase("machine_turns");
  EXPECT_THROW(TRoundRecord::FromJson(missing, run), TPlayError);
  EXPECT_THROW(TRoundRecord::FromJson(Json(3), run), TPlayError);
}

// A melee run that notes when each program went out: "out" is read back as
// written, and only a cycle of the round for those that did go out.
TEST(RoundRecord, ReadsWhenEachProgramWentOut) {
  TRunHeader run = PairsRun();
  run.Pairs = false;
  const Json won = {{"round", 1}, {"seed", 3},  {"slots", {2, 1, 3}}, {"winner", 3}, {"alive", {3}},
                    {"cycles", 400}, {"cycles_skipped", 0}, {"machine_turns", 5000}, {"out", {120, 120, 0}}};
  const TRoundRecord r = TRoundRecord::FromJson(won, run);
  EXPECT_EQ(r.Out, (std::vector<std::int64_t>{120, 120, 0}));
  EXPECT_EQ(r.ToJson(), won);
  struct Case {
    Json out;
    const char* error;
  };
  const Case cases[] = {
      {{120, 0}, "\"out\": a cycle for each slot"},
      {{120, 120, 5}, "\"out\": must be a whole number from 0 to 0, not 5"},  // the winner never went out
      {{0, 120, 0}, "\"out\": must be a whole number from 1 to 1000, not 0"},
      {{1001, 120, 0}, "\"out\": must be a whole number from 1 to 1000"},
      {"120", "\"out\": must be a list"},
  };
  for (const Case& c : cases) {
    Json bad = won;
    bad["out"] = c.out;
    try {
      TRoundRecord::FromJson(bad, run);
      ADD_FAILURE() << c.out.dump() << " was read";
    } catch (const TPlayError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.out.dump() << ": " << e.what();
    }
  }
}

// Survival units of a round (a 2 (n - 1)-th of 3 points each): 2 for each
// other program outlasted, 1 for each that went in the same cycle; those
// left at the end went together, after everyone else; a winner left with
// no machine (game slot 1 when nobody survives) outlasts all.
TEST(Survival, UnitsShareThePlacesOfARound) {
  struct Case {
    std::vector<int> slots;
    int winner;
    std::vector<std::int64_t> out;
    std::vector<std::int64_t> units;
  };
  const Case cases[] = {
      {{1, 2, 3, 4}, 4, {10, 20, 30, 0}, {0, 2, 4, 6}},    // one out at a time: 0, 1, 2, 3 points
      {{1, 2, 3, 4}, 4, {20, 20, 10, 0}, {3, 3, 0, 6}},    // two out in one cycle share their places
      {{1, 2, 3, 4}, 0, {0, 10, 0, 0}, {4, 0, 4, 4}},      // a draw's survivors outlast all who went out
      {{1, 2, 3}, 1, {7, 7, 7}, {4, 1, 1}},                // nobody survived the cycle: slot 1 takes it
      {{1, 2}, 0, {0, 0}, {1, 1}},
      {{1, 2}, 2, {5, 0}, {0, 2}},
  };
  for (const Case& c : cases) {
    TRoundRecord round;
    round.Slots = c.slots;
    round.Winner = c.winner;
    round.Out = c.out;
    EXPECT_EQ(SurvivalUnits(round), c.units) << testing::PrintToString(c.out);
    std::int64_t total = 0;
    for (const std::int64_t u : c.units) total += u;
    const auto n = static_cast<std::int64_t>(c.slots.size());
    EXPECT_EQ(total, n * (n - 1)) << "every pair shares 2 units";
    TTotals totals(c.slots.size(), false);
    totals.Add(round);
    for (std::size_t i = 0; i < c.slots.size(); ++i) {
      EXPECT_EQ(totals.Tally[i].Survival, c.units[i]);
      EXPECT_EQ(totals.Tally[i].SurvivalSquares, c.units[i] * c.units[i]);
    }
  }
  // A round that does not say who went when gives no units.
  TRoundRecord plain;
  plain.Slots = {1, 2};
  plain.Winner = 1;
  EXPECT_TRUE(SurvivalUnits(plain).empty());
}

}  // namespace
}  // namespace tavik::play
