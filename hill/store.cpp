#include "hill/store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <cstring>
#include <nlohmann/json.hpp>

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
    // Version 2: the hill online (tavik-cli hill serve). Submissions wait in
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

TOpcodeDelays ReadDelays(const std::string& text) {
  const auto json = nlohmann::json::parse(text, nullptr, false);
  TOpcodeDelays delays{};
  for (const TOpcode op : kAllOpcodes) {
    const auto found = json.is_object() ? json.find(std::string(OpcodeName(op))) : json.end();
    if (found == json.end() || !found->is_number_unsigned() || found->get<unsigned>() > 255)
      throw THillError("the rules' delays are damaged");
    delays[op] = static_cast<std::uint8_t>(found->get<unsigned>());
  }
  return delays;
}

// What an SQLite failure means to the player; what names the file ("the
// hill", or what another store on these statements keeps).
std::string Problem(int code, sqlite3* db, std::string_view what = kTheHill) {
  const std::string it(what);
  switch (code & 0xff) {
    case SQLITE_NOTADB: return what == kTheHill ? "not a hill (not a database)" : it + " is not a database";
    case SQLITE_CORRUPT: return it + " is damaged (" + std::string(sqlite3_errstr(code)) + ")";
    case SQLITE_READONLY: return it + " cannot be written (read-only)";
    case SQLITE_FULL: return "the disk is full";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return it + " is busy: another command holds it too long";
    case SQLITE_CANTOPEN: return "cannot open " + it + " (" + std::string(sqlite3_errstr(code)) + ")";
    default: break;
  }
  // A write refused for want of room (a quota, a file size limit) reaches
  // SQLite as a failed write, not as a full disk; to the player it is one.
  const int error = db != nullptr ? sqlite3_system_errno(db) : 0;
  if (code == SQLITE_IOERR_WRITE || error == ENOSPC || error == EFBIG || error == EDQUOT)
    return "cannot write " + it + ": the disk is full (or failing)";
  return db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
}

// A path as a URI's path: every byte but the unreserved ones escaped.
std::string UriPath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri;
  for (const char ch : path) {
    const auto byte = static_cast<unsigned char>(ch);
    if (std::isalnum(byte) || ch == '/' || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
      uri += ch;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 15];
    }
  }
  return uri;
}

}  // namespace

TStatement::TStatement(sqlite3* db, const std::string& path, std::string_view sql, std::string_view what)
    : Db(db), Path(path), What(what) {
  const int code = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &Statement, nullptr);
  if (code != SQLITE_OK) throw THillError(path + ": " + Problem(code, db, what));
}

TStatement::~TStatement() { sqlite3_finalize(Statement); }

TStatement& TStatement::Bind(int index, std::int64_t value) {
  sqlite3_bind_int64(Statement, index, value);
  return *this;
}

