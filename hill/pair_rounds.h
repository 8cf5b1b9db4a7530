#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hill/rules.h"
#include "hill/store.h"

namespace tavik::hill {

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

// A match's fragment for watch.html (without '#'): the arena, the seed, the
// cycle limit and delays when not the defaults, then each program as given
// ("p=" and its file's bytes in base64url, or "d=" and a digest's first 16
// hex digits), in game slot order.
std::string WatchFragment(int grid, std::uint64_t seed, std::int32_t cycleLimit, const TOpcodeDelays& delays,
                          const std::vector<std::string>& programs);

// Bytes in base64url without padding, as p= takes a program file.
std::string Base64Url(std::string_view bytes);

// A path as it stands in an address: every byte but letters, digits and
// / - _ . ~ percent-encoded, so that a '#', '?' or space in a file name is
// part of the name.
std::string UrlPath(std::string_view path);

// programs.js: every entrant's program file, base64url, by the first 16 hex
// digits of its digest, for watch.html to resolve d= from.
std::string ProgramsScript(const std::vector<const TEntrant*>& entrants);

// The first 16 hex digits of a digest ("sha256:..."), as d= takes them.
std::string ShortDigest(const std::string& digest);

}  // namespace tavik::hill
