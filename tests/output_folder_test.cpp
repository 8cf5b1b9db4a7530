#include "hill/output_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "hill/rules.h"
#include "temp_files.h"

namespace tavik::hill {
namespace {

using testing::ReadWholeFile;

class OutputFolderTest : public testing::TempFilesTest {
 protected:
  std::set<std::string> Names(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Dir / folder)) names.insert(entry.path().filename());
    return names;
  }

  std::vector<std::string> Run(const std::map<std::string, std::string>& files) const {
    TOutputFolder folder(PathOf("out"), ".list", {});
    for (const auto& [name, bytes] : files) folder.Add(name, bytes);
    return folder.Commit();
  }
};

// A run that stops half way (here a file-size limit at its second file)
// leaves a list that still knows every file of ours: the file it rewrote
// before it stopped is removed by a later run that no longer writes it, as
// is the file of the run before.
TEST_F(OutputFolderTest, ARunStoppedHalfWayForgetsNothingItWrote) {
  EXPECT_TRUE(Run({{"a.txt", "first\n"}, {"old.txt", "old\n"}}).empty());
  struct rlimit before {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit tight = before;
  tight.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  bool failed = false;
  try {
    Run({{"a.txt", "second\n"}, {"z.txt", std::string(8192, 'z')}});
  } catch (const THillError&) {
    failed = true;
  }
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, oldHandler);
  ASSERT_TRUE(failed) << "the file past the limit was written";
  EXPECT_EQ(ReadWholeFile(PathOf("out/a.txt")), "second\n");
  EXPECT_EQ(Names("out"), (std::set<std::string>{".list", "a.txt", "old.txt"}));

  const std::vector<std::string> removed = Run({{"b.txt", "third\n"}});
  EXPECT_EQ(std::set<std::string>(removed.begin(), removed.end()), (std::set<std::string>{"a.txt", "old.txt"}));
  EXPECT_EQ(Names("out"), (std::set<std::string>{".list", "b.txt"}));
}

// Only one visible name in the folder may be written: no path, nothing
// hidden (the list's and the temporaries' own names), nothing that would
// break a line of the list.
TEST_F(OutputFolderTest, OnlyPlainNamesAreWritten) {
  for (const std::string& name : std::vector<std::string>{"index.html", "01-Rover.prg", "a b", "\xC3\xA9.prg"}) EXPECT_TRUE(IsPlainFileName(name)) << name;
  for (const std::string& name : std::vector<std::string>{"", ".", "..", ".list", ".hidden.prg", "a/b", "../x", "a\nb", "a\rb", std::string(256, 'x'),
                                 std::string("a\0b", 3)}) {
    EXPECT_FALSE(IsPlainFileName(name)) << testing::Visible(name);
    TOutputFolder folder(PathOf("out"), ".list", {});
    EXPECT_THROW(folder.Add(name, "x"), THillError) << testing::Visible(name);
  }
}

}  // namespace
}  // namespace tavik::hill
