#include "play/records_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/file_error.h"
#include "files/line_reader.h"
#include "play/play_error.h"

namespace tavik::play {

namespace {

// One line of JSON as the records hold it; bytes that are no UTF-8 cannot
// reach it (the caller escapes paths), and would be replaced, not thrown.
std::string Line(const Json& record) { return record.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n"; }

}  // namespace

TRecordsReader::TRecordsReader(const std::string& path) : FilePath(path) {
  int fd = -1;
  try {
    fd = OpenRegularFile(path);
  } catch (const TFileError& e) {
    throw TPlayError(path + ": " + e.what());
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0) FileSize = static_cast<std::uint64_t>(info.st_size);
  In = ::fdopen(fd, "rb");
  if (In == nullptr) {
    const int error = errno;
    ::close(fd);
    throw TPlayError(path + ": " + std::strerror(error));
  }
}

TRecordsReader::~TRecordsReader() { std::fclose(In); }

std::optional<Json> TRecordsReader::Next() {
  std::string line;
  int ch;
  // Read by one thread at a time: the stream's lock a byte is not needed.
  while ((ch = getc_unlocked(In)) != EOF && ch != '\n') {
    if (line.size() == kLongestLine) {
      ++Line;
      Fail("a line longer than 16 MiB");
    }
    line.push_back(static_cast<char>(ch));
  }
  Offset += line.size() + (ch == '\n');
  if (std::ferror(In)) throw TPlayError(FilePath + ": cannot be read");
  if (ch == EOF && line.empty()) return std::nullopt;
  ++Line;
  // Parsed once; what is no JSON comes back as a discarded value.
  Json value = Json::parse(line, nullptr, false);
  if (value.is_discarded()) Fail("not a JSON line");
  return value;
}

void TRecordsReader::Fail(const std::string& what) const {
  throw TPlayError(FilePath + ":" + std::to_string(Line) + ": " + what);
}

TRecordsWriter::TRecordsWriter(const std::string& path, const TRunHeader& header) : File(path) {
  File.Write(Line(header.ToJson()));
}

void TRecordsWriter::Add(const TRoundRecord& round) { File.Write(Line(round.ToJson())); }

void RefuseRecordsPath(const std::string& path, const std::vector<std::string>& inputs) {
  RefuseInputAsOutput(path, inputs);
  if (!MayReplace(path, kRecordsStart))
    throw TFileError(path, "holds no round records, so it is kept; nothing was written");
}

}  // namespace tavik::play
