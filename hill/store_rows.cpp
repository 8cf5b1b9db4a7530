// The rows of a hill that its challenges, withdrawals, standings, site and
// hall of fame write and read: every statement of theirs, here beside the
// store, so that the schema is read and written in one place.

#include "hill/store.h"

#include <limits>

namespace tavik::hill {

// e.Id is not read: SQLite gives the row its id, which is returned.
std::int64_t THillStore::AddEntrant(const TEntrant& e) const {
  TStatement insert =
      Prepare("INSERT INTO programs (digest, name, author, file, text, entered, source) VALUES (?, ?, ?, ?, ?, ?, ?)");
  insert.Bind(1, e.Digest).Bind(2, e.Name).Bind(3, e.Author).Bind(4, e.File);
  // Bound as a blob so that the program's bytes are kept exactly, zero bytes and invalid UTF-8
  // included.
  insert.BindBlob(5, e.Text).Bind(6, e.Entered);
  if (e.Source.empty()) insert.BindNull(7);
  else insert.BindBlob(7, e.Source);
  insert.Step();
  // The last rowid belongs to this connection, so another process's insert cannot change it, but a
  // later insert here would; it is read straight after the step.
  return sqlite3_last_insert_rowid(Handle);
}

std::int64_t THillStore::AddChallenge(std::int64_t program, const std::string& date, std::optional<int> place,
                                      int field) const {
  // kind is not named, so the schema's default fills it; the readers below pick challenges out by
  // kind = 'challenge'.
  TStatement challenge = Prepare("INSERT INTO challenges (program, date, place, field) VALUES (?, ?, ?, ?)");
  challenge.Bind(1, program).Bind(2, date).Bind(4, field);
  if (place) challenge.Bind(3, *place);
  else challenge.BindNull(3);
  challenge.Step();
  return sqlite3_last_insert_rowid(Handle);
}

// A withdrawal shares the challenges table and so its run of ids, which lets departures and places
// refer to either kind of event by one number.
std::int64_t THillStore::AddWithdrawal(std::int64_t program, const std::string& date, int place, int field) const {
  TStatement line =
      Prepare("INSERT INTO challenges (program, date, place, field, kind) VALUES (?, ?, ?, ?, 'withdrawal')");
  line.Bind(1, program).Bind(2, date).Bind(3, place).Bind(4, field).Step();
  return sqlite3_last_insert_rowid(Handle);
}

void THillStore::AddMeleeResults(std::int64_t challenge, const std::vector<TMeleeResult>& results, bool survival) const {
  TStatement insert = Prepare(
      "INSERT INTO melee (challenge, program, wins, draws, losses, survival, survival_squares) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)");
  for (const TMeleeResult& r : results) {
    insert.Bind(1, challenge).Bind(2, r.Program).Bind(3, r.Wins).Bind(4, r.Draws).Bind(5, r.Losses);
    // NULL, not 0, marks a field tallied without survival, so that it can't be mistaken for a
    // survival of zero.
    if (survival) insert.Bind(6, r.Survival).Bind(7, r.SurvivalSquares);
    else insert.BindNull(6).BindNull(7);
    insert.Step();
    // SQLite takes no new bindings on a stepped statement until it is reset.
    insert.Reset();
  }
}

// The pair is written in the order given: the caller must already have put the program whose
// digest sorts first in A, or the same two programs could be stored again the other way round.
void THillStore::AddPair(const TPairResult& p) const {
  TStatement insert = Prepare("INSERT OR IGNORE INTO pairs (a, b, a_wins, draws, b_wins) VALUES (?, ?, ?, ?, ?)");
  insert.Bind(1, p.A).Bind(2, p.B).Bind(3, p.AWins).Bind(4, p.Draws).Bind(5, p.BWins).Step();
}

void THillStore::AddResults(std::int64_t challenge, const std::vector<TMeleeResult>& against) const {
  TStatement result = Prepare("INSERT INTO results (challenge, opponent, wins, draws, losses) VALUES (?, ?, ?, ?, ?)");
  for (const TMeleeResult& a : against) {
    result.Bind(1, challenge).Bind(2, a.Program).Bind(3, a.Wins).Bind(4, a.Draws).Bind(5, a.Losses);
    result.Step();
    result.Reset();
  }
}

// Run this before AddMember in a challenge: a newcomer starts at age 0 and would otherwise count
// its own challenge as one survived.
void THillStore::AgeMembers() const { Exec("UPDATE members SET age = age + 1"); }

void THillStore::AddMember(std::int64_t program, std::int64_t since) const {
  TStatement member = Prepare("INSERT INTO members (program, since, age) VALUES (?, ?, 0)");
  member.Bind(1, program).Bind(2, since).Step();
}

// Deleting a program that is not a member removes nothing and raises no error, yet the departure
// is still written, so the caller must check membership first and have the place at hand.
void THillStore::RemoveMember(std::int64_t program, std::int64_t challenge, int place) const {
  TStatement remove = Prepare("DELETE FROM members WHERE program = ?");
  remove.Bind(1, program).Step();
  TStatement departure = Prepare("INSERT INTO departures (challenge, program, place) VALUES (?, ?, ?)");
  departure.Bind(1, challenge).Bind(2, program).Bind(3, place).Step();
}

// The challenge's row has to exist before its id can be used elsewhere, while the final place is
// known only after ranking, hence this second write. An unknown id changes nothing.
void THillStore::SetPlace(std::int64_t challenge, int place) const {
  TStatement update = Prepare("UPDATE challenges SET place = ? WHERE id = ?");
  update.Bind(1, place).Bind(2, challenge).Step();
}

void THillStore::AddPlaces(std::int64_t challenge, const std::vector<std::pair<std::int64_t, int>>& places) const {
  TStatement insert = Prepare("INSERT INTO places (challenge, program, place) VALUES (?, ?, ?)");
  for (const auto& [program, place] : places) {
    insert.Bind(1, challenge).Bind(2, program).Bind(3, place).Step();
    insert.Reset();
  }
}

// The highest id is the newest challenge. If a program took place 3 in challenge 4 and got no
// place in challenge 9, the result is {9, false}.
std::optional<THillStore::TLastChallenge> THillStore::LastChallengeOf(std::int64_t program) const {
  TStatement last =
      Prepare("SELECT id, place FROM challenges WHERE program = ? AND kind = 'challenge' ORDER BY id DESC LIMIT 1");
  last.Bind(1, program);
  if (!last.Step()) return std::nullopt;
  return TLastChallenge{last.Int(0), !last.Null(1)};
}

std::optional<std::int64_t> THillStore::LastChallenge() const {
  TStatement last = Prepare(SchemaVersion >= 2 ? "SELECT MAX(id) FROM challenges WHERE kind = 'challenge'"
                                               : "SELECT MAX(id) FROM challenges");
  // MAX over no rows still yields one row, holding NULL, so the Null test is what catches a hill
  // without challenges.
  if (!last.Step() || last.Null(0)) return std::nullopt;
  return last.Int(0);
}

std::vector<std::int64_t> THillStore::PlacedAt(std::int64_t challenge) const {
  // Without ORDER BY the programs come in no promised order; a challenge with no places noted
  // gives an empty list.
  TStatement after = Prepare("SELECT program FROM places WHERE challenge = ?");
  after.Bind(1, challenge);
  std::vector<std::int64_t> programs;
  while (after.Step()) programs.push_back(after.Int(0));
  return programs;
}

std::vector<std::int64_t> THillStore::ProgramIds() const {
  TStatement ids = Prepare("SELECT id FROM programs ORDER BY id");
  std::vector<std::int64_t> list;
  while (ids.Step()) list.push_back(ids.Int(0));
  return list;
}

std::vector<std::tuple<std::int64_t, std::string, std::string>> THillStore::ProgramNames() const {
  TStatement names = Prepare("SELECT id, name, author FROM programs");
  std::vector<std::tuple<std::int64_t, std::string, std::string>> list;
  while (names.Step())
    list.emplace_back(names.Int(0, 1, std::numeric_limits<std::int64_t>::max(), "programs.id"),
                      names.Text(1, "programs.name"), names.Text(2, "programs.author"));
  return list;
}

// A program appears once for each challenge that got it on, so it may be listed several times.
std::vector<std::pair<std::int64_t, int>> THillStore::ChallengePlaces() const {
  TStatement taken = Prepare("SELECT program, place FROM challenges WHERE place IS NOT NULL" +
                             std::string(SchemaVersion >= 2 ? " AND kind = 'challenge'" : ""));
  std::vector<std::pair<std::int64_t, int>> list;
  while (taken.Step()) list.emplace_back(taken.Int(0), static_cast<int>(taken.Int(1)));
  return list;
}

std::vector<THillStore::TNotedPlace> THillStore::NotedPlaces() const {
  // The third column is 1 or 0. If program 5 challenges and places are noted for 2, 5 and 9, then
  // 2 and 9 survived and 5 did not; after a withdrawal nobody did.
  TStatement places = Prepare(
      "SELECT p.program, p.place, c.kind = 'challenge' AND c.program != p.program FROM places p "
      "JOIN challenges c ON c.id = p.challenge");
  std::vector<TNotedPlace> list;
  while (places.Step()) list.push_back({places.Int(0), static_cast<int>(places.Int(1)), places.Int(2) != 0});
  return list;
}

std::vector<std::pair<std::int64_t, std::string>> THillStore::LastDepartures() const {
  // A departure holds no date of its own, so it comes from the challenge or withdrawal that caused
  // it. MAX compares dates as text, which finds the latest only while their format sorts in time
  // order.
  TStatement left =
      Prepare("SELECT d.program, MAX(c.date) FROM departures d JOIN challenges c ON c.id = d.challenge GROUP BY d.program");
  std::vector<std::pair<std::int64_t, std::string>> list;
  while (left.Step()) list.emplace_back(left.Int(0), left.Text(1));
  return list;
}

}  // namespace tavik::hill
