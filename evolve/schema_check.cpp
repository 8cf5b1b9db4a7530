/*
 * Compares a database's schema with the one that given SQL makes, and switches off features of a
 * connection that a file's schema could use. ForeignSchemaObject runs the SQL in a database in
 * memory, reads both schemas with SchemaOf and reports the first difference in order of name.
 * Objects that differ or are extra are looked for before missing ones.
 */
#include "evolve/schema_check.h"

#include <map>
#include <stdexcept>
#include <tuple>

namespace tavik::evolve {

namespace {

// type, table and statement of each schema object, by name.
using TSchema = std::map<std::string, std::tuple<std::string, std::string, std::string>>;

// The text is fetched before its length, as sqlite3_column_bytes then counts the bytes of that
// same text. NULL becomes an empty string; SQLite has it as the sql of indexes it makes itself for
// a constraint.
std::string Column(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text != nullptr ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : "";
}

TSchema SchemaOf(sqlite3* db) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema", -1, &statement, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(db));
  TSchema schema;
  int code = SQLITE_OK;
  while ((code = sqlite3_step(statement)) == SQLITE_ROW)
    schema[Column(statement, 1)] = {Column(statement, 0), Column(statement, 2), Column(statement, 3)};
  // Finalized before the result is looked at, so a failed read does not leave the statement open
  // and keep the connection from closing.
  sqlite3_finalize(statement);
  if (code != SQLITE_DONE) throw std::runtime_error(sqlite3_errstr(code));
  return schema;
}

// Cuts the name to 40 bytes and puts ? for control characters, so a line break in a name cannot
// split the message.
std::string Shown(const std::string& name) {
  std::string shown;
  for (const char ch : name.substr(0, 40))
    shown += static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f ? '?' : ch;
  return shown;
}

}  // namespace

void DistrustSchema(sqlite3* db) {
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
}

std::optional<std::string> ForeignSchemaObject(sqlite3* db, const char* schemaSql) {
  sqlite3* made = nullptr;
  if (sqlite3_open_v2(":memory:", &made, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, and it has to be closed as well.
    sqlite3_close(made);
    throw std::runtime_error("out of memory");
  }
  TSchema expected;
  try {
    // The exception copies the message, which belongs to the connection that the handler below
    // closes.
    if (sqlite3_exec(made, schemaSql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(made));
    expected = SchemaOf(made);
  } catch (...) {
    sqlite3_close(made);
    throw;
  }
  sqlite3_close(made);
  const TSchema found = SchemaOf(db);
  for (const auto& [name, object] : found) {
    const auto& [type, table, sql] = object;
    const auto mine = expected.find(name);
    if (mine != expected.end() && mine->second != object)
      return "'" + Shown(name) + "' is not the " + std::get<0>(mine->second) + " tavik-cli makes";
    // SQLite lists a virtual table with the type "table"; only its statement tells the two apart.
    const std::string kind = sql.starts_with("CREATE VIRTUAL") ? "virtual table" : type;
    if (mine == expected.end())
      return std::string(kind.starts_with("i") ? "an " : "a ") + kind + " '" + Shown(name) + "', which tavik-cli does not make";
  }
  // Reached when each object found matches, so what can still differ is an object that the
  // database lacks.
  for (const auto& [name, object] : expected)
    if (!found.contains(name)) return "the " + std::get<0>(object) + " '" + Shown(name) + "' is missing";
  return std::nullopt;
}

}  // namespace tavik::evolve
