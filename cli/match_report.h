#pragma once

#include <cstdint>
#include <string>

#include "play/round_records.h"
#include "play/tally.h"

namespace tavik::cli {

// The output of a match (or of the merged shards of one), as a table or as
// JSON. Planned is the number of rounds the run was to play; fewer played
// makes the standings partial.
std::string FormatStandings(const play::TRunHeader& run, const play::TTotals& totals, std::uint64_t planned,
                            double seconds, bool json);

}  // namespace tavik::cli
