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
// The target's own entry is what is replaced: a symbolic link there is
// replaced by the new file, never written through, so an output stays in
// the folder it is named in whatever a link there points at. An entry that
// is neither a regular file nor a link (a FIFO, a socket, a device, a
// directory) is refused before anything is written: it is not ours to
// replace, and opening a FIFO would wait for a reader for ever.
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

  std::string Target;     // as given; the rename puts the file here
  std::string Temporary;  // empty once committed or discarded
  int Fd = -1;
};

// Removes the temporaries of every TOutputFile not yet committed, for a
// program that is about to end at once (a second Ctrl-C): safe to call from
// a signal handler. The outputs' targets are left as they were.
void RemoveUncommittedOutputs() noexcept;

// An output must never be one of the run's inputs: a forgotten file name
// (match --rounds-out mine.prg other.prg) would otherwise replace a program
// with the records. Files are compared by identity (device and inode, links
// followed), so a link or a second name of an input is found too. Throws
// TFileError naming output when it is one of inputs; an output that does not
// exist yet is none.
void RefuseInputAsOutput(const std::string& output, const std::vector<std::string>& inputs);

// Throws TFileError naming path when an output may not replace what is
// there (see TOutputFile): for a command that writes several files and
// checks them all before it writes the first.
void RefuseUnreplaceable(const std::string& path);

// Whether an output of a kind whose files begin with prefix may replace what
// is at path: nothing, an empty file, a file beginning with prefix (an
// earlier output of that kind), or no regular file at all (which TOutputFile
// refuses in its own words). A link is judged by the file it names.
// Anything else is the user's: a program whose name was taken for the
// output's when the output's own was forgotten. Throws TFileError when the
// file there cannot be read.
bool MayReplace(const std::string& path, std::string_view prefix);

}  // namespace tavik
