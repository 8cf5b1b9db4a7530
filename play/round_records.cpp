/*
 * Turns run headers and round records into JSON and reads them back, refusing with TPlayError what
 * a run could not have written. A header has to be read first: a record's check takes the number
 * of programs, the pairing, the grid and the cycle limit from it. Reading goes from the type and
 * range of single fields to the rules that tie fields together, so the later checks can rely on
 * values already bounded. The counts in CyclesGiven are not part of a record line.
 */
#include "play/round_records.h"

#include <algorithm>
#include <limits>

#include "play/json_fields.h"
#include "play/play_error.h"
#include "play/round_plan.h"

namespace tavik::play {

namespace {

using namespace fields;

// A list of run slots, each from 1 to programs, none twice.
std::vector<int> ReadSlots(const Json& object, const char* key, std::size_t programs) {
  // Slots keep the order of the list, since in a round's "slots" the position is the game slot.
  // With 3 programs [3, 1] is read as it stands, while [1, 1] is refused at the second 1.
  std::vector<int> slots;
  for (const Json& slot : List(object, key)) {
    const auto k = static_cast<int>(Whole(slot, Quoted(key), 1, programs));
    if (std::find(slots.begin(), slots.end(), k) != slots.end())
      throw TPlayError(Quoted(key) + " names slot " + std::to_string(k) + " twice");
    slots.push_back(k);
  }
  return slots;
}

Json SlotList(const std::vector<int>& slots) {
  // Starts as an array, because a default Json is null and would stay null for an empty list, such
  // as "alive" when nobody survived.
  Json list = Json::array();
  for (const int slot : slots) list.push_back(slot);
  return list;
}

bool Contains(const std::vector<int>& slots, int slot) {
  return std::find(slots.begin(), slots.end(), slot) != slots.end();
}

}  // namespace

std::string_view ToolVersion() { return TAVIK_VERSION; }

Json DelaysJson(const TOpcodeDelays& delays) {
  Json json = Json::object();
  // The keys stand in the order of kAllOpcodes, as ordered_json keeps the order of insertion.
  for (const TOpcode op : kAllOpcodes) json[std::string(OpcodeName(op))] = delays[op];
  return json;
}

Json TRunHeader::ToJson() const {
  Json programs = Json::array();
  // Files, Names and Digests run in parallel and must be equally long. The slot written is the
  // index + 1, the number by which the round records name a program.
  for (std::size_t i = 0; i < Files.size(); ++i)
    programs.push_back({{"slot", i + 1}, {"file", Files[i]}, {"name", Names[i]}, {"digest", Digests[i]}});
  // "tavik_match" must stay the first key: kRecordsStart expects a file of records to begin with
  // it, and ordered_json writes keys in this order. The two numbers in "shard" become an array [I,
  // N], and empty settings become null, which FromJson turns back into an empty string.
  return {{"tavik_match", 1},
          {"version", Version},
          {"seed", Seed},
          {"rounds", Rounds},
          {"pairs", Pairs},
          {"grid", Grid},
          {"cycle_limit", CycleLimit},
          {"delays", DelaysJson(Delays)},
          {"settings", Settings.empty() ? Json(nullptr) : Json(Settings)},
          {"programs", programs},
          {"shard", {Shard, Shards}}};
}

TRunHeader TRunHeader::FromJson(const Json& line) {
  if (!line.is_object() || !line.contains("tavik_match"))
    throw TPlayError("the first line is no header of round records");
  // The format is checked before the other fields, so records of another format are reported as
  // such and not by a field they happen to lack. Reading line[...] in the message needs the key to
  // exist, as the check above has made certain.
  if (WholeField(line, "tavik_match", 0, kAny) != 1)
    throw TPlayError("records of another format (\"tavik_match\": " + Shown(line["tavik_match"]) + ")");
  TRunHeader h;
  h.Version = Text(Field(line, "version"), "\"version\"");
  h.Seed = WholeField(line, "seed", 0, kAny);
  h.Rounds = static_cast<int>(WholeField(line, "rounds", 1, kIntMax));
  const Json& pairs = Field(line, "pairs");
  if (!pairs.is_boolean()) throw TPlayError("\"pairs\": must be true or false, not " + Shown(pairs));
  h.Pairs = pairs.get<bool>();
  // The range alone would let 30 through, so the next line accepts only the two sizes themselves.
  h.Grid = static_cast<int>(WholeField(line, "grid", kSmallGrid, kLargeGrid));
  if (h.Grid != kSmallGrid && h.Grid != kLargeGrid) throw TPlayError("\"grid\": must be 40 or 20, not " + Shown(line["grid"]));
  h.CycleLimit = static_cast<std::int32_t>(WholeField(line, "cycle_limit", 1, kIntMax));
  const Json& delays = Field(line, "delays");
  // Goes by the opcodes, not by the keys found: each opcode needs its delay, and a key that names
  // no opcode is ignored. The bound of 255 keeps the cast to eight bits from losing anything.
  for (const TOpcode op : kAllOpcodes) {
    const std::string name(OpcodeName(op));
    h.Delays[op] = static_cast<std::uint8_t>(WholeField(delays, name.c_str(), 0, 255));
  }
  const Json& settings = Field(line, "settings");
  h.Settings = settings.is_null() ? "" : Text(settings, "\"settings\"");
  const Json& programs = List(line, "programs");
  if (programs.size() < 2) throw TPlayError("\"programs\": a run has two or more");
  // With pairs only two programs meet in a round, so the arena's limit does not bound how many the
  // run has.
  if (!h.Pairs && programs.size() > kMaxPrograms)
    throw TPlayError("\"programs\": at most " + std::to_string(kMaxPrograms) + " share one arena, not " +
                     std::to_string(programs.size()));
  for (const Json& p : programs) {
    // Taken before this program is added, so the slots must read 1, 2, 3 and so on in list order.
    // Index + 1 is then the slot wherever the lists are used.
    const std::size_t slot = h.Files.size() + 1;
    if (WholeField(p, "slot", 1, kAny) != slot) throw TPlayError("\"programs\": slot " + std::to_string(slot) + " is not next");
    h.Files.push_back(Text(Field(p, "file"), "\"file\""));
    h.Names.push_back(Text(Field(p, "name"), "\"name\""));
    h.Digests.push_back(Text(Field(p, "digest"), "\"digest\""));
    if (!IsDigest(h.Digests.back())) throw TPlayError("\"digest\": no SHA-256 digest: " + Shown(p["digest"]));
  }
  const Json& shard = List(line, "shard");
  if (shard.size() != 2) throw TPlayError("\"shard\": must be [I, N], not " + Shown(shard));
  // N is read before I, since it is the upper bound for I: [3, 2] is refused.
  h.Shards = static_cast<int>(Whole(shard[1], "\"shard\"", 1, kIntMax));
  h.Shard = static_cast<int>(Whole(shard[0], "\"shard\"", 1, static_cast<std::uint64_t>(h.Shards)));
  // Has to come after the programs, the rounds and the pairing are read, because RoundCount works
  // from all three. A count of 0 stands for one that does not fit in 64 bits.
  if (h.RoundCount() == 0) throw TPlayError("\"rounds\": more rounds in all than can be counted");
  return h;
}

// Compares the headers as JSON, so a field added to ToJson takes part without a change here.
// "shard" is removed whole and only N is compared again: shards 1 and 2 of 4 belong to one run,
// shard 1 of 4 and shard 1 of 2 do not. File names count too, so the same programs under other
// paths make another run.
bool TRunHeader::SameRun(const TRunHeader& other) const {
  Json mine = ToJson(), theirs = other.ToJson();
  for (Json* header : {&mine, &theirs}) {
    header->erase("shard");
    header->erase("version");
  }
  return mine == theirs && Shards == other.Shards;
}

std::uint64_t TRunHeader::RoundCount() const {
  return TRoundPlan(static_cast<int>(Files.size()), static_cast<std::uint64_t>(Rounds), Pairs).Count();
}

Json TRoundRecord::ToJson() const {
  Json json = {{"round", Round},           {"seed", Seed},   {"slots", SlotList(Slots)},
               {"winner", Winner},         {"alive", SlotList(Alive)}, {"cycles", Stats.Cycles},
               {"cycles_skipped", Stats.CyclesSkipped}, {"machine_turns", Stats.MachineTurns}};
  // An empty Out means exit cycles were not noted, so the key is left out rather than written as
  // an empty list.
  if (!Out.empty()) {
    Json out = Json::array();
    for (const std::int64_t cycle : Out) out.push_back(cycle);
    json["out"] = out;
  }
  return json;
}

TRoundRecord TRoundRecord::FromJson(const Json& line, const TRunHeader& run) {
  const std::size_t programs = run.Files.size();
  TRoundRecord r;
  r.Round = WholeField(line, "round", 1, kAny);
  r.Seed = WholeField(line, "seed", 0, kAny);
  r.Slots = ReadSlots(line, "slots", programs);
  r.Winner = static_cast<int>(WholeField(line, "winner", 0, programs));
  r.Alive = ReadSlots(line, "alive", programs);
  const auto limit = static_cast<std::uint64_t>(run.CycleLimit);
  r.Stats.Cycles = WholeField(line, "cycles", 0, limit);
  // Bounded by the cycles just read, so no more can be skipped than the round had. The limit on
  // turns below relies on both values being set.
  r.Stats.CyclesSkipped = WholeField(line, "cycles_skipped", 0, r.Stats.Cycles);
  // A cycle gives at most one turn to each cell's machine.
  const auto cells = static_cast<std::uint64_t>(run.Grid) * static_cast<std::uint64_t>(run.Grid);
  // For a grid of 20 and 1000 cycles run, the most is 1000 * 400 = 400000 turns.
  r.Stats.MachineTurns = WholeField(line, "machine_turns", 0, r.Stats.CyclesRun() * cells);

  if (r.Slots.size() != (run.Pairs ? 2 : programs))
    throw TPlayError("\"slots\": a round of this run has " + std::to_string(run.Pairs ? 2 : programs) + " programs");
  for (const int slot : r.Alive)
    if (!Contains(r.Slots, slot))
      throw TPlayError("\"alive\" names slot " + std::to_string(slot) + ", which did not play in the round");
  if (r.Winner != 0) {
    if (!Contains(r.Slots, r.Winner)) throw TPlayError("the winner did not play in the round");
    // With nobody left, game slot 1 takes the round.
    const bool alone = r.Alive == std::vector<int>{r.Winner} || (r.Alive.empty() && r.Winner == r.Slots.front());
    if (!alone) throw TPlayError("the winner is not the only program alive");
    if (r.Stats.Cycles == 0) throw TPlayError("a round is won in a cycle, not before the first");
    if (r.Stats.CyclesSkipped != 0) throw TPlayError("a round that was won skipped cycles");
  } else {
    if (r.Alive.size() < 2) throw TPlayError("a draw with fewer than two programs alive");
    // Skipped cycles are part of Cycles, so a draw settled early still has to show the full limit
    // here.
    if (r.Stats.Cycles != limit)
      throw TPlayError("a draw after " + std::to_string(r.Stats.Cycles) + " cycles, not the limit of " +
                       std::to_string(limit));
  }
  if (line.contains("out")) {
    const Json& out = List(line, "out");
    if (out.size() != r.Slots.size()) throw TPlayError("\"out\": a cycle for each slot of the round");
    for (std::size_t i = 0; i < out.size(); ++i) {
      // Out in a cycle of the round, or never for those left at the end.
      const bool stayed = Contains(r.Alive, r.Slots[i]) || r.Winner == r.Slots[i];
      const std::uint64_t cycle = Whole(out[i], "\"out\"", stayed ? 0 : 1, stayed ? 0 : limit);
      r.Out.push_back(static_cast<std::int64_t>(cycle));
    }
  }
  return r;
}

}  // namespace tavik::play
