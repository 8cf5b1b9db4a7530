#pragma once

#include <string>
#include <vector>

#include "evolve/state.h"

namespace tavik::evolve {

// A run's page: the best and the mean score of every generation plotted as
// SVG, a table of the same figures, and the best program of the last
// generation. Plain HTML with its style inside: no script, nothing fetched.
// title says what the run was bred against.
std::string ReportPage(const std::string& title, const std::vector<TGenerationRecord>& history);

}  // namespace tavik::evolve
