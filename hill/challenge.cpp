/*
 * Plays a challenger against the members of a hill, ranks the new field and records who stays.
 * Challenge loops: ReadSnapshot copies the hill in a read transaction and refuses barred
 * challengers, the play callback runs the missing rounds between transactions, and a write
 * transaction stores the outcome if the set of members is unchanged. A changed set means another
 * pass, for which the pair results gathered so far are kept. Results are matched by digest,
 * because a new challenger has no id in the store until the write. The reading functions turn a
 * file or source into the challenger that Challenge takes.
 */
#include "hill/challenge.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <set>
#include <utility>

#include "core/name_text.h"
#include "files/file_error.h"
#include "files/line_reader.h"
#include "files/program_input.h"
#include "files/program_loader.h"
#include "play/digest.h"

namespace tavik::hill {

namespace {

// Returned on the heap so that its address stays fixed: line-ups keep raw pointers to programs
// while the vector that owns them grows.
std::unique_ptr<TProgram> ParseProgram(const std::string& text) {
  auto program = std::make_unique<TProgram>();
  ReadProgramBytes(text, *program);
  return program;
}

// The hill as a challenge found it: its rules, its members and what the
// challenger has already played against them.
struct TSnapshot {
  THillRules Rules;
  // In the order the store gave them, which is also the order of the outcome's Against.
  std::vector<TStanding> Members;
  std::map<std::string, std::string> Texts;  // members' program bytes by digest
  std::optional<TEntrant> Known;             // the challenger, if it challenged before
};

// A member's program, or its code under another name, does not challenge:
// a clone would take places from the programs it pushes off for nothing its
// author wrote.
void RefuseMemberCode(const TChallenger& challenger, const TEntrant& member) {
  // Tested before the code, since the same bytes also have the same code and would otherwise get
  // the message about a changed name line.
  if (member.Digest == challenger.Digest)
    throw THillError(challenger.File + ": already on the hill as '" + member.Name + "' (the same program)");
  if (CodeOf(member.Text) == challenger.Code)
    throw THillError(challenger.File + ": the same code as member '" + member.Name + "' (by " +
                     (member.Author.empty() ? std::string("nobody named") : member.Author) + ", " +
                     member.Digest.substr(0, 19) + "...): only the name line differs");
}

// Copies what a pass needs within one read transaction, so rules, members and texts belong
// together. It adds to pairs the results the store already holds, which spares playing them again.
// The refusals come before any round of this pass is played; the one for an unchanged hill applies
// only with enter.
TSnapshot ReadSnapshot(const THillStore& store, const TChallenger& challenger, TPairResults& pairs, bool enter) {
  TSnapshot s;
  store.BeginRead();
  s.Rules = store.Rules();
  s.Known = store.EntrantByDigest(challenger.Digest);
  // For a program the store knows, the recorded author counts towards the limit, not the one given
  // now.
  const std::string author = s.Known ? s.Known->Author : challenger.Author;
  std::vector<std::string> authors;  // the members the challenger's author holds
  std::vector<std::string> digests;
  for (const TMember& m : store.Members()) {
    TEntrant e = store.Entrant(m.Program);
    RefuseMemberCode(challenger, e);
    if (s.Rules.PerAuthor > 0 && e.Author == author) authors.push_back(e.Name);
    TStanding member = MemberStanding(m, e);
    // A result from an earlier pass is kept rather than looked up again. Melee hills have no pair
    // results, so pairs stays empty for them.
    if (s.Known && !s.Rules.Melee && !pairs.contains(PairKey(challenger.Digest, e.Digest)))
      if (const auto p = store.Pair(s.Known->Id, m.Program, s.Rules.Rounds)) pairs[PairKey(challenger.Digest, e.Digest)] = *p;
    digests.push_back(e.Digest);
    // The text is moved out last, after the code check and the standing have used the entrant.
    s.Texts[e.Digest] = std::move(e.Text);
    s.Members.push_back(std::move(member));
  }
  // Texts, pair results and the searches in the ranking go by digest, so two members sharing one
  // would be mistaken for each other.
  store.CheckDistinct(digests);
  // A program that did not get on, against the very members on now, would
  // play nothing new and be ranked as before: its challenge would only age
  // every member.
  if (enter && s.Known && store.Version() >= 2) {
    if (const auto last = store.LastChallengeOf(s.Known->Id); last && !last->Placed) {
      // Compared as sets, so order does not count: 1, 2, 3 then and 3, 1, 2 now refuses the
      // challenge, while 1, 2, 4 now lets it go on.
      const std::vector<std::int64_t> placed = store.PlacedAt(last->Id);
      const std::set<std::int64_t> then(placed.begin(), placed.end());
      std::set<std::int64_t> now;
      for (const TStanding& m : s.Members) now.insert(m.Program);
      if (then == now)
        throw THillError(challenger.File + ": did not get on at challenge " + std::to_string(last->Id) +
                         ", and the members are the same since: it would play nothing new and change nothing");
    }
  }
  if (s.Rules.PerAuthor > 0 && author.empty())
    throw THillError(challenger.File + ": this hill takes at most " + std::to_string(s.Rules.PerAuthor) +
                     " members an author: say who wrote it (--author NAME)");
  // The challenger is not in this count, since a current member was refused above. With a limit of
  // 2, an author holding 2 members is refused and one holding 1 may go on.
  if (s.Rules.PerAuthor > 0 && authors.size() >= static_cast<std::size_t>(s.Rules.PerAuthor)) {
    std::string held;
    for (const std::string& name : authors) held += (held.empty() ? "'" : ", '") + name + "'";
    throw THillError(challenger.File + ": " + author + " already holds " + std::to_string(authors.size()) +
                     " members, the most this hill takes an author (" + held + "): withdraw one first");
  }
  // Ends the read before the rounds, which may take long; nothing was written.
  store.Commit();
  return s;
}

// Ids as a set, so that the members played against and those found at the write compare equal
// whatever their order or standing.
std::set<std::int64_t> ProgramsOf(const std::vector<TStanding>& field) {
  std::set<std::int64_t> ids;
  for (const TStanding& s : field) ids.insert(s.Program);
  return ids;
}

std::set<std::int64_t> ProgramsOf(const std::vector<TMember>& members) {
  std::set<std::int64_t> ids;
  for (const TMember& m : members) ids.insert(m.Program);
  return ids;
}

}  // namespace

// For a source, digest, name and code come from the assembled text, not from the bytes read. Those
// bytes are moved into Source only after assembly has used them.
TChallenger ReadChallenger(const std::string& path, const std::string& author) {
  std::string bytes = ReadProgramFile(path);
  if (!IsSourcePath(path)) return ProgramChallenger(path, std::move(bytes), author);
  const auto source = ReadProgramOrSourceBytes(path, bytes);
  if (!source->Ok()) throw TSourceErrors(source->Errors);
  TChallenger c = ProgramChallenger(path, source->Source->ProgramText(), author);
  c.Source = std::move(bytes);  // its comments and labels, for its page
  return c;
}

std::string ReadProgramFile(const std::string& path) {
  std::string text;
  try {
    // The destructor closes the descriptor on each way out of the block, the throws included.
    struct TOpenFile {
      int Fd;
      ~TOpenFile() { ::close(Fd); }
    } file{OpenRegularFile(path)};
    char buffer[1 << 16];
    for (;;) {
      const ssize_t got = ::read(file.Fd, buffer, sizeof buffer);
      // A read interrupted by a signal has failed without data and is simply tried again.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw TFileError(path, std::strerror(errno));
      if (got == 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
      // Checked after each chunk, so a huge file is given up at most 64 KiB past the limit.
      // Exactly 1048576 bytes still pass.
      if (text.size() > kMaxProgramBytes)
        throw TFileError(path, "too large for a program (a hill takes files of up to 1 MiB)");
    }
  } catch (const TFileError& e) {
    throw THillError(e.Path() + ": " + e.what());
  }
  return text;
}

TChallenger ProgramChallenger(const std::string& path, std::string text, const std::string& author) {
  TChallenger c;
  c.File = path;
  c.Author = author;
  c.Text = std::move(text);
  // Taken from c.Text, because the text parameter has been moved from by now.
  c.Digest = play::BytesDigest(c.Text);
  c.Name = DecodeName(ParseProgram(c.Text)->Name.View());
  c.Code = CodeOf(c.Text);
  return c;
}

// Entries count from 1 to the number ReadProgramBytes returns. Each gives its operation's name, a
// zero byte and four bytes for operands and register flags, so a three-letter operation takes 8
// bytes. The zero byte marks where a name of varying length ends.
std::string CodeOf(const std::string& programText) {
  auto program = std::make_unique<TProgram>();
  const int n = ReadProgramBytes(programText, *program);
  std::string code;
  for (int entry = 1; entry <= n; ++entry) {
    const TInstruction& i = program->Code[entry];
    code += i.Op.View();
    code += '\0';
    for (const auto byte : {static_cast<std::uint8_t>(i.A), static_cast<std::uint8_t>(i.B), i.AIsReg, i.BIsReg})
      code += static_cast<char>(byte);
  }
  return code;
}

std::string HillDate() {
  std::time_t now = std::time(nullptr);
  if (const char* fixed = std::getenv("SOURCE_DATE_EPOCH"); fixed != nullptr && *fixed != '\0') {
    char* end = nullptr;
    const long long seconds = std::strtoll(fixed, &end, 10);
    // The whole value must be a number that is not negative: 86400 gives 1970-01-02 00:00:00,
    // while "12x" or "-5" is ignored and the clock is used.
    if (*end == '\0' && seconds >= 0) now = static_cast<std::time_t>(seconds);
  }
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  return text;
}

// Reads the members in one short transaction and compares afterwards. Challengers are compared
// with members, not with one another.
void RefuseMembersCode(const std::string& hillPath, const std::vector<TChallenger>& challengers) {
  const THillStore store(hillPath, THillStore::TAccess::Read);
  store.BeginRead();
  std::vector<TEntrant> members;
  for (const TMember& m : store.Members()) members.push_back(store.Entrant(m.Program));
  store.Commit();
  for (const TChallenger& c : challengers)
    for (const TEntrant& e : members) RefuseMemberCode(c, e);
}

std::optional<TChallengeOutcome> Challenge(const std::string& hillPath, const TChallenger& challenger,
                                           const TLineUpPlayer& play, bool enter, const TAlsoWrite& alsoWrite) {
  const THillStore store(hillPath, enter ? THillStore::TAccess::Write : THillStore::TAccess::Read);
  const std::unique_ptr<TProgram> newcomer = ParseProgram(challenger.Text);
  TPairResults pairs;  // what the challenger has played, kept while the members change under it
  TChallengeOutcome outcome;
  for (;;) {
    TSnapshot hill = ReadSnapshot(store, challenger, pairs, enter);
    const THillRules& rules = hill.Rules;

    TStanding mine;
    // An id of 0 marks a program the store does not know yet; the write below adds it as an
    // entrant.
    mine.Program = hill.Known ? hill.Known->Id : 0;
    mine.Name = hill.Known ? hill.Known->Name : challenger.Name;
    mine.Author = hill.Known ? hill.Known->Author : challenger.Author;
    mine.Digest = challenger.Digest;
    mine.Since = std::numeric_limits<std::int64_t>::max();  // the newest: last among equals
    std::vector<TStanding> field = hill.Members;
    field.push_back(mine);

    // The rounds still to play: the pairs it has not played, or the whole
    // new field on a melee hill.
    std::vector<std::unique_ptr<TProgram>> programs;
    std::vector<TLineUp> lineUps;
    std::vector<std::string> lineUpOpponents;
    if (rules.Melee && field.size() > 1) {  // a program alone plays no round
      std::vector<std::string> digests;
      for (const TStanding& s : field) digests.push_back(s.Digest);
      // Sorted, so a program's slot depends on the digests in the field and not on who challenges.
      std::sort(digests.begin(), digests.end());
      TLineUp lineUp;
      for (const std::string& d : digests) {
        if (d == challenger.Digest) {
          lineUp.Players.push_back(newcomer.get());
        } else {
          programs.push_back(ParseProgram(hill.Texts[d]));
          lineUp.Players.push_back(programs.back().get());
        }
      }
      lineUp.Digests = digests;
      lineUps.push_back(std::move(lineUp));
      lineUpOpponents = digests;
    } else if (!rules.Melee) {
      for (const TStanding& m : hill.Members) {
        if (pairs.contains(PairKey(challenger.Digest, m.Digest))) continue;
        programs.push_back(ParseProgram(hill.Texts[m.Digest]));
        // The smaller digest plays first and is side A of the pair's result. The tallies below
        // rely on this.
        const bool first = challenger.Digest < m.Digest;
        lineUps.push_back({first ? std::vector<const TProgram*>{newcomer.get(), programs.back().get()}
                                 : std::vector<const TProgram*>{programs.back().get(), newcomer.get()},
                           {challenger.Digest, m.Digest}});
        lineUpOpponents.push_back(m.Digest);
      }
    }
    outcome.Unit = rules.Melee ? "fields" : "pairs";
    outcome.Rounds = rules.Rounds;
    outcome.Melee = rules.Melee;
    const auto results = play(rules, lineUps);
    // Stopped: returns before the write transaction begins.
    if (!results) return std::nullopt;
    // Added up over passes: 5 pairs played, then 1 more against a new member, report 6.
    outcome.LineUpsPlayed += static_cast<int>(lineUps.size());
    outcome.RoundsPlayed += lineUps.size() * static_cast<std::uint64_t>(rules.Rounds);

    if (rules.Melee && !results->empty()) {
      const TLineUpResult& r = (*results)[0];
      for (TStanding& s : field) {
        // The slot in the sorted line-up, since the field itself has the challenger last.
        const auto slot = static_cast<std::size_t>(
            std::find(lineUpOpponents.begin(), lineUpOpponents.end(), s.Digest) - lineUpOpponents.begin());
        const TLineUpResult::TTally& t = r.Players[slot];
        SetMeleeTally(s, {s.Program, t.Wins, t.Draws, t.Losses, t.Survival, t.SurvivalSquares}, rules,
                      static_cast<int>(field.size()));
      }
    } else {
      // A melee field of one also comes here, with no line-ups and no members, so these loops do
      // nothing.
      for (std::size_t i = 0; i < lineUps.size(); ++i) {
        const TLineUpResult& r = (*results)[i];
        // The two ids stay 0 for now, as the challenger may not have one; they are filled in on
        // the copy that is written.
        pairs[PairKey(challenger.Digest, lineUpOpponents[i])] =
            TPairResult{0, 0, r.Players[0].Wins, r.DrawnRounds, r.Players[1].Wins};
      }
      // A copy, so that results between members serve the ranking without entering pairs, which
      // holds the challenger's own.
      TPairResults all = pairs;
      for (const TStanding& a : hill.Members)
        for (const TStanding& b : hill.Members)
          if (a.Digest < b.Digest) {
            const auto p = store.Pair(a.Program, b.Program, rules.Rounds);
            if (!p) throw THillError(hillPath + ": the hill is damaged (two members have not played)");
            all[PairKey(a.Digest, b.Digest)] = *p;
          }
      TallyPairs(field, all, rules.Rounds);
      Rank(field);
      outcome.Ranked = field;
      // The last leave, one at a time; those who stay are scored against
      // those who stay.
      while (field.size() > static_cast<std::size_t>(rules.Size)) {
        // With a size of 10 and 12 programs, this runs twice. The second to leave is the last of
        // the 11 ranked anew, not necessarily the eleventh in Ranked.
        outcome.Left.push_back(field.back());
        field.pop_back();
        TallyPairs(field, all, rules.Rounds);
        Rank(field);
      }
    }
    if (rules.Melee) {
      Rank(field);
      outcome.Ranked = field;
      // Unlike pairs, a melee tally comes from rounds of the whole field and cannot be split by
      // opponent, so one ranking decides all who leave.
      while (field.size() > static_cast<std::size_t>(rules.Size)) {
        outcome.Left.push_back(field.back());
        field.pop_back();
      }
    }
    outcome.Field = static_cast<int>(outcome.Ranked.size());
    outcome.Against.clear();
    for (const TStanding& s : outcome.Ranked)
      if (s.Digest == challenger.Digest) outcome.Mine = s;
    for (const TStanding& m : hill.Members) {
      TAgainst a;
      // The search finds an entry, because Ranked was copied before anyone was dropped.
      a.Opponent = *std::find_if(outcome.Ranked.begin(), outcome.Ranked.end(),
                                 [&](const TStanding& s) { return s.Digest == m.Digest; });
      if (rules.Melee) {
        a.Wins = a.Opponent.Wins;
        a.Draws = a.Opponent.Draws;
        a.Losses = a.Opponent.Losses;
      } else {
        const TPairResult& p = pairs.at(PairKey(challenger.Digest, m.Digest));
        const bool first = challenger.Digest < m.Digest;
        // Turned to the challenger's side: if it has the larger digest and the result is 60 A
        // wins, 10 draws and 30 B wins, it won 30 and lost 60.
        a.Wins = first ? p.AWins : p.BWins;
        a.Draws = p.Draws;
        a.Losses = first ? p.BWins : p.AWins;
      }
      outcome.Against.push_back(std::move(a));
    }
    // An earlier pass may have set a place that no longer holds.
    outcome.Place.reset();
    for (const TStanding& s : field)
      if (s.Digest == challenger.Digest) outcome.Place = s.Place;
    // A challenger that fell off was never a member, so it must not reach RemoveMember below.
    std::erase_if(outcome.Left, [&](const TStanding& s) { return s.Digest == challenger.Digest; });

    if (!enter) {
      // Gives the members the ageing a written challenge would bring; the challenger's age is left
      // as it is.
      for (TStanding& s : field) s.Age += s.Digest == challenger.Digest ? 0 : 1;
      outcome.Standings = field;
      return outcome;
    }

    // Written only if the hill is still the one it played.
    store.BeginWrite();
    try {
      const std::vector<TMember> now = store.Members();
      // Another command may have changed the hill during the rounds, and a ranking against other
      // members must not be written.
      if (ProgramsOf(now) != ProgramsOf(hill.Members)) {
        store.Rollback();
        // Left is appended to, so the next pass would otherwise list this pass's leavers too.
        outcome.Left.clear();
        continue;
      }
      const std::string date = HillDate();
      std::int64_t id = mine.Program;
      if (id == 0) {
        TEntrant entrant;
        entrant.Digest = challenger.Digest;
        entrant.Name = challenger.Name;
        entrant.Author = challenger.Author;
        // Keeps the part after the last slash. Without a slash, rfind gives npos, and adding 1
        // wraps to 0, which keeps the whole name.
        entrant.File = challenger.File.substr(challenger.File.rfind('/') + 1);
        entrant.Text = challenger.Text;
        entrant.Entered = date;
        entrant.Source = challenger.Source;
        id = store.AddEntrant(entrant);
      }
      // Recorded first, because the results and membership changes below refer to its id. The
      // place is provisional until SetPlace.
      const std::int64_t challengeId = store.AddChallenge(id, date, outcome.Place, outcome.Field);
      std::map<std::string, std::int64_t> ids;
      for (const TStanding& s : hill.Members) ids[s.Digest] = s.Program;
      // The standings may still carry 0 for the challenger, so its id is looked up by digest here.
      ids[challenger.Digest] = id;
      if (rules.Melee) {
        std::vector<TMeleeResult> tallies;
        for (const TStanding& s : outcome.Ranked)
          tallies.push_back({ids.at(s.Digest), s.Wins, s.Draws, s.Losses, s.Survival, s.SurvivalSquares});
        store.AddMeleeResults(challengeId, tallies, rules.Survival);
      } else {
        for (const TStanding& m : hill.Members) {
          const auto key = PairKey(challenger.Digest, m.Digest);
          TPairResult p = pairs.at(key);
          p.A = ids.at(key.first);
          p.B = ids.at(key.second);
          store.AddPair(p);
        }
        std::vector<TMeleeResult> against;
        for (const TAgainst& a : outcome.Against) against.push_back({a.Opponent.Program, a.Wins, a.Draws, a.Losses, 0, 0});
        store.AddResults(challengeId, against);
      }
      // Comes before AddMember, so the newcomer is not aged by the challenge that brought it on.
      store.AgeMembers();
      for (const TStanding& s : outcome.Left) store.RemoveMember(s.Program, challengeId, s.Place);
      if (outcome.Place) store.AddMember(id, challengeId);
      // Read back from the store after the changes, so the final place comes from the hill as it
      // will be committed.
      outcome.Standings = CurrentStandings(store, rules);
      for (const TStanding& s : outcome.Standings)
        if (s.Program == id) outcome.Place = s.Place;
      if (outcome.Place) store.SetPlace(challengeId, *outcome.Place);
      NotePlaces(store, challengeId, outcome.Standings);
      // Runs once the places are set and before the commit; if it throws, the whole challenge is
      // rolled back with it.
      if (alsoWrite) alsoWrite(store, challengeId, outcome);
      store.Commit();
    } catch (...) {
      store.Rollback();
      throw;
    }
    return outcome;
  }
}

}  // namespace tavik::hill
