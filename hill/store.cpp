#include "hill/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <variant>

#include "base/page_text.h"
#include "base/schema_guard.h"
#include "hill/challenge.h"
#include "play/digest.h"
#include "play/round_records.h"

namespace tavik::hill {

namespace {

// The schema, a step per version: kSchemaSteps[v] takes a hill from version
// v to v + 1. A later version adds a step and never edits an earlier one, so
// a hill of any age is brought up to date by the steps it has not had.
const char* const kSchemaSteps[kHillVersion] = {
    R"sql(
CREATE TABLE rules (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  melee INTEGER NOT NULL,
  size INTEGER NOT NULL,
  rounds INTEGER NOT NULL,
  grid INTEGER NOT NULL,
  cycle_limit INTEGER NOT NULL,
  delays TEXT NOT NULL,         -- JSON: {"mov": n, ...}
  seed INTEGER NOT NULL,        -- the 64 bits, stored as a signed integer
  created TEXT NOT NULL);
CREATE TABLE programs (         -- every program ever entered
  id INTEGER PRIMARY KEY,
  digest TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  author TEXT NOT NULL,
  file TEXT NOT NULL,
  text BLOB NOT NULL,
  entered TEXT NOT NULL);
CREATE TABLE challenges (
  id INTEGER PRIMARY KEY,
  program INTEGER NOT NULL REFERENCES programs(id),
  date TEXT NOT NULL,
  place INTEGER,                -- NULL: it did not get on
  field INTEGER NOT NULL);
CREATE TABLE members (
  program INTEGER PRIMARY KEY REFERENCES programs(id),
  since INTEGER NOT NULL REFERENCES challenges(id),
  age INTEGER NOT NULL);
CREATE TABLE departures (       -- who left the hill at a challenge
  challenge INTEGER NOT NULL REFERENCES challenges(id),
  program INTEGER NOT NULL REFERENCES programs(id),
  place INTEGER NOT NULL,
  PRIMARY KEY (challenge, program));
CREATE TABLE pairs (            -- a: the digest that sorts first, game slot 1
  a INTEGER NOT NULL REFERENCES programs(id),
  b INTEGER NOT NULL REFERENCES programs(id),
  a_wins INTEGER NOT NULL,
  draws INTEGER NOT NULL,
  b_wins INTEGER NOT NULL,
  PRIMARY KEY (a, b));
CREATE TABLE melee (            -- a melee hill: each field's rounds, per program
  challenge INTEGER NOT NULL REFERENCES challenges(id),
  program INTEGER NOT NULL REFERENCES programs(id),
  wins INTEGER NOT NULL,
  draws INTEGER NOT NULL,
  losses INTEGER NOT NULL,
  PRIMARY KEY (challenge, program));
)sql",
    // Version 2: the fair hill. Kept a step of its own, so that it merges
    // beside the steps of others. A hill made before it keeps the way it
    // scored: its melee rounds by wins ('wins'); hills made from now on
    // store theirs when made.
    R"sql(
ALTER TABLE rules ADD COLUMN scoring TEXT NOT NULL DEFAULT 'wins'  -- 'wins' or 'survival' (melee)
  CHECK (scoring IN ('wins', 'survival'));
ALTER TABLE rules ADD COLUMN per_author INTEGER;            -- NULL: no cap
ALTER TABLE programs ADD COLUMN source BLOB;               -- a source challenger's .tas text
ALTER TABLE challenges ADD COLUMN kind TEXT NOT NULL DEFAULT 'challenge'
  CHECK (kind IN ('challenge', 'withdrawal'));
ALTER TABLE melee ADD COLUMN survival INTEGER;             -- by survival: the rounds' points in units
ALTER TABLE melee ADD COLUMN survival_squares INTEGER;     -- and the sum of their squares
CREATE TABLE results (          -- a pairs challenge's rounds against each member
  challenge INTEGER NOT NULL REFERENCES challenges(id),
  opponent INTEGER NOT NULL REFERENCES programs(id),
  wins INTEGER NOT NULL,
  draws INTEGER NOT NULL,
  losses INTEGER NOT NULL,
  PRIMARY KEY (challenge, opponent));
CREATE TABLE places (           -- every member's place after each challenge or withdrawal
  challenge INTEGER NOT NULL REFERENCES challenges(id),
  program INTEGER NOT NULL REFERENCES programs(id),
  place INTEGER NOT NULL,
  PRIMARY KEY (challenge, program));
)sql",
    // Version 3: the hill online (tavik-cli hill serve). Submissions wait in
    // the queue in the hill's own file, so one backup holds them with the
    // hill, and a challenge marks its row done in the transaction that enters
    // it: a server killed at any moment plays each exactly once. An author is
    // known by the SHA-256 of a token only its author was shown.
    R"sql(
CREATE TABLE queue (
  id INTEGER PRIMARY KEY,
  author TEXT NOT NULL,
  client TEXT NOT NULL,         -- the address it came from, for the queued limit
  file TEXT NOT NULL,
  text BLOB NOT NULL,           -- the program file's bytes (a source's: as assembled)
  submitted TEXT NOT NULL,
  state TEXT NOT NULL CHECK (state IN ('queued', 'playing', 'done', 'refused')),
  challenge INTEGER REFERENCES challenges(id),
  result TEXT,                  -- done: the result as hill add --json gives it
  result_text TEXT,             -- done: as hill add prints it
  error TEXT);                  -- refused: why
