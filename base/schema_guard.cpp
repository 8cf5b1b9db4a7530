#include "base/schema_guard.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "base/statement.h"

namespace tavik {

namespace {

// A schema object as sqlite_schema lists it; its page number is left out,
// being where the file happens to keep it.
struct TObject {
  std::string Type, Table;
  std::optional<std::string> Sql;  // none for the indexes SQLite makes itself

  bool operator==(const TObject&) const = default;
};

using TSchema = std::map<std::string, TObject>;  // by name

TSchema ReadSchema(sqlite3* db, const std::string& path, std::string_view what) {
  TStatement read(db, path, "SELECT type, name, tbl_name, sql FROM sqlite_schema", what);
  TSchema schema;
  while (read.Step())
    schema[read.Text(1)] = {read.Text(0), read.Text(2), read.Null(3) ? std::nullopt : std::optional(read.Text(3))};
  return schema;
}

// The schema the tool makes: the steps run on an empty database in memory.
TSchema ExpectedSchema(std::span<const char* const> steps) {
  sqlite3* db = nullptr;
  struct TClose {
    sqlite3*& Db;
    ~TClose() { sqlite3_close(Db); }
  } closing{db};
  const std::string path = ":memory:";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK)
    throw TStoreError(std::string("cannot check a schema: ") + sqlite3_errmsg(db));
  for (const char* step : steps)
    if (sqlite3_exec(db, step, nullptr, nullptr, nullptr) != SQLITE_OK)
      throw TStoreError(std::string("cannot check a schema: ") + sqlite3_errmsg(db));
  return ReadSchema(db, path, "the tool's schema");
}

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

std::string A(const std::string& type) { return (type == "index" ? "an " : "a ") + type; }

// The first difference, said as the player can check it with sqlite3.
std::string Difference(const TSchema& found, const TSchema& expected) {
  for (const auto& [name, object] : found) {
    const auto ours = expected.find(name);
    if (ours == expected.end())
      return A(object.Type) + " " + Quoted(name) + " that tavik-cli does not make";
    if (ours->second.Type != object.Type)
      return Quoted(name) + " is " + A(object.Type) + " where tavik-cli makes " + A(ours->second.Type);
    if (ours->second != object) return "the " + object.Type + " " + Quoted(name) + " is not as tavik-cli makes it";
  }
  for (const auto& [name, object] : expected)
    if (!found.contains(name)) return "the " + object.Type + " " + Quoted(name) + " is missing";
  return "";
}

}  // namespace

void DefendConnection(sqlite3* db) {
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  // The tool makes neither: whatever a file plants cannot run even before
  // the schema is checked.
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
}

void CheckSchemaIsOurs(sqlite3* db, const std::string& path, std::span<const char* const> steps, std::string_view what) {
  const TSchema found = ReadSchema(db, path, what);
  const TSchema expected = ExpectedSchema(steps);
  if (found == expected) return;
  throw TStoreError(path + ": " + std::string(what) + " is damaged or not one of ours (" + Difference(found, expected) +
                   ")");
}

}  // namespace tavik
