// tavik-cli: headless Tavik for players and for checking the interpreter:
// check a program or settings file, trace a few cycles, play many matches.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/tool.h"

namespace {

std::atomic<bool> Interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Writes all of text to fd; false with errno set when it cannot.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  tavik::cli::TToolIo io;
  // A full disk, a closed pipe or a closed standard output: the output is
  // lost, and saying so is the only honest end.
  io.Write = [](std::string_view text) {
    if (!WriteAll(STDOUT_FILENO, text)) throw tavik::cli::TOutputError(std::strerror(errno));
  };
  if (isatty(STDERR_FILENO)) io.Progress = [](std::string_view line) { WriteAll(STDERR_FILENO, line); };
  // Ctrl-C during a match ends it after the rounds being played, with the
  // standings so far; during a hill's challenge, it abandons the challenge
  // and leaves the hill as it was. A second Ctrl-C ends the program at once.
  if (argc > 1 && (std::string_view(argv[1]) == "match" || std::string_view(argv[1]) == "hill")) {
    struct sigaction action {};
    action.sa_handler = [](int) { Interrupted = true; };
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    io.Stop = &Interrupted;
  }

  const tavik::cli::TToolRun run = tavik::cli::RunTool(argc, argv, io);
  WriteAll(STDERR_FILENO, run.Err);
  return run.Status;
}
