/*
 * Checks how lines of a settings file become opcode delays in a TGameState. Each test writes a
 * small file into its own directory, loads it, and compares the delays with expected numbers.
 * Where a test must tell "left alone" from "set to 0", it first fills the delays with a marker
 * value, and this has to happen before the load. The last tests cover a path that is missing or is
 * a directory.
 */
#include "files/settings_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "files/file_error.h"
#include "temp_files.h"

namespace tavik {
namespace {

using testing::Visible;

// The order matters: tests pair entry i with the i-th expected value, so mov comes first and rnd
// last.
constexpr std::array<TOpcode, kOpcodeCount> kAllOps = {
    TOpcode::mov, TOpcode::trn, TOpcode::jmp, TOpcode::scn, TOpcode::crt,
    TOpcode::cmp, TOpcode::set, TOpcode::add, TOpcode::kll, TOpcode::rnd};

// A delay no line of these tests sets, to show that a delay was left alone.
constexpr std::uint8_t kUntouched = 77;

class LoadSettingsTest : public testing::TempFilesTest {
 protected:
  void SetUp() override {
    TempFilesTest::SetUp();
    // Runs before each test body, so a delay no line sets keeps its startup value, which
    // WorkedExample expects to be 0.
    ApplyStartupDefaults(*S);
  }

  void PresetDelays() {
    for (const TOpcode op : kAllOps) S->OpcodeDelay[op] = kUntouched;
  }

  void ExpectAllUntouched() {
    for (const TOpcode op : kAllOps)
      EXPECT_EQ(S->OpcodeDelay[op], kUntouched) << OpcodeName(op);
  }

  std::unique_ptr<TGameState> S = std::make_unique<TGameState>();
};

TEST_F(LoadSettingsTest, WorkedExample) {
  const std::string path = Write("tavik.ini",
                                 "; delays for a slow arena\r\n"
                                 "mov 3\r\n"
                                 "trn=1\r\n"
                                 "crt 10\r\n"
                                 "kll 300\r\n"
                                 "rnd -1\r\n"
                                 "MOV 9\r\n"
                                 "mov 5\r\n"
                                 "scn\r\n");
  S->OpcodeDelay[TOpcode::scn] = kUntouched;  // "scn" alone sets 0

  LoadSettings(*S, path);

  // In the order of kAllOps. The later "mov 5" replaces 3 and "MOV 9" does not count; 300 keeps
  // its low eight bits, 300 - 256 = 44, and -1 wraps to 255.
  const std::array<int, kOpcodeCount> expected = {5, 1, 0, 0, 10, 0, 0, 0, 44, 255};
  for (std::size_t i = 0; i < kAllOps.size(); ++i)
    EXPECT_EQ(S->OpcodeDelay[kAllOps[i]], expected[i]) << OpcodeName(kAllOps[i]);
}

// Each line alone in a file: the delay of mov it leaves, or nothing when the
// line is no setting at all.
TEST_F(LoadSettingsTest, SingleLines) {
  struct Case {
    std::string Line;
    std::optional<int> Mov;  // nullopt: the line is ignored
  };
  // Values wrap to a byte here too: 1000 - 3 * 256 = 232 and -4 gives 252. The literal holding
  // \x1A is split because the hex escape would otherwise take in the following 9.
  const Case cases[] = {
      {"movement=7", 0},  // any line beginning with a key sets it: "ement=7" reads 0
      {"mov", 0},
      {"mov=", 0},
      {"mov= 4", 4},
      {"mov  4", 4},
      {"mov\t4", 4},
      {"mov 4 ; fast", 4},
      {"mov -4 ; fast", 4},  // stopped at a stray character: the sign is dropped
      {"mov -4", 252},
      {"mov $10", 16},
      {"mov x10", 16},
      {"mov 256", 0},
      {"mov 1000", 232},
      {"mov 9\x1A" "9", 9},
      {" mov 3", std::nullopt},
      {"[delays]", std::nullopt},
      {"MOV 9", std::nullopt},
      {"mo", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Visible(c.Line));
    // All cases share one state, so without this a delay set by the case before would still be
    // there.
    PresetDelays();
    LoadSettings(*S, Write("tavik.ini", c.Line + "\r\n"));
    // Asks whether a value is present, not whether it is nonzero: an expected 0 takes this branch
    // too.
    if (c.Mov) {
      EXPECT_EQ(S->OpcodeDelay[TOpcode::mov], *c.Mov);
      for (const TOpcode op : kAllOps) {
        if (op == TOpcode::mov) continue;
        EXPECT_EQ(S->OpcodeDelay[op], kUntouched) << OpcodeName(op);
      }
    } else {
      ExpectAllUntouched();
    }
  }
}

TEST_F(LoadSettingsTest, EveryKeySetsItsOwnDelay) {
  // The keys stand in reverse order, so a delay assigned by line position would fail. The last
  // line has no line end and must still count.
  LoadSettings(*S, Write("tavik.ini",
                         "rnd 10\nkll 9\nadd 8\nset 7\ncmp 6\ncrt 5\nscn 4\njmp 3\ntrn 2\nmov 1"));
  for (std::size_t i = 0; i < kAllOps.size(); ++i)
    EXPECT_EQ(S->OpcodeDelay[kAllOps[i]], i + 1) << OpcodeName(kAllOps[i]);
}

TEST_F(LoadSettingsTest, MissingFileChangesNothing) {
  PresetDelays();
  // LoadSettings accepts a missing file, while ReadSettingsFile throws TFileError for one.
  EXPECT_NO_THROW(LoadSettings(*S, PathOf("tavik.ini")));
  ExpectAllUntouched();
}

TEST_F(LoadSettingsTest, EmptyFileChangesNothing) {
  PresetDelays();
  LoadSettings(*S, Write("tavik.ini", ""));
  ExpectAllUntouched();
}

// Without a path the file is looked for by its bare name in the current
// directory.
TEST_F(LoadSettingsTest, ReadsTavikIniFromTheCurrentDirectory) {
  Write("tavik.ini", "rnd 7\r\n");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(Dir);
  LoadSettings(*S);
  // The current directory belongs to the whole process, so it is put back before the check.
  std::filesystem::current_path(before);
  EXPECT_EQ(S->OpcodeDelay[TOpcode::rnd], 7);
}

TEST_F(LoadSettingsTest, DirectoryNamedLikeTheFileIsAnError) {
  const std::string path = PathOf("tavik.ini");
  std::filesystem::create_directory(path);
  PresetDelays();
  try {
    LoadSettings(*S, path);
    // Reached only when nothing was thrown; a plain catch would let that pass unnoticed.
    ADD_FAILURE() << "no TFileError";
  } catch (const TFileError& e) {
    EXPECT_STREQ(e.what(), "Is a directory");
    EXPECT_EQ(e.Path(), path);
  }
  ExpectAllUntouched();
}

TEST_F(LoadSettingsTest, ReadSettingsFileReportsAMissingFile) {
  const std::string path = PathOf("other.ini");
  try {
    ReadSettingsFile(*S, path);
    ADD_FAILURE() << "no TFileError";
  } catch (const TFileError& e) {
    EXPECT_STREQ(e.what(), "File not found");
    EXPECT_EQ(e.Path(), path);
  }
}

}  // namespace
}  // namespace tavik
