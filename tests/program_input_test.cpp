// The one reader of a program or a source: a file on disk and the same bytes
// in hand read alike, a source as the program file it assembles to, and a
// source that does not assemble as its messages.

#include "files/program_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/file_error.h"
#include "hill/challenge.h"
#include "hill/store.h"
#include "temp_files.h"

namespace tavik {
namespace {

using testing::Visible;

// The entries as text, one a line, for a failure that shows where two differ.
std::string Listing(const TProgramInput& in) {
  std::string text = std::string(in.Program.Name.View()) + "\n";
  for (int entry = 1; entry <= 100; ++entry) {
    const TInstruction& i = in.Program.Code[entry];
    if (i.Op.View().empty()) continue;
    text += std::to_string(entry) + " " + std::string(i.Op.View()) + " " + std::to_string(i.A) + (i.AIsReg ? "r " : " ") +
            std::to_string(i.B) + (i.BIsReg ? "r" : "") + "\n";
  }
  return text;
}

class ProgramInputTest : public testing::TempFilesTest {};

// Each case is read from a file and from its bytes in hand: the two agree
// to the entry and the message.
TEST_F(ProgramInputTest, FileAndBytesReadAlike) {
  struct TCase {
    std::string File;
    std::string Bytes;
    bool Ok;
    bool Source;
    int Instructions;
    std::string Name;
  };
  const std::vector<TCase> cases = {
      {"plain.prg", "Hunter\r\nSCN\r\nJMP -1\r\n", true, false, 2, "Hunter"},
      {"ends.prg", "Short\nmov 1\n\x1a" "trn\n", true, false, 1, "Short"},
      {"labels.tas", ".name Looper\nloop: scn\n  jmp loop ; back\n", true, true, 2, "Looper"},
      {"unnamed.TAS", "trn 1\nmov\n", true, true, 2, "unnamed"},
      {"bad.tas", ".name Bad\nfly 3\njmp nowhere\n", false, true, 0, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File + ": " + Visible(c.Bytes));
    const std::string path = Write(c.File, c.Bytes);
    const auto fromFile = ReadProgramOrSource(path);
    const auto fromBytes = ReadProgramOrSourceBytes(path, c.Bytes);
    for (const TProgramInput* in : {fromFile.get(), fromBytes.get()}) {
      EXPECT_EQ(in->Ok(), c.Ok) << in->Errors;
      EXPECT_EQ(in->Source.has_value(), c.Source);
      EXPECT_EQ(in->Instructions, c.Instructions);
      EXPECT_EQ(in->Program.Name.View(), c.Name);
    }
    EXPECT_EQ(Listing(*fromFile), Listing(*fromBytes));
    EXPECT_EQ(fromFile->Errors, fromBytes->Errors);
    if (!c.Ok) {
      // The messages name the file and the place, one a line, as compilers do.
      EXPECT_EQ(fromFile->Errors, SourceErrorText(path, *fromFile->Source));
      EXPECT_EQ(fromFile->Errors.rfind(path + ":2:", 0), 0u) << fromFile->Errors;
      EXPECT_NE(fromFile->Errors.find("\n" + path + ":3:"), std::string::npos) << fromFile->Errors;
    }
    if (c.Ok && c.Source) {
      EXPECT_EQ(fromFile->Source->ProgramText(), fromBytes->Source->ProgramText());
    }
  }
}

TEST_F(ProgramInputTest, AFileThatCannotBeReadIsAFileError) {
  for (const std::string name : {"missing.prg", "missing.tas"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(ReadProgramOrSource(PathOf(name)), TFileError);
  }
}

// A hill reads a source once: the member is the program file it assembles
// to (the same member as that file), and its page keeps the source's text.
TEST_F(ProgramInputTest, AHillChallengerFromASourceIsItsProgramFile) {
  const std::string source = ".name Looper\nloop: scn ; look\n  jmp loop\n";
  const std::string assembled = ReadProgramOrSourceBytes("looper.tas", source)->Source->ProgramText();
  const hill::TChallenger fromSource = hill::ReadChallenger(Write("looper.tas", source), "ann");
  const hill::TChallenger fromProgram = hill::ReadChallenger(Write("looper.prg", assembled), "ann");
  EXPECT_EQ(fromSource.Text, assembled);
  EXPECT_EQ(fromSource.Source, source);
  EXPECT_EQ(fromSource.Digest, fromProgram.Digest);
  EXPECT_EQ(fromSource.Code, fromProgram.Code);
  EXPECT_EQ(fromSource.Name, "Looper");
  EXPECT_TRUE(fromProgram.Source.empty());

  const std::string bad = Write("bad.tas", "fly\n");
  try {
    hill::ReadChallenger(bad, "ann");
    ADD_FAILURE() << "a source that does not assemble challenged";
  } catch (const TSourceErrors& e) {
    EXPECT_EQ(e.Text().rfind(bad + ":1:1: error: ", 0), 0u) << e.Text();
  }
  EXPECT_THROW(hill::ReadChallenger(PathOf("none.tas"), "ann"), hill::THillError);
}

}  // namespace
}  // namespace tavik
