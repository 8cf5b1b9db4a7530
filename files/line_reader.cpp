#include "files/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "files/file_error.h"

namespace tavik {

namespace {

[[noreturn]] void Fail(const std::string& path, int error) {
  throw TFileError(path, error == ENOENT ? std::string("File not found")
                                         : std::generic_category().message(error));
}

}  // namespace

// A FIFO, a device or a socket could block the open or never end (a link to
// /dev/zero), so the file is opened without waiting and anything else is
// refused before the first byte is read.
int OpenRegularFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) Fail(path, errno);
  struct stat info {};
  const int error = ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
  if (error != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    if (error != 0) Fail(path, error);
    throw TFileError(path, "not a regular file");
  }
  // Reads of a regular file never wait; clear the flag all the same, so the
  // descriptor is an ordinary one.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

TLineReader::TLineReader(const std::string& path) : Path(path), Fd(OpenRegularFile(path)) {
  struct stat info {};
  if (::fstat(Fd, &info) != 0) {
    const int error = errno;
    ::close(Fd);
    Fail(path, error);
  }
  FileSize = static_cast<std::uint64_t>(info.st_size);
}

TLineReader::TLineReader(std::string_view bytes) : Data(bytes.data()), Length(bytes.size()) {}

TLineReader::~TLineReader() {
  if (Fd >= 0) ::close(Fd);
}

bool TLineReader::AtEnd() {
  if (Pos == Length && !Fill()) return true;
  return Data[Pos] == kEndOfText;
}

void TLineReader::SkipLine() {
  for (;;) {
    if (Pos == Length && !Fill()) return;
    const void* end = std::memchr(Data + Pos, '\n', Length - Pos);
    if (end != nullptr) {
      Pos = static_cast<std::size_t>(static_cast<const char*>(end) - Data) + 1;
      return;
    }
    Pos = Length;
  }
}

bool TLineReader::Fill() {
  if (Fd < 0) return false;  // the bytes in memory are all there is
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
