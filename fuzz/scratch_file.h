#pragma once

// A file for the fuzzers to hand their input to the readers by a path.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tavik {

// One scratch file per process, rewritten for every input: a file in memory
// when the system offers one (the readers open it by its /proc path, as they
// would open any path), otherwise a file under /tmp.
class TScratchFile {
 public:
  [[noreturn]] static void Fail(const char* what) {
    std::fprintf(stderr, "scratch file: %s\n", what);
    std::abort();
  }

  TScratchFile() {
    Fd = ::memfd_create("tavik-fuzz", MFD_CLOEXEC);
    if (Fd >= 0) {
      Path = "/proc/self/fd/" + std::to_string(Fd);
      return;
    }
    char name[] = "/tmp/tavik-fuzz-XXXXXX";
    Fd = ::mkstemp(name);
    if (Fd < 0) Fail("cannot create a scratch file");
    Path = name;
    OnDisk = true;
  }
  ~TScratchFile() {
    ::close(Fd);
    if (OnDisk) ::unlink(Path.c_str());
  }
  TScratchFile(const TScratchFile&) = delete;
  TScratchFile& operator=(const TScratchFile&) = delete;

  // Replaces the file's contents; returns the path to open it by.
  const std::string& Write(std::string_view bytes) {
    if (::ftruncate(Fd, 0) != 0) Fail("cannot empty the scratch file");
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::pwrite(Fd, bytes.data() + done, bytes.size() - done,
                                 static_cast<off_t>(done));
      if (n <= 0) Fail("cannot write the scratch file");
      done += static_cast<std::size_t>(n);
    }
    return Path;
  }

 private:
  int Fd = -1;
  std::string Path;
  bool OnDisk = false;
};

}  // namespace tavik
