/*
 * Stores a run in SQLite and reads it back. The constructor recognises an existing state by its
 * application id and version, or fills an empty database with the tables, and leaves open the
 * handle that the other methods work through. Finish writes what Survivors, History and
 * Generations later read. Plain SQL goes through Exec, statements with parameters or results
 * through Prepare.
 */
#include "evolve/state.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "files/program_loader.h"

namespace tavik::evolve {

namespace {

// The CHECK holds options to one row, which SetOptions replaces. As number is the primary key of
// generations, inserting the same generation twice fails.
const char* const kSchema = R"sql(
CREATE TABLE options (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  json TEXT NOT NULL);          -- population, rounds, seed, the game, the field's digests
CREATE TABLE generations (
  number INTEGER PRIMARY KEY,
  best REAL NOT NULL,           -- percent of the most a candidate can take
  mean REAL NOT NULL,
  evaluations INTEGER NOT NULL,
  stopped_early INTEGER NOT NULL,
  seconds REAL NOT NULL,
  best_name TEXT NOT NULL,
  best_text BLOB NOT NULL);
CREATE TABLE survivors (        -- of the last finished generation
  rank INTEGER PRIMARY KEY,     -- from 1, best first
  name TEXT NOT NULL,
  text BLOB NOT NULL,           -- the program file
  parents TEXT NOT NULL,
  born INTEGER NOT NULL,
  points INTEGER NOT NULL,
  wins INTEGER NOT NULL,
  draws INTEGER NOT NULL,
  losses INTEGER NOT NULL,
  rounds INTEGER NOT NULL,
  complete INTEGER NOT NULL);
)sql";

}  // namespace

