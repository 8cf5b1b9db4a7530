/*
 * Builds the ranked list of all entrants from one read of the store. An entry is made for each
 * program id first; challenge places, noted places and current standings are then folded in.
 * Departures come last, because they count only for programs that got no current place. Sorting
 * works on the collected entries alone, so it follows the commit.
 */
#include "hill/hall_of_fame.h"

#include <algorithm>
#include <map>

#include "hill/standings.h"

namespace tavik::hill {

std::vector<TFameEntry> HallOfFame(const THillStore& store) {
  store.BeginRead();
  try {
    std::map<std::int64_t, TFameEntry> fame;
    for (const std::int64_t id : store.ProgramIds()) fame[id].Program = store.Entrant(id);
    const auto best = [&](std::int64_t program, int place) {
      std::optional<int>& b = fame.at(program).BestPlace;
      if (!b || place < *b) b = place;
    };
    for (const auto& [program, place] : store.ChallengePlaces()) best(program, place);
    if (store.Version() >= 2) {
      // A place after a challenge another program made is a challenge survived.
      for (const THillStore::TNotedPlace& p : store.NotedPlaces()) {
        best(p.Program, p.Place);
        if (p.Survived) ++fame.at(p.Program).Survived;
      }
    }
    for (const TStanding& s : CurrentStandings(store, store.Rules())) {
      TFameEntry& e = fame.at(s.Program);
      e.Place = s.Place;
      best(s.Program, s.Place);
      // The age is a lower bound, not an addition: 3 noted survivals and an age of 5 give 5.
      e.Survived = std::max(e.Survived, s.Age);
    }
    for (const auto& [program, date] : store.LastDepartures())
      if (!fame.at(program).Place) fame.at(program).Left = date;
    store.Commit();
    std::vector<TFameEntry> list;
    for (auto& [id, e] : fame) list.push_back(std::move(e));
    // The map yields ids in ascending order, and a stable sort keeps it among ties.
    std::stable_sort(list.begin(), list.end(), [](const TFameEntry& a, const TFameEntry& b) {
      if (a.BestPlace.has_value() != b.BestPlace.has_value()) return a.BestPlace.has_value();
      if (a.BestPlace && *a.BestPlace != *b.BestPlace) return *a.BestPlace < *b.BestPlace;
      return a.Survived > b.Survived;
    });
    return list;
  } catch (...) {
    store.Rollback();
    throw;
  }
}

}  // namespace tavik::hill
