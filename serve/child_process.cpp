/*
 * Starts one program and collects all it prints through two pipes and a poll loop. The pipes are
 * opened first, the child gets their write ends, and the parent reads until both streams have
 * ended and only then waits for the exit status. An early return leaves Status at -1, with the
 * reason in Err, except that an empty argv gives no message.
 */
#include "serve/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace tavik::serve {

namespace {

// A pipe whose ends are closed when it goes; neither end is inherited by
// other children started meanwhile (the workers of other hills).
struct TPipe {
  // Ends[0] is read from and Ends[1] written to; -1 marks an end as closed, so closing it again in
  // the destructor does nothing.
  int Ends[2] = {-1, -1};
  bool Open() { return ::pipe2(Ends, O_CLOEXEC) == 0; }
  void Close(int end) {
    if (Ends[end] >= 0) ::close(Ends[end]);
    Ends[end] = -1;
  }
  ~TPipe() {
    Close(0);
    Close(1);
  }
};

}  // namespace

TChildResult RunChild(const std::vector<std::string>& argv) {
  TChildResult result;
  if (argv.empty()) return result;
  TPipe out, err;
  if (!out.Open() || !err.Open()) {
    result.Err = std::string("cannot make a pipe: ") + std::strerror(errno);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The copies dup2 makes as 1 and 2 are not close-on-exec, so they survive into the program while
  // the pipes' own ends do not.
  posix_spawn_file_actions_adddup2(&actions, out.Ends[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.Ends[1], 2);
  std::vector<char*> pointers;
  for (const std::string& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
  pointers.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copies of the write ends must go before the reading starts, or the pipes would
  // never report their end and the loop below would not finish.
  out.Close(1);
  err.Close(1);
  // posix_spawnp returns its error number instead of setting errno.
  if (spawned != 0) {
    result.Err = argv[0] + ": " + std::strerror(spawned);
    return result;
  }
  // Both streams read together, so that neither fills its pipe and stalls
  // the child.
  pollfd fds[2] = {{out.Ends[0], POLLIN, 0}, {err.Ends[0], POLLIN, 0}};
  std::string* into[2] = {&result.Out, &result.Err};
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // poll skips an entry whose descriptor is negative; the pipe's read end itself stays open
        // until TPipe's destructor closes it.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace tavik::serve
