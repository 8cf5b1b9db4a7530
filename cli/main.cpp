// tavik-cli: headless Tavik for players and for checking the interpreter:
// check a program or settings file, trace a few cycles, play many matches.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/tool.h"

namespace {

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
  std::function<void(std::string_view)> progress;
  if (isatty(STDERR_FILENO)) progress = [](std::string_view line) { WriteAll(STDERR_FILENO, line); };

  const tavik::cli::TToolRun run = tavik::cli::RunTool(argc, argv, progress);
  // A full disk, a closed pipe or a closed standard output: the output is
  // lost, and saying so is the only honest end.
  if (!WriteAll(STDOUT_FILENO, run.Out)) {
    const std::string reason = std::strerror(errno);
    WriteAll(STDERR_FILENO, "tavik-cli: cannot write the output: " + reason + "\n");
    return 2;
  }
  WriteAll(STDERR_FILENO, run.Err);
  return run.Status;
}
