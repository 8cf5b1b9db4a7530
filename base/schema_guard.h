#pragma once

#include <sqlite3.h>

#include <span>
#include <string>
#include <string_view>

namespace tavik {

// Sets a connection up for a file that may come from anyone (a hill mailed
// or served, an evolver's state handed over): SQLite's defensive mode on
// and trusted_schema off, triggers and views off, so that what the file's
// schema holds can neither run, edit the schema nor call functions with side
// effects. Call it right after
// sqlite3_open_v2, before the first statement.
void DefendConnection(sqlite3* db);

// Refuses a database whose schema is not the one the tool makes: every
// table, index, view and trigger in sqlite_schema must be one that running
// steps (each a string of SQL, in order) on an empty database makes, with
// the same type, name, table and SQL text, and nothing may be missing. So a
// planted trigger, a view in place of a table, an extra index or a virtual
// table is refused before any statement touches them, and a table a later
// schema step adds is covered without a change here. A refusal is a
// TStoreError "PATH: WHAT is damaged or not one of ours (...)", one line;
// what names the file ("the hill", "the evolver's state").
void CheckSchemaIsOurs(sqlite3* db, const std::string& path, std::span<const char* const> steps, std::string_view what);

}  // namespace tavik
