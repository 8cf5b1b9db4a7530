#include "cli/hill_command.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <iomanip>
#include <sstream>

#include "cli/output_text.h"
#include "cli/program_lint.h"
#include "core/host.h"
#include "hill/challenge.h"
#include "files/file_error.h"
#include "files/output_file.h"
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
  if (r.Melee) json["melee"] = true;
  return json;
}

std::string RulesText(const hill::THillRules& r) {
  std::ostringstream line;
  line << (r.Melee ? "melee hill" : "hill of pairs") << ", size " << r.Size << ", " << r.Rounds
       << (r.Melee ? " rounds a field" : " rounds a pair") << ", grid " << r.Grid << ", cycle limit " << r.CycleLimit
       << ", seed " << r.Seed << '\n';
  return line.str() + DelaysLine(r.Delays, "the hill's rules");
}

std::string Score(double score) { return play::FixedText(score, 1); }

Json MemberJson(const TStanding& s) {
  return {{"place", s.Place},         {"name", s.Name},   {"author", JsonText(s.Author)},
          {"digest", s.Digest},       {"score", std::stod(Score(s.Score()))},
          {"wins", s.Wins},           {"draws", s.Draws}, {"losses", s.Losses},
          {"age", s.Age},             {"entered", s.Entered}};
}

Json MembersJson(const std::vector<TStanding>& standings) {
  Json list = Json::array();
  for (const TStanding& s : standings) list.push_back(MemberJson(s));
  return list;
}

std::string Author(const std::string& author) { return author.empty() ? "-" : author; }

// The standings as a table; marked, when given, is the program to point at.
std::string StandingsText(const std::vector<TStanding>& standings, const std::string& marked = "") {
  std::size_t nameWidth = 12, authorWidth = 8;  // as wide as the longest, and a gap
  for (const TStanding& s : standings) {
    nameWidth = std::max(nameWidth, DisplayWidth(s.Name) + 2);
    authorWidth = std::max(authorWidth, DisplayWidth(Author(s.Author)) + 2);
  }
  std::ostringstream out;
  out << std::left << std::setw(7) << "place" << PadRight("name", nameWidth) << PadRight("author", authorWidth) << std::right
      << std::setw(6) << "score" << std::setw(7) << "wins" << std::setw(7) << "draws" << std::setw(8) << "losses"
      << std::setw(5) << "age" << "  entered\n";
  for (const TStanding& s : standings) {
    const std::string place = std::to_string(s.Place) + (s.Digest == marked ? " *" : "");
    out << std::left << std::setw(7) << place << PadRight(s.Name, nameWidth) << PadRight(Author(s.Author), authorWidth)
        << std::right
        << std::setw(6) << Score(s.Score()) << std::setw(7) << s.Wins << std::setw(7) << s.Draws << std::setw(8)
        << s.Losses << std::setw(5) << s.Age << "  " << (s.Entered.empty() ? "-" : s.Entered) << '\n';
  }
  if (standings.empty()) out << "(no members yet)\n";
  return out.str();
}

std::string LeftText(const std::vector<TStanding>& left) {
  std::string text;
  for (const TStanding& s : left) text += (text.empty() ? "" : ", ") + s.Name + " (ranked " + std::to_string(s.Place) + ")";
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
  line << c.Name << ": ";
  if (o.Place) line << (enter ? "took place " : "would take place ") << *o.Place << " of " << o.Standings.size();
  else {
    const auto it = std::find_if(o.Ranked.begin(), o.Ranked.end(), [&](const TStanding& s) { return s.Digest == c.Digest; });
    line << (enter ? "did not get on" : "would not get on") << " (ranked " << (it != o.Ranked.end() ? it->Place : 0)
         << " of " << o.Field << ")";
  }
  if (!o.Left.empty()) line << "; " << (enter ? "left: " : "would push off: ") << LeftText(o.Left);
  line << '\n';
  return line.str();
}