CREATE INDEX queue_waiting ON queue (state, id);
CREATE TABLE authors (
  name TEXT PRIMARY KEY,
  token_sha256 TEXT NOT NULL,   -- hex; the token itself is never kept
  created TEXT NOT NULL);
)sql",
};

// The delays as stored, strictly; what is wrong with them, else.
std::variant<TOpcodeDelays, std::string> ReadDelays(const std::string& text) {
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return std::string("is not a JSON object");
  TOpcodeDelays delays{};
  for (const TOpcode op : kAllOpcodes) {
    const std::string name(OpcodeName(op));
    const auto found = json.find(name);
    if (found == json.end()) return "has no delay for " + name;
    if (!found->is_number_unsigned() || found->get<std::uint64_t>() > 255)
      return "holds " + (found->is_number() ? found->dump() : std::string("no number")) + " for " + name +
             ", not a delay from 0 to 255";
    delays[op] = static_cast<std::uint8_t>(found->get<std::uint64_t>());
  }
  return delays;
}

}  // namespace

void THillStore::Create(const std::string& path, const THillRules& rules, const std::string& date) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) throw THillError(path + ": already exists (a new hill needs a new file)");
  // Built under a temporary name and linked into place only when whole:
  // an interrupted new leaves no half-made hill, and link() never replaces
  // a file that appeared meanwhile.
  const std::string temporary = path + ".new-" + std::to_string(::getpid());
  {
    sqlite3* db = nullptr;
    const int code = sqlite3_open_v2(temporary.c_str(), &db,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE, nullptr);
    if (code != SQLITE_OK) {
      sqlite3_close(db);
      throw THillError(path + ": " + SqliteProblem(code, nullptr));
    }
    struct TClose {
      sqlite3* Db;
      std::string Path;
      ~TClose() {
        sqlite3_close(Db);
        ::unlink(Path.c_str());
        ::unlink((Path + "-journal").c_str());
        ::unlink((Path + "-wal").c_str());
        ::unlink((Path + "-shm").c_str());
      }
    } closing{db, temporary};
    const auto run = [&](const std::string& sql) {
      const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
      if (result != SQLITE_OK) throw THillError(path + ": " + SqliteProblem(result, db));
    };
    run("PRAGMA journal_mode = WAL");
    run("BEGIN");
    for (const char* step : kSchemaSteps) run(step);
    run("PRAGMA application_id = " + std::to_string(kHillApplicationId));
    run("PRAGMA user_version = " + std::to_string(kHillVersion));
    {
    TStatement insert(db, path,
                      "INSERT INTO rules (id, melee, size, rounds, grid, cycle_limit, delays, seed, created) "
                      "VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.Bind(1, rules.Melee ? 1 : 0)
        .Bind(2, rules.Size)
        .Bind(3, rules.Rounds)
        .Bind(4, rules.Grid)
        .Bind(5, rules.CycleLimit)
        .Bind(6, play::DelaysJson(rules.Delays).dump())
        .Bind(7, static_cast<std::int64_t>(rules.Seed))
        .Bind(8, date);
    insert.Step();
    }
    {
    TStatement fair(db, path, "UPDATE rules SET scoring = ?, per_author = ? WHERE id = 1");
    fair.Bind(1, rules.Survival ? "survival" : "wins");
    if (rules.PerAuthor > 0) fair.Bind(2, rules.PerAuthor);
    else fair.BindNull(2);
    fair.Step();
    }
    run("COMMIT");
    // Back to a single file before it is linked into place.
    run("PRAGMA wal_checkpoint(TRUNCATE)");
    if (sqlite3_close(db) != SQLITE_OK) throw THillError(path + ": " + SqliteProblem(sqlite3_errcode(db), db));
    closing.Db = nullptr;
    if (::link(temporary.c_str(), path.c_str()) != 0)
      throw THillError(path + ": " + (errno == EEXIST ? std::string("already exists (a new hill needs a new file)")
                                                      : std::strerror(errno)));
  }
}

