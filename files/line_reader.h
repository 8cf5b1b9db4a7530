#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace tavik {

// Reads a text file line by line with the game's line rules, in fixed-size
// chunks, so that a huge file costs no more memory than a small one:
//  - a line ends at a line feed; a carriage return is dropped wherever it is
//    (so CR LF ends a line and a lone CR does not);
//  - a byte 26 (Ctrl-Z) ends its line and the rest of that line is skipped;
//    where a line would begin, it ends the file;
//  - the last line needs no line end, and a line end at the very end of the
//    file begins no further line.
// Only regular files are read: anything else (a FIFO, a device, a socket)
// is refused with "not a regular file" and never waited on. Every failure
// of the file system throws TFileError.
// Opens the file at path for reading, when it is a regular file, and returns
// its descriptor (the caller closes it); anything else is refused with
// "not a regular file". Every failure throws TFileError.
int OpenRegularFile(const std::string& path);

class TLineReader {
 public:
  explicit TLineReader(const std::string& path);
  // Reads bytes held in memory (a program stored in a hill) by the same
  // rules; they must outlive the reader.
  explicit TLineReader(std::string_view bytes);
  ~TLineReader();
  TLineReader(const TLineReader&) = delete;
  TLineReader& operator=(const TLineReader&) = delete;

  // The file's size in bytes when it was opened, before anything is read.
  std::uint64_t Size() const { return FileSize; }

  // True when no further line can be read.
  bool AtEnd();

  // Reads the next line, handing each of its characters to sink(char), and
  // consumes its line end. A sink that returns bool ends its part early by
  // returning false: the rest of the line is then skipped at memory speed, so
  // a line of gigabytes costs no more than reading it from the disk.
  template <class Sink>
  void ReadLine(Sink&& sink) {
    for (;;) {
      const int ch = Next();
      if (ch < 0 || ch == '\n') return;
      if (ch == '\r') continue;
      if (ch == kEndOfText) return SkipLine();
      if constexpr (std::is_same_v<decltype(sink(char{})), bool>) {
        if (!sink(static_cast<char>(ch))) return SkipLine();
      } else {
        sink(static_cast<char>(ch));
      }
    }
  }

 private:
  static constexpr int kEndOfText = 26;

  int Next() {
    if (Pos == Length && !Fill()) return -1;
    return static_cast<unsigned char>(Data[Pos++]);
  }
  bool Fill();
  // Skips to the end of the line and consumes the line end.
  void SkipLine();

  std::string Path;
  int Fd = -1;  // -1 when reading from memory
  std::uint64_t FileSize = 0;
  const char* Data = Buffer;
  std::size_t Pos = 0;
  std::size_t Length = 0;
  char Buffer[1 << 16];
};

}  // namespace tavik