// A challenger as every command takes a program: a program file by its
// bytes, a source (.tas) by the program file it assembles to, so that the
// two are the same member.
hill::TChallenger ReadChallenger(const std::string& file, const std::string& author) {
  if (!IsSourcePath(file)) return hill::ReadChallenger(file, author);
  return hill::ProgramChallenger(file, ReadProgramInput(file)->Source->ProgramText(), author);
}

// One challenge in add --json.
Json ChallengeItem(const hill::TChallengeOutcome& o, const hill::TChallenger& c, double seconds) {
  return {{"file", JsonText(c.File)},
          {"name", c.Name},
          {"digest", c.Digest},
          {"place", o.Place ? Json(*o.Place) : Json(nullptr)},
          {"field", o.Field},
          {"left", LeftJson(o.Left)},
          {"played", o.LineUpsPlayed},
          {"rounds", o.RoundsPlayed},
          {"seconds", seconds}};
}

std::string StatsText(const hill::TChallengeOutcome& o, double seconds) {
  std::ostringstream stats;
  stats << "  " << o.LineUpsPlayed << ' ' << o.Unit << " played, " << o.RoundsPlayed << " rounds, " << std::fixed
        << std::setprecision(3) << seconds << " s\n";
  return stats.str();
}

template <class Action>
decltype(auto) HillErrorsAsUsage(Action&& action) {
  try {
    return action();
  } catch (const hill::THillError& e) {
    throw TUsageError(e.what());
  }
}

void New(const THillOptions& o, const TEmit& emit) {
  if (o.Melee && o.Size > hill::kMaxMeleeSize)
    throw TUsageError("--size: a melee field shares one arena, so a melee hill holds at most " +
                      std::to_string(hill::kMaxMeleeSize) + " members");
  std::string settings;
  const auto setup = NewGame(o.Game, &settings);
  hill::THillRules rules;
  rules.Melee = o.Melee;
  rules.Size = o.Size;
  rules.Rounds = o.Rounds;
  rules.Grid = setup->GridSize;
  rules.CycleLimit = o.CycleLimit;
  rules.Delays = setup->OpcodeDelay;
  rules.Seed = o.Seed ? *o.Seed : ClockSeed();
  hill::THillStore::Create(o.Hill, rules, hill::HillDate());
  if (o.Json) emit(Dump({{"hill", RulesJson(rules)}}));
  else emit("new " + RulesText(rules));
}

