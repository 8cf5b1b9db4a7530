/*
 * Takes one member off a hill and re-ranks the rest, or lists every program the hall of fame
 * holds, each as JSON or as an aligned table. Both commands open the store at the path in the
 * options, for writing or for reading, get their result from the hill library and hand the
 * finished output to emit in one call. A withdrawal first settles on one digest for what the user
 * typed, so a word that fits no member, or several, ends the command before anything is withdrawn.
 */
#include "cli/hill_roster.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "cli/hill_report.h"
#include "cli/output_text.h"
#include "hill/hall_of_fame.h"
#include "hill/withdraw.h"

namespace tavik::cli {

namespace {

// The digest of the member named: by its whole digest, the start of it
// (with or without "sha256:"), or its name when no other member shows it.
std::string MemberDigest(const hill::THillStore& store, const std::string& member) {
  // The standings are held in a local copy, so the pointers gathered below stay good after the
  // read ends.
  store.BeginRead();
  const std::vector<hill::TStanding> standings = hill::CurrentStandings(store, store.Rules());
  store.Commit();
  std::vector<const hill::TStanding*> found;
  const std::string hex = member.starts_with("sha256:") ? member.substr(7) : member;
  for (const hill::TStanding& s : standings)
    if (s.Name == member) found.push_back(&s);
  // Digests are tried only when no name matched, so a name wins over a digest that starts the
  // same. "sha256:ab12" leaves "ab12", which is compared from position 7 on, past the stored
  // "sha256:"; fewer than four characters after the prefix never match.
  if (found.empty() && hex.size() >= 4)
    for (const hill::TStanding& s : standings)
      if (s.Digest.compare(7, hex.size(), hex) == 0) found.push_back(&s);
  if (found.empty()) throw TUsageError(store.Path() + ": no member is named or has the digest '" + member + "'");
  if (found.size() > 1) {
    std::string which;
    // Nineteen characters are "sha256:" and twelve more, enough to be typed back as a digest
    // start.
    for (const hill::TStanding* s : found)
      which += (which.empty() ? "" : ", ") + s->Digest.substr(0, 19) + " (place " + std::to_string(s->Place) + ")";
    throw TUsageError(store.Path() + ": " + std::to_string(found.size()) + " members answer to '" + member +
                      "': give the digest of one (" + which + ")");
  }
  return found[0]->Digest;
}

}  // namespace

void WithdrawMember(const THillOptions& o, const TEmit& emit) {
  const hill::THillStore store(o.Hill, hill::THillStore::TAccess::Write);
  const hill::TWithdrawal w = hill::Withdraw(store, MemberDigest(store, o.Member));
  if (o.Json) {
    Json members = Json::array();
    for (const hill::TStanding& s : w.Standings) {
      Json m = {{"place", s.Place}, {"name", s.Name}, {"digest", s.Digest}};
      AddScore(m, s);
      members.push_back(m);
    }
    emit(Dump({{"withdrawn", {{"name", w.Name}, {"author", JsonText(w.Author)}, {"digest", w.Digest}, {"place", w.Place},
                              {"number", w.Number}}},
               {"members", members}}));
    return;
  }
  std::ostringstream out;
  out << InlineText(w.Name) << " (place " << w.Place << ", " << w.Digest.substr(0, 19) << ") withdrawn; history line " << w.Number
      << "; " << w.Standings.size() << " members re-ranked:\n";
  // The place and its dot are joined first, because setw pads only the next item written: "7."
  // takes four columns as a whole.
  for (const hill::TStanding& s : w.Standings)
    out << "  " << std::left << std::setw(4) << (std::to_string(s.Place) + ".") << InlineText(s.Name) << "  " << ScoreWithMargin(s)
        << '\n';
  emit(out.str());
}

void Programs(const THillOptions& o, const TEmit& emit) {
  const hill::THillStore store(o.Hill, hill::THillStore::TAccess::Read);
  const std::vector<hill::TFameEntry> fame = hill::HallOfFame(store);
  if (o.Json) {
    Json list = Json::array();
    for (const hill::TFameEntry& e : fame)
      list.push_back({{"name", e.Program.Name},
                      {"author", JsonText(e.Program.Author)},
                      {"digest", e.Program.Digest},
                      {"best_place", e.BestPlace ? Json(*e.BestPlace) : Json(nullptr)},
                      {"place", e.Place ? Json(*e.Place) : Json(nullptr)},
                      {"survived", e.Survived},
                      {"entered", e.Program.Entered},
                      {"left", e.Left.empty() ? Json(nullptr) : Json(e.Left)}});
    emit(Dump({{"programs", list}}));
    return;
  }
  // Widths are measured on the escaped text, which is what gets printed, and leave two blanks
  // after the longest entry; 12 and 8 are the least they can be.
  std::size_t nameWidth = 12, authorWidth = 8;
  for (const hill::TFameEntry& e : fame) {
    nameWidth = std::max(nameWidth, DisplayWidth(InlineText(e.Program.Name)) + 2);
    authorWidth = std::max(authorWidth, DisplayWidth(AuthorText(e.Program.Author)) + 2);
  }
  std::ostringstream out;
  out << PadRight("name", nameWidth) << PadRight("author", authorWidth) << std::right << std::setw(5) << "best"
      << std::setw(5) << "now" << std::setw(10) << "survived" << "  " << std::left << std::setw(21) << "entered"
      << "left\n";
  for (const hill::TFameEntry& e : fame) {
    // A current place decides first; Left is looked at only for a program that is off the hill,
    // where an empty one means it never got on.
    const std::string left = e.Place ? "(on the hill)" : e.Left.empty() ? "(never got on)" : e.Left;
    // Names and authors go through PadRight rather than setw, which counts bytes and would leave a
    // column short for each two-byte character.
    out << PadRight(InlineText(e.Program.Name), nameWidth) << PadRight(AuthorText(e.Program.Author), authorWidth) << std::right
        << std::setw(5) << (e.BestPlace ? std::to_string(*e.BestPlace) : "-") << std::setw(5)
        << (e.Place ? std::to_string(*e.Place) : "-") << std::setw(10) << e.Survived << "  " << std::left
        << std::setw(21) << InlineText(e.Program.Entered) << InlineText(left) << '\n';
  }
  if (fame.empty()) out << "(no program has challenged yet)\n";
  emit(out.str());
}

}  // namespace tavik::cli
