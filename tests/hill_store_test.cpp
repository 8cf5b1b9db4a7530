// The hill's store in-process: what its statements do with the values bound
// to them.

#include "hill/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "hill/standings.h"
#include "temp_files.h"

namespace tavik::hill {
namespace {

class HillStoreTest : public testing::TempFilesTest {
 protected:
  std::string NewHill() {
    const std::string path = PathOf("hill.db");
    THillStore::Create(path, THillRules{}, "2026-12-17 14:55:02");
    return path;
  }
};

// The error of a failed statement names the hill's file.
void ExpectHillError(const std::string& path, const std::function<void()>& action, const std::string& context) {
  SCOPED_TRACE(context);
  try {
    action();
    ADD_FAILURE() << "no error";
  } catch (const THillError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(path + ": ", 0), 0u) << e.what();
  }
}

TEST_F(HillStoreTest, BoundValuesComeBackWhole) {
  const std::string path = NewHill();
  const THillStore store(path, THillStore::TAccess::Read);
  TStatement s = store.Prepare("SELECT ?, ?, ?, ?, ?");
  const std::string text("a\0b", 3);
  s.Bind(1, std::int64_t{-7}).Bind(2, text).BindBlob(3, std::string("\xff\0", 2)).BindNull(4).BindReal(5, 0.5);
  ASSERT_TRUE(s.Step());
  EXPECT_EQ(s.Int(0), -7);
  EXPECT_EQ(s.Text(1), text);
  EXPECT_EQ(s.Bytes(2, "blob"), std::string("\xff\0", 2));
  EXPECT_TRUE(s.Null(3));
  EXPECT_EQ(s.Real(4), 0.5);
  EXPECT_FALSE(s.Step());
}

// A bind SQLite refuses fails at once, naming the file, where it was once a
// NULL or a cut value when the statement ran.
TEST_F(HillStoreTest, ARefusedBindIsAnError) {
  const std::string path = NewHill();
  const THillStore store(path, THillStore::TAccess::Read);
  sqlite3_limit(store.Db(), SQLITE_LIMIT_LENGTH, 16);
  const std::string big(32, 'x');
  struct TCase {
    std::string Name;
    std::function<void(TStatement&)> Bind;
  };
  const std::vector<TCase> cases = {
      {"an index past the statement's", [](TStatement& s) { s.Bind(3, std::int64_t{1}); }},
      {"index 0", [](TStatement& s) { s.BindNull(0); }},
      {"text past the length limit", [&](TStatement& s) { s.Bind(1, big); }},
      {"bytes past the length limit", [&](TStatement& s) { s.BindBlob(2, big); }},
      {"a real at an index past the statement's", [](TStatement& s) { s.BindReal(9, 1.0); }},
  };
  for (const TCase& c : cases) {
    TStatement s = store.Prepare("SELECT ?, ?");
    ExpectHillError(path, [&] { c.Bind(s); }, c.Name);
  }
  // Within the limit the same binds are taken.
  TStatement s = store.Prepare("SELECT ?, ?");
  s.Bind(1, big.substr(0, 16)).BindBlob(2, big.substr(0, 16));
  ASSERT_TRUE(s.Step());
  EXPECT_EQ(s.Text(0), big.substr(0, 16));
}

}  // namespace
}  // namespace tavik::hill
