// The player's guide, docs/language.md, kept honest. Every program or settings
// file it shows is marked with the file it comes from:
//
//   <!-- file: docs/examples/trap-upper.prg warnings: 1,4 -->
//
// on the line before the code block; the block must be that file, byte for
// byte, and `tavik-cli check` must warn about exactly the listed entries (no
// list: a clean program; for a settings file, the listed lines). Every tool session is marked <!-- output --> and
// begins with "$ tavik-cli ARGS"; the rest of the block must be what the tool
// prints for those arguments today. Any other code block is a shell command
// (```sh) and shows no program. A source that does not assemble is marked
//
//   <!-- file: docs/examples/typo.tas errors -->
//
// and check must refuse it; a session marked <!-- errors --> shows what the
// tool prints on standard error, exiting with status 2. A block marked
//
//   <!-- written: rounds.jsonl -->
//
// shows a file that the session before it wrote, in full. The time a match
// took ends its last line; the guide shows "..." there.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli_runner.h"
#include "temp_files.h"

namespace tavik {
namespace {

using Json = nlohmann::json;
using testing::ReadWholeFile;
using testing::SourcePath;

constexpr const char* kGuide = "docs/language.md";

struct TShownFile {
  int Line = 0;               // line number of the marker in the guide
  std::string Path;           // from the top of the repository
  std::vector<int> Warnings;  // entries check must warn about
  bool Errors = false;        // a source that does not assemble
  std::string Content;        // the block, every line ending in a line feed
};

struct TShownSession {
  int Line = 0;                   // line number of the marker in the guide
  std::vector<std::string> Args;  // what follows "$ tavik-cli"
  std::string Output;
  std::vector<std::pair<std::string, std::string>> Written;  // file name, content
  bool Errors = false;  // Output is standard error, and the status 2
};

struct TGuide {
  std::vector<TShownFile> Files;
  std::vector<TShownSession> Sessions;
  std::vector<std::string> Problems;  // malformed markers, unmarked blocks
};

// Reads "<!-- file: PATH -->", "<!-- file: PATH warnings: 1,4 -->" or
// "<!-- file: PATH errors -->"; false when the line is no such marker.
bool ParseFileMarker(const std::string& line, std::string& path, std::vector<int>& warnings, bool& errors) {
  const std::string head = "<!-- file: ", tail = " -->", listed = " warnings: ", refused = " errors";
  if (!line.starts_with(head) || !line.ends_with(tail) || line.size() < head.size() + tail.size()) return false;
  std::string inside = line.substr(head.size(), line.size() - head.size() - tail.size());
  warnings.clear();
  errors = inside.ends_with(refused);
  if (errors) inside.resize(inside.size() - refused.size());
  if (const std::size_t at = inside.find(listed); at != std::string::npos) {
    const std::string list = inside.substr(at + listed.size());
    inside.resize(at);
    if (list.empty() || list.front() == ',' || list.back() == ',' || list.find(",,") != std::string::npos ||
        list.find_first_not_of("0123456789,") != std::string::npos)
      return false;
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ',');) warnings.push_back(std::stoi(item));
  }
  path = inside;
  return !path.empty() && path.find(' ') == std::string::npos;
}

// Reads "<!-- written: NAME -->"; nothing when the line is no such marker.
std::optional<std::string> WrittenName(const std::string& line) {
  const std::string head = "<!-- written: ", tail = " -->";
  if (!line.starts_with(head) || !line.ends_with(tail) || line.size() <= head.size() + tail.size()) return std::nullopt;
  const std::string name = line.substr(head.size(), line.size() - head.size() - tail.size());
  if (name.find_first_of(" /") != std::string::npos) return std::nullopt;
  return name;
}

std::vector<std::string> SplitBlanks(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

TGuide ReadGuide() {
  std::vector<std::string> lines;
  std::istringstream in(ReadWholeFile(SourcePath(kGuide)));
  for (std::string line; std::getline(in, line);) lines.push_back(line);

  const std::string outputMarker = "<!-- output -->", errorsMarker = "<!-- errors -->";
  std::string path;
  std::vector<int> warnings;
  bool errors = false;
  TGuide guide;
  const auto where = [](std::size_t i) { return std::string(kGuide) + ":" + std::to_string(i + 1) + ": "; };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const bool isMarker =
        line.starts_with("<!-- file:") || line.starts_with("<!-- output") || line.starts_with("<!-- written:") ||
        line.starts_with("<!-- errors");
    if (isMarker && !ParseFileMarker(line, path, warnings, errors) && line != outputMarker && line != errorsMarker &&
        !WrittenName(line)) {
      guide.Problems.push_back(where(i) + "malformed marker " + line);
      continue;
    }
    if (isMarker && (i + 1 >= lines.size() || !lines[i + 1].starts_with("```"))) {
      guide.Problems.push_back(where(i) + "a marker not followed by a code block");
      continue;
    }
    if (!line.starts_with("```")) continue;

    // A code block: lines[i] opens it, the next line that is exactly ``` closes it.
    std::size_t end = i + 1;
    while (end < lines.size() && lines[end] != "```") ++end;
    if (end == lines.size()) {
      guide.Problems.push_back(where(i) + "a code block that never closes");
      break;
    }
    std::string content;
    for (std::size_t k = i + 1; k < end; ++k) content += lines[k] + "\n";
    const std::string previous = i > 0 ? lines[i - 1] : "";
    if (ParseFileMarker(previous, path, warnings, errors)) {
      guide.Files.push_back({static_cast<int>(i), path, warnings, errors, content});
    } else if (previous == outputMarker || previous == errorsMarker) {
      const std::string prompt = "$ tavik-cli ";
      if (!content.starts_with(prompt)) {
        guide.Problems.push_back(where(i) + "a session that does not begin with \"" + prompt + "\"");
      } else {
        const std::size_t firstLineEnd = content.find('\n');
        guide.Sessions.push_back({static_cast<int>(i),
                                  SplitBlanks(content.substr(prompt.size(), firstLineEnd - prompt.size())),
                                  content.substr(firstLineEnd + 1), {}, previous == errorsMarker});
      }
    } else if (const auto written = WrittenName(previous)) {
      if (guide.Sessions.empty()) guide.Problems.push_back(where(i) + "a written file with no session before it");
      else guide.Sessions.back().Written.emplace_back(*written, content);
    } else if (lines[i] != "```sh") {
      guide.Problems.push_back(where(i) + "a code block with no file marker (only ```sh commands may have none)");
    }
    i = end;
  }
  return guide;
}

