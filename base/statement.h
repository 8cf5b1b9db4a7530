#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/store_error.h"

namespace tavik {

// What a statement's failures name when not told otherwise: the hill, the
// store most statements are of.
inline constexpr std::string_view kTheHill = "the hill";

// A prepared statement, finalised when it goes. Its failures name the file
// at path as what (a hill, unless said otherwise).
class TStatement {
 public:
  TStatement(sqlite3* db, const std::string& path, std::string_view sql, std::string_view what = kTheHill);
  ~TStatement();
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  // A bind SQLite refuses is a TStoreError naming the file.
  TStatement& Bind(int index, std::int64_t value);
  TStatement& Bind(int index, std::string_view text);
  TStatement& BindBlob(int index, std::string_view bytes);
  TStatement& BindNull(int index);
  TStatement& BindReal(int index, double value);
  // True while there is a row to read.
  bool Step();
  std::int64_t Int(int column) const;
  double Real(int column) const;
  std::string Text(int column) const;
  bool Null(int column) const;
  // A stored value read strictly, as round records are: a whole number from
  // low to high, text, or bytes (a BLOB, or TEXT), else the file is damaged
  // (a TStoreError naming field, "rules.rounds", and what is wrong).
  std::int64_t Int(int column, std::int64_t low, std::int64_t high, std::string_view field) const;
  std::string Text(int column, std::string_view field) const;
  std::string Bytes(int column, std::string_view field) const;
  // Ready to run again with new values.
  void Reset();

 private:
  [[noreturn]] void Damaged(std::string_view field, const std::string& why) const;
  TStatement& Bound(int code);

  sqlite3* Db;
  const std::string& Path;
  std::string_view What;
  sqlite3_stmt* Statement = nullptr;
};

// What an SQLite failure (code, on the connection db when there is one)
// means to the player; what names the file.
std::string SqliteProblem(int code, sqlite3* db, std::string_view what = kTheHill);

}  // namespace tavik
