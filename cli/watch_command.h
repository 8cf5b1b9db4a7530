#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/game_setup.h"

namespace tavik::cli {

struct TWatchOptions {
  std::string Records;               // round records of match --rounds-out
  std::optional<std::uint64_t> Round;
  std::optional<std::string> Player;  // a folder to write the browser player into
};

// The browser player's link to each recorded round (or the one chosen): the
// round's programs in their game slots, read from the files the run read
// (as given, or beside the records) and refused when they changed since;
// the run's arena, delays and cycle limit, the round's seed. Without
// --player the link is relative, "watch.html#...", for the watch.html of a
// site or of an earlier --player; with it, the player is written into that
// folder and the link is its file:// address.
void RunWatch(const TWatchOptions& options, const TEmit& emit);

}  // namespace tavik::cli