THillStore::THillStore(const std::string& path, TAccess access) : FilePath(path) {
  // Only an existing regular file: SQLite would make an empty database of
  // a name that does not exist, and block on a FIFO.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    throw THillError(path + ": " + (errno == ENOENT ? std::string("no such hill") : std::strerror(errno)));
  if (!S_ISREG(info.st_mode)) throw THillError(path + ": not a hill (not a regular file)");
  // Reading opens for writing all the same when it may, so that closing
  // tidies the write-ahead log away as a writer's close does.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  const bool writable = ::access(path.c_str(), W_OK) == 0 && ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
  try {
    if (access == TAccess::Read && !writable) OpenToRead();
    else Open(path, SQLITE_OPEN_READWRITE);
    CheckHill(access);
  } catch (...) {
    sqlite3_close(Handle);
    Handle = nullptr;
    throw;
  }
}

void THillStore::Open(const std::string& name, int flags) {
  const int code = sqlite3_open_v2(name.c_str(), &Handle, flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
  if (code != SQLITE_OK) throw THillError(FilePath + ": " + SqliteProblem(code, nullptr));
  // Before the first statement: nothing the file holds runs.
  DefendConnection(Handle);
}

namespace {

// True when the file at path has bytes (a hill's log that holds frames).
bool HasBytes(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && info.st_size > 0;
}

bool SameStamp(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
         a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The file's bytes, taken whole: none when it changed while being read.
std::optional<std::string> WholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw THillError(path + ": " + std::strerror(errno));
  struct TClose {
    int Fd;
    ~TClose() { ::close(Fd); }
  } closing{fd};
  struct stat before {}, after {};
  if (::fstat(fd, &before) != 0) throw THillError(path + ": " + std::strerror(errno));
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw THillError(path + ": " + std::strerror(errno));
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  if (::fstat(fd, &after) != 0) throw THillError(path + ": " + std::strerror(errno));
  if (!SameStamp(before, after) || bytes.size() != static_cast<std::size_t>(after.st_size)) return std::nullopt;
  return bytes;
}

}  // namespace

void THillStore::OpenToRead() {
  // A hill this user may not write (another user's, a served copy) is read
  // as committed, and nothing is made beside it: a log or an index made
  // here would belong to this user, and its owner could no longer write the
  // hill. While a log holds challenges (FILE-wal, with the index FILE-shm
  // that the writer left), they are read through them, read-only. Without
  // one, everything committed is in the file: a copy of it in memory is
  // read, taken again if a writer changed the file meanwhile.
  const std::string log = FilePath + "-wal";
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (HasBytes(log)) {
      Open("file:" + UrlPath(FilePath) + "?mode=ro&readonly_shm=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
      const int code = sqlite3_exec(Handle, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
      if ((code & 0xff) == SQLITE_CANTOPEN) {
        struct stat index {};
        const bool there = ::stat((FilePath + "-shm").c_str(), &index) == 0;
        throw THillError(FilePath + ": its log (" + log + ") holds challenges that cannot be read here: the log's index (-shm) " +
                         (there ? "may not be read by this user" : "is missing and this user may not make it") +
                         "; a command by the hill's owner folds the log into the hill");
      }
      return;
    }
    const std::optional<std::string> bytes = WholeFile(FilePath);
    if (!bytes || HasBytes(log)) continue;
    Open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY);
    const auto size = static_cast<sqlite3_int64>(bytes->size());
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(std::max<sqlite3_int64>(size, 1))));
    if (copy == nullptr) throw std::bad_alloc();
    std::memcpy(copy, bytes->data(), bytes->size());
    // Bytes 18 and 19 of the header say "write-ahead log"; the copy in
    // memory has none, and is read as a file without one.
    if (size >= 100 && copy[18] == 2 && copy[19] == 2) copy[18] = copy[19] = 1;
    const int code = sqlite3_deserialize(Handle, "main", copy, size, size,
                                         SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
    if (code != SQLITE_OK) Fail(code);
    return;
  }
  throw THillError(FilePath + ": the hill changes while it is read (another user writes it): run the command again");
}

