#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hill/store.h"

namespace tavik::hill {

// A program as the hall of fame remembers it: every program that ever
// challenged the hill, on it or not.
struct TFameEntry {
  TEntrant Program;
  std::optional<int> BestPlace;  // none: it never got on
  std::optional<int> Place;      // on the hill now
  int Survived = 0;              // challenges it stayed on through
  std::string Left;              // when it last left; empty while on (or never on)
};

// Everyone ever entered, best first: by best place, then challenges
// survived, then who came first. A hill made before places were noted
// after each challenge gives what it kept: the place each took and the
// age of those on.
std::vector<TFameEntry> HallOfFame(const THillStore& store);

}  // namespace tavik::hill
