#include "cli/match_report.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iomanip>
#include <memory>
#include <sstream>

#include "cli/game_setup.h"
#include "files/file_error.h"
#include "files/line_reader.h"

namespace tavik::cli {

namespace {

Json SlotList(const std::vector<int>& slots) {
  Json list = Json::array();
  for (const int slot : slots) list.push_back(slot);
  return list;
}

// Reads a list of run slots, each from 1 to programs.
std::vector<int> ReadSlots(const Json& list, std::size_t programs, const char* what) {
  std::vector<int> slots;
  for (const Json& slot : list) {
    const int k = slot.get<int>();
    if (k < 1 || static_cast<std::size_t>(k) > programs)
      throw TUsageError(std::string(what) + " names slot " + std::to_string(k) + ", which the run does not have");
    slots.push_back(k);
  }
  return slots;
}

Json DelaysJson(const TOpcodeDelays& delays) {
  Json json = Json::object();
  for (const TOpcode op : kAllOpcodes) json[std::string(OpcodeName(op))] = delays[op];
  return json;
}

// The head-to-head table: each row a program, each column an opponent, each
// cell the row's wins-draws-losses against it.
std::string HeadToHead(const TTotals& totals, const std::vector<std::string>& names) {
  const std::size_t n = names.size();
  auto cell = [&](std::size_t row, std::size_t column) {
    if (row == column) return std::string("-");
    const bool first = row < column;
    const TPairTally& p = totals.Pairs[first ? row * n + column : column * n + row];
    return std::to_string(first ? p.AWins : p.BWins) + "-" + std::to_string(p.Draws) + "-" +
           std::to_string(first ? p.BWins : p.AWins);
  };
  std::size_t width = 5;
  for (std::size_t r = 0; r < n; ++r)
    for (std::size_t c = 0; c < n; ++c) width = std::max(width, cell(r, c).size() + 2);
  std::ostringstream out;
  out << "\nhead to head (wins-draws-losses of the row against the column):\n"
      << std::left << std::setw(6) << "slot" << std::setw(12) << "name" << std::right;
  for (std::size_t c = 0; c < n; ++c) out << std::setw(static_cast<int>(width)) << c + 1;
  out << '\n';
  for (std::size_t r = 0; r < n; ++r) {
    out << std::left << std::setw(6) << r + 1 << PadRight(TerminalText(names[r]), 12) << std::right;
    for (std::size_t c = 0; c < n; ++c) out << std::setw(static_cast<int>(width)) << cell(r, c);
    out << '\n';
  }
  return out.str();
}

}  // namespace

Json TRoundRecord::ToJson() const {
  return {{"round", Round},           {"seed", Seed},   {"slots", SlotList(Slots)},
          {"winner", Winner},         {"alive", SlotList(Alive)}, {"cycles", Stats.Cycles},
          {"cycles_skipped", Stats.CyclesSkipped}, {"machine_turns", Stats.MachineTurns}};
}

TRoundRecord TRoundRecord::FromJson(const Json& line, std::size_t programs) {
  TRoundRecord r;
  r.Round = line.at("round").get<std::uint64_t>();
  r.Seed = line.at("seed").get<std::uint64_t>();
  r.Slots = ReadSlots(line.at("slots"), programs, "\"slots\"");
  r.Winner = line.at("winner").get<int>();
  if (r.Winner != 0 && std::find(r.Slots.begin(), r.Slots.end(), r.Winner) == r.Slots.end())
    throw TUsageError("the winner did not play in the round");
  r.Alive = ReadSlots(line.at("alive"), programs, "\"alive\"");
  r.Stats.Cycles = line.at("cycles").get<std::uint64_t>();
  r.Stats.MachineTurns = line.at("machine_turns").get<std::uint64_t>();
  r.Stats.CyclesSkipped = line.at("cycles_skipped").get<std::uint64_t>();
  if (r.Stats.CyclesSkipped > r.Stats.Cycles) throw TUsageError("more cycles skipped than counted");
  return r;
}

Json TRunHeader::ToJson() const {
  Json programs = Json::array();
  for (std::size_t i = 0; i < Files.size(); ++i)
    programs.push_back({{"slot", i + 1}, {"file", JsonText(Files[i])}, {"name", Names[i]}, {"digest", Digests[i]}});
  return {{"tavik_match", 1},
          {"seed", Seed},
          {"rounds", Rounds},
          {"pairs", Pairs},
          {"grid", Grid},
          {"cycle_limit", CycleLimit},
          {"delays", DelaysJson(Delays)},
          {"settings", Settings.empty() ? Json(nullptr) : Json(JsonText(Settings))},
          {"programs", programs},
          {"shard", {Shard, Shards}}};
}

TRunHeader TRunHeader::FromJson(const Json& line) {
  if (line.value("tavik_match", 0) != 1) throw TUsageError("the first line is no header of round records");
  TRunHeader h;
  h.Seed = line.at("seed").get<std::uint64_t>();
  h.Rounds = line.at("rounds").get<int>();
  h.Pairs = line.at("pairs").get<bool>();
  h.Grid = line.at("grid").get<int>();
  h.CycleLimit = line.at("cycle_limit").get<std::int32_t>();
  for (const TOpcode op : kAllOpcodes) h.Delays[op] = line.at("delays").at(std::string(OpcodeName(op))).get<std::uint8_t>();
  h.Settings = line.at("settings").is_null() ? "" : line.at("settings").get<std::string>();
  for (const Json& p : line.at("programs")) {
    h.Files.push_back(p.at("file").get<std::string>());
    h.Names.push_back(p.at("name").get<std::string>());
    h.Digests.push_back(p.at("digest").get<std::string>());
  }
  h.Shard = line.at("shard").at(0).get<int>();
  h.Shards = line.at("shard").at(1).get<int>();
  if (h.Rounds < 1 || h.Files.size() < 2 || h.Shards < 1 || h.Shard < 1 || h.Shard > h.Shards)
    throw TUsageError("the header describes no run that can be played");
  return h;
}

bool TRunHeader::SameRun(const TRunHeader& other) const {
  Json mine = ToJson(), theirs = other.ToJson();
  mine.erase("shard");
  theirs.erase("shard");
  return mine == theirs && Shards == other.Shards;
}

void TTotals::Add(const TRoundRecord& round) {
  for (const int slot : round.Slots) {
    TTally& t = Tally[static_cast<std::size_t>(slot - 1)];
    if (round.Winner == slot) ++t.Wins;
    else if (round.Winner == 0 && std::find(round.Alive.begin(), round.Alive.end(), slot) != round.Alive.end()) ++t.Draws;
    else ++t.Losses;
  }
  if (!Pairs.empty() && round.Slots.size() == 2) {
    TPairTally& pair =
        Pairs[static_cast<std::size_t>(round.Slots[0] - 1) * Programs + static_cast<std::size_t>(round.Slots[1] - 1)];
    if (round.Winner == round.Slots[0]) ++pair.AWins;
    else if (round.Winner == round.Slots[1]) ++pair.BWins;
    else ++pair.Draws;
  }
  Stats.Cycles += round.Stats.Cycles;
  Stats.MachineTurns += round.Stats.MachineTurns;
  Stats.CyclesSkipped += round.Stats.CyclesSkipped;
  ++Rounds;
}

void TTotals::Add(const TTotals& other) {
  for (std::size_t i = 0; i < Tally.size(); ++i) {
    Tally[i].Wins += other.Tally[i].Wins;
    Tally[i].Draws += other.Tally[i].Draws;
    Tally[i].Losses += other.Tally[i].Losses;
  }
  for (std::size_t i = 0; i < Pairs.size(); ++i) {
    Pairs[i].AWins += other.Pairs[i].AWins;
    Pairs[i].Draws += other.Pairs[i].Draws;
    Pairs[i].BWins += other.Pairs[i].BWins;
  }
  Stats.Cycles += other.Stats.Cycles;
  Stats.MachineTurns += other.Stats.MachineTurns;
  Stats.CyclesSkipped += other.Stats.CyclesSkipped;
  Rounds += other.Rounds;
}

std::string FormatStandings(const TRunHeader& run, const TTotals& totals, std::uint64_t planned, double seconds,
                            bool json) {
  const std::size_t n = run.Files.size();
  const bool partial = totals.Rounds < planned;
  const std::string delays = DelaysLine(run.Delays, run.Settings);
  if (json) {
    Json list = Json::array();
    for (std::size_t i = 0; i < n; ++i) {
      const TTally& t = totals.Tally[i];
      list.push_back({{"slot", i + 1},
                      {"file", JsonText(run.Files[i])},
                      {"name", run.Names[i]},
                      {"wins", t.Wins},
                      {"draws", t.Draws},
                      {"losses", t.Losses},
                      {"score", t.Score()}});
    }
    Json document = {{"seed", run.Seed}, {"rounds", run.Rounds}, {"programs", list}};
    if (run.Pairs) {
      Json pairs = Json::array();
      for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a + 1; b < n; ++b) {
          const TPairTally& p = totals.Pairs[a * n + b];
          pairs.push_back({{"a", a + 1}, {"b", b + 1}, {"a_wins", p.AWins}, {"draws", p.Draws}, {"b_wins", p.BWins}});
        }
      document["pairs"] = pairs;
    }
    if (!delays.empty()) document["settings"] = {{"file", JsonText(run.Settings)}, {"delays", DelaysJson(run.Delays)}};
    document["stats"] = {{"rounds", totals.Rounds},
                         {"cycles", totals.Stats.Cycles},
                         {"cycles_run", totals.Stats.CyclesRun()},
                         {"cycles_skipped", totals.Stats.CyclesSkipped},
                         {"machine_turns", totals.Stats.MachineTurns},
                         {"seconds", seconds}};
    if (partial) document["partial"] = true;
    return Dump(document);
  }

  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return totals.Tally[a].Score() > totals.Tally[b].Score(); });
  std::ostringstream out;
  out << delays;
  out << std::left << std::setw(6) << "place" << std::setw(6) << "slot" << std::setw(12) << "name" << std::right
      << std::setw(6) << "wins" << std::setw(7) << "draws" << std::setw(8) << "losses" << std::setw(7) << "score"
      << "  file\n";
  int place = 0;
  for (const std::size_t i : order) {
    const TTally& t = totals.Tally[i];
    out << std::left << std::setw(6) << ++place << std::setw(6) << i + 1 << PadRight(TerminalText(run.Names[i]), 12)
        << std::right << std::setw(6) << t.Wins << std::setw(7) << t.Draws << std::setw(8) << t.Losses
        << std::setw(7) << t.Score() << "  " << run.Files[i] << '\n';
  }
  if (run.Pairs) out << HeadToHead(totals, run.Names);
  out << "seed " << run.Seed << ", " << totals.Rounds << " rounds, " << totals.Stats.Cycles << " cycles";
  // A draw that is certain early is not played out; its cycles count all the same.
  if (totals.Stats.CyclesSkipped > 0) out << " (" << totals.Stats.CyclesSkipped << " skipped as certain draws)";
  out << ", " << totals.Stats.MachineTurns << " machine turns, " << std::fixed << std::setprecision(3) << seconds
      << " s\n";
  if (partial) out << "partial: stopped after " << totals.Rounds << " of " << planned << " rounds\n";
  return out.str();
}

namespace {

// SHA-256 of what read(update) hands to update, piece by piece, in hex.
template <class Read>
std::string Sha256(Read&& read) {
  const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
  read([&context](const char* bytes, std::size_t size) { EVP_DigestUpdate(context.get(), bytes, size); });
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context.get(), digest, &length);
  std::ostringstream hex;
  for (unsigned int i = 0; i < length; ++i) hex << std::hex << std::setw(2) << std::setfill('0') << int{digest[i]};
  return "sha256:" + hex.str();
}

}  // namespace

std::string FileDigest(const std::string& path) {
  // Only regular files, opened as the readers open them; the bytes are
  // hashed as they are, whatever their line ends.
  struct TOpenFile {
    int Fd;
    ~TOpenFile() { ::close(Fd); }
  } file{OpenRegularFile(path)};
  return Sha256([&](const auto& update) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
      const ssize_t got = ::read(file.Fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw TFileError(path, std::strerror(errno));
      if (got == 0) break;
      update(buffer.data(), static_cast<std::size_t>(got));
    }
  });
}

std::string BytesDigest(std::string_view bytes) {
  return Sha256([bytes](const auto& update) { update(bytes.data(), bytes.size()); });
}

}  // namespace tavik::cli
