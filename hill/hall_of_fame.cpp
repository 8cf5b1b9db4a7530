#include "hill/hall_of_fame.h"

#include <algorithm>
#include <map>

#include "hill/standings.h"

namespace tavik::hill {

std::vector<TFameEntry> HallOfFame(const THillStore& store) {
  store.BeginRead();
  try {
    std::map<std::int64_t, TFameEntry> fame;
    TStatement ids = store.Prepare("SELECT id FROM programs ORDER BY id");
    while (ids.Step()) fame[ids.Int(0)].Program = store.Entrant(ids.Int(0));
    const auto best = [&](std::int64_t program, int place) {
      std::optional<int>& b = fame.at(program).BestPlace;
      if (!b || place < *b) b = place;
    };
    TStatement taken = store.Prepare("SELECT program, place FROM challenges WHERE place IS NOT NULL" +
                                     std::string(store.Version() >= 2 ? " AND kind = 'challenge'" : ""));
    while (taken.Step()) best(taken.Int(0), static_cast<int>(taken.Int(1)));
    if (store.Version() >= 2) {
      // A place after a challenge another program made is a challenge survived.
      TStatement places = store.Prepare(
          "SELECT p.program, p.place, c.kind = 'challenge' AND c.program != p.program FROM places p "
          "JOIN challenges c ON c.id = p.challenge");
      while (places.Step()) {
        best(places.Int(0), static_cast<int>(places.Int(1)));
        if (places.Int(2) != 0) ++fame.at(places.Int(0)).Survived;
      }
    }
    for (const TStanding& s : CurrentStandings(store, store.Rules())) {
      TFameEntry& e = fame.at(s.Program);
      e.Place = s.Place;
      best(s.Program, s.Place);
      e.Survived = std::max(e.Survived, s.Age);
    }
    TStatement left = store.Prepare(
        "SELECT d.program, MAX(c.date) FROM departures d JOIN challenges c ON c.id = d.challenge GROUP BY d.program");
    while (left.Step())
      if (!fame.at(left.Int(0)).Place) fame.at(left.Int(0)).Left = left.Text(1);
    store.Commit();
    std::vector<TFameEntry> list;
    for (auto& [id, e] : fame) list.push_back(std::move(e));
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
