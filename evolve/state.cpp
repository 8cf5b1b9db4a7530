/*
 * Keeps an evolver's run in one SQLite file: its options as JSON, a record of each finished
 * generation and the survivors of the last. The constructor goes through Open, which checks the
 * kind of file, takes a run's lock, and then checks application id, version and schema. The
 * reading methods test column types first, then whether the figures fit a run, and rebuild each
 * program from its text; a mismatch ends in Damaged, which throws. Finish replaces the survivors
 * and adds their generation in one transaction, so the two tables change together.
 */
#include "evolve/state.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <span>

#include "base/schema_guard.h"
#include "files/program_loader.h"
#include "play/json_fields.h"
#include "play/play_error.h"

namespace tavik::evolve {

namespace {

// SQLite stores the text of each CREATE statement, with the comments inside its brackets. Open
// checks existing files against this same string, so even a change of wording here can matter to
// states already written.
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

// The keys are the ones FromJson reads, so the two change together. OpponentNames and
// OpponentDigests are parallel lists: entry k of both describes one opponent.
play::Json TRunOptions::ToJson() const {
  play::Json opponents = play::Json::array();
  for (std::size_t k = 0; k < OpponentNames.size(); ++k)
    opponents.push_back({{"name", OpponentNames[k]}, {"digest", OpponentDigests[k]}});
  play::Json from = play::Json::array();
  for (const std::string& d : From) from.push_back(d);
  return {{"population", Settings.Population}, {"rounds", Settings.Rounds}, {"seed", Settings.Seed},
          {"grid", Setup.Grid}, {"cycle_limit", Setup.CycleLimit}, {"delays", play::DelaysJson(Setup.Delays)},
          {"opponents", opponents}, {"from", from}};
}

// Takes nothing from the JSON without a check of its range or form, and throws TPlayError at the
// first field that fails. Options turns that into a report of damage.
TRunOptions TRunOptions::FromJson(const play::Json& json) {
  using namespace play::fields;
  TRunOptions o;
  o.Settings.Population = static_cast<int>(WholeField(json, "population", kLeastPopulation, kMostPopulation));
  o.Settings.Rounds = static_cast<int>(WholeField(json, "rounds", kLeastRounds, kMostRounds));
  o.Settings.Seed = WholeField(json, "seed", 0, kAny);
  o.Setup.Grid = static_cast<int>(WholeField(json, "grid", kSmallGrid, kLargeGrid));
  // The range check above lets through what lies between the two sizes, such as 30; this leaves
  // just the two ends.
  if (o.Setup.Grid != kSmallGrid && o.Setup.Grid != kLargeGrid)
    throw play::TPlayError("\"grid\": must be 40 or 20, not " + Shown(json["grid"]));
  o.Setup.CycleLimit = static_cast<std::int32_t>(WholeField(json, "cycle_limit", 1, kIntMax));
  const play::Json& delays = Field(json, "delays");
  for (const TOpcode op : kAllOpcodes)
    o.Setup.Delays[op] = static_cast<std::uint8_t>(WholeField(delays, std::string(OpcodeName(op)).c_str(), 0, 255));
  // The loop looks up known instruction names alone, so a key that names none would go unseen
  // without this count.
  if (delays.size() != std::size(kAllOpcodes)) throw play::TPlayError("\"delays\": a delay of no instruction");
  for (const play::Json& opponent : List(json, "opponents")) {
    o.OpponentNames.push_back(Text(Field(opponent, "name"), "an opponent's \"name\""));
    o.OpponentDigests.push_back(Text(Field(opponent, "digest"), "an opponent's \"digest\""));
    if (!IsDigest(o.OpponentDigests.back())) throw play::TPlayError("an opponent's \"digest\": no digest");
  }
  if (o.OpponentNames.empty()) throw play::TPlayError("\"opponents\": none");
  for (const play::Json& digest : List(json, "from")) {
    o.From.push_back(Text(digest, "\"from\""));
    if (!IsDigest(o.From.back())) throw play::TPlayError("\"from\": no digest");
  }
  return o;
}

// A constructor that throws gets no destructor call, so what Open had acquired by then is released
// here, in the destructor's order: SQLite first, then the lock's descriptor.
TEvolveState::TEvolveState(const std::string& path, TUse use) : Path(path) {
  try {
    Open(use);
  } catch (...) {
    sqlite3_close(Handle);
    Handle = nullptr;
    if (LockFd >= 0) ::close(LockFd);
    throw;
  }
}

void TEvolveState::Open(TUse use) {
  struct stat info {};
  const bool exists = ::stat(Path.c_str(), &info) == 0;
  if (exists && !S_ISREG(info.st_mode)) throw TEvolveError(Path + ": not an evolver's state (not a regular file)");
  if (!exists && use == TUse::Read) throw TEvolveError(Path + ": no such state (a run makes it)");
  if (use == TUse::Run) {
    // One run at a time: two would breed the same generation, and the
    // second could only fail to write it. The lock goes with the process,
    // so a run killed leaves none behind. The file is held open until
    // SQLite has closed it (closing another descriptor of the file would
    // drop SQLite's own locks).
    LockFd = ::open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    // O_CREAT makes a missing file here, before SQLite sees it, so there is something to lock;
    // SQLite takes the empty file for a new database. O_CLOEXEC keeps a program started by this
    // process from inheriting the descriptor and, with it, the lock.
    if (LockFd < 0) throw TEvolveError(Path + ": cannot open the state (" + std::strerror(errno) + ")");
    // Looks at the file actually opened, as the path may have come to name another since the stat
    // above.
    if (::fstat(LockFd, &info) != 0 || !S_ISREG(info.st_mode))
      throw TEvolveError(Path + ": not an evolver's state (not a regular file)");
    // LOCK_NB makes a second run fail at once instead of waiting for the first to end.
    if (::flock(LockFd, LOCK_EX | LOCK_NB) != 0)
      throw TEvolveError(errno == EWOULDBLOCK
                             ? Path + ": another run is using the state (let it end, or give this one another --state)"
                             : Path + ": cannot lock the state (" + std::strerror(errno) + ")");
  }
  // Reading opens the file for writing too, but without CREATE, so it never makes one. NOMUTEX
  // leaves out SQLite's own locking of the connection: two threads must not use it at the same
  // time.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE |
                    (use == TUse::Run ? SQLITE_OPEN_CREATE : 0);
  const int code = sqlite3_open_v2(Path.c_str(), &Handle, flags, nullptr);
  if (code != SQLITE_OK) throw TEvolveError(Path + ": cannot open the state (" + sqlite3_errstr(code) + ")");
  // Comes before the first statement, so that it is in force when SQLite reads the file's schema.
  DefendConnection(Handle);
  sqlite3_busy_timeout(Handle, 60'000);
  const auto pragma = [&](const char* sql) {
    TStatement statement(Handle, Path, sql, kTheState);
    return statement.Step() ? statement.Int(0) : 0;
  };
  std::int64_t id = 0;
  // SQLite reads a file's header at the first statement, not on opening, so a file that is no
  // database shows itself here.
  try {
    id = pragma("PRAGMA application_id");
  } catch (const TStoreError&) {
    throw TEvolveError(Path + ": not an evolver's state (not a database)");
  }
  const std::int64_t version = pragma("PRAGMA user_version");
  // Covers a file just created by the lock above and one whose first run ended before its COMMIT.
  // An id of 0 with tables present is somebody else's database and is turned away below.
  const bool empty = id == 0 && version == 0 && pragma("SELECT count(*) FROM sqlite_schema") == 0;
  if (!empty && id != kEvolveApplicationId)
    throw TEvolveError(Path + ": not an evolver's state (a database of something else)");
  // Asked after the id, because a version number means something here only in a file known to be
  // an evolver's.
  if (version > kEvolveVersion)
    throw TEvolveError(Path + ": the state of a newer version (" + std::to_string(version) +
                       "; this tavik-cli reads up to " + std::to_string(kEvolveVersion) + ")");
  if (empty && use == TUse::Read) throw TEvolveError(Path + ": no run has written to the state yet");
  if (empty) {
    // Stands before BEGIN because SQLite cannot change to WAL inside a transaction.
    Exec("PRAGMA journal_mode = WAL");
    // Tables, id and version number appear together at COMMIT. A run killed before it leaves the
    // file empty by the test above, and the next run starts over.
    Exec("BEGIN IMMEDIATE");
    Exec(kSchema);
    Exec(("PRAGMA application_id = " + std::to_string(kEvolveApplicationId)).c_str());
    Exec(("PRAGMA user_version = " + std::to_string(kEvolveVersion)).c_str());
    Exec("COMMIT");
  }
  // Runs for a newly made state as well as for an old one, and turns the store's error into the
  // type that callers of this class get.
  try {
    CheckSchemaIsOurs(Handle, Path, std::span(&kSchema, 1), "the state");
  } catch (const TStoreError& e) {
    throw TEvolveError(e.what());
  }
}

TEvolveState::~TEvolveState() {
  sqlite3_close(Handle);
  if (LockFd >= 0) ::close(LockFd);
}

// The message is copied before it is freed. If a transaction is open after the failure, it is
// rolled back here, so a failed step in Open or Finish does not leave the connection inside one.
void TEvolveState::Exec(const char* sql) const {
  char* message = nullptr;
  const int code = sqlite3_exec(Handle, sql, nullptr, nullptr, &message);
  if (code == SQLITE_OK) return;
  const std::string why = message != nullptr ? message : sqlite3_errstr(code);
  sqlite3_free(message);
  if (sqlite3_get_autocommit(Handle) == 0) sqlite3_exec(Handle, "ROLLBACK", nullptr, nullptr, nullptr);
  throw TEvolveError(Path + ": " + why);
}

// Never returns. Options ends in a call to it without a return value, and the checks elsewhere
// count on nothing after it being run.
void TEvolveState::Damaged(const std::string& what) const {
  throw TEvolveError(Path + ": the state is damaged (" + what + ")");
}

// A column's declared type does not bind SQLite: an INTEGER column can hold text. typeof gives the
// string 'null' for NULL, never NULL itself, so a NULL also fails the checks and is counted. Table
// and checks are pasted into the SQL and have to be constants of the code.
void TEvolveState::RequireTypes(const char* table, const char* checks) const {
  const std::string sql = std::string("SELECT count(*) FROM ") + table + " WHERE NOT (" + checks + ")";
  TStatement read = Prepare(sql.c_str());
  read.Step();
  if (read.Int(0) != 0) Damaged(std::string("a value of the wrong type in ") + table);
}

std::optional<TRunOptions> TEvolveState::Options() const {
  RequireTypes("options", "typeof(json) = 'text'");
  TStatement read = Prepare("SELECT json FROM options WHERE id = 1");
  if (!read.Step()) {
    // A state without options is normal before a run has set them, but not once a generation has
    // been recorded.
    if (Generations() > 0) Damaged("generations, but no options");
    return std::nullopt;
  }
  // The last argument turns exceptions off; bad JSON comes back as a discarded value, tested on
  // the next line.
  const play::Json json = play::Json::parse(read.Text(0), nullptr, false);
  if (json.is_discarded()) Damaged("its options are no JSON");
  try {
    return TRunOptions::FromJson(json);
  } catch (const play::TPlayError& e) {
    Damaged(std::string("its options: ") + e.what());
  }
}

// The fixed id 1 makes this replace the single row, so a second call leaves one set of options.
void TEvolveState::SetOptions(const TRunOptions& options) {
  TStatement write = Prepare("INSERT OR REPLACE INTO options (id, json) VALUES (1, ?)");
  write.Bind(1, options.ToJson().dump()).Step();
}

namespace {

constexpr const char* kGenerationTypes =
    "typeof(number) = 'integer' AND typeof(best) = 'real' AND typeof(mean) = 'real' AND "
    "typeof(evaluations) = 'integer' AND typeof(stopped_early) = 'integer' AND typeof(seconds) = 'real' AND "
    "typeof(best_name) = 'text' AND typeof(best_text) IN ('blob', 'text')";
constexpr const char* kSurvivorTypes =
    "typeof(rank) = 'integer' AND typeof(name) = 'text' AND typeof(text) IN ('blob', 'text') AND "
    "typeof(parents) = 'text' AND typeof(born) = 'integer' AND typeof(points) = 'integer' AND "
    "typeof(wins) = 'integer' AND typeof(draws) = 'integer' AND typeof(losses) = 'integer' AND "
    "typeof(rounds) = 'integer' AND typeof(complete) = 'integer'";

// The finite test keeps out NaN and infinities, which a REAL column read from a file could
// otherwise bring into the report.
bool Percent(double x) { return std::isfinite(x) && x >= 0 && x <= 100; }

}  // namespace

int TEvolveState::Generations() const {
  RequireTypes("generations", kGenerationTypes);
  // An empty table gives 0, 1 and 0 through the coalesce calls and so passes as no generations.
  // The numbers are distinct by the primary key, so a minimum of 1 and a maximum equal to the
  // count rule out gaps: 1, 2, 4 has count 3 but maximum 4.
  TStatement read = Prepare("SELECT count(*), coalesce(min(number), 1), coalesce(max(number), 0) FROM generations");
  read.Step();
  // Numbered from 1 on without a gap, as runs write them; and there is
  // always a next one to number.
  const std::int64_t count = read.Int(0);
  if (read.Int(1) != 1 || read.Int(2) != count || count >= std::numeric_limits<int>::max())
    Damaged("its generations are not numbered 1 to " + std::to_string(count));
  return static_cast<int>(count);
}

// A program of the state, made again from its code, as when it was bred: a
// program that is not what its code makes was not written here.
TCandidate TEvolveState::Program(const std::string& name, const std::string& text, std::string parents, int born) const {
  TProgram program{};
  // The text is read into a program, made a genome and written again by MakeCandidate. A text that
  // the reader accepts but that is spelled differently therefore fails the comparison below.
  const int n = ReadProgramBytes(text, program);
  TCandidate c = MakeCandidate(GenomeOf(program, n), std::move(parents), born);
  if (n == 0 || c.Text != text || c.Name != name) Damaged("a program that is not as bred");
  return c;
}

std::vector<TCandidate> TEvolveState::Survivors(const TRunOptions& options) const {
  const int generations = Generations();
  RequireTypes("survivors", kSurvivorTypes);
  TStatement read = Prepare(
      "SELECT rank, name, text, parents, born, points, wins, draws, losses, rounds, complete FROM survivors "
      "ORDER BY rank");
  const std::int64_t rounds = options.Settings.Rounds;
  // The rounds of a full evaluation, against each opponent in turn; computed in 64 bits like the
  // figures it is compared with.
  const std::int64_t most = rounds * static_cast<std::int64_t>(options.OpponentDigests.size());
  std::vector<TCandidate> survivors;
  while (read.Step()) {
    // The rows come in order of rank, so each must be one above the number already read. The size
    // is tested before the row's program is rebuilt, which bounds the work on an overlong table.
    if (read.Int(0) != static_cast<std::int64_t>(survivors.size()) + 1 ||
        survivors.size() >= static_cast<std::size_t>(options.Settings.Population))
      Damaged("its survivors are not ranked 1 to at most the population");
    const std::int64_t born = read.Int(4);
    // Also makes the narrowing to int below lossless, since generations is an int.
    if (born < 1 || born > generations) Damaged("a survivor born in no generation of the run");
    TCandidate c = Program(read.Text(1), read.Text(2), read.Text(3), static_cast<int>(born));
    c.Score = {read.Int(5), read.Int(6), read.Int(7), read.Int(8), read.Int(9), read.Int(10) == 1, 0};
    const TEvaluation& e = c.Score;
    // With 10 rounds an opponent and 4 opponents, most is 40. A candidate stopped after two
    // opponents has 20 rounds, and 9 wins, 2 draws and 9 losses must come with 3 * 9 + 2 = 29
    // points. 25 rounds would end within an opponent and are refused, and a complete score needs
    // all 40.
    const bool played = e.Wins >= 0 && e.Draws >= 0 && e.Losses >= 0 && e.Rounds >= rounds && e.Rounds <= most &&
                        e.Rounds % rounds == 0 && e.Wins + e.Draws + e.Losses == e.Rounds &&
                        e.Points == 3 * e.Wins + e.Draws && (read.Int(10) == 0 || read.Int(10) == 1) &&
                        (!e.Complete || e.Rounds == most);
    if (!played) Damaged("a survivor's score is not one the run could have played");
    survivors.push_back(std::move(c));
  }
  // Survivors and generations come from the same transaction, so either both are there or neither
  // is.
  if (survivors.empty() != (generations == 0)) Damaged("no survivors of its last generation");
  return survivors;
}

std::vector<TGenerationRecord> TEvolveState::History() const {
  // Called for its checks of types and numbering; they come before the rows are read, and the
  // count is not needed.
  Generations();
  TStatement read = Prepare(
      "SELECT number, best, mean, evaluations, stopped_early, seconds, best_name, best_text FROM generations "
      "ORDER BY number");
  std::vector<TGenerationRecord> history;
  while (read.Step()) {
    TGenerationRecord r;
    r.Number = static_cast<int>(read.Int(0));
    r.Best = read.Real(1);
    r.Mean = read.Real(2);
    // Held in 64 bits until the range check, so that a huge number is refused rather than cut down
    // to a plausible int.
    const std::int64_t evaluations = read.Int(3), stoppedEarly = read.Int(4);
    r.Seconds = read.Real(5);
    if (!Percent(r.Best) || !Percent(r.Mean) || evaluations < 1 || evaluations > 2 * kMostPopulation ||
        stoppedEarly < 0 || stoppedEarly > evaluations || !std::isfinite(r.Seconds) || r.Seconds < 0)
      Damaged("generation " + std::to_string(r.Number) + " has figures no run could have");
    r.Evaluations = static_cast<int>(evaluations);
    r.StoppedEarly = static_cast<int>(stoppedEarly);
    r.BestName = read.Text(6);
    r.BestText = read.Text(7);
    // The result is dropped; the call is there to throw if the text or name is not as bred.
    Program(r.BestName, r.BestText, "", r.Number);
    history.push_back(r);
  }
  return history;
}

// Survivors must come best first, as their position becomes their rank. The generation's number is
// the primary key, so recording one a second time fails and leaves the earlier data as it was.
void TEvolveState::Finish(const TGenerationRecord& record, const std::vector<TCandidate>& survivors) {
  // Takes the write lock at the start, and stands outside the try because without a transaction
  // there is nothing to undo.
  Exec("BEGIN IMMEDIATE");
  try {
    TStatement generation = Prepare(
        "INSERT INTO generations (number, best, mean, evaluations, stopped_early, seconds, best_name, best_text) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    generation.Bind(1, record.Number).BindReal(2, record.Best).BindReal(3, record.Mean).Bind(4, record.Evaluations);
    generation.Bind(5, record.StoppedEarly).BindReal(6, record.Seconds).Bind(7, record.BestName);
    generation.BindBlob(8, record.BestText).Step();
    Exec("DELETE FROM survivors");
    TStatement insert = Prepare(
        "INSERT INTO survivors (rank, name, text, parents, born, points, wins, draws, losses, rounds, complete) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (std::size_t k = 0; k < survivors.size(); ++k) {
      const TCandidate& c = survivors[k];
      insert.Bind(1, static_cast<std::int64_t>(k + 1)).Bind(2, c.Name).BindBlob(3, c.Text).Bind(4, c.Parents);
      insert.Bind(5, c.Born).Bind(6, c.Score.Points).Bind(7, c.Score.Wins).Bind(8, c.Score.Draws);
      insert.Bind(9, c.Score.Losses).Bind(10, c.Score.Rounds).Bind(11, c.Score.Complete ? 1 : 0).Step();
      // SQLite refuses new values for a statement that has been stepped and not reset, so the next
      // survivor needs this.
      insert.Reset();
    }
    Exec("COMMIT");
  } catch (...) {
    // Calls SQLite directly and ignores the result: Exec may have rolled back already, and an
    // error thrown here would hide the one being passed on.
    sqlite3_exec(Handle, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace tavik::evolve
