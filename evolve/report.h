#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_state.h"
#include "evolve/state.h"

namespace tavik::evolve {

// A run's page: the best and the mean score of every generation plotted as
// SVG, a table of the same figures, and the best program of the last
// generation. Plain HTML with its style inside: no script, nothing fetched.
// title says what the run was bred against. Every page begins with
// kReportStart, so that an earlier report is known and replaced, and
// anything else at the path is kept.
// With player (the folder of the browser player, relative to the page), it
// links the best program to the player: watched on the run's arena, and
// play.html to pit it against others.
struct TReportPlayer {
  std::string Folder;  // relative to the page, e.g. "page-player"
  int Grid = 40;
  std::int32_t CycleLimit = 50000;
  TOpcodeDelays Delays{};
};
std::string ReportPage(const std::string& title, const std::vector<TGenerationRecord>& history,
                       const TReportPlayer* player = nullptr);
inline constexpr std::string_view kReportStart =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"generator\" content=\"tavik-cli evolve\">\n";

}  // namespace tavik::evolve
