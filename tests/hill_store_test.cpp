// The hill's store in-process: what its statements do with the values bound
// to them.

#include "hill/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "hill/standings.h"
#include "play/digest.h"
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

TEntrant NewEntrant(const std::string& name) {
  TEntrant e;
  e.Name = name;
  e.Author = "ann";
  e.File = name + ".prg";
  e.Text = name + "\nSCN\n";
  e.Digest = play::BytesDigest(e.Text);
  e.Entered = "2026-12-17 14:55:02";
  return e;
}

// What a challenge and a withdrawal write through the store is what the
// store's readers give back: members, ages, places, history, departures.
TEST_F(HillStoreTest, RowsWrittenAreReadBack) {
  const std::string path = NewHill();
  const THillStore store(path, THillStore::TAccess::Write);
  store.BeginWrite();
  TEntrant source = NewEntrant("B");
  source.Source = ".name B\nscn\n";
  const std::int64_t a = store.AddEntrant(NewEntrant("A"));
  const std::int64_t b = store.AddEntrant(source);
  const std::int64_t first = store.AddChallenge(a, "2026-12-17 15:00:00", 1, 1);
  store.AddMember(a, first);
  store.AddPlaces(first, {{a, 1}});
  const std::int64_t second = store.AddChallenge(b, "2026-12-17 16:00:00", std::nullopt, 2);
  store.AddPair({a, b, 3, 1, 2});
  store.AddResults(second, {{a, 2, 1, 3, 0, 0}});
  store.AgeMembers();
  store.AddPlaces(second, {{a, 1}});
  store.Commit();

  EXPECT_EQ(store.ProgramIds(), (std::vector<std::int64_t>{a, b}));
  EXPECT_EQ(store.Entrant(b).Source, source.Source);
  EXPECT_TRUE(store.Entrant(a).Source.empty());
  ASSERT_EQ(store.Members().size(), 1u);
  EXPECT_EQ(store.Members()[0].Program, a);
  EXPECT_EQ(store.Members()[0].Age, 1);
  const auto pair = store.Pair(a, b, 6);
  ASSERT_TRUE(pair.has_value());
  EXPECT_EQ(pair->AWins, 3);
  EXPECT_EQ(pair->BWins, 2);
  const auto last = store.LastChallengeOf(b);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->Id, second);
  EXPECT_FALSE(last->Placed);
  EXPECT_TRUE(store.LastChallengeOf(a)->Placed);
  EXPECT_EQ(store.LastChallenge(), second);
  EXPECT_EQ(store.PlacedAt(second), (std::vector<std::int64_t>{a}));
  EXPECT_EQ(store.ChallengePlaces(), (std::vector<std::pair<std::int64_t, int>>{{a, 1}}));

  // A withdrawal takes the member off and notes when it left.
  store.BeginWrite();
  const std::int64_t withdrawal = store.AddWithdrawal(a, "2026-12-17 17:00:00", 1, 1);
  store.RemoveMember(a, withdrawal, 1);
  store.Commit();
  EXPECT_TRUE(store.Members().empty());
  EXPECT_EQ(store.LastChallenge(), second);  // a withdrawal is no challenge
  EXPECT_EQ(store.LastDepartures(), (std::vector<std::pair<std::int64_t, std::string>>{{a, "2026-12-17 17:00:00"}}));
  const std::vector<TChallengeRecord> history = store.History();
  ASSERT_EQ(history.size(), 3u);
  EXPECT_TRUE(history.back().Withdrawal);
  ASSERT_EQ(history.back().Left.size(), 1u);
  EXPECT_EQ(history.back().Left[0], (std::pair<std::int64_t, int>{a, 1}));
  // The places noted: after the first challenge (its own) and the second
  // (another program's: one survived).
  int survived = 0;
  for (const THillStore::TNotedPlace& p : store.NotedPlaces()) survived += p.Survived ? 1 : 0;
  EXPECT_EQ(survived, 1);
}

}  // namespace
}  // namespace tavik::hill
