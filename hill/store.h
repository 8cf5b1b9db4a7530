#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "base/statement.h"
#include "hill/rules.h"

namespace tavik::hill {

// A program as the hill keeps it: its file's bytes, whatever becomes of the
// file, so that the hill can be copied, served and played on its own.
struct TEntrant {
  std::int64_t Id = 0;
  std::string Digest;  // "sha256:" and the hex of the file's bytes
  std::string Name;    // decoded for showing
  std::string Author;
  std::string File;    // the file name it came from, for exporting
  std::string Text;    // the file's bytes
  std::string Entered; // when it first challenged, UTC
  std::string Source;  // a source challenger's .tas text; empty for a program file
};

// A member of the hill now: which program, since which challenge, and how
// many challenges it has survived since.
struct TMember {
  std::int64_t Program = 0;
  std::int64_t Since = 0;  // the challenge that put it on
  int Age = 0;
  std::string Entered;     // that challenge's date
};

// Two programs' rounds against each other: A is the one whose digest sorts
// first, and takes game slot 1 in every round.
struct TPairResult {
  std::int64_t A = 0, B = 0;
  std::int64_t AWins = 0, Draws = 0, BWins = 0;
};

// One program's rounds in a melee field.
struct TMeleeResult {
  std::int64_t Program = 0;
  std::int64_t Wins = 0, Draws = 0, Losses = 0;
  std::int64_t Survival = 0, SurvivalSquares = 0;  // by survival (TStanding)
};

// A challenge as the history tells it.
struct TChallengeRecord {
  std::int64_t Id = 0;
  std::int64_t Program = 0;
  std::string Date;
  std::optional<int> Place;  // none: it did not get on
  int Field = 0;             // the ranked programs, the challenger included
  std::vector<std::pair<std::int64_t, int>> Left;  // who left, and the place each had
  bool Withdrawal = false;   // a member taken off, not a challenge
  // How it went: on a pairs hill the challenger's rounds against each
  // member (Program: the member), on a melee hill every program's tally in
  // the field, the challenger's among them. Empty for a challenge of a hill
  // made before they were kept.
  std::vector<TMeleeResult> Results;
};

using ::tavik::kTheHill;
using ::tavik::TStatement;

// One hill file, open. Every failure of SQLite or of the file becomes a
// THillError naming the file; an open transaction is rolled back by SQLite
// when the connection closes, so a failure leaves the hill as it was.
class THillStore {
 public:
  enum class TAccess { Read, Write };

  // Makes a new hill at path, which must not exist yet.
  static void Create(const std::string& path, const THillRules& rules, const std::string& date);

  // Opens the hill at path: refuses a file that is not a hill, a damaged
  // one, one of a newer version, one whose schema holds anything the tool
  // did not make (CheckSchemaIsOurs) and, for writing, one that cannot be
  // written, without changing a byte of it. An older hill is brought up to
  // date when opened for writing. Read by a user who may not write it, the
  // hill is read as committed, its log included, or refused in one line
  // when the log cannot be read; no file is made beside it.
  THillStore(const std::string& path, TAccess access);
  ~THillStore();
  THillStore(const THillStore&) = delete;
  THillStore& operator=(const THillStore&) = delete;

  const std::string& Path() const { return FilePath; }
  sqlite3* Db() const { return Handle; }
  TStatement Prepare(std::string_view sql) const { return TStatement(Handle, FilePath, sql); }
  void Exec(const char* sql) const;
  [[noreturn]] void Fail(int code) const;

  // Transactions. A write transaction takes the write lock at once, waiting
  // for another writer up to the busy timeout.
  void BeginRead() const { Exec("BEGIN"); }
  void BeginWrite() const { Exec("BEGIN IMMEDIATE"); }
  void Commit() const { Exec("COMMIT"); }
  void Rollback() const;

