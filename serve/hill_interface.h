#pragma once

// What the server asks of the hill beyond what the hill command-line does
// today: taking a member off, and everyone ever entered. Kept here, small
// and apart, so that the hill's own versions can stand in for them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hill/store.h"

namespace tavik::serve {

// Takes the member whose digest begins with prefix (16 hex digits, or the
// whole "sha256:..." digest) off the hill, in a transaction of its own.
// False when no member has it.
bool Withdraw(const hill::THillStore& store, const std::string& prefix);

// The member whose digest begins with prefix, if any: its program.
std::optional<hill::TEntrant> MemberByPrefix(const hill::THillStore& store, const std::string& prefix);

// A program ever entered, for the hall of fame.
struct TFameEntry {
  std::string Name, Author, Digest, Entered;
  std::optional<int> BestPlace;  // none: it never got on
  int Challenges = 0;            // challenges it made
  bool Member = false;           // on the hill now
  int Age = 0;                   // while a member: challenges survived
};

// Everyone ever entered, the members first, then by best place.
std::vector<TFameEntry> HallOfFame(const hill::THillStore& store);

}  // namespace tavik::serve
