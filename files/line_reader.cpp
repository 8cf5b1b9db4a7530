#include "files/line_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "files/file_error.h"

namespace tavik {

namespace {

[[noreturn]] void Fail(const std::string& path, int error) {
  throw TFileError(path, error == ENOENT ? std::string("File not found")
                                         : std::generic_category().message(error));
}

}  // namespace

TLineReader::TLineReader(const std::string& path) : Path(path) {
  Fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) Fail(Path, errno);
}

TLineReader::~TLineReader() {
  if (Fd >= 0) ::close(Fd);
}

bool TLineReader::AtEnd() {
  if (Pos == Length && !Fill()) return true;
  return Buffer[Pos] == kEndOfText;
}

bool TLineReader::Fill() {
  for (;;) {
    const ssize_t got = ::read(Fd, Buffer, sizeof Buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail(Path, errno);
    Pos = 0;
    Length = static_cast<std::size_t>(got);
    return got > 0;
  }
}

}  // namespace tavik