  // Every value is read strictly (type and range); an entrant's digest must
  // be the one the tool writes, of its bytes. Anything else is the hill
  // damaged.
  THillRules Rules() const;
  std::vector<TMember> Members() const;
  std::optional<TEntrant> EntrantByDigest(std::string_view digest) const;
  TEntrant Entrant(std::int64_t id) const;
  // A pair's or a field's rounds add up to the rules' rounds.
  std::optional<TPairResult> Pair(std::int64_t a, std::int64_t b, int rounds) const;
  std::vector<TMeleeResult> MeleeResults(std::int64_t challenge, int rounds) const;
  std::vector<TChallengeRecord> History() const;
  // The version of the file's schema: an older hill opened for reading is
  // read as it is, without what later versions keep.
  int Version() const { return SchemaVersion; }

  // Refuses, as the hill damaged, a field in which two members are one
  // program (the same digest): standings and challenges key on digests.
  void CheckDistinct(const std::vector<std::string>& digests) const;

  // What a challenge and a withdrawal write, each in the write transaction
  // of its caller (store_rows.cpp); an Add returns the row's id.
  std::int64_t AddEntrant(const TEntrant& entrant) const;  // its Source empty: none kept
  std::int64_t AddChallenge(std::int64_t program, const std::string& date, std::optional<int> place, int field) const;
  std::int64_t AddWithdrawal(std::int64_t program, const std::string& date, int place, int field) const;
  // A melee field's tallies at a challenge; by survival, or without it.
  void AddMeleeResults(std::int64_t challenge, const std::vector<TMeleeResult>& results, bool survival) const;
  // A pair's rounds, kept as they are when the pair has played before.
  void AddPair(const TPairResult& pair) const;
  // A challenger's rounds against each member (Program: the member).
  void AddResults(std::int64_t challenge, const std::vector<TMeleeResult>& against) const;
  // Every member a challenge older.
  void AgeMembers() const;
  void AddMember(std::int64_t program, std::int64_t since) const;
  // Takes program off the hill at challenge, noting the place it left from.
  void RemoveMember(std::int64_t program, std::int64_t challenge, int place) const;
  // The place a challenger holds once the hill is ranked again.
  void SetPlace(std::int64_t challenge, int place) const;
  // The hill's places (program, place) after a challenge.
  void AddPlaces(std::int64_t challenge, const std::vector<std::pair<std::int64_t, int>>& places) const;

  // What a challenge, the standings, the site and the hall of fame read.
  struct TLastChallenge {
    std::int64_t Id = 0;
    bool Placed = false;  // it got on
  };
  // A program's last challenge (withdrawals apart; a hill of version 2 on).
  std::optional<TLastChallenge> LastChallengeOf(std::int64_t program) const;
  // The last challenge of any program (withdrawals apart from version 2 on).
  std::optional<std::int64_t> LastChallenge() const;
  // The programs the hill ranked after a challenge.
  std::vector<std::int64_t> PlacedAt(std::int64_t challenge) const;
  // Every program ever entered, by id: its name and author.
  std::vector<std::int64_t> ProgramIds() const;
  std::vector<std::tuple<std::int64_t, std::string, std::string>> ProgramNames() const;
  // The place each challenge won (program, place), withdrawals apart.
  std::vector<std::pair<std::int64_t, int>> ChallengePlaces() const;
  // Every place noted after a challenge or withdrawal (version 2 on), and
  // whether it was a challenge of another program: a challenge survived.
  struct TNotedPlace {
    std::int64_t Program = 0;
    int Place = 0;
    bool Survived = false;
  };
  std::vector<TNotedPlace> NotedPlaces() const;
  // The date each program that ever left last left (program, date).
  std::vector<std::pair<std::int64_t, std::string>> LastDepartures() const;

 private:
  void Open(const std::string& name, int flags);
  void OpenToRead();
  void CheckHill(TAccess access);
  void Migrate();

  std::string FilePath;
  sqlite3* Handle = nullptr;
  int SchemaVersion = 0;
};

// The schema version this build reads and writes (PRAGMA user_version).
inline constexpr int kHillVersion = 3;

// What a hill says it is (PRAGMA application_id): "TAVH".
inline constexpr std::int32_t kHillApplicationId = 0x54415648;

// True for a digest as the tool writes it: "sha256:" and 64 lowercase hex
// digits. Only such a digest may become part of a file name or a page.
bool IsProgramDigest(std::string_view digest);

}  // namespace tavik::hill