THillStore::~THillStore() { sqlite3_close(Handle); }

void THillStore::CheckHill(TAccess access) {
  sqlite3_extended_result_codes(Handle, 1);
  // Two commands on one hill wait for each other's short writes; a write
  // never holds the lock while rounds are played.
  sqlite3_busy_timeout(Handle, 60'000);
  if (access == TAccess::Write && sqlite3_db_readonly(Handle, "main") == 1)
    throw THillError(FilePath + ": the hill cannot be written (read-only)");
  const auto pragma = [&](const char* sql) {
    TStatement statement(Handle, FilePath, sql);
    return statement.Step() ? statement.Int(0) : 0;
  };
  if (pragma("PRAGMA application_id") != kHillApplicationId)
    throw THillError(FilePath + ": not a hill (a database of something else)");
  const std::int64_t version = pragma("PRAGMA user_version");
  if (version > kHillVersion)
    throw THillError(FilePath + ": a hill of a newer version (" + std::to_string(version) +
                     "; this tavik-cli reads up to " + std::to_string(kHillVersion) + ")");
  if (version < 0) throw THillError(FilePath + ": the hill is damaged (its version is " + std::to_string(version) + ")");
  // The schema of its version, exactly: nothing else in the file may run or
  // stand in for a table.
  CheckSchemaIsOurs(Handle, FilePath, std::span(kSchemaSteps, static_cast<std::size_t>(version)), kTheHill);
  Exec("PRAGMA foreign_keys = ON");
  SchemaVersion = static_cast<int>(version);
  if (version < kHillVersion && access == TAccess::Write) {
    Migrate();
    SchemaVersion = kHillVersion;
  }
  // The rules say how every result was played: a hill whose rules cannot
  // be read strictly is damaged whatever the command reads of it.
  BeginRead();
  Rules();
  Commit();
}

void THillStore::Migrate() {
  // Takes the write lock first and then reads the version again: another command may have migrated
  // the hill since CheckHill looked, and the loop then runs no step. If a step throws, the
  // constructor closes the connection, and SQLite undoes the open transaction.
  BeginWrite();
  TStatement read(Handle, FilePath, "PRAGMA user_version");
  read.Step();
  // From version 1 to 3 this would run steps 1 and 2, in that order. The new version is committed
  // together with them, so a hill cannot claim a step it has not had.
  for (std::int64_t v = read.Int(0); v < kHillVersion; ++v) Exec(kSchemaSteps[v]);
  Exec(("PRAGMA user_version = " + std::to_string(kHillVersion)).c_str());
  Commit();
}

void THillStore::Exec(const char* sql) const {
  const int code = sqlite3_exec(Handle, sql, nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) Fail(code);
}

void THillStore::Fail(int code) const { throw THillError(FilePath + ": " + SqliteProblem(code, Handle)); }

void THillStore::Rollback() const {
  // Autocommit is off only while a transaction is open. SQLite may already have ended it after a
  // serious error, and a second ROLLBACK would fail. The result is ignored, so this does not throw
  // and can be used while another error is being handled.
  if (sqlite3_get_autocommit(Handle) == 0) sqlite3_exec(Handle, "ROLLBACK", nullptr, nullptr, nullptr);
}

THillRules THillStore::Rules() const {
  TStatement read = Prepare("SELECT melee, size, rounds, grid, cycle_limit, delays, seed, created FROM rules WHERE id = 1");
  if (!read.Step()) throw THillError(FilePath + ": the hill is damaged (it has no rules)");
  // The bounds hill new puts on each.
  THillRules rules;
  rules.Melee = read.Int(0, 0, 1, "rules.melee") != 0;
  rules.Size = static_cast<int>(read.Int(1, kMinHillSize, rules.Melee ? kMaxMeleeSize : kMaxHillSize, "rules.size"));
  rules.Rounds = static_cast<int>(read.Int(2, 1, kMaxHillRounds, "rules.rounds"));
  rules.Grid = static_cast<int>(read.Int(3, kSmallGrid, kLargeGrid, "rules.grid"));
  if (rules.Grid != kLargeGrid && rules.Grid != kSmallGrid)
    throw THillError(FilePath + ": the hill is damaged (rules.grid is " + std::to_string(rules.Grid) + ", not " +
                     std::to_string(kLargeGrid) + " or " + std::to_string(kSmallGrid) + ")");
  rules.CycleLimit =
      static_cast<std::int32_t>(read.Int(4, 1, std::numeric_limits<std::int32_t>::max(), "rules.cycle_limit"));
  const auto delays = ReadDelays(read.Text(5, "rules.delays"));
  if (const auto* why = std::get_if<std::string>(&delays))
    throw THillError(FilePath + ": the hill is damaged (rules.delays " + *why + ")");
  rules.Delays = std::get<TOpcodeDelays>(delays);
  // The 64 bits of the seed, stored as a signed number: every value is one.
  rules.Seed = static_cast<std::uint64_t>(
      read.Int(6, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), "rules.seed"));
  read.Text(7, "rules.created");
  if (SchemaVersion >= 2) {
    TStatement fair = Prepare("SELECT scoring, per_author FROM rules WHERE id = 1");
    fair.Step();
    const std::string scoring = fair.Text(0, "rules.scoring");
    if (scoring != "wins" && scoring != "survival")
      throw THillError(FilePath + ": the hill is damaged (rules.scoring is '" + scoring + "', not 'wins' or 'survival')");
    rules.Survival = rules.Melee && scoring == "survival";
    if (!fair.Null(1)) rules.PerAuthor = static_cast<int>(fair.Int(1, 1, kMaxHillSize, "rules.per_author"));
  }
  return rules;
}

