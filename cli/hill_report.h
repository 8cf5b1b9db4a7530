#pragma once

#include <string>
#include <vector>

#include "cli/output_text.h"
#include "hill/challenge.h"
#include "hill/standings.h"

namespace tavik::cli {

// A score with its margin, "41.3 ± 2.9", as every table of the hill shows it.
std::string ScoreWithMargin(const hill::TStanding& s);

// A score and its margin in JSON: "score" and "score_margin", one decimal.
void AddScore(Json& json, const hill::TStanding& s);

// How a challenger did against each member (a pairs hill), or the field's
// tallies (a melee hill), as the report of add and score gives it.
std::string AgainstText(const std::vector<hill::TAgainst>& against, int rounds, bool melee);
Json AgainstJson(const std::vector<hill::TAgainst>& against, int rounds, bool melee);

// An author as the hill's tables show it: escaped as every name is, "-" for
// none given.
std::string AuthorText(const std::string& author);

// The members whose shown name another member shares: their digests.
std::vector<std::string> SharedNames(const std::vector<hill::TStanding>& standings);

}  // namespace tavik::cli
