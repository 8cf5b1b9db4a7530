#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>

namespace tavik::evolve {

// Sets a connection up to trust nothing a file brings: SQLite's defensive
// mode, no functions of the application from schema objects, and neither
// triggers nor views run. Call before the file's schema is read.
void DistrustSchema(sqlite3* db);

// The first object of db's schema (a table, an index, a trigger, a view)
// that schemaSql, run on an empty database, does not make exactly so; none
// when db holds just what schemaSql makes. The answer says what and which,
// e.g. "a trigger 't'", for a message of one line.
std::optional<std::string> ForeignSchemaObject(sqlite3* db, const char* schemaSql);

}  // namespace tavik::evolve