namespace {

constexpr std::int64_t kMaxId = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMaxCount = std::numeric_limits<int>::max();

}  // namespace

std::vector<TMember> THillStore::Members() const {
  TStatement read = Prepare(
      "SELECT m.program, m.since, m.age, c.date FROM members m JOIN challenges c ON c.id = m.since ORDER BY m.since");
  std::vector<TMember> members;
  while (read.Step())
    members.push_back({read.Int(0, 1, kMaxId, "members.program"), read.Int(1, 1, kMaxId, "members.since"),
                       static_cast<int>(read.Int(2, 0, kMaxCount, "members.age")), read.Text(3, "challenges.date")});
  return members;
}

bool IsProgramDigest(std::string_view digest) {
  constexpr std::string_view kPrefix = "sha256:";
  return digest.size() == kPrefix.size() + 64 && digest.starts_with(kPrefix) &&
         digest.find_first_not_of("0123456789abcdef", kPrefix.size()) == std::string_view::npos;
}

void THillStore::CheckDistinct(const std::vector<std::string>& digests) const {
  std::set<std::string_view> seen;
  for (const std::string& d : digests)
    if (!seen.insert(d).second)
      throw THillError(FilePath + ": the hill is damaged (two members are one program, " + d + ")");
}

namespace {

std::string EntrantColumns(int version) {
  return std::string("SELECT id, digest, name, author, file, text, entered") + (version >= 2 ? ", source" : "") +
         " FROM programs ";
}

TEntrant ReadEntrant(const TStatement& read, int version, const std::string& path) {
  TEntrant e{read.Int(0, 1, kMaxId, "programs.id"), read.Text(1, "programs.digest"), read.Text(2, "programs.name"),
             read.Text(3, "programs.author"),       read.Text(4, "programs.file"),    read.Bytes(5, "programs.text"),
             read.Text(6, "programs.entered"), {}};
  if (version >= 2 && !read.Null(7)) e.Source = read.Bytes(7, "programs.source");
  // The digest names pages and files, and seeds every round: only the one
  // the tool writes, of the bytes kept beside it.
  if (!IsProgramDigest(e.Digest) || e.Text.size() > kMaxProgramBytes || play::BytesDigest(e.Text) != e.Digest)
    throw THillError(path + ": the hill is damaged (program " + std::to_string(e.Id) +
                     "'s digest is not that of its bytes)");
  return e;
}

}  // namespace