const TGuide& Guide() {
  static const TGuide guide = ReadGuide();
  return guide;
}

std::string Located(const std::string& what, int line) {
  return what + " (shown at " + kGuide + ":" + std::to_string(line) + ")";
}

class DocsTest : public testing::TempFilesTest {
 protected:
  // The guide's folders appear in the test's own directory, so its sessions
  // run with the paths they show (as a player runs them from the top of the
  // repository) while no tavik.ini of the repository, or of the person
  // running the tests, changes the delays.
  void SetUp() override {
    TempFilesTest::SetUp();
    for (const char* folder : {"docs", "examples"}) std::filesystem::create_directory_symlink(SourcePath(folder), Dir / folder);
  }

  testing::TCliRun Run(const std::vector<std::string>& args) { return testing::RunCli(args, Dir.string()); }
};

TEST_F(DocsTest, TheGuideIsWellFormed) {
  for (const std::string& problem : Guide().Problems) ADD_FAILURE() << problem;
  EXPECT_FALSE(Guide().Files.empty()) << "the guide shows no file";
  EXPECT_FALSE(Guide().Sessions.empty()) << "the guide shows no session";
}

TEST_F(DocsTest, EveryShownFileIsTheFileAndChecksAsTheGuideSays) {
  for (const TShownFile& shown : Guide().Files) {
    SCOPED_TRACE(Located(shown.Path, shown.Line));
    const std::string path = SourcePath(shown.Path);
    if (!std::filesystem::is_regular_file(path)) {
      ADD_FAILURE() << "no such file";
      continue;
    }
    EXPECT_EQ(ReadWholeFile(path), shown.Content) << "the block differs from the file";

    const testing::TCliRun run = Run({"check", "--json", shown.Path});
    if (shown.Errors) {
      EXPECT_EQ(run.Status, 2) << "check takes a source that should not assemble";
      continue;
    }
    if (run.Status != 0) {
      ADD_FAILURE() << "check fails with status " << run.Status << ": " << run.Err;
      continue;
    }
    const Json j = run.Parsed();
    if (shown.Path.ends_with(".ini")) {
      // A settings file has no entries: its warnings are listed by line.
      EXPECT_EQ(j["delays"].size(), 10u) << j;
      std::vector<int> lines;
      for (const Json& w : j["warnings"])
        if (lines.empty() || lines.back() != w["line"].get<int>()) lines.push_back(w["line"].get<int>());
      EXPECT_EQ(lines, shown.Warnings) << "lines with warnings; check says " << j["warnings"];
      continue;
    }
    std::vector<int> warned;  // each entry once, in order; 0 is the name line
    for (const Json& w : j["warnings"])
      if (warned.empty() || warned.back() != w["entry"].get<int>()) warned.push_back(w["entry"].get<int>());
    EXPECT_EQ(warned, shown.Warnings) << "entries with warnings; check says " << j["warnings"];
  }
}

TEST_F(DocsTest, ShowsEveryExampleProgramAndEveryFileOfItsOwn) {
  std::set<std::string> shown;
  for (const TShownFile& file : Guide().Files) {
    shown.insert(file.Path);
    EXPECT_TRUE(file.Path.starts_with("docs/examples/") || file.Path.starts_with("examples/"))
        << Located(file.Path, file.Line) << ": the guide shows only its own examples and examples/";
  }
  int examples = 0;
  for (const char* folder : {"examples", "docs/examples"}) {
    for (const auto& entry : std::filesystem::directory_iterator(SourcePath(folder))) {
      const std::string name = std::string(folder) + "/" + entry.path().filename().string();
      if (std::string_view(folder) == "examples" && entry.path().extension() != ".prg") continue;
      ++examples;
      // An example may be shown as its source, which assembles to it byte
      // for byte (SourceAssembler.EveryExampleSourceIsItsProgramFile).
      const std::string source = name.substr(0, name.size() - 4) + ".tas";
      const bool example = std::string_view(folder) == "examples";
      EXPECT_TRUE(shown.contains(name) || (example && shown.contains(source))) << name << " is not shown in " << kGuide;
    }
  }
  EXPECT_GE(examples, 6);
}

TEST_F(DocsTest, EveryShownSessionPrintsWhatTheGuideShows) {
  for (const TShownSession& session : Guide().Sessions) {
    std::string command = "tavik-cli";
    for (const std::string& arg : session.Args) command += " " + arg;
    const std::vector<std::string>& args = session.Args;
    SCOPED_TRACE(Located(command, session.Line));
    const testing::TCliRun run = Run(args);
    if (session.Errors) {
      EXPECT_EQ(run.Status, 2);
      EXPECT_EQ(run.Out, "");
      EXPECT_EQ(run.Err, session.Output);
      continue;
    }
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(testing::WithoutTime(run.Out), session.Output);
    for (const auto& [name, content] : session.Written) EXPECT_EQ(ReadWholeFile(PathOf(name)), content) << name;
  }
}

}  // namespace
}  // namespace tavik
