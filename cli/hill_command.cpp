/*
 * Runs the hill commands: makes a hill, sets programs against it, and shows or exports what it
 * holds. RunHill picks a function by verb and turns the hill's errors into usage errors. Show,
 * History and Export gather their data in one read of the store, then print it as text or JSON.
 * Challenges serves both add and score: it checks the input, settles where the results of the
 * line-ups come from, then takes the files one after another. AddReport builds the output of one
 * entered challenge from the same helpers.
 */
#include "cli/hill_command.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <iomanip>
#include <sstream>

#include "cli/hill_report.h"
#include "cli/hill_roster.h"
#include "cli/output_text.h"
#include "cli/tool.h"
#include "core/name_text.h"
#include "core/random.h"
#include "hill/challenge.h"
#include "files/file_error.h"
#include "files/output_file.h"
#include "hill/output_folder.h"
#include "hill/shares.h"
#include "hill/site.h"
#include "hill/standings.h"
#include "play/fixed_text.h"

namespace tavik::cli {

namespace {

using hill::TStanding;

Json RulesJson(const hill::THillRules& r) {
  Json delays = Json::object();
  for (const TOpcode op : kAllOpcodes) delays[std::string(OpcodeName(op))] = r.Delays[op];
  Json json = {{"size", r.Size}, {"rounds", r.Rounds}, {"grid", r.Grid}, {"cycle_limit", r.CycleLimit},
               {"seed", r.Seed}, {"delays", delays}};
  // These keys appear only when they apply: no melee key means a hill of pairs, and no per_author
  // key means no cap on an author's members.
  if (r.Melee) json["melee"] = true;
  if (r.Melee) json["scoring"] = r.Survival ? "survival" : "wins";
  if (r.PerAuthor > 0) json["per_author"] = r.PerAuthor;
  return json;
}

std::string RulesText(const hill::THillRules& r) {
  std::ostringstream line;
  line << (r.Melee ? "melee hill" : "hill of pairs") << ", size " << r.Size << ", " << r.Rounds
       << (r.Melee ? " rounds a field" : " rounds a pair") << ", grid " << r.Grid << ", cycle limit " << r.CycleLimit
       << ", seed " << r.Seed;
  if (r.Melee) line << (r.Survival ? ", scored by survival" : ", scored by wins");
  if (r.PerAuthor > 0) line << ", at most " << r.PerAuthor << " members an author";
  line << '\n';
  // DelaysLine ends its own line or returns nothing, so the text stays whole lines either way.
  // Here the source it names is the hill, not a settings file.
  return line.str() + DelaysLine(r.Delays, "the hill's rules");
}

std::string Score(double score) { return play::FixedText(score, 1); }

// The scores go through their printed form and back to a number, so JSON carries the same rounded
// value as the table, not the full double.
Json MemberJson(const TStanding& s, bool sharedName) {
  Json json = {{"place", s.Place},         {"name", s.Name},   {"author", JsonText(s.Author)},
               {"digest", s.Digest},       {"score", std::stod(Score(s.Score()))},
               {"score_margin", std::stod(Score(s.Margin()))},
               {"wins", s.Wins},           {"draws", s.Draws}, {"losses", s.Losses},
               {"age", s.Age},             {"entered", s.Entered}};
  if (sharedName) json["name_shared"] = true;
  return json;
}

Json MembersJson(const std::vector<TStanding>& standings) {
  // SharedNames gives digests, not names, so each member is looked up by its digest.
  const std::vector<std::string> shared = SharedNames(standings);
  Json list = Json::array();
  for (const TStanding& s : standings)
    list.push_back(MemberJson(s, std::find(shared.begin(), shared.end(), s.Digest) != shared.end()));
  return list;
}

// Names and authors are shown through InlineText (authors by AuthorText),
// so that neither can start a line (a forged row) or turn a row around;
// widths are of that.

// --author as a table shows it: on one line, in a column of its own.
constexpr std::size_t kMaxAuthor = 40;
// An empty author passes and is later shown as "-". The limit counts display columns, not bytes,
// so a name with multi-byte letters is not cut short by its encoding.
void CheckAuthor(const std::string& author) {
  if (author.empty() || (IsPrintableText(author) && DisplayWidth(author) <= kMaxAuthor)) return;
  throw TUsageError("--author: at most " + std::to_string(kMaxAuthor) +
                    " printable characters on one line (no control or bidi characters), not '" + InlineText(author) + "'");
}

// The standings as a table; marked, when given, is the program to point at.
std::string StandingsText(const std::vector<TStanding>& standings, const std::string& marked = "") {
  std::size_t nameWidth = 12, authorWidth = 8;  // as wide as the longest, and a gap
  for (const TStanding& s : standings) {
    nameWidth = std::max(nameWidth, DisplayWidth(InlineText(s.Name)) + 2);
    authorWidth = std::max(authorWidth, DisplayWidth(AuthorText(s.Author)) + 2);
  }
  const std::vector<std::string> shared = SharedNames(standings);
  std::ostringstream out;
  out << std::left << std::setw(7) << "place" << PadRight("name", nameWidth) << PadRight("author", authorWidth) << std::right
      << std::setw(12) << "score" << std::setw(7) << "wins" << std::setw(7) << "draws" << std::setw(8) << "losses"
      << std::setw(5) << "age" << "  entered\n";
  for (const TStanding& s : standings) {
    // The mark is compared by digest, so another member with the same name does not get the star.
    // With the default empty mark no row is meant to be pointed at.
    const std::string place = std::to_string(s.Place) + (s.Digest == marked ? " *" : "");
    // Names and authors go through PadRight, which pads by display width, while setw counts bytes.
    // The plus-minus sign in the score takes two bytes in UTF-8 but one column, so 13 here lines
    // up with the 12 of the heading.
    out << std::left << std::setw(7) << place << PadRight(InlineText(s.Name), nameWidth)
        << PadRight(AuthorText(s.Author), authorWidth) << std::right << std::setw(13) << ScoreWithMargin(s) << std::setw(7)
        << s.Wins << std::setw(7) << s.Draws << std::setw(8) << s.Losses << std::setw(5) << s.Age << "  "
        << (s.Entered.empty() ? "-" : InlineText(s.Entered)) << '\n';
  }
  if (standings.empty()) out << "(no members yet)\n";
  // A name another member shares: which is which, by author and date.
  if (!shared.empty()) {
    out << "members that show the same name:";
    std::string sep = " ";
    for (const TStanding& s : standings)
      if (std::find(shared.begin(), shared.end(), s.Digest) != shared.end()) {
        // Place, author, date and the first 19 characters of the digest are given together, since
        // the name alone cannot tell these members apart.
        out << sep << "place " << s.Place << " '" << InlineText(s.Name) << "' by " << AuthorText(s.Author) << ", entered "
            << (s.Entered.empty() ? "-" : InlineText(s.Entered)) << " (" << s.Digest.substr(0, 19) << ")";
        sep = "; ";
      }
    out << '\n';
  }
  return out.str();
}

std::string LeftText(const std::vector<TStanding>& left) {
  std::string text;
  for (const TStanding& s : left) text += (text.empty() ? "" : ", ") + InlineText(s.Name) + " (ranked " + std::to_string(s.Place) + ")";
  return text;
}

Json LeftJson(const std::vector<TStanding>& left) {
  Json list = Json::array();
  for (const TStanding& s : left) list.push_back({{"name", s.Name}, {"digest", s.Digest}, {"place", s.Place}});
  return list;
}

// The place a challenger took (or would take), or why it is not on.
std::string ResultText(const hill::TChallengeOutcome& o, const hill::TChallenger& c, bool enter) {
  std::ostringstream line;
  line << InlineText(c.Name) << ": ";
  // With a place, the challenger is one of the new standings, so their number is the total.
  if (o.Place) line << (enter ? "took place " : "would take place ") << *o.Place << " of " << o.Standings.size();
  else {
    // Without a place the rank is looked up by digest in Ranked, which is kept apart from
    // Standings. If the challenger is not listed there, the rank prints as 0.
    const auto it = std::find_if(o.Ranked.begin(), o.Ranked.end(), [&](const TStanding& s) { return s.Digest == c.Digest; });
    line << (enter ? "did not get on" : "would not get on") << " (ranked " << (it != o.Ranked.end() ? it->Place : 0)
         << " of " << o.Field << ")";
  }
  if (!o.Left.empty()) line << "; " << (enter ? "left: " : "would push off: ") << LeftText(o.Left);
  // The first challenge to an empty hill plays nothing, so this line stands in for a score that no
  // round backs.
  if (o.Mine.Rounds() == 0) line << "\n  no rounds played: the hill had nobody to play\n";
  else
    line << "\n  score " << ScoreWithMargin(o.Mine) << " (" << o.Mine.Wins << " wins, " << o.Mine.Draws << " draws, "
         << o.Mine.Losses << " losses)\n";
  return line.str();
}

std::string StatsText(const hill::TChallengeOutcome& o, double seconds) {
  std::ostringstream stats;
  stats << "  " << o.LineUpsPlayed << ' ' << o.Unit << " played, " << o.RoundsPlayed << " rounds, " << std::fixed
        << std::setprecision(3) << seconds << " s\n";
  return stats.str();
}

// One challenge in add --json: where it went, and how it did against each.
Json ChallengeItem(const hill::TChallengeOutcome& o, const hill::TChallenger& c, double seconds) {
  // The place is null when the challenger did not get on, so the key is there in both cases. The
  // score and its margin are added last by AddScore, rounded as in the text report.
  Json item = {{"file", JsonText(c.File)},
               {"name", c.Name},
               {"digest", c.Digest},
               {"place", o.Place ? Json(*o.Place) : Json(nullptr)},
               {"field", o.Field},
               {"left", LeftJson(o.Left)},
               {"wins", o.Mine.Wins},
               {"draws", o.Mine.Draws},
               {"losses", o.Mine.Losses},
               {"against", AgainstJson(o.Against, o.Rounds, o.Melee)},
               {"played", o.LineUpsPlayed},
               {"rounds", o.RoundsPlayed},
               {"seconds", seconds}};
  AddScore(item, o.Mine);
  return item;
}

// A challenge's report as add prints it, before the standings.
std::string ReportText(const hill::TChallengeOutcome& o, const hill::TChallenger& c, bool enter, double seconds) {
  return ResultText(o, c, enter) + AgainstText(o.Against, o.Rounds, o.Melee) + StatsText(o, seconds);
}


// Only THillError is translated. A TUsageError thrown inside passes through as it is, and
// decltype(auto) hands back just what the action returns.
template <class Action>
decltype(auto) HillErrorsAsUsage(Action&& action) {
  try {
    return action();
  } catch (const hill::THillError& e) {
    throw TUsageError(e.what());
  }
}

void New(const THillOptions& o, const TEmit& emit) {
  // Checked before anything is created, so a refused size leaves no hill behind.
  if (o.Melee && o.Size > hill::kMaxMeleeSize)
    throw TUsageError("--size: a melee field shares one arena, so a melee hill holds at most " +
                      std::to_string(hill::kMaxMeleeSize) + " members");
  std::string settings;
  // This game is never played: it is set up to work out the grid and delays from the options and
  // the settings file. They are copied into the rules, and the rules go into the store. Show and
  // History read them back from there, so a later edit of the settings file does not reach a hill
  // already made.
  const auto setup = NewGame(o.Game, &settings);
  hill::THillRules rules;
  rules.Melee = o.Melee;
  rules.Size = o.Size;
  rules.Rounds = o.Rounds;
  rules.Grid = setup->GridSize;
  rules.CycleLimit = o.CycleLimit;
  rules.Delays = setup->OpcodeDelay;
  // A seed drawn here becomes part of the rules and is printed with them, so a hill made without
  // --seed still has one fixed, known seed.
  rules.Seed = o.Seed ? *o.Seed : ClockSeed();
  rules.Survival = o.Melee;  // a melee hill made now scores by survival
  rules.PerAuthor = o.PerAuthor;
  hill::THillStore::Create(o.Hill, rules, hill::HillDate());
  if (o.Json) emit(Dump({{"hill", RulesJson(rules)}}));
  else emit("new " + RulesText(rules));
}

// Returns true when the run was stopped before its end. With enter the hill takes each result;
// without it the same play only tells what would happen.
bool Challenges(const THillOptions& o, const TEmit& emit, bool enter) {
  // Every file is read before the first challenge: a missing one stops
  // nothing half way.
  if (enter) CheckAuthor(o.Author);
  // The loop below compares each program with those before it, by code and not by path. Given
  // a.prg, b.prg and a.prg, i = 2 meets j = 0 and the error reads "a.prg: given twice". For
  // different paths the message tells equal digests from programs that share only their code.
  std::vector<hill::TChallenger> challengers;
  for (const std::string& file : o.Files) challengers.push_back(hill::ReadChallenger(file, o.Author));
  // A program challenges once a command: the same file (or the same code)
  // again would play nothing new yet age every member.
  for (std::size_t i = 0; i < challengers.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (challengers[i].Code == challengers[j].Code)
        throw TUsageError(challengers[i].File + ": " +
                          (challengers[i].File == challengers[j].File ? std::string("given twice")
                           : challengers[i].Digest == challengers[j].Digest
                               ? "the same program as " + challengers[j].File + ", given before it"
                               : "the same code as " + challengers[j].File + ", given before it") +
                          ": a program challenges once an add (nothing was played)");
  // Done before any round is played, and for score as well as add. A run that plays only a share
  // skips it.
  if (o.Shard == 0) hill::RefuseMembersCode(o.Hill, challengers);
  // "pairs" is only the starting unit: whether the hill is melee is known once its rules arrive,
  // and the player below then sets the unit on its own copy.
  hill::TPlayControl control{o.Threads, o.Progress, "pairs", o.Stop};
  if (o.Verify && o.Records.empty()) throw TUsageError("--verify checks the shares that --records enters: give them");
  // Any one of the share options brings in all the rules for shares. The code after this relies on
  // them: it takes the first challenger alone and reads RoundsOut without testing it.
  if (o.Shard > 0 || o.RoundsOut || !o.Records.empty()) {
    if (challengers.size() != 1) throw TUsageError("a challenge in shares is one program's: give one file");
    if (o.Shard > 0 && !o.Records.empty()) throw TUsageError("--shard plays a share, --records enters them: not both");
    // Both must be given or neither. For example, --rounds-out alone compares false with true and
    // is refused, as is --shard alone.
    if ((o.Shard > 0) != o.RoundsOut.has_value())
      throw TUsageError("--shard I/N and --rounds-out FILE go together: the share's records go to the file");
  }
  if (o.Shard > 0) {
    try {
      // Done before the play, so that the records cannot be written over the hill or the program
      // they come from. The file error is turned into a usage error here because HillErrorsAsUsage
      // catches only the hill's own errors.
      RefuseInputAsOutput(*o.RoundsOut, {o.Hill, o.Files[0]});
    } catch (const TFileError& e) {
      throw TUsageError(e.Path() + ": " + e.what());
    }
    // ShareWriter reports through this flag whether the share was played. The outcome of Challenge
    // is dropped, as one share alone gives no result for the whole challenge.
    bool played = false;
    const auto started = std::chrono::steady_clock::now();
    // The last argument is false, so the hill is not changed: the share's rounds go to the file
    // and are entered later through --records.
    hill::Challenge(o.Hill, challengers[0], hill::ShareWriter(challengers[0].Digest, o.Shard, o.Shards, *o.RoundsOut,
                                                              control, played), false);
    // A share not played to its end counts as stopped, and nothing is printed for it.
    if (!played) return true;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::ostringstream text;
    text << InlineText(challengers[0].Name) << ": share " << o.Shard << " of " << o.Shards << " played in " << std::fixed
         << std::setprecision(3) << seconds << " s, its rounds written to " << InlineText(*o.RoundsOut)
         << " (the hill is unchanged)\n";
    emit(o.Json ? Dump({{"file", JsonText(o.Files[0])}, {"name", challengers[0].Name}, {"shard", {o.Shard, o.Shards}},
                        {"rounds_out", JsonText(*o.RoundsOut)}, {"seconds", seconds}})
                : text.str());
    return false;
  }
  // Challenge asks this function for the results of its line-ups and need not know whether they
  // are played now or read from records. The records are tied to the challenger by its digest.
  // Without --verify a default TVerify applies.
  const hill::TLineUpPlayer play =
      !o.Records.empty() ? hill::ShareReader(o.Records, challengers[0].Digest, o.Verify.value_or(play::TVerify{}), o.Threads.value_or(0))
                         : hill::TLineUpPlayer([&](const hill::THillRules& rules, const std::vector<hill::TLineUp>& lineUps)
                                                   -> std::optional<std::vector<hill::TLineUpResult>> {
                             hill::TPlayControl here = control;
                             here.Unit = rules.Melee ? "fields" : "pairs";
                             auto results = hill::PlayLineUps(rules, lineUps, here);
                             // A stop can cut the play short, so whatever came back is thrown
                             // away. The empty value makes Challenge return no outcome, which ends
                             // the loop over the files below.
                             if (o.Stop != nullptr && o.Stop->load()) return std::nullopt;
                             return results;
                           });
  Json list = Json::array();
  std::vector<TStanding> last;
  bool stopped = false;
  // Once a challenge is entered, output that cannot be written (a closed
  // pipe, a full disk) loses its report, not the challenge: said so, lest a
  // retry be taken for a second try at it. No further file is played, as
  // its result could not be told either.
  std::size_t entered = 0;  // the challenges entered so far, from the first
  // Output goes through here once challenges may have been entered. The lambda holds entered by
  // reference, so it sees the count as it stands when the output fails.
  const auto report = [&](std::string_view text) {
    try {
      emit(text);
    } catch (const TOutputError& e) {
      // Nothing has been entered yet, so the plain output error tells the whole story. This is
      // also the case for score, where entered stays 0.
      if (entered == 0) throw;
      const auto names = [&](std::size_t from, std::size_t to) {
        std::string files;
        for (std::size_t i = from; i < to; ++i) files += (files.empty() ? "" : ", ") + challengers[i].File;
        return files;
      };
      const bool one = entered == 1;
      // The first entered files are named as held by the hill and the rest as not played. With
      // a.prg, b.prg and c.prg, a failure while reporting the first gives entered = 1: a.prg was
      // entered, and b.prg and c.prg are listed as not played.
      std::string line = names(0, entered) + (one ? ": the challenge was entered (the hill holds it); only its"
                                                         : ": the challenges were entered (the hill holds them); only their") +
                         " report was lost: cannot write the output: " + e.what();
      if (entered < challengers.size()) line += "; not played: " + names(entered, challengers.size());
      throw TUsageError(line);
    }
  };
  // Files are taken in the order given, and a stop leaves the ones after it untried. Those already
  // entered stay entered.
  for (const hill::TChallenger& c : challengers) {
    const auto started = std::chrono::steady_clock::now();
    const auto outcome = hill::Challenge(o.Hill, c, play, enter);
    if (!outcome) {
      stopped = true;
      break;
    }
    // Counted before its report is written. Counted later, a failed write would name this
    // challenge as not played although the hill already holds it, and invite a second try.
    if (enter) ++entered;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (o.Json) {
      Json item = ChallengeItem(*outcome, c, seconds);
      // Under score each file has standings of its own, as if it alone had entered, so they go
      // with its item. Under add the hill moves on with each file, and only the final standings
      // are given, once, at the end.
      if (!enter) item["members"] = MembersJson(outcome->Standings);
      list.push_back(item);
    } else {
      report(ReportText(*outcome, c, enter, seconds));
      // The direct emit is enough here: nothing is entered under score, so report would only pass
      // the same error on.
      if (!enter) emit(StandingsText(outcome->Standings, c.Digest) + "\n");
    }
    // Kept for add, which shows the standings after the last challenge that was finished.
    last = outcome->Standings;
  }
  if (o.Json) {
    // JSON is one document, so it is written only when the loop has ended, also after a stop. Text
    // reports have gone out one by one by then.
    Json document = {{enter ? "challenges" : "scores", list}};
    if (enter) document["members"] = MembersJson(last);
    if (stopped) document["stopped"] = true;
    report(Dump(document));
  } else if (enter && !last.empty()) {
    // No standings are printed when the run was stopped before its first challenge was finished,
    // as there is no outcome to take them from.
    report("\n" + StandingsText(last));
  }
  if (stopped && !o.Json) report("stopped: the challenge under way was not entered; the hill is as it was before it\n");
  return stopped;
}

void Show(const THillOptions& o, const TEmit& emit) {
  const hill::THillStore store(o.Hill, hill::THillStore::TAccess::Read);
  // Rules and standings are read between BeginRead and Commit so that both describe the same state
  // of the hill, even if a challenge is entered meanwhile. The output is made after that, so slow
  // writing does not hold the read open.
  store.BeginRead();
  const hill::THillRules rules = store.Rules();
  const std::vector<TStanding> standings = hill::CurrentStandings(store, rules);
  store.Commit();
  if (o.Json) emit(Dump({{"hill", RulesJson(rules)}, {"members", MembersJson(standings)}}));
  else emit(RulesText(rules) + StandingsText(standings));
}

void History(const THillOptions& o, const TEmit& emit) {
  const hill::THillStore store(o.Hill, hill::THillStore::TAccess::Read);
  store.BeginRead();
  const hill::THillRules rules = store.Rules();
  const std::vector<hill::TChallengeRecord> history = store.History();
  // Each program the history mentions, by its id. The code below looks programs up with at(),
  // which throws for an id not collected here, so a new use of an id must also be gathered in this
  // loop.
  std::map<std::int64_t, hill::TEntrant> programs;
  // The ids come from three places: the challenger, the members it pushed off and the programs it
  // played. The contains test spares the store a second read of the same program.
  for (const auto& c : history) {
    if (!programs.contains(c.Program)) programs.emplace(c.Program, store.Entrant(c.Program));
    for (const auto& [left, place] : c.Left)
      if (!programs.contains(left)) programs.emplace(left, store.Entrant(left));
    for (const auto& r : c.Results)
      if (!programs.contains(r.Program)) programs.emplace(r.Program, store.Entrant(r.Program));
  }
  store.Commit();
  // What each challenge played, as the report of add gave it.
  const auto results = [&](const hill::TChallengeRecord& c) {
    std::vector<hill::TAgainst> against;
    for (const hill::TMeleeResult& r : c.Results) {
      // A melee record has a row for the challenger too, which is not its own opponent.
      if (rules.Melee && r.Program == c.Program) continue;
      hill::TAgainst a;
      a.Opponent.Program = r.Program;
      a.Opponent.Name = programs.at(r.Program).Name;
      a.Opponent.Digest = programs.at(r.Program).Digest;
      // The field size is the number of all rows, the skipped one included: five rows give four
      // opponents but a field of five. A hill of pairs needs no tally here, since AgainstJson
      // works out the score from the wins, draws and losses.
      if (rules.Melee) hill::SetMeleeTally(a.Opponent, r, rules, static_cast<int>(c.Results.size()));
      a.Wins = r.Wins;
      a.Draws = r.Draws;
      a.Losses = r.Losses;
      against.push_back(std::move(a));
    }
    return against;
  };
  if (o.Json) {
    Json list = Json::array();
    for (const auto& c : history) {
      const hill::TEntrant& p = programs.at(c.Program);
      Json left = Json::array();
      for (const auto& [id, place] : c.Left)
        left.push_back({{"name", programs.at(id).Name}, {"digest", programs.at(id).Digest}, {"place", place}});
      Json item = {{"number", c.Id},
                   {"date", c.Date},
                   {"name", p.Name},
                   {"author", JsonText(p.Author)},
                   {"digest", p.Digest},
                   {"place", c.Place ? Json(*c.Place) : Json(nullptr)},
                   {"field", c.Field},
                   {"left", left}};
      if (c.Withdrawal) item["withdrawn"] = true;
      // A record without a score gets none of the keys set here, so a reader must expect them to
      // be missing.
      if (const auto score = hill::ChallengeScore(c, rules)) {
        AddScore(item, *score);
        item["wins"] = score->Wins;
        item["draws"] = score->Draws;
        item["losses"] = score->Losses;
        Json against = AgainstJson(results(c), rules.Rounds, rules.Melee);
        for (Json& a : against) a.erase("place");  // the places are those of today, not of then
        item["against"] = against;
      }
      list.push_back(item);
    }
    emit(Dump({{"challenges", list}}));
    return;
  }
  // The widths are taken over all gathered programs, opponents included, so the challenger column
  // can be wider than its own names need.
  std::size_t nameWidth = 12, authorWidth = 8;
  for (const auto& [id, p] : programs) {
    nameWidth = std::max(nameWidth, DisplayWidth(InlineText(p.Name)) + 2);
    authorWidth = std::max(authorWidth, DisplayWidth(AuthorText(p.Author)) + 2);
  }
  std::ostringstream out;
  out << std::right << std::setw(4) << "#" << "  " << std::left << std::setw(21) << "date (UTC)"
      << PadRight("challenger", nameWidth) << PadRight("author", authorWidth) << std::setw(16) << "result"
      << std::setw(14) << "score" << "left\n";
  for (const auto& c : history) {
    const hill::TEntrant& p = programs.at(c.Program);
    // Withdrawal is tested first, since such a record is not a challenge that took or missed a
    // place.
    const std::string result = c.Withdrawal ? "withdrawn"
                               : c.Place    ? "place " + std::to_string(*c.Place)
                                            : "did not get on";
    const auto score = hill::ChallengeScore(c, rules);
    std::string left;
    for (const auto& [id, place] : c.Left)
      left += (left.empty() ? "" : ", ") + InlineText(programs.at(id).Name) + " (ranked " + std::to_string(place) + ")";
    // The score is padded by PadRight and not setw, as its plus-minus sign is two bytes but one
    // column. It then fills the same 14 columns as its heading.
    out << std::right << std::setw(4) << c.Id << "  " << std::left << std::setw(21) << InlineText(c.Date)
        << PadRight(InlineText(p.Name), nameWidth) << PadRight(AuthorText(p.Author), authorWidth) << std::setw(16) << result
        << PadRight(score ? ScoreWithMargin(*score) : "-", 14) << left << '\n';
    if (score) {
      std::string line;
      // One entry an opponent, as in "name 3-1-2" for 3 wins, 1 draw and 2 losses.
      for (const hill::TAgainst& a : results(c))
        line += (line.empty() ? "" : ", ") + InlineText(a.Opponent.Name) + " " + std::to_string(a.Wins) + "-" +
                std::to_string(a.Draws) + "-" + std::to_string(a.Losses);
      if (!line.empty()) out << (rules.Melee ? "      the field (w-d-l): " : "      against (w-d-l): ") << line << '\n';
    }
  }
  if (history.empty()) out << "(no challenges yet)\n";
  emit(out.str());
}

// A file name from a program's name: letters, digits, '-' and '_' as they
// are, anything else '_'.
std::string FileName(int place, const std::string& name) {
  // Place 3 and the name "My Bot!" give "03-My_Bot_.prg". An empty name becomes "program". The
  // place is padded to two digits, so names sort by place up to 99.
  std::string safe;
  // The cast matters: isalnum is undefined for negative values, which bytes above 127 have where
  // char is signed.
  for (const char ch : name) safe += std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_' ? ch : '_';
  std::ostringstream out;
  out << std::setw(2) << std::setfill('0') << place << '-' << (safe.empty() ? "program" : safe) << ".prg";
  return out.str();
}

void Export(const THillOptions& o, const TEmit& emit) {
  const hill::THillStore store(o.Hill, hill::THillStore::TAccess::Read);
  // Everything is read before the folder is touched, in one read, so the texts belong to these
  // very standings.
  store.BeginRead();
  const hill::THillRules rules = store.Rules();
  const std::vector<TStanding> standings = hill::CurrentStandings(store, rules);
  std::vector<hill::TEntrant> entrants;
  // Filled in the order of the standings: the loop below uses one index for both lists, so neither
  // may be sorted or filtered alone.
  for (const TStanding& s : standings) entrants.push_back(store.Entrant(s.Program));
  store.Commit();
  // A member that has left takes its file with it: match DIR/*.prg plays
  // the hill as it is now.
  hill::TOutputFolder folder(o.Dir, hill::kExportList, {o.Hill});
  Json files = Json::array();
  std::string text;
  for (std::size_t i = 0; i < standings.size(); ++i) {
    const std::string name = FileName(standings[i].Place, standings[i].Name);
    folder.Add(name, entrants[i].Text);
    files.push_back({{"place", standings[i].Place}, {"file", JsonText(name)}, {"digest", entrants[i].Digest}});
    text += name + "\n";
  }
  // The list is printed only after this, so a folder that could not be completed is not reported
  // as written.
  folder.Commit();
  emit(o.Json ? Dump({{"files", files}}) : text);
}

void Site(const THillOptions& o, const TEmit& emit) {
  const hill::THillStore store(o.Hill, hill::THillStore::TAccess::Read);
  const std::vector<std::string> pages = hill::WriteSite(store, o.Dir);
  if (o.Json) {
    Json list = Json::array();
    for (const std::string& page : pages) list.push_back(page);
    emit(Dump({{"pages", list}}));
  } else {
    // WriteSite returns pages and program files in one list, told apart here by their ending. Of
    // 12 names with 9 ending in .prg, the line says 3 pages and 9 program files. The count is
    // signed, hence the cast before it is taken from the size.
    const auto programs = std::count_if(pages.begin(), pages.end(), [](const std::string& p) { return p.ends_with(".prg"); });
    emit(std::to_string(pages.size() - static_cast<std::size_t>(programs)) + " pages and " + std::to_string(programs) +
         " program files written to " + InlineText(o.Dir) + "/ (open index.html)\n");
  }
}

}  // namespace

// Gives the text and the JSON that Challenges prints for an add of one file: the report, an empty
// line and the standings, or one document with a single challenge. A change to the output of add
// has to be made in both places.
std::pair<std::string, std::string> AddReport(const hill::TChallengeOutcome& o, const hill::TChallenger& c,
                                              double seconds) {
  const std::string text = ReportText(o, c, true, seconds) + "\n" + StandingsText(o.Standings);
  const Json document = {{"challenges", Json::array({ChallengeItem(o, c, seconds)})},
                         {"members", MembersJson(o.Standings)}};
  return {text, Dump(document)};
}

// The output goes through emit, so Output stays empty in the result. Only add and score can report
// a stop. The last branch takes whatever verb is left, so the verb must be checked before the
// call.
THillResult RunHill(const THillOptions& options, const TEmit& emit) {
  return HillErrorsAsUsage([&]() -> THillResult {
    if (options.Verb == "new") New(options, emit);
    else if (options.Verb == "add") return {"", Challenges(options, emit, true)};
    else if (options.Verb == "score") return {"", Challenges(options, emit, false)};
    else if (options.Verb == "show") Show(options, emit);
    else if (options.Verb == "history") History(options, emit);
    else if (options.Verb == "export") Export(options, emit);
    else if (options.Verb == "withdraw") WithdrawMember(options, emit);
    else if (options.Verb == "programs") Programs(options, emit);
    else Site(options, emit);
    return {};
  });
}

}  // namespace tavik::cli
