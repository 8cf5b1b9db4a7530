#include "hill/pair_rounds.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include "files/program_loader.h"
#include "hill/line_ups.h"
#include "play/round_player.h"

namespace tavik::hill {

namespace {

const char kBase64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

}  // namespace

std::string Base64Url(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const auto at = [&](std::size_t k) { return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u; };
    const unsigned n = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    const std::size_t chars = std::min<std::size_t>(4, bytes.size() - i + 1);
    for (std::size_t k = 0; k < chars; ++k) out += kBase64Url[(n >> (18 - 6 * k)) & 63];
  }
  return out;
}

std::string UrlPath(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url;
  for (const char ch : path) {
    const auto byte = static_cast<unsigned char>(ch);
    if (std::isalnum(byte) || ch == '/' || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
      url += ch;
    } else {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 15];
    }
  }
  return url;
}

std::string ShortDigest(const std::string& digest) {
  const std::size_t colon = digest.find(':');
  return digest.substr(colon == std::string::npos ? 0 : colon + 1, 16);
}

std::vector<TPairRound> PairRounds(const THillRules& rules, const TEntrant& a, const TEntrant& b) {
  auto pa = std::make_unique<TProgram>(), pb = std::make_unique<TProgram>();
  ReadProgramBytes(a.Text, *pa);
  ReadProgramBytes(b.Text, *pb);
  TLineUpRun run = PlanLineUps(rules, {TLineUp{{pa.get(), pb.get()}, {a.Digest, b.Digest}}});
  std::vector<TPairRound> rounds(run.Rounds.size());
  for (std::size_t k = 0; k < run.Rounds.size(); ++k) rounds[k] = {run.Rounds[k].Number, run.Rounds[k].Seed, 0, 0};
  play::TPlayOptions options;
  options.Played = [&](const play::TRoundRecord& r) {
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

std::string WatchFragment(int grid, std::uint64_t seed, std::int32_t cycleLimit, const TOpcodeDelays& delays,
                          const std::vector<std::string>& programs) {
  std::string fragment = "grid=" + std::to_string(grid) + "&seed=" + std::to_string(seed);
  if (cycleLimit != kTournamentCycleLimit) fragment += "&limit=" + std::to_string(cycleLimit);
  std::string listed;
  for (const TOpcode op : kAllOpcodes)
    if (delays[op] != 0)
      listed += (listed.empty() ? "" : ",") + std::string(OpcodeName(op)) + ":" + std::to_string(delays[op]);
  if (!listed.empty()) fragment += "&delays=" + listed;
  for (const std::string& p : programs) fragment += "&" + p;
  return fragment;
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