TStatement& TStatement::Bind(int index, std::string_view text) {
  sqlite3_bind_text(Statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

TStatement& TStatement::BindBlob(int index, std::string_view bytes) {
  sqlite3_bind_blob(Statement, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  return *this;
}

TStatement& TStatement::BindNull(int index) {
  sqlite3_bind_null(Statement, index);
  return *this;
}

bool TStatement::Step() {
  const int code = sqlite3_step(Statement);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  throw THillError(Path + ": " + Problem(code, Db, What));
}

std::int64_t TStatement::Int(int column) const { return sqlite3_column_int64(Statement, column); }

double TStatement::Real(int column) const { return sqlite3_column_double(Statement, column); }

TStatement& TStatement::BindReal(int index, double value) {
  sqlite3_bind_double(Statement, index, value);
  return *this;
}

std::string TStatement::Text(int column) const {
  const void* bytes = sqlite3_column_blob(Statement, column);
  const int size = sqlite3_column_bytes(Statement, column);
  return bytes == nullptr ? std::string() : std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

bool TStatement::Null(int column) const { return sqlite3_column_type(Statement, column) == SQLITE_NULL; }

void TStatement::Reset() {
  sqlite3_reset(Statement);
  sqlite3_clear_bindings(Statement);
}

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
      throw THillError(path + ": " + Problem(code, nullptr));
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
      if (result != SQLITE_OK) throw THillError(path + ": " + Problem(result, db));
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
    run("COMMIT");
    // Back to a single file before it is linked into place.
    run("PRAGMA wal_checkpoint(TRUNCATE)");
    if (sqlite3_close(db) != SQLITE_OK) throw THillError(path + ": " + Problem(sqlite3_errcode(db), db));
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
  // tidies the write-ahead log away as a writer's close does. A hill that
  // this user cannot write (a file served read-only) is read as it lies
  // on the disk, with no log or lock files beside it.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  const bool writable = ::access(path.c_str(), W_OK) == 0 && ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
  std::string name = path;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  if (access == TAccess::Read && !writable) {
    name = "file:" + UriPath(path) + "?immutable=1";
    flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  }
  const int code = sqlite3_open_v2(name.c_str(), &Handle, flags, nullptr);
  if (code != SQLITE_OK) {
    sqlite3_close(Handle);
    Handle = nullptr;
    throw THillError(path + ": " + Problem(code, nullptr));
  }
  try {
    CheckHill(access);
  } catch (...) {
    sqlite3_close(Handle);
    Handle = nullptr;
    throw;
  }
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
  Exec("PRAGMA foreign_keys = ON");
  if (version < kHillVersion && access == TAccess::Write) Migrate();
}

void THillStore::Migrate() {
  BeginWrite();
  TStatement read(Handle, FilePath, "PRAGMA user_version");
  read.Step();
  for (std::int64_t v = read.Int(0); v < kHillVersion; ++v) Exec(kSchemaSteps[v]);
  Exec(("PRAGMA user_version = " + std::to_string(kHillVersion)).c_str());
  Commit();
}

void THillStore::Exec(const char* sql) const {
  const int code = sqlite3_exec(Handle, sql, nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) Fail(code);
}

void THillStore::Fail(int code) const { throw THillError(FilePath + ": " + Problem(code, Handle)); }

void THillStore::Rollback() const {
  if (sqlite3_get_autocommit(Handle) == 0) sqlite3_exec(Handle, "ROLLBACK", nullptr, nullptr, nullptr);
}

THillRules THillStore::Rules() const {
  TStatement read = Prepare("SELECT melee, size, rounds, grid, cycle_limit, delays, seed FROM rules WHERE id = 1");
  if (!read.Step()) throw THillError(FilePath + ": the hill is damaged (it has no rules)");
  THillRules rules;
  rules.Melee = read.Int(0) != 0;
  rules.Size = static_cast<int>(read.Int(1));
  rules.Rounds = static_cast<int>(read.Int(2));
  rules.Grid = static_cast<int>(read.Int(3));
  rules.CycleLimit = static_cast<std::int32_t>(read.Int(4));
  try {
    rules.Delays = ReadDelays(read.Text(5));
  } catch (const THillError& e) {
    throw THillError(FilePath + ": " + e.what());
  }
  rules.Seed = static_cast<std::uint64_t>(read.Int(6));
  if (rules.Size < 1 || rules.Rounds < 1 || (rules.Grid != kLargeGrid && rules.Grid != kSmallGrid) ||
      rules.CycleLimit < 1 || (rules.Melee && rules.Size > kMaxMeleeSize))
    throw THillError(FilePath + ": the hill is damaged (its rules are out of range)");
  return rules;
}

std::vector<TMember> THillStore::Members() const {
  TStatement read = Prepare(
      "SELECT m.program, m.since, m.age, c.date FROM members m JOIN challenges c ON c.id = m.since ORDER BY m.since");
  std::vector<TMember> members;
  while (read.Step())
    members.push_back({read.Int(0), read.Int(1), static_cast<int>(read.Int(2)), read.Text(3)});
  return members;
}

namespace {

constexpr const char* kEntrantColumns = "SELECT id, digest, name, author, file, text, entered FROM programs ";

TEntrant ReadEntrant(const TStatement& read) {
  return {read.Int(0), read.Text(1), read.Text(2), read.Text(3), read.Text(4), read.Text(5), read.Text(6)};
}

}  // namespace

std::optional<TEntrant> THillStore::EntrantByDigest(std::string_view digest) const {
  TStatement read = Prepare(std::string(kEntrantColumns) + "WHERE digest = ?");
  read.Bind(1, digest);
  if (!read.Step()) return std::nullopt;
  return ReadEntrant(read);
}

TEntrant THillStore::Entrant(std::int64_t id) const {
  TStatement read = Prepare(std::string(kEntrantColumns) + "WHERE id = ?");
  read.Bind(1, id);
  if (!read.Step()) throw THillError(FilePath + ": the hill is damaged (program " + std::to_string(id) + " is missing)");
  return ReadEntrant(read);
}

std::optional<TPairResult> THillStore::Pair(std::int64_t a, std::int64_t b) const {
  TStatement read = Prepare("SELECT a, b, a_wins, draws, b_wins FROM pairs WHERE (a = ? AND b = ?) OR (a = ? AND b = ?)");
  read.Bind(1, a).Bind(2, b).Bind(3, b).Bind(4, a);
  if (!read.Step()) return std::nullopt;
  return TPairResult{read.Int(0), read.Int(1), read.Int(2), read.Int(3), read.Int(4)};
}

std::vector<TMeleeResult> THillStore::MeleeResults(std::int64_t challenge) const {
  TStatement read = Prepare("SELECT program, wins, draws, losses FROM melee WHERE challenge = ? ORDER BY program");
  read.Bind(1, challenge);
  std::vector<TMeleeResult> results;
  while (read.Step()) results.push_back({read.Int(0), read.Int(1), read.Int(2), read.Int(3)});
  return results;
}

std::vector<TChallengeRecord> THillStore::History() const {
  std::vector<TChallengeRecord> history;
  TStatement read = Prepare("SELECT id, program, date, place, field FROM challenges ORDER BY id");
  while (read.Step()) {
    TChallengeRecord c{read.Int(0), read.Int(1), read.Text(2), std::nullopt, static_cast<int>(read.Int(4)), {}};
    if (!read.Null(3)) c.Place = static_cast<int>(read.Int(3));
    history.push_back(std::move(c));
  }
  TStatement left = Prepare("SELECT challenge, program, place FROM departures ORDER BY challenge, place");
  std::size_t i = 0;
  while (left.Step()) {
    while (i < history.size() && history[i].Id < left.Int(0)) ++i;
    if (i < history.size() && history[i].Id == left.Int(0))
      history[i].Left.emplace_back(left.Int(1), static_cast<int>(left.Int(2)));
  }
  return history;
}

}  // namespace tavik::hill
