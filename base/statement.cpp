#include "base/statement.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>

namespace tavik {

namespace {

// Why a file could not be written or made, as the player can act on it.
std::string NoRoom(int error) {
  switch (error) {
    case EFBIG: return "a limit on file sizes (ulimit -f) stops it";
    case ENOSPC: return "the disk is full";
    case EDQUOT: return "the disk quota is spent";
    default: break;
  }
  if (error != 0) return std::strerror(error);
  // SQLite's own record of the failure's cause may be lost by then; a
  // limit on file sizes is the likelier cause where one is set.
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    return "the disk is full, or a limit on file sizes (ulimit -f) stops it";
  return "the disk is full or failing";
}

}  // namespace

// What names the file: "the hill", or what another store on these
// statements keeps.
std::string SqliteProblem(int code, sqlite3* db, std::string_view what) {
  const std::string it(what);
  const int error = db != nullptr ? sqlite3_system_errno(db) : 0;
  switch (code) {
    // The index of the log (FILE-shm), which SQLite makes beside the file
    // for every reader and writer: a read fails on it too.
    case SQLITE_IOERR_SHMOPEN:
    case SQLITE_IOERR_SHMSIZE:
    case SQLITE_IOERR_SHMMAP:
      return "cannot make the index of " + it + "'s log (its -shm file, which even a read needs): " + NoRoom(error);
    default: break;
  }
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
  // SQLite as a failed write, not as a full disk: said as it is.
  if (code == SQLITE_IOERR_WRITE || error == ENOSPC || error == EFBIG || error == EDQUOT)
    return "cannot write " + it + ": " + NoRoom(error);
  return db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
}

TStatement::TStatement(sqlite3* db, const std::string& path, std::string_view sql, std::string_view what)
    : Db(db), Path(path), What(what) {
  const int code = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &Statement, nullptr);
  if (code != SQLITE_OK) throw TStoreError(path + ": " + SqliteProblem(code, db, what));
}

TStatement::~TStatement() { sqlite3_finalize(Statement); }

// A bind refused (a value past SQLite's length limit, no memory, or an
// index the statement does not have) fails then, not as a quiet NULL when
// the statement runs.
TStatement& TStatement::Bound(int code) {
  if (code != SQLITE_OK) throw TStoreError(Path + ": " + SqliteProblem(code, Db, What));
  return *this;
}

TStatement& TStatement::Bind(int index, std::int64_t value) { return Bound(sqlite3_bind_int64(Statement, index, value)); }

// The 64-bit forms take a length of any size, where a cast to int would cut it.
TStatement& TStatement::Bind(int index, std::string_view text) {
  return Bound(sqlite3_bind_text64(Statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

TStatement& TStatement::BindBlob(int index, std::string_view bytes) {
  return Bound(sqlite3_bind_blob64(Statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
}

TStatement& TStatement::BindNull(int index) { return Bound(sqlite3_bind_null(Statement, index)); }

bool TStatement::Step() {
  const int code = sqlite3_step(Statement);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  throw TStoreError(Path + ": " + SqliteProblem(code, Db, What));
}

std::int64_t TStatement::Int(int column) const { return sqlite3_column_int64(Statement, column); }

double TStatement::Real(int column) const { return sqlite3_column_double(Statement, column); }

TStatement& TStatement::BindReal(int index, double value) { return Bound(sqlite3_bind_double(Statement, index, value)); }

std::string TStatement::Text(int column) const {
  const void* bytes = sqlite3_column_blob(Statement, column);
  const int size = sqlite3_column_bytes(Statement, column);
  return bytes == nullptr ? std::string() : std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

bool TStatement::Null(int column) const { return sqlite3_column_type(Statement, column) == SQLITE_NULL; }

void TStatement::Damaged(std::string_view field, const std::string& why) const {
  throw TStoreError(Path + ": " + std::string(What) + " is damaged (" + std::string(field) + " " + why + ")");
}

namespace {

std::string TypeName(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "a whole number";
    case SQLITE_FLOAT: return "a fraction";
    case SQLITE_TEXT: return "text";
    case SQLITE_BLOB: return "bytes";
    default: return "missing";
  }
}

}  // namespace

std::int64_t TStatement::Int(int column, std::int64_t low, std::int64_t high, std::string_view field) const {
  const int type = sqlite3_column_type(Statement, column);
  if (type != SQLITE_INTEGER) Damaged(field, "is " + TypeName(type) + ", not a whole number");
  const std::int64_t value = sqlite3_column_int64(Statement, column);
  if (value < low || value > high)
    Damaged(field, "is " + std::to_string(value) + ", not from " + std::to_string(low) + " to " + std::to_string(high));
  return value;
}

std::string TStatement::Text(int column, std::string_view field) const {
  const int type = sqlite3_column_type(Statement, column);
  if (type != SQLITE_TEXT) Damaged(field, "is " + TypeName(type) + ", not text");
  return Text(column);
}

std::string TStatement::Bytes(int column, std::string_view field) const {
  const int type = sqlite3_column_type(Statement, column);
  if (type != SQLITE_BLOB && type != SQLITE_TEXT) Damaged(field, "is " + TypeName(type) + ", not bytes");
  return Text(column);
}

void TStatement::Reset() {
  sqlite3_reset(Statement);
  sqlite3_clear_bindings(Statement);
}

}  // namespace tavik
