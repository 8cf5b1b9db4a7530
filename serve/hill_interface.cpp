/*
 * Looks up a hill's member by the start of its digest, takes one off, and lists the programs on
 * record. Withdraw finds its member through MemberByPrefix inside its own write transaction, so
 * the row it deletes is the one it found. It deletes from members alone: the program's other rows
 * stay, and HallOfFame goes on listing it, no longer as a member.
 */
#include "serve/hill_interface.h"

namespace tavik::serve {

using hill::TStatement;

std::optional<hill::TEntrant> MemberByPrefix(const hill::THillStore& store, const std::string& prefix) {
  // A bare "ab12" becomes "sha256:ab12", which is then compared with the first 11 characters of
  // each member's digest.
  const std::string digest = prefix.starts_with("sha256:") ? prefix : "sha256:" + prefix;
  TStatement read = store.Prepare(
      "SELECT p.id FROM members m JOIN programs p ON p.id = m.program WHERE substr(p.digest, 1, ?) = ?");
  read.Bind(1, static_cast<std::int64_t>(digest.size())).Bind(2, digest);
  if (!read.Step()) return std::nullopt;
  const std::int64_t id = read.Int(0);
  if (read.Step()) return std::nullopt;  // not one member's
  return store.Entrant(id);
}

bool Withdraw(const hill::THillStore& store, const std::string& prefix) {
  store.BeginWrite();
  try {
    const auto member = MemberByPrefix(store, prefix);
    if (!member) {
      store.Rollback();
      return false;
    }
    TStatement remove = store.Prepare("DELETE FROM members WHERE program = ?");
    remove.Bind(1, member->Id).Step();
    store.Commit();
    return true;
  } catch (...) {
    store.Rollback();
    throw;
  }
}

std::vector<TFameEntry> HallOfFame(const hill::THillStore& store) {
  // IS NULL gives 0 for members, which puts them first. Within each group a program that never got
  // a place counts as 1e9 and so comes last, and p.id settles ties.
  TStatement read = store.Prepare(
      "SELECT p.name, p.author, p.digest, p.entered, (SELECT min(place) FROM challenges c WHERE c.program = p.id), "
      "(SELECT count(*) FROM challenges c WHERE c.program = p.id), m.program IS NOT NULL, coalesce(m.age, 0) "
      "FROM programs p LEFT JOIN members m ON m.program = p.id "
      "ORDER BY m.program IS NULL, coalesce((SELECT min(place) FROM challenges c WHERE c.program = p.id), 1e9), p.id");
  std::vector<TFameEntry> entries;
  while (read.Step()) {
    TFameEntry e{read.Text(0), read.Text(1), read.Text(2), read.Text(3), std::nullopt,
                 static_cast<int>(read.Int(5)), read.Int(6) != 0, static_cast<int>(read.Int(7))};
    // min(place) is NULL for a program with no place on record, which must stay apart from a real
    // number.
    if (!read.Null(4)) e.BestPlace = static_cast<int>(read.Int(4));
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace tavik::serve