bool Challenges(const THillOptions& o, const TEmit& emit, bool enter) {
  // Every file is read before the first challenge: a missing one stops
  // nothing half way.
  std::vector<hill::TChallenger> challengers;
  for (const std::string& file : o.Files) challengers.push_back(ReadChallenger(file, o.Author));
  hill::TPlayControl control{o.Threads, o.Progress, "pairs", o.Stop};
  if (o.Shard > 0 || o.RoundsOut || !o.Records.empty()) {
    if (challengers.size() != 1) throw TUsageError("a challenge in shares is one program's: give one file");
    if (o.Shard > 0 && !o.Records.empty()) throw TUsageError("--shard plays a share, --records enters them: not both");
    if ((o.Shard > 0) != o.RoundsOut.has_value())
      throw TUsageError("--shard I/N and --rounds-out FILE go together: the share's records go to the file");
  }
  if (o.Shard > 0) {
    try {
      RefuseInputAsOutput(*o.RoundsOut, {o.Hill, o.Files[0]});
    } catch (const TFileError& e) {
      throw TUsageError(e.Path() + ": " + e.what());
    }
    bool played = false;
    const auto started = std::chrono::steady_clock::now();
    hill::Challenge(o.Hill, challengers[0], hill::ShareWriter(challengers[0].Digest, o.Shard, o.Shards, *o.RoundsOut,
                                                              control, played), false);
    if (!played) return true;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::ostringstream text;
    text << challengers[0].Name << ": share " << o.Shard << " of " << o.Shards << " played in " << std::fixed
         << std::setprecision(3) << seconds << " s, its rounds written to " << *o.RoundsOut
         << " (the hill is unchanged)\n";
    emit(o.Json ? Dump({{"file", JsonText(o.Files[0])}, {"name", challengers[0].Name}, {"shard", {o.Shard, o.Shards}},
                        {"rounds_out", JsonText(*o.RoundsOut)}, {"seconds", seconds}})
                : text.str());
    return false;
  }
  const hill::TLineUpPlayer play =
      !o.Records.empty() ? hill::ShareReader(o.Records, challengers[0].Digest)
                         : hill::TLineUpPlayer([&](const hill::THillRules& rules, const std::vector<hill::TLineUp>& lineUps)
                                                   -> std::optional<std::vector<hill::TLineUpResult>> {
                             hill::TPlayControl here = control;
                             here.Unit = rules.Melee ? "fields" : "pairs";
                             auto results = hill::PlayLineUps(rules, lineUps, here);
                             if (o.Stop != nullptr && o.Stop->load()) return std::nullopt;
                             return results;
                           });
  Json list = Json::array();
  std::vector<TStanding> last;
  bool stopped = false;
  for (const hill::TChallenger& c : challengers) {
    const auto started = std::chrono::steady_clock::now();
    const auto outcome = hill::Challenge(o.Hill, c, play, enter);
    if (!outcome) {
      stopped = true;
      break;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (o.Json) {
      Json item = ChallengeItem(*outcome, c, seconds);
      if (!enter) item["members"] = MembersJson(outcome->Standings);
      list.push_back(item);
    } else {
      emit(ResultText(*outcome, c, enter) + StatsText(*outcome, seconds));
      if (!enter) emit(StandingsText(outcome->Standings, c.Digest) + "\n");
    }
    last = outcome->Standings;
  }
  if (o.Json) {
    Json document = {{enter ? "challenges" : "scores", list}};
    if (enter) document["members"] = MembersJson(last);
    if (stopped) document["stopped"] = true;
    emit(Dump(document));
  } else if (enter && !last.empty()) {
    emit("\n" + StandingsText(last));
  }
  if (stopped && !o.Json) emit("stopped: the challenge under way was not entered; the hill is as it was before it\n");
  return stopped;
}

void Show(const THillOptions& o, const TEmit& emit) {
  const hill::THillStore store(o.Hill, hill::THillStore::TAccess::Read);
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
  const std::vector<hill::TChallengeRecord> history = store.History();
  std::map<std::int64_t, hill::TEntrant> programs;
  for (const auto& c : history) {
    if (!programs.contains(c.Program)) programs.emplace(c.Program, store.Entrant(c.Program));
    for (const auto& [left, place] : c.Left)
      if (!programs.contains(left)) programs.emplace(left, store.Entrant(left));
  }
  store.Commit();
  if (o.Json) {
    Json list = Json::array();
    for (const auto& c : history) {
      const hill::TEntrant& p = programs.at(c.Program);
      Json left = Json::array();
      for (const auto& [id, place] : c.Left)
        left.push_back({{"name", programs.at(id).Name}, {"digest", programs.at(id).Digest}, {"place", place}});
      list.push_back({{"number", c.Id},
                      {"date", c.Date},
                      {"name", p.Name},
                      {"author", JsonText(p.Author)},
                      {"digest", p.Digest},
                      {"place", c.Place ? Json(*c.Place) : Json(nullptr)},
                      {"field", c.Field},
                      {"left", left}});
    }
    emit(Dump({{"challenges", list}}));
    return;
  }
  std::size_t nameWidth = 12, authorWidth = 8;
  for (const auto& [id, p] : programs) {
    nameWidth = std::max(nameWidth, DisplayWidth(p.Name) + 2);
    authorWidth = std::max(authorWidth, DisplayWidth(Author(p.Author)) + 2);
  }
  std::ostringstream out;
  out << std::right << std::setw(4) << "#" << "  " << std::left << std::setw(21) << "date (UTC)"
      << PadRight("challenger", nameWidth) << PadRight("author", authorWidth) << std::setw(16) << "result" << "left\n";
  for (const auto& c : history) {
    const hill::TEntrant& p = programs.at(c.Program);
    const std::string result =
        c.Place ? "place " + std::to_string(*c.Place) : "did not get on";
    std::string left;
    for (const auto& [id, place] : c.Left)
      left += (left.empty() ? "" : ", ") + programs.at(id).Name + " (ranked " + std::to_string(place) + ")";
    out << std::right << std::setw(4) << c.Id << "  " << std::left << std::setw(21) << c.Date << PadRight(p.Name, nameWidth)
        << PadRight(Author(p.Author), authorWidth) << std::setw(16) << result << left << '\n';
  }
  if (history.empty()) out << "(no challenges yet)\n";
  emit(out.str());
}

// A file name from a program's name: letters, digits, '-' and '_' as they
// are, anything else '_'.
std::string FileName(int place, const std::string& name) {
  std::string safe;
  for (const char ch : name) safe += std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_' ? ch : '_';
  std::ostringstream out;
  out << std::setw(2) << std::setfill('0') << place << '-' << (safe.empty() ? "program" : safe) << ".prg";
  return out.str();
}

void Export(const THillOptions& o, const TEmit& emit) {
  const hill::THillStore store(o.Hill, hill::THillStore::TAccess::Read);
  store.BeginRead();
  const hill::THillRules rules = store.Rules();
  const std::vector<TStanding> standings = hill::CurrentStandings(store, rules);
  std::vector<hill::TEntrant> entrants;
  for (const TStanding& s : standings) entrants.push_back(store.Entrant(s.Program));
  store.Commit();
  std::error_code made;
  std::filesystem::create_directories(o.Dir, made);
  if (made) throw TUsageError(o.Dir + ": " + made.message());
  Json files = Json::array();
  std::string text;
  for (std::size_t i = 0; i < standings.size(); ++i) {
    const std::string name = FileName(standings[i].Place, standings[i].Name);
    hill::WriteWholeFile(o.Dir + "/" + name, entrants[i].Text);
    files.push_back({{"place", standings[i].Place}, {"file", JsonText(name)}, {"digest", entrants[i].Digest}});
    text += name + "\n";
  }
  emit(o.Json ? Dump({{"files", files}}) : text);
}

void Site(const THillOptions& o, const TEmit& emit) {
  const hill::THillStore store(o.Hill, hill::THillStore::TAccess::Read);
  const std::vector<std::string> pages = hill::WriteSite(store, o.Dir, EntryNote);
  if (o.Json) {
    Json list = Json::array();
    for (const std::string& page : pages) list.push_back(page);
    emit(Dump({{"pages", list}}));
  } else {
    emit(std::to_string(pages.size()) + " pages written to " + o.Dir + "/ (open index.html)\n");
  }
}

}  // namespace

std::pair<std::string, std::string> AddReport(const hill::TChallengeOutcome& o, const hill::TChallenger& c,
                                              double seconds) {
  const std::string text = ResultText(o, c, true) + StatsText(o, seconds) + "\n" + StandingsText(o.Standings);
  const Json document = {{"challenges", Json::array({ChallengeItem(o, c, seconds)})},
                         {"members", MembersJson(o.Standings)}};
  return {text, Dump(document)};
}

THillResult RunHill(const THillOptions& options, const TEmit& emit) {
  return HillErrorsAsUsage([&]() -> THillResult {
    if (options.Verb == "new") New(options, emit);
    else if (options.Verb == "add") return {"", Challenges(options, emit, true)};
    else if (options.Verb == "score") return {"", Challenges(options, emit, false)};
    else if (options.Verb == "show") Show(options, emit);
    else if (options.Verb == "history") History(options, emit);
    else if (options.Verb == "export") Export(options, emit);
    else Site(options, emit);
    return {};
  });
}

}  // namespace tavik::cli
