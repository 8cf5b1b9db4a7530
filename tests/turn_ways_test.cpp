#include "core/turn_ways.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "core/cycle.h"
#include "core/match.h"
#include "core/wide_cells.h"
#include "game_compare.h"
#include "game_fixture.h"
#include "temp_files.h"

namespace tavik {
namespace {

using testing::AddProgram;
using testing::NewGame;
using testing::TForcedWays;

TEST(TurnWays, ReadFromTheEnvironmentsWords) {
  struct TCase {
    const char* Turns;
    const char* Simd;
    bool Valid;
    ETurnsForced Forced;
    bool SimdOn;
  };
  const TCase cases[] = {
      {nullptr, nullptr, true, ETurnsForced::Auto, true},
      {"", "", true, ETurnsForced::Auto, true},
      {"auto", "on", true, ETurnsForced::Auto, true},
      {"order", nullptr, true, ETurnsForced::Order, true},
      {"grouped", "off", true, ETurnsForced::Grouped, false},
      {"wide", "off", true, ETurnsForced::Wide, false},
      {"Order", nullptr, false, ETurnsForced::Auto, true},  // the words are lower case
      {"order ", nullptr, false, ETurnsForced::Auto, true},
      {"order", "0", false, ETurnsForced::Auto, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Turns ? c.Turns : "(unset)") + " / " + (c.Simd ? c.Simd : "(unset)"));
    const TTurnWaysRead read = ReadTurnWays(c.Turns, c.Simd);
    EXPECT_EQ(!read.Error, c.Valid);
    if (!c.Valid) {
      EXPECT_NE(read.Error->find(c.Simd && std::string(c.Simd) == "0" ? "TAVIK_SIMD" : "TAVIK_TURNS"),
                std::string::npos)
          << *read.Error;
      continue;
    }
    EXPECT_EQ(read.Ways.Turns, c.Forced);
    EXPECT_EQ(read.Ways.Simd, c.SimdOn);
  }
}

// Two replicators that fill the small arena and then stand, quiet (no
// kll): the arena every way can give, wide too.
std::unique_ptr<TGameState> QuietFlood() {
  auto S = NewGame(kSmallGrid);
  AddProgram(*S, {"crt 0,3", "trn 1", "jmp -2"}, "flood");
  AddProgram(*S, {"crt 0,3", "trn 3", "jmp -2"}, "other flood");
  return S;
}

// A crowded, fighting arena: kll and rnd, so grouped turns have strikes to
// stand alone and the generator to share.
std::unique_ptr<TGameState> Brawl() {
  auto S = NewGame(kLargeGrid);
  for (int k = 0; k < 6; ++k) AddProgram(*S, {"crt 0,5", "rnd 2,4", "trn #2", "kll", "jmp -4"});
  return S;
}

// Every forced way and both SIMD levels play the very game that visiting
// order plays, and each counts its cycles where it gave them.
TEST(TurnWays, EveryForcedWayPlaysTheSameGame) {
  for (const auto& make : {QuietFlood, Brawl}) {
    auto plain = make();
    {
      TForcedWays order({ETurnsForced::Order, false});
      RunTournament(*plain, 7, 600);
    }
    EXPECT_EQ(plain->Stats.CyclesGiven[0], plain->Stats.CyclesRun());
    for (const ETurnsForced forced : {ETurnsForced::Order, ETurnsForced::Grouped, ETurnsForced::Wide, ETurnsForced::Auto}) {
      for (const bool simd : {true, false}) {
        SCOPED_TRACE(::testing::Message() << "way " << static_cast<int>(forced) << ", simd " << simd);
        TForcedWays ways({forced, simd});
        auto S = make();
        RunTournament(*S, 7, 600);
        EXPECT_EQ(testing::GameDifference(*S, *plain), "");
        const std::uint64_t* given = S->Stats.CyclesGiven;
        EXPECT_EQ(given[0] + given[1] + given[kGivenWide], S->Stats.CyclesRun());
        if (forced == ETurnsForced::Order) {
          EXPECT_EQ(given[0], S->Stats.CyclesRun());
        }
        if (forced == ETurnsForced::Grouped) {
          EXPECT_EQ(given[1], S->Stats.CyclesRun());
        }
        if (forced == ETurnsForced::Wide) {
          EXPECT_EQ(given[1], 0u);
        }
        if (!simd || !turn::CanGiveWide()) {
          EXPECT_EQ(given[kGivenWide], 0u);
        }
      }
    }
  }
}

// The quiet arena goes wide when forced so, where the processor can.
TEST(TurnWays, WideIsGivenWhereTheBoardAndTheProcessorAllow) {
  TForcedWays ways({ETurnsForced::Wide, true});
  if (!turn::CanGiveWide()) GTEST_SKIP() << "no AVX2 here";
  auto S = QuietFlood();
  RunTournament(*S, 7, 600);
  EXPECT_GT(S->Stats.CyclesGiven[kGivenWide], 0u);
}

class TurnWaysCliTest : public testing::TempFilesTest {};

// The tool counts the cycles given each way, and a forced way gives them
// all and the same standings; a forced way it does not know is one line
// and status 2.
TEST_F(TurnWaysCliTest, MatchCountsTheCyclesGivenEachWay) {
  const std::string hunter = testing::SourcePath("examples/hunter.prg");
  const std::vector<std::string> args = {"match", hunter, hunter, "--rounds", "4", "--seed", "3", "--json"};
  const auto runWith = [&](const char* turns, const char* simd) {
    return testing::RunCli(args, Dir.string(), std::nullopt, [turns, simd] {
      setenv("TAVIK_TURNS", turns, 1);
      setenv("TAVIK_SIMD", simd, 1);
    });
  };
  std::string standings;
  for (const char* turns : {"order", "grouped", "wide", "auto"}) {
    for (const char* simd : {"on", "off"}) {
      SCOPED_TRACE(std::string(turns) + ", simd " + simd);
      const testing::TCliRun run = runWith(turns, simd);
      ASSERT_EQ(run.Status, 0) << run.Err;
      const nlohmann::json out = nlohmann::json::parse(run.Out);
      const nlohmann::json& by = out["stats"]["cycles_by_way"];
      const std::uint64_t run_cycles = out["stats"]["cycles_run"];
      EXPECT_EQ(by["order"].get<std::uint64_t>() + by["grouped"].get<std::uint64_t>() + by["wide"].get<std::uint64_t>(),
                run_cycles);
      if (std::string(turns) == "order") {
        EXPECT_EQ(by["order"], run_cycles);
      }
      if (std::string(turns) == "grouped") {
        EXPECT_EQ(by["grouped"], run_cycles);
      }
      if (std::string(simd) == "off") {
        EXPECT_EQ(by["wide"], 0);
      }
      const std::string these = out["programs"].dump();
      if (standings.empty()) standings = these;
      EXPECT_EQ(these, standings);
    }
  }
  const testing::TCliRun bad = runWith("fastest", "on");
  EXPECT_EQ(bad.Status, 2);
  EXPECT_EQ(bad.Out, "");
  EXPECT_EQ(bad.Err, "tavik-cli: TAVIK_TURNS: \"fastest\" is none of order, grouped, wide, auto\n");
  const testing::TCliRun badSimd = runWith("auto", "avx");
  EXPECT_EQ(badSimd.Status, 2);
  EXPECT_EQ(badSimd.Err, "tavik-cli: TAVIK_SIMD: \"avx\" is neither off nor on\n");
}

}  // namespace
}  // namespace tavik