std::optional<TEntrant> THillStore::EntrantByDigest(std::string_view digest) const {
  TStatement read = Prepare(EntrantColumns(SchemaVersion) + "WHERE digest = ?");
  read.Bind(1, digest);
  if (!read.Step()) return std::nullopt;
  return ReadEntrant(read, SchemaVersion, FilePath);
}

TEntrant THillStore::Entrant(std::int64_t id) const {
  TStatement read = Prepare(EntrantColumns(SchemaVersion) + "WHERE id = ?");
  read.Bind(1, id);
  if (!read.Step()) throw THillError(FilePath + ": the hill is damaged (program " + std::to_string(id) + " is missing)");
  return ReadEntrant(read, SchemaVersion, FilePath);
}

std::optional<TPairResult> THillStore::Pair(std::int64_t a, std::int64_t b, int rounds) const {
  TStatement read = Prepare("SELECT a, b, a_wins, draws, b_wins FROM pairs WHERE (a = ? AND b = ?) OR (a = ? AND b = ?)");
  read.Bind(1, a).Bind(2, b).Bind(3, b).Bind(4, a);
  if (!read.Step()) return std::nullopt;
  const TPairResult p{read.Int(0, 1, kMaxId, "pairs.a"), read.Int(1, 1, kMaxId, "pairs.b"),
                      read.Int(2, 0, rounds, "pairs.a_wins"), read.Int(3, 0, rounds, "pairs.draws"),
                      read.Int(4, 0, rounds, "pairs.b_wins")};
  if (p.AWins + p.Draws + p.BWins != rounds)
    throw THillError(FilePath + ": the hill is damaged (a pair's rounds add up to " +
                     std::to_string(p.AWins + p.Draws + p.BWins) + ", not " + std::to_string(rounds) + ")");
  return p;
}

