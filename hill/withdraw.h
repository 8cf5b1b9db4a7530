#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hill/standings.h"
#include "hill/store.h"

namespace tavik::hill {

// A member taken off the hill, and the hill after.
struct TWithdrawal {
  std::string Name, Author, Digest;
  int Place = 0;            // the place it held
  std::int64_t Number = 0;  // its line in the history
  std::vector<TStanding> Standings;  // the hill re-ranked without it
};

// Takes the member of that digest off the hill opened for writing, in one
// transaction: a line in the history, the others re-ranked, nobody aged.
// The program stays in the file (the hall of fame) and may challenge again.
// A digest that is no member is a THillError.
TWithdrawal Withdraw(const THillStore& store, const std::string& digest);

}  // namespace tavik::hill
