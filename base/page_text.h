#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_state.h"

namespace tavik {

// Text for the pages the tool writes (a hill's site, the evolver's report)
// and the browser player's addresses in them.

// Text made safe to stand in HTML, in an element or an attribute.
std::string Html(std::string_view text);

// A path as it stands in an address: every byte but letters, digits and
// / - _ . ~ percent-encoded, so that a '#', '?' or space in a file name is
// part of the name.
std::string UrlPath(std::string_view path);

// Bytes in base64url without padding, as p= takes a program file.
std::string Base64Url(std::string_view bytes);

// A match's fragment for watch.html (without '#'): the arena, the seed, the
// cycle limit and delays when not the defaults, then each program as given
// ("p=" and its file's bytes in base64url, or "d=" and a digest's first 16
// hex digits), in game slot order.
std::string WatchFragment(int grid, std::uint64_t seed, std::int32_t cycleLimit, const TOpcodeDelays& delays,
                          const std::vector<std::string>& programs);

}  // namespace tavik
