#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavik {

// A file the tool writes (round records, an assembled program, a hill's
// pages), written whole or not at all: the bytes go to a new file beside the
// target, every write is checked as it is made, and Commit() renames the new
// file over the target. Destroyed without Commit() (an error, an
// interruption), the new file is removed and whatever was at the target
// before is left as it was.
//
// A target that exists and is neither a regular file nor a directory (a
// FIFO, a terminal, /dev/null) cannot be replaced by a rename: it is written
// straight through, as a shell's redirection would write it. A symbolic link
// is followed, so the file it names is replaced and the link stays.
//
// Every failure throws TFileError naming the target.
class TOutputFile {
 public:
  explicit TOutputFile(const std::string& path);
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // Writes all of bytes now, or throws (a full disk, a file-size limit).
  void Write(std::string_view bytes);

  // Makes what was written the target's content: flushed to the disk, then
  // renamed over the target. Nothing can be written after it.
  void Commit();

  const std::string& Path() const { return Target; }

 private:
  [[noreturn]] void Fail(int error);
  void Discard();

  std::string Target;  // as given, for messages
  std::string Final;   // where the rename puts the file (a link resolved)
  std::string Temporary;  // empty when written straight through
  int Fd = -1;
};

// An output must never be one of the run's inputs: a forgotten file name
// (match --rounds-out mine.prg other.prg) would otherwise replace a program
// with the records. Files are compared by identity (device and inode, links
// followed), so a link or a second name of an input is found too. Throws
// TFileError naming output when it is one of inputs; an output that does not
// exist yet is none.
void RefuseInputAsOutput(const std::string& output, const std::vector<std::string>& inputs);

// Whether an output of a kind whose files begin with prefix may replace what
// is at path: nothing, an empty file, a file beginning with prefix (an
// earlier output of that kind), or no regular file at all (written through).
// Anything else is the user's: a program whose name was taken for the
// output's when the output's own was forgotten. Throws TFileError when the
// file there cannot be read.
bool MayReplace(const std::string& path, std::string_view prefix);

}  // namespace tavik