TEvolveState::TEvolveState(const std::string& path) : Path(path) {
  struct stat info {};
  const bool exists = ::stat(path.c_str(), &info) == 0;
  if (exists && !S_ISREG(info.st_mode)) throw TEvolveError(path + ": not an evolver's state (not a regular file)");
  const int code = sqlite3_open_v2(path.c_str(), &Handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
                                   nullptr);
  // SQLite can hand back a handle even when the open fails, and a constructor that throws runs no
  // destructor, so the result is checked inside the try, where the catch closes the handle.
  try {
    if (code != SQLITE_OK) throw TEvolveError(path + ": cannot open the state (" + sqlite3_errstr(code) + ")");
    sqlite3_busy_timeout(Handle, 60'000);
    const auto pragma = [&](const char* sql) {
      hill::TStatement statement(Handle, Path, sql, kTheState);
      return statement.Step() ? statement.Int(0) : 0;
    };
    std::int64_t id = 0;
    // SQLite puts off reading the file until it is queried, so a file that is no database first
    // shows here, not at the open.
    try {
      id = pragma("PRAGMA application_id");
    } catch (const hill::THillError&) {
      throw TEvolveError(path + ": not an evolver's state (not a database)");
    }
    const std::int64_t version = pragma("PRAGMA user_version");
    // A new or zero-length file passes all three tests. A foreign database with id 0 and one table
    // gives a count of 1, so it is not empty, and the id check below refuses it.
    const bool empty = id == 0 && version == 0 && pragma("SELECT count(*) FROM sqlite_schema") == 0;
    if (!empty && id != kEvolveApplicationId)
      throw TEvolveError(path + ": not an evolver's state (a database of something else)");
    if (version > kEvolveVersion)
      throw TEvolveError(path + ": the state of a newer version (" + std::to_string(version) +
                         "; this tavik-cli reads up to " + std::to_string(kEvolveVersion) + ")");
    if (empty) {
      // The switch to WAL cannot be made inside a transaction, so it comes first. The id and
      // version live in the database header and are committed with the tables: a process killed
      // before COMMIT leaves a database that still counts as empty and is set up at the next open.
      Exec("PRAGMA journal_mode = WAL");
      Exec("BEGIN IMMEDIATE");
      Exec(kSchema);
      Exec(("PRAGMA application_id = " + std::to_string(kEvolveApplicationId)).c_str());
      Exec(("PRAGMA user_version = " + std::to_string(kEvolveVersion)).c_str());
      Exec("COMMIT");
    }
  } catch (...) {
    sqlite3_close(Handle);
    Handle = nullptr;
    throw;
  }
}

TEvolveState::~TEvolveState() { sqlite3_close(Handle); }

void TEvolveState::Exec(const char* sql) const {
  char* message = nullptr;
  const int code = sqlite3_exec(Handle, sql, nullptr, nullptr, &message);
  if (code == SQLITE_OK) return;
  const std::string why = message != nullptr ? message : sqlite3_errstr(code);
  sqlite3_free(message);
  // SQLite rolls back by itself on some errors, and a failed BEGIN opens nothing; autocommit is 0
  // only while a transaction is still open.
  if (sqlite3_get_autocommit(Handle) == 0) sqlite3_exec(Handle, "ROLLBACK", nullptr, nullptr, nullptr);
  throw TEvolveError(Path + ": " + why);
}

std::optional<std::string> TEvolveState::Options() const {
  hill::TStatement read = Prepare("SELECT json FROM options WHERE id = 1");
  if (!read.Step()) return std::nullopt;
  return read.Text(0);
}

void TEvolveState::SetOptions(const std::string& json) {
  hill::TStatement write = Prepare("INSERT OR REPLACE INTO options (id, json) VALUES (1, ?)");
  write.Bind(1, json).Step();
}

int TEvolveState::Generations() const {
  // max over an empty table is NULL, which coalesce turns into 0, so there is a row to read in
  // either case.
  hill::TStatement read = Prepare("SELECT coalesce(max(number), 0) FROM generations");
  read.Step();
  return static_cast<int>(read.Int(0));
}

std::vector<TCandidate> TEvolveState::Survivors() const {
  hill::TStatement read = Prepare(
      "SELECT name, text, parents, born, points, wins, draws, losses, rounds, complete FROM survivors ORDER BY rank");
  std::vector<TCandidate> survivors;
  while (read.Step()) {
    TProgram program{};
    const std::string text = read.Text(1);
    const int n = ReadProgramBytes(text, program);
    // Made again from its code, as when it was bred: a program that is not
    // what its code makes was not written here.
    TCandidate c = MakeCandidate(GenomeOf(program, n), read.Text(2), static_cast<int>(read.Int(3)));
    if (c.Text != text || c.Name != read.Text(0))
      throw TEvolveError(Path + ": the state is damaged (a survivor's program)");
    c.Score = {read.Int(4), read.Int(5), read.Int(6), read.Int(7), read.Int(8), read.Int(9) != 0, 0};
    survivors.push_back(std::move(c));
  }
  return survivors;
}

std::vector<TGenerationRecord> TEvolveState::History() const {
  hill::TStatement read = Prepare(
      "SELECT number, best, mean, evaluations, stopped_early, seconds, best_name, best_text FROM generations "
      "ORDER BY number");
  std::vector<TGenerationRecord> history;
  while (read.Step()) {
    TGenerationRecord r;
    r.Number = static_cast<int>(read.Int(0));
    r.Best = read.Real(1);
    r.Mean = read.Real(2);
    r.Evaluations = static_cast<int>(read.Int(3));
    r.StoppedEarly = static_cast<int>(read.Int(4));
    r.Seconds = read.Real(5);
    r.BestName = read.Text(6);
    r.BestText = read.Text(7);
    history.push_back(r);
  }
  return history;
}

void TEvolveState::Finish(const TGenerationRecord& record, const std::vector<TCandidate>& survivors) {
  // This stands outside the try because a failure here leaves nothing to undo. IMMEDIATE takes the
  // write lock up front, so waiting for another writer happens before any row is changed.
  Exec("BEGIN IMMEDIATE");
  try {
    hill::TStatement generation = Prepare(
        "INSERT INTO generations (number, best, mean, evaluations, stopped_early, seconds, best_name, best_text) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    generation.Bind(1, record.Number).BindReal(2, record.Best).BindReal(3, record.Mean).Bind(4, record.Evaluations);
    generation.Bind(5, record.StoppedEarly).BindReal(6, record.Seconds).Bind(7, record.BestName);
    generation.BindBlob(8, record.BestText).Step();
    Exec("DELETE FROM survivors");
    hill::TStatement insert = Prepare(
        "INSERT INTO survivors (rank, name, text, parents, born, points, wins, draws, losses, rounds, complete) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The order of the vector becomes the rank, so the caller must pass the best first: index 0 is
    // stored as rank 1. An empty vector leaves the table empty.
    for (std::size_t k = 0; k < survivors.size(); ++k) {
      const TCandidate& c = survivors[k];
      insert.Bind(1, static_cast<std::int64_t>(k + 1)).Bind(2, c.Name).BindBlob(3, c.Text).Bind(4, c.Parents);
      insert.Bind(5, c.Born).Bind(6, c.Score.Points).Bind(7, c.Score.Wins).Bind(8, c.Score.Draws);
      insert.Bind(9, c.Score.Losses).Bind(10, c.Score.Rounds).Bind(11, c.Score.Complete ? 1 : 0).Step();
      // SQLite refuses new bindings on a statement that has been stepped and not reset.
      insert.Reset();
    }
    Exec("COMMIT");
  } catch (...) {
    // Called directly, not through Exec: when Exec has already rolled back, this one fails, and
    // its error must not replace the one being rethrown.
    sqlite3_exec(Handle, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace tavik::evolve