std::vector<TMeleeResult> THillStore::MeleeResults(std::int64_t challenge, int rounds) const {
  TStatement read = Prepare(SchemaVersion >= 2 ? "SELECT program, wins, draws, losses, survival, survival_squares FROM "
                                                 "melee WHERE challenge = ? ORDER BY program"
                                               : "SELECT program, wins, draws, losses, 0, 0 FROM melee WHERE challenge = ? "
                                                 "ORDER BY program");
  read.Bind(1, challenge);
  std::vector<TMeleeResult> results;
  while (read.Step()) {
    TMeleeResult r{read.Int(0, 1, kMaxId, "melee.program"), read.Int(1, 0, rounds, "melee.wins"),
                   read.Int(2, 0, rounds, "melee.draws"), read.Int(3, 0, rounds, "melee.losses")};
    // Survival is kept in whole units, its squares beside it: neither is
    // ever below 0.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    if (!read.Null(4)) r.Survival = read.Int(4, 0, kMax, "melee.survival");
    if (!read.Null(5)) r.SurvivalSquares = read.Int(5, 0, kMax, "melee.survival_squares");
    results.push_back(r);
  }
  // Each program of a field plays every round; a program alone, none.
  const std::int64_t played = results.size() > 1 ? rounds : 0;
  for (const TMeleeResult& r : results)
    if (r.Wins + r.Draws + r.Losses != played)
      throw THillError(FilePath + ": the hill is damaged (a field's rounds add up to " +
                       std::to_string(r.Wins + r.Draws + r.Losses) + ", not " + std::to_string(played) + ")");
  return results;
}

std::vector<TChallengeRecord> THillStore::History() const {
  // A place is at most the field's: the members and the challenger.
  constexpr std::int64_t kMaxPlace = kMaxHillSize + 1;
  std::vector<TChallengeRecord> history;
  TStatement read = Prepare(SchemaVersion >= 2 ? "SELECT id, program, date, place, field, kind FROM challenges ORDER BY id"
                                               : "SELECT id, program, date, place, field, 'challenge' FROM challenges "
                                                 "ORDER BY id");
  while (read.Step()) {
    TChallengeRecord c;
    c.Id = read.Int(0, 1, kMaxId, "challenges.id");
    c.Program = read.Int(1, 1, kMaxId, "challenges.program");
    c.Date = read.Text(2, "challenges.date");
    c.Field = static_cast<int>(read.Int(4, 1, kMaxPlace, "challenges.field"));
    if (!read.Null(3)) c.Place = static_cast<int>(read.Int(3, 1, kMaxPlace, "challenges.place"));
    c.Withdrawal = read.Text(5, "challenges.kind") == "withdrawal";
    history.push_back(std::move(c));
  }
  // What each challenge played, from where the hill keeps it.
  const char* played = SchemaVersion >= 2
                           ? "SELECT challenge, opponent, wins, draws, losses, 0, 0 FROM results UNION ALL "
                             "SELECT challenge, program, wins, draws, losses, IFNULL(survival, 0), "
                             "IFNULL(survival_squares, 0) FROM melee ORDER BY 1"
                           : "SELECT challenge, program, wins, draws, losses, 0, 0 FROM melee ORDER BY 1";
  TStatement results = Prepare(played);
  std::map<std::int64_t, std::size_t> at;
  for (std::size_t k = 0; k < history.size(); ++k) at[history[k].Id] = k;
  while (results.Step())
    if (const auto found = at.find(results.Int(0)); found != at.end())
      history[found->second].Results.push_back(
          {results.Int(1), results.Int(2), results.Int(3), results.Int(4), results.Int(5), results.Int(6)});
  TStatement left = Prepare("SELECT challenge, program, place FROM departures ORDER BY challenge, place");
  std::size_t i = 0;
  while (left.Step()) {
    const std::int64_t challenge = left.Int(0, 1, kMaxId, "departures.challenge");
    while (i < history.size() && history[i].Id < challenge) ++i;
    if (i < history.size() && history[i].Id == challenge)
      history[i].Left.emplace_back(left.Int(1, 1, kMaxId, "departures.program"),
                                   static_cast<int>(left.Int(2, 1, kMaxPlace, "departures.place")));
  }
  return history;
}

}  // namespace tavik::hill
