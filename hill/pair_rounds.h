#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/page_text.h"
#include "hill/rules.h"
#include "hill/store.h"

namespace tavik::hill {

using ::tavik::Base64Url;
using ::tavik::UrlPath;
using ::tavik::WatchFragment;

// How one round of a pair went, as the player shows it: game slot 1 is the
// program whose digest sorts first.
struct TPairRound {
  std::uint64_t Number = 0;  // from 1
  std::uint64_t Seed = 0;
  int Winner = 0;            // game slot, 0 for a draw
  std::uint64_t Cycles = 0;  // as tavik-cli counts them, the deciding cycle included
};

// The rounds the hill plays for the pair a, b (a's digest sorting first),
// played again: the same seeds, so the same games as the challenge played.
std::vector<TPairRound> PairRounds(const THillRules& rules, const TEntrant& a, const TEntrant& b);

// The address of a round in the player, beside a site's pages: the
// fragment names the programs by digest (d=), which the site's programs.js
// resolves.
std::string WatchLink(const THillRules& rules, std::uint64_t seed, const std::vector<const TEntrant*>& players);

// programs.js: every entrant's program file, base64url, by the first 16 hex
// digits of its digest, for watch.html to resolve d= from.
std::string ProgramsScript(const std::vector<const TEntrant*>& entrants);

// The first 16 hex digits of a digest ("sha256:..."), as d= takes them.
std::string ShortDigest(const std::string& digest);

}  // namespace tavik::hill
