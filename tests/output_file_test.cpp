#include "files/output_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "files/file_error.h"
#include "temp_files.h"

namespace tavik {
namespace {

using testing::ReadWholeFile;

class OutputFileTest : public testing::TempFilesTest {
 protected:
  // The names in the test's directory: a temporary left behind shows here.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(OutputFileTest, CommitReplacesTheFileAndLeavesNothingElse) {
  const std::string path = Write("out.txt", "earlier\n");
  {
    TOutputFile out(path);
    out.Write("new ");
    out.Write("content\n");
    EXPECT_EQ(ReadWholeFile(path), "earlier\n") << "the target changes only at the commit";
    out.Commit();
  }
  EXPECT_EQ(ReadWholeFile(path), "new content\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"out.txt"});
}

// An error or an interruption between the first write and the commit: the
// earlier file stays whole, and where there was none, none appears.
TEST_F(OutputFileTest, WithoutCommitTheEarlierFileStaysWhole) {
  const std::string path = Write("out.txt", "earlier\n");
  {
    TOutputFile out(path);
    out.Write("half of it");
  }
  EXPECT_EQ(ReadWholeFile(path), "earlier\n");
  {
    TOutputFile out(PathOf("fresh.txt"));
    out.Write("half of it");
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"out.txt"});
}

// A link is followed: the file it names gets the content, the link stays.
TEST_F(OutputFileTest, ALinkKeepsPointingAtTheNewContent) {
  std::filesystem::create_directory(Dir / "real");
  const std::string real = Write("real/out.txt", "earlier\n");
  std::filesystem::create_symlink(real, Dir / "link.txt");
  TOutputFile out(PathOf("link.txt"));
  out.Write("new\n");
  out.Commit();
  EXPECT_TRUE(std::filesystem::is_symlink(Dir / "link.txt"));
  EXPECT_EQ(ReadWholeFile(real), "new\n");
  EXPECT_EQ(std::filesystem::directory_iterator(Dir / "real")->path().filename(), "out.txt");
}

TEST_F(OutputFileTest, WhatCannotBeWrittenIsAnErrorNamingTheFile) {
  std::filesystem::create_directory(Dir / "folder");
  for (const auto& [path, message] : std::vector<std::pair<std::string, std::string>>{
           {PathOf("no/such/folder/out.txt"), "File not found"},
           {PathOf("folder"), "Is a directory"},
           {"", "no file name given"}}) {
    try {
      TOutputFile out(path);
      ADD_FAILURE() << path << " was accepted";
    } catch (const TFileError& e) {
      EXPECT_EQ(e.Path(), path);
      EXPECT_EQ(std::string(e.what()), message) << path;
    }
  }
}

// A full disk is found at the write that does not fit, not at the end.
// /dev/full is a device: written straight through, as a shell would.
TEST_F(OutputFileTest, AFullDiskFailsTheWriteAtOnce) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  TOutputFile out("/dev/full");
  EXPECT_THROW(out.Write("a record\n"), TFileError);
}

// A file-size limit fails the write that passes it (with the signal it
// would send ignored, as the tool ignores it), and the earlier file stays.
TEST_F(OutputFileTest, AFileSizeLimitFailsTheWriteAndKeepsTheEarlierFile) {
  const std::string path = Write("out.txt", "earlier\n");
  struct rlimit before {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit tight = before;
  tight.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  std::optional<std::string> error;
  {
    TOutputFile out(path);
    out.Write(std::string(900, 'x'));
    try {
      out.Write(std::string(200, 'y'));
    } catch (const TFileError& e) {
      error = e.what();
    }
  }
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, oldHandler);
  ASSERT_TRUE(error.has_value()) << "the write past the limit was taken";
  EXPECT_EQ(*error, "File too large");
  EXPECT_EQ(ReadWholeFile(path), "earlier\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"out.txt"});
}

// An output is an input whatever name reaches it: the same path, another
// spelling, a symbolic link or a hard link. Only another file, or one that
// does not exist yet, may be written.
TEST_F(OutputFileTest, AnOutputThatIsAnInputIsRefused) {
  const std::string program = Write("p.prg", "P\njmp 0\n");
  const std::string other = Write("q.prg", "Q\njmp 0\n");
  std::filesystem::create_symlink(program, Dir / "link.prg");
  std::filesystem::create_hard_link(program, Dir / "hard.prg");
  const std::vector<std::string> inputs = {other, program};
  for (const std::string& output : {program, PathOf("./p.prg"), PathOf("link.prg"), PathOf("hard.prg")}) {
    try {
      RefuseInputAsOutput(output, inputs);
      ADD_FAILURE() << output << " was taken as an output";
    } catch (const TFileError& e) {
      EXPECT_EQ(e.Path(), output);
    }
  }
  EXPECT_NO_THROW(RefuseInputAsOutput(PathOf("records.jsonl"), inputs));
  EXPECT_NO_THROW(RefuseInputAsOutput(other, {program}));
}

// Only what an earlier output of the kind wrote may be replaced; a program
// there (its name taken for the output's) is kept. A device has no content
// to keep and is never read.
TEST_F(OutputFileTest, OnlyAnEarlierOutputOfTheKindMayBeReplaced) {
  const std::string prefix = "{\"kind\":";
  Write("earlier.jsonl", "{\"kind\":1}\n");
  Write("empty.jsonl", "");
  Write("program.prg", "P\njmp 0\n");
  Write("short.jsonl", "{");
  EXPECT_TRUE(MayReplace(PathOf("earlier.jsonl"), prefix));
  EXPECT_TRUE(MayReplace(PathOf("empty.jsonl"), prefix));
  EXPECT_TRUE(MayReplace(PathOf("new.jsonl"), prefix));
  EXPECT_TRUE(MayReplace("/dev/null", prefix));
  EXPECT_FALSE(MayReplace(PathOf("program.prg"), prefix));
  EXPECT_FALSE(MayReplace(PathOf("short.jsonl"), prefix));
}

}  // namespace
}  // namespace tavik
