#include "hill/withdraw.h"

#include <algorithm>

#include "hill/challenge.h"

namespace tavik::hill {

TWithdrawal Withdraw(const THillStore& store, const std::string& digest) {
  store.BeginWrite();
  try {
    const THillRules rules = store.Rules();
    const std::vector<TStanding> before = CurrentStandings(store, rules);
    const auto member = std::find_if(before.begin(), before.end(), [&](const TStanding& s) { return s.Digest == digest; });
    if (member == before.end()) throw THillError(store.Path() + ": no member has the digest " + digest);
    TWithdrawal w{member->Name, member->Author, member->Digest, member->Place, 0, {}};
    TStatement line = store.Prepare("INSERT INTO challenges (program, date, place, field, kind) VALUES (?, ?, ?, ?, 'withdrawal')");
    line.Bind(1, member->Program).Bind(2, HillDate()).Bind(3, member->Place).Bind(4, static_cast<std::int64_t>(before.size()));
    line.Step();
    w.Number = sqlite3_last_insert_rowid(store.Db());
    TStatement departure = store.Prepare("INSERT INTO departures (challenge, program, place) VALUES (?, ?, ?)");
    departure.Bind(1, w.Number).Bind(2, member->Program).Bind(3, member->Place).Step();
    TStatement remove = store.Prepare("DELETE FROM members WHERE program = ?");
    remove.Bind(1, member->Program).Step();
    w.Standings = CurrentStandings(store, rules);
    NotePlaces(store, w.Number, w.Standings);
    store.Commit();
    return w;
  } catch (...) {
    store.Rollback();
    throw;
  }
}

}  // namespace tavik::hill
