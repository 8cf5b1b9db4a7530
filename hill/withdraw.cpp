/*
 * Takes a member off by ranking the hill, logging the withdrawal, deleting the member and ranking
 * the rest, all in one write transaction, so that no other writer can come between the two
 * rankings.
 */
#include "hill/withdraw.h"

#include <algorithm>

#include "hill/challenge.h"

namespace tavik::hill {

TWithdrawal Withdraw(const THillStore& store, const std::string& digest) {
  // Outside the try, since a failed begin leaves no transaction to roll back.
  store.BeginWrite();
  try {
    const THillRules rules = store.Rules();
    const std::vector<TStanding> before = CurrentStandings(store, rules);
    const auto member = std::find_if(before.begin(), before.end(), [&](const TStanding& s) { return s.Digest == digest; });
    if (member == before.end()) throw THillError(store.Path() + ": no member has the digest " + digest);
    TWithdrawal w{member->Name, member->Author, member->Digest, member->Place, 0, {}};
    // Logged before the removal, whose departure row needs this number; the field size still
    // counts the leaving member.
    w.Number = store.AddWithdrawal(member->Program, HillDate(), member->Place, static_cast<int>(before.size()));
    store.RemoveMember(member->Program, w.Number, member->Place);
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
