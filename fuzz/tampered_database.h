#pragma once

// SQLite files of the tool's own (a hill, an evolver's state) as someone
// else may hand them over: a valid file the tool made, then, as the fuzzer's
// bytes choose, fields set to values of the wrong type or range, rows
// deleted or doubled, schema objects the tool never makes (triggers, views,
// a view in place of a table, indexes, virtual tables), the version and
// application id changed, and at last random bytes of the file overwritten
// or the file cut short.

#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tavik::fuzz {

class TTamperedDatabase {
 public:
  // Reads the file at path, which the tool made and closed, and the names of
  // its tables, their columns and its indexes.
  explicit TTamperedDatabase(const std::string& path) : Bytes(ReadFile(path)) {
    if (Bytes.empty()) Fail("an empty seed file", path);
    for (const char* side : {"-wal", "-journal"})
      if (::access((path + side).c_str(), F_OK) == 0 && !ReadFile(path + side).empty())
        Fail("the seed file is not whole without its log", path);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) Fail("cannot open", path);
    for (const auto& row : Rows(db, "SELECT type, name FROM sqlite_schema WHERE name NOT LIKE 'sqlite_%'")) {
      if (row[0] == "index") Indexes.push_back(row[1]);
      if (row[0] != "table") continue;
      TTable table{row[1], {}};
      for (const auto& column : Rows(db, "SELECT name FROM pragma_table_info('" + row[1] + "')"))
        table.Columns.push_back(column[0]);
      Tables.push_back(std::move(table));
    }
    sqlite3_close(db);
    if (Tables.empty()) Fail("no tables in the seed file", path);
  }

  // Writes a tampered copy to path (no log beside it).
  void Write(const std::string& path, FuzzedDataProvider& input) const {
    for (const char* side : {"", "-wal", "-shm", "-journal"}) ::unlink((path + side).c_str());
    WriteFile(path, Bytes);
    if (const int edits = input.ConsumeIntegralInRange(0, 3); edits > 0) {
      sqlite3* db = nullptr;
      if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) Fail("cannot open", path);
      for (int i = 0; i < edits && Edit(db, input); ++i) {
      }
      sqlite3_close(db);  // checkpoints what the edits wrote to the log
      for (const char* side : {"-wal", "-shm", "-journal"}) ::unlink((path + side).c_str());
    }
    std::string bytes = ReadFile(path);
    for (int n = input.ConsumeIntegralInRange(0, 4); n > 0 && !bytes.empty(); --n)
      bytes[input.ConsumeIntegralInRange<std::size_t>(0, bytes.size() - 1)] = static_cast<char>(input.ConsumeIntegral<std::uint8_t>());
    if (input.ConsumeIntegralInRange(0, 15) == 0) bytes.resize(input.ConsumeIntegralInRange<std::size_t>(0, bytes.size()));
    WriteFile(path, bytes);
  }

 private:
  struct TTable {
    std::string Name;
    std::vector<std::string> Columns;
  };

  [[noreturn]] static void Fail(const char* what, const std::string& path) {
    std::fprintf(stderr, "tampered database: %s: %s\n", path.c_str(), what);
    std::abort();
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) Fail("cannot write", path);
  }

  static std::vector<std::vector<std::string>> Rows(sqlite3* db, const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
        row.emplace_back(text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, i))) : "");
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return rows;
  }

  template <class T>
  static const T& Pick(FuzzedDataProvider& input, const std::vector<T>& list) {
    return list[input.ConsumeIntegralInRange<std::size_t>(0, list.size() - 1)];
  }

  // Values a field may be set to: of every type, out of every range the
  // tool's options have, and text that would break a page, a file name or a
  // line of output. None is a large value that the options allow (a
  // million rounds), which would only make a run long.
  static constexpr const char* kValues[] = {
      "0", "1", "2", "3", "-1", "49", "51", "2147483647", "2147483648", "-2147483648", "4294967297",
      "3000000000", "9223372036854775807", "-9223372036854775808", "1.5", "2.7", "-0.0", "1e300", "NULL", "''",
      "'abc'", "'1'", "'2.0'", "X'00FF'", "X''", "'{}'", "'[]'", "'[1,2]'", "'null'",
      "'sha256:' || substr(hex(zeroblob(32)), 1, 64)", "'sha256:' || lower(hex(zeroblob(31)))",
      "'sha256:\" onmouseover=x><script>alert(1)</script>'", "'sha256:../../x'", "'a/b'",
      "'Ann' || char(10) || 'place 1 Fake 100.0'", "char(27) || '[2J'", "char(8238) || 'abc'", "char(133)",
      "'2027-01-01 00:00:00'", "'x' || char(13)", "zeroblob(70000)"};
  // The same for a value inside a JSON text (the stored options, delays).
  // (A cycle limit of 2^31 - 1 is allowed, and bred programs that loop
  // would play it out.)
  static constexpr const char* kJsonValues[] = {
      "0", "1", "2", "-1", "1.5", "true", "null", "\"1\"", "\"abc\"", "[]", "{}", "[1,2]", "49", "51", "2147483648", "3000000000", "4294967297", "18446744073709551616", "-9223372036854775809",
      "1e300", "\"sha256:0\"", "[{\"name\":1,\"digest\":null}]"};

  // One edit of an open database; a failing one changes nothing. False
  // after a view without end: the edits after it would read it for ever.
  bool Edit(sqlite3* db, FuzzedDataProvider& input) const {
    const TTable& table = Pick(input, Tables);
    const TTable& other = Pick(input, Tables);
    const std::string column = table.Columns.empty() ? "rowid" : Pick(input, table.Columns);
    const std::string otherColumn = other.Columns.empty() ? "rowid" : Pick(input, other.Columns);
    const std::string value = Pick(input, kValues);
    const std::string row = std::to_string(input.ConsumeIntegralInRange(0, 3));
    const std::string one = " WHERE rowid = (SELECT rowid FROM " + table.Name + " LIMIT 1 OFFSET " + row + ")";
    std::string sql;
    switch (input.ConsumeIntegralInRange(0, 11)) {
      case 0:
        sql = "UPDATE " + table.Name + " SET " + column + " = " + value + (input.ConsumeBool() ? one : "");
        break;
      case 1:
        EditJson(db, table.Name, column, row, input);
        return true;
      case 2:
        sql = "DELETE FROM " + table.Name + (input.ConsumeBool() ? one : "");
        break;
      case 3:
        sql = "INSERT INTO " + table.Name + " SELECT * FROM " + table.Name + " LIMIT 1";
        break;
      case 4:
        sql = "CREATE TRIGGER fuzz_trigger AFTER " + std::string(input.ConsumeBool() ? "INSERT" : "UPDATE") + " ON " +
              table.Name + " BEGIN UPDATE " + other.Name + " SET " + otherColumn + " = " + value + "; END";
        break;
      case 5:
        sql = "CREATE VIEW fuzz_view AS SELECT * FROM " + table.Name;
        break;
      case 6: {
        // A view in place of a table: of its own rows, or of them without end.
        const bool endless = input.ConsumeBool();
        sql = "ALTER TABLE " + table.Name + " RENAME TO fuzz_old; CREATE VIEW " + table.Name + " AS " +
              (endless ? "WITH RECURSIVE fuzz_n(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM fuzz_n) "
                         "SELECT fuzz_old.* FROM fuzz_old, fuzz_n"
                       : "SELECT * FROM fuzz_old");
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        return !endless;
      }
      case 7:
        sql = "CREATE " + std::string(input.ConsumeBool() ? "UNIQUE " : "") + "INDEX fuzz_index ON " + table.Name +
              "(" + column + ")";
        break;
      case 8:
        sql = input.ConsumeBool() ? "CREATE VIRTUAL TABLE fuzz_virtual USING rtree(id, a, b)"
                                  : "CREATE TABLE fuzz_extra (x)";
        break;
      case 9:
        sql = input.ConsumeBool() || Indexes.empty() ? "DROP TABLE " + table.Name : "DROP INDEX " + Pick(input, Indexes);
        break;
      case 10:
        sql = std::string(input.ConsumeBool() ? "PRAGMA user_version = " : "PRAGMA application_id = ") +
              Pick(input, {"0", "1", "2", "3", "-1", "2147483647", "1413568072", "1413568069"});
        break;
      default:
        sql = input.ConsumeBool() ? "PRAGMA journal_mode = DELETE" : "VACUUM";
        break;
    }
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    return true;
  }

  template <std::size_t N>
  static const char* Pick(FuzzedDataProvider& input, const char* const (&list)[N]) {
    return list[input.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
  }
  static const char* Pick(FuzzedDataProvider& input, std::initializer_list<const char*> list) {
    return list.begin()[input.ConsumeIntegralInRange<std::size_t>(0, list.size() - 1)];
  }

  // A field that holds a JSON object: one of its members (or of the
  // objects in its arrays) given a value of another type or range.
  static void EditJson(sqlite3* db, const std::string& table, const std::string& column, const std::string& row,
                       FuzzedDataProvider& input) {
    const std::string where = " WHERE rowid = (SELECT rowid FROM " + table + " LIMIT 1 OFFSET " + row + ")";
    const auto rows = Rows(db, "SELECT " + column + " FROM " + table + where);
    if (rows.empty()) return;
    nlohmann::json json = nlohmann::json::parse(rows[0][0], nullptr, false);
    if (!json.is_object() || json.empty()) return;
    nlohmann::json* at = &json;
    while (true) {
      auto member = at->begin();
      std::advance(member, input.ConsumeIntegralInRange<std::ptrdiff_t>(0, static_cast<std::ptrdiff_t>(at->size()) - 1));
      nlohmann::json& value = member.value();
      if (value.is_array() && !value.empty() && value[0].is_object() && input.ConsumeBool()) {
        at = &value[input.ConsumeIntegralInRange<std::size_t>(0, value.size() - 1)];
        if (at->empty()) return;
        continue;
      }
      if (input.ConsumeIntegralInRange(0, 7) == 0) at->erase(member);
      else value = nlohmann::json::parse(Pick(input, kJsonValues));
      break;
    }
    sqlite3_stmt* update = nullptr;
    const std::string sql = "UPDATE " + table + " SET " + column + " = ?1" + where;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &update, nullptr) != SQLITE_OK) return;
    const std::string text = json.dump();
    sqlite3_bind_text(update, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    sqlite3_step(update);
    sqlite3_finalize(update);
  }

  std::string Bytes;
  std::vector<TTable> Tables;
  std::vector<std::string> Indexes;
};

}  // namespace tavik::fuzz
