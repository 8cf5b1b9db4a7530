/*
 * Finds the one member of a hill whose digest starts with the given text, with or without
 * "sha256:" in front, and gives none when no member or more than one matches.
 */
#include "serve/member_lookup.h"

namespace tavik::serve {

using hill::TStatement;

std::optional<hill::TEntrant> MemberByPrefix(const hill::THillStore& store, const std::string& prefix) {
  const std::string digest = prefix.starts_with("sha256:") ? prefix : "sha256:" + prefix;
  TStatement read = store.Prepare(
      "SELECT p.id FROM members m JOIN programs p ON p.id = m.program WHERE substr(p.digest, 1, ?) = ?");
  read.Bind(1, static_cast<std::int64_t>(digest.size())).Bind(2, digest);
  if (!read.Step()) return std::nullopt;
  const std::int64_t id = read.Int(0);
  if (read.Step()) return std::nullopt;  // not one member's
  return store.Entrant(id);
}

}  // namespace tavik::serve
