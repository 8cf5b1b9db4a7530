#include "files/output_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// A link is replaced, never written through: the new file takes the link's
// place in its folder, and the file the link named (here outside the
// folder) is left exactly as it was. A link that names nothing is replaced
// the same way.
TEST_F(OutputFileTest, ALinkIsReplacedByTheFileNeverWrittenThrough) {
  std::filesystem::create_directory(Dir / "outside");
  std::filesystem::create_directory(Dir / "folder");
  const std::string victim = Write("outside/victim.txt", "the user's\n");
  std::filesystem::create_symlink("../outside/victim.txt", Dir / "folder/link.txt");
  std::filesystem::create_symlink("../outside/nothing.txt", Dir / "folder/dangling.txt");
  for (const char* name : {"folder/link.txt", "folder/dangling.txt"}) {
    SCOPED_TRACE(name);
    TOutputFile out(PathOf(name));
    out.Write("new\n");
    out.Commit();
    EXPECT_FALSE(std::filesystem::is_symlink(Dir / name));
    EXPECT_TRUE(std::filesystem::is_regular_file(Dir / name));
    EXPECT_EQ(ReadWholeFile(PathOf(name)), "new\n");
  }
  EXPECT_EQ(ReadWholeFile(victim), "the user's\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir / "outside"), {}), 1);
}

// What is neither a file nor a link is refused before anything is made: a
// FIFO is never opened (that would wait for a reader for ever), nor a
// device, nor a socket; and what is refused is left as it was.
TEST_F(OutputFileTest, WhatCannotBeWrittenIsAnErrorNamingTheFile) {
  std::filesystem::create_directory(Dir / "folder");
  ASSERT_EQ(mkfifo(PathOf("fifo").c_str(), 0600), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = PathOf("socket");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const std::string kept = ", so it is kept; nothing was written";
  for (const auto& [path, message] : std::vector<std::pair<std::string, std::string>>{
           {PathOf("no/such/folder/out.txt"), "File not found"},
           {PathOf("folder"), "Is a directory"},
           {PathOf("fifo"), "not a regular file (a FIFO)" + kept},
           {PathOf("socket"), "not a regular file (a socket)" + kept},
           {"/dev/null", "not a regular file (a device)" + kept},
           {"", "no file name given"}}) {
    try {
      TOutputFile out(path);
      ADD_FAILURE() << path << " was accepted";
    } catch (const TFileError& e) {
      EXPECT_EQ(e.Path(), path);
      EXPECT_EQ(std::string(e.what()), message) << path;
    }
  }
  for (const std::string& path : {PathOf("folder"), PathOf("fifo"), PathOf("socket"), std::string("/dev/null")})
    EXPECT_THROW(RefuseUnreplaceable(path), TFileError) << path;
  close(sock);
  EXPECT_TRUE(std::filesystem::is_fifo(Dir / "fifo"));
  EXPECT_TRUE(std::filesystem::is_socket(Dir / "socket"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"fifo", "folder", "socket"}));
  EXPECT_NO_THROW(RefuseUnreplaceable(PathOf("new.txt")));
  EXPECT_NO_THROW(RefuseUnreplaceable(Write("file.txt", "x")));
}

// asm -o through the built tool: a FIFO in the way is refused at once (a
// run that waited on it would be killed by the timeout, status 137), and a
// link there is replaced while the file it names stays as it was.
TEST_F(OutputFileTest, AsmRefusesAFifoAndReplacesALink) {
  const std::string source = Write("p.tas", ".name P\nloop: jmp loop\n");
  ASSERT_EQ(mkfifo(PathOf("fifo.prg").c_str(), 0600), 0);
  const testing::TCliRun blocked =
      testing::RunCli({"asm", "p.tas", "-o", "fifo.prg"}, Dir.string(), std::nullopt, {}, 30);
  EXPECT_EQ(blocked.Status, 2);
  EXPECT_EQ(blocked.Err, "tavik-cli: fifo.prg: not a regular file (a FIFO), so it is kept; nothing was written\n");
  EXPECT_TRUE(std::filesystem::is_fifo(Dir / "fifo.prg"));

  std::filesystem::create_directory(Dir / "outside");
  const std::string victim = Write("outside/victim.prg", "V\njmp 0\n");
  std::filesystem::create_symlink("outside/victim.prg", Dir / "link.prg");
  const testing::TCliRun linked = testing::RunCli({"asm", "p.tas", "-o", "link.prg"}, Dir.string(), std::nullopt, {}, 30);
  EXPECT_EQ(linked.Status, 0) << linked.Err;
  EXPECT_FALSE(std::filesystem::is_symlink(Dir / "link.prg"));
  EXPECT_TRUE(ReadWholeFile(PathOf("link.prg")).starts_with("P\n")) << ReadWholeFile(PathOf("link.prg"));
  EXPECT_EQ(ReadWholeFile(victim), "V\njmp 0\n");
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

// A program ended at once (a second Ctrl-C) removes what it had not
// committed; the earlier file stays, and what was committed stays too.
TEST_F(OutputFileTest, UncommittedOutputsCanBeRemovedAtOnce) {
  const std::string path = Write("out.txt", "earlier\n");
  TOutputFile committed(PathOf("done.txt"));
  committed.Write("done\n");
  committed.Commit();
  TOutputFile pending(path);
  pending.Write("half");
  ASSERT_EQ(Names().size(), 3u) << "the temporary is beside the target";
  RemoveUncommittedOutputs();
  EXPECT_EQ(Names(), (std::vector<std::string>{"done.txt", "out.txt"}));
  EXPECT_EQ(ReadWholeFile(path), "earlier\n");
  EXPECT_EQ(ReadWholeFile(PathOf("done.txt")), "done\n");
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
