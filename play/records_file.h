#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "files/output_file.h"
#include "play/round_records.h"

namespace tavik::play {

// Reads a file of round records line by line. Only a regular file is read
// (a FIFO or a device might never end), and no line longer than a run's
// header can be is kept in memory. Every error is a TPlayError naming the
// file and, past the opening, the line.
class TRecordsReader {
 public:
  explicit TRecordsReader(const std::string& path);
  ~TRecordsReader();
  TRecordsReader(const TRecordsReader&) = delete;
  TRecordsReader& operator=(const TRecordsReader&) = delete;

  // The next line as JSON, or nothing at the end of the file.
  std::optional<Json> Next();

  // Throws what, at the line read last.
  [[noreturn]] void Fail(const std::string& what) const;

  const std::string& Path() const { return FilePath; }
  // The line read last, from 1.
  std::uint64_t LineNumber() const { return Line; }
  // The file's size when it was opened, and how far into it the lines read
  // so far reach: how much of it a long read has done.
  std::uint64_t Size() const { return FileSize; }
  std::uint64_t BytesRead() const { return Offset; }

 private:
  // A header names each program by a path of at most 4 KiB and a digest:
  // thousands of programs fit.
  static constexpr std::size_t kLongestLine = std::size_t{16} << 20;

  std::string FilePath;
  std::FILE* In = nullptr;
  std::uint64_t Line = 0;
  std::uint64_t FileSize = 0;
  std::uint64_t Offset = 0;
};

// Writes round records (match --rounds-out): the header, then a line per
// round as it is added, each written at once, so the first record that
// cannot be written (a full disk) is an error at once. Under a temporary
// name until Commit(), as TOutputFile keeps it. Throws TFileError.
class TRecordsWriter {
 public:
  TRecordsWriter(const std::string& path, const TRunHeader& header);

  void Add(const TRoundRecord& round);
  void Commit() { File.Commit(); }

 private:
  TOutputFile File;
};

// Refuses records at path that would replace a file the run reads, or a
// file that holds no round records (a program whose name the records'
// option took). Throws TFileError naming path.
void RefuseRecordsPath(const std::string& path, const std::vector<std::string>& inputs);

}  // namespace tavik::play
