#include "files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

#include "files/file_error.h"
#include "files/line_reader.h"

namespace tavik {

namespace {

std::string Message(int error) {
  return error == ENOENT ? std::string("File not found") : std::generic_category().message(error);
}

// A name beside final that no other file has: hidden, and telling what it
// is for should a crash leave it behind.
int CreateBeside(const std::string& final, std::string& temporary) {
  const std::filesystem::path target(final);
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = "." + target.filename().string() + "." + std::to_string(random() % 1000000) + ".tmp";
    temporary = (target.parent_path() / name).string();
    // The mode is left to the user's umask, as for any file the user makes.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The temporaries not yet committed, for RemoveUncommittedOutputs. Whoever
// takes a name out (the file, or the signal handler) removes the file.
constexpr int kMostPending = 16;
std::atomic<const char*> Pending[kMostPending];
static_assert(std::atomic<const char*>::is_always_lock_free);

void Register(const std::string& temporary) {
  for (std::atomic<const char*>& slot : Pending) {
    const char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, temporary.c_str())) return;
  }
  // More at once than a run writes: such a one is left behind by a kill.
}

void Unregister(const std::string& temporary) {
  for (std::atomic<const char*>& slot : Pending) {
    const char* mine = temporary.c_str();
    if (slot.compare_exchange_strong(mine, nullptr)) return;
  }
}

}  // namespace

void RemoveUncommittedOutputs() noexcept {
  for (std::atomic<const char*>& slot : Pending)
    if (const char* path = slot.exchange(nullptr)) ::unlink(path);
}

void RefuseUnreplaceable(const std::string& path) {
  struct stat info {};
  // Nothing there, or what cannot even be looked at: the new file's creation
  // fails in its own words if it must.
  if (::lstat(path.c_str(), &info) != 0) return;
  if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) return;
  if (S_ISDIR(info.st_mode)) throw TFileError(path, Message(EISDIR));
  const char* kind = S_ISFIFO(info.st_mode) ? "a FIFO" : S_ISSOCK(info.st_mode) ? "a socket" : "a device";
  throw TFileError(path, std::string("not a regular file (") + kind + "), so it is kept; nothing was written");
}

TOutputFile::TOutputFile(const std::string& path) : Target(path) {
  if (path.empty()) throw TFileError(path, "no file name given");
  RefuseUnreplaceable(path);
  Fd = CreateBeside(Target, Temporary);
  if (Fd < 0) {
    const int error = errno;
    Temporary.clear();
    Fail(error);
  }
  Register(Temporary);
}

TOutputFile::~TOutputFile() { Discard(); }

void TOutputFile::Discard() {
  if (Fd >= 0) ::close(Fd);
  Fd = -1;
  if (Temporary.empty()) return;
  Unregister(Temporary);
  ::unlink(Temporary.c_str());
  Temporary.clear();
}

void TOutputFile::Fail(int error) { throw TFileError(Target, Message(error)); }

void TOutputFile::Write(std::string_view bytes) {
  if (Fd < 0) Fail(EBADF);
  while (!bytes.empty()) {
    const ssize_t written = ::write(Fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) Fail(errno);
    if (written == 0) Fail(ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void TOutputFile::Commit() {
  if (Fd < 0) Fail(EBADF);
  // A disk that fills while the system writes back what it kept is known
  // only here: the new file must be on the disk before it takes the name.
  if (::fsync(Fd) != 0) Fail(errno);
  const int fd = Fd;
  Fd = -1;
  if (::close(fd) != 0) Fail(errno);
  // The rename replaces the entry itself: a link there (or a FIFO put there
  // since the check) goes, and whatever it named is not touched.
  if (::rename(Temporary.c_str(), Target.c_str()) != 0) Fail(errno);
  Unregister(Temporary);
  Temporary.clear();
}

void RefuseInputAsOutput(const std::string& output, const std::vector<std::string>& inputs) {
  struct stat out {};
  if (::stat(output.c_str(), &out) != 0) return;  // not there yet: nothing it could replace
  for (const std::string& input : inputs) {
    struct stat in {};
    if (::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
      throw TFileError(output, input == output ? std::string("is also an input of this run; nothing was written")
                                               : "is " + input + ", an input of this run; nothing was written");
  }
}

bool MayReplace(const std::string& path, std::string_view prefix) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) return true;
  const int fd = OpenRegularFile(path);
  std::string start(prefix.size(), '\0');
  std::size_t got = 0;
  while (got < start.size()) {
    const ssize_t n = ::read(fd, start.data() + got, start.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return got == start.size() && start == prefix;
}

}  // namespace tavik
