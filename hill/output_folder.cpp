#include "hill/output_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <sstream>
#include <system_error>

#include "files/file_error.h"
#include "files/line_reader.h"
#include "files/output_file.h"
#include "hill/rules.h"
#include "play/digest.h"

namespace tavik::hill {

namespace {

// The list's first line: what it is, for whoever opens it, and the mark
// that it is one of ours.
const std::string kListHeading =
    "# Files tavik-cli wrote in this folder (SHA-256, name): it removes one that is no longer wanted only while it "
    "holds what was written.";

// A list longer than this is nothing the tool wrote: a site of the largest
// hill lists a few hundred names.
constexpr std::size_t kLongestList = 4 << 20;

[[noreturn]] void Fail(const std::string& path, const std::string& what) { throw THillError(path + ": " + what); }

bool IsDigest(const std::string& text) {
  constexpr std::size_t kHex = 64;
  const std::string prefix = "sha256:";
  return text.size() == prefix.size() + kHex && text.starts_with(prefix) &&
         text.find_first_not_of("0123456789abcdef", prefix.size()) == std::string::npos;
}

bool IsInput(const std::string& path, const std::vector<std::string>& inputs) {
  try {
    RefuseInputAsOutput(path, inputs);
    return false;
  } catch (const TFileError&) {
    return true;
  }
}

// The whole of a regular file (never through a link), or what says why not.
std::string ListBytes(const std::string& path, bool& present) {
  struct stat info {};
  present = ::lstat(path.c_str(), &info) == 0;
  if (!present) return "";
  if (!S_ISREG(info.st_mode) || info.st_size > static_cast<off_t>(kLongestList))
    Fail(path, "not a list of files this tool wrote, so it is kept; nothing was written");
  try {
    const int fd = OpenRegularFile(path);
    std::string bytes;
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int error = errno;
        ::close(fd);
        Fail(path, std::generic_category().message(error));
      }
      if (n == 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
      if (bytes.size() > kLongestList) break;
    }
    ::close(fd);
    return bytes;
  } catch (const TFileError& e) {
    Fail(e.Path(), e.what());
  }
}

}  // namespace

bool IsPlainFileName(const std::string& name) {
  // Hidden names are the list's and the temporaries' own.
  return !name.empty() && name.size() <= 255 && name[0] != '.' &&
         name.find_first_of(std::string("/\n\r", 3) + '\0') == std::string::npos;
}

TOutputFolder::TOutputFolder(std::string dir, std::string listName, std::vector<std::string> inputs)
    : Dir(std::move(dir)), ListName(std::move(listName)), Inputs(std::move(inputs)) {}

void TOutputFolder::Add(const std::string& name, std::string bytes) {
  if (!IsPlainFileName(name)) Fail(PathOf(name), "not a plain file name");
  if (!Files.emplace(name, std::move(bytes)).second) Fail(PathOf(name), "written twice in one run");
}

std::multimap<std::string, std::string> TOutputFolder::ReadList() const {
  const std::string path = PathOf(ListName);
  bool present = false;
  const std::string bytes = ListBytes(path, present);
  std::multimap<std::string, std::string> list;
  if (!present) return list;
  std::istringstream lines(bytes);
  std::string line;
  if (!std::getline(lines, line) || line != kListHeading)
    Fail(path, "not a list of files this tool wrote, so it is kept; nothing was written");
  for (int number = 2; std::getline(lines, line); ++number) {
    const std::size_t space = line.find(' ');
    const std::string digest = line.substr(0, space), name = space == std::string::npos ? "" : line.substr(space + 1);
    if (!IsDigest(digest) || !IsPlainFileName(name))
      Fail(path + ":" + std::to_string(number), "damaged (not a digest and a plain file name); nothing was written");
    list.emplace(name, digest);
  }
  return list;
}

void TOutputFolder::WriteList(const std::multimap<std::string, std::string>& list) const {
  std::string text = kListHeading + "\n";
  for (const auto& [name, digest] : list) text += digest + " " + name + "\n";
  try {
    TOutputFile file(PathOf(ListName));
    file.Write(text);
    file.Commit();
  } catch (const TFileError& e) {
    Fail(e.Path(), e.what());
  }
}

std::vector<std::string> TOutputFolder::Commit() {
  std::error_code made;
  std::filesystem::create_directories(Dir, made);
  if (made) Fail(Dir, made.message());
  const std::multimap<std::string, std::string> earlier = ReadList();

  // Everything in the way is found before anything is written.
  std::multimap<std::string, std::string> now;
  try {
    RefuseInputAsOutput(PathOf(ListName), Inputs);
    for (const auto& [name, bytes] : Files) {
      RefuseUnreplaceable(PathOf(name));
      RefuseInputAsOutput(PathOf(name), Inputs);
      now.emplace(name, play::BytesDigest(bytes));
    }
  } catch (const TFileError& e) {
    Fail(e.Path(), e.what());
  }

  // The list names what is written before it is: a run stopped half way
  // leaves a list that still knows every file of ours in the folder.
  std::multimap<std::string, std::string> both = earlier;
  for (const auto& entry : now) both.insert(entry);
  WriteList(both);
  for (const auto& [name, bytes] : Files) {
    try {
      TOutputFile file(PathOf(name));
      file.Write(bytes);
      file.Commit();
    } catch (const TFileError& e) {
      Fail(e.Path(), e.what());
    }
  }

  std::vector<std::string> removed;
  std::set<std::string> looked;
  for (const auto& [name, digest] : earlier) {
    if (Files.contains(name) || !looked.insert(name).second) continue;
    const std::string path = PathOf(name);
    struct stat info {};
    // A link, a folder, or anything but a file the tool wrote is the user's.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || IsInput(path, Inputs)) continue;
    std::string held;
    try {
      held = play::FileDigest(path);
    } catch (const TFileError&) {
      continue;  // what cannot be read cannot be told to be ours
    }
    const auto [first, last] = earlier.equal_range(name);
    bool ours = false;
    for (auto it = first; it != last; ++it) ours = ours || it->second == held;
    if (!ours) continue;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      const int error = errno;
      Fail(path, "cannot be removed: " + std::generic_category().message(error));
    }
    removed.push_back(name);
  }
  WriteList(now);
  return removed;
}

}  // namespace tavik::hill
