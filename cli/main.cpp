// tavik-cli: headless Tavik for players and for checking the interpreter:
// check a program or settings file, trace a few cycles, play many matches.

#include <signal.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/tool.h"
#include "core/turn_ways.h"
#include "files/output_file.h"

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
  // A forced way of giving turns (TAVIK_TURNS, TAVIK_SIMD) that names none:
  // the run would not be what its caller asked for.
  if (const tavik::TTurnWaysRead ways = tavik::TurnWaysFromEnvironment(); ways.Error) {
    const std::string line = "tavik-cli: " + *ways.Error + "\n";
    WriteAll(STDERR_FILENO, line);
    return 2;
  }
  tavik::cli::TToolIo io;
  // A full disk, a closed pipe or a closed standard output: the output is
  // lost, and saying so is the only honest end.
  io.Write = [](std::string_view text) {
    if (!WriteAll(STDOUT_FILENO, text)) throw tavik::cli::TOutputError(std::strerror(errno));
  };
  if (isatty(STDERR_FILENO)) io.Progress = [](std::string_view line) { WriteAll(STDERR_FILENO, line); };
  // Ctrl-C during a match ends it within moments, with the standings of
  // the rounds played to the end; during a hill's challenge, it abandons the
  // challenge and leaves the hill as it was; during evolve, it drops the
  // generation under way, which a rerun plays again. A second Ctrl-C ends the program
  // at once, saying so, since nothing is printed then. Round records not yet
  // complete are removed, leaving any earlier file.
  if (argc > 1 && (std::string_view(argv[1]) == "match" || std::string_view(argv[1]) == "hill" ||
                   std::string_view(argv[1]) == "evolve")) {
    struct sigaction action {};
    action.sa_handler = [](int signal) {
      if (!Interrupted.exchange(true)) return;
      constexpr std::string_view kGone = "tavik-cli: stopped at once: nothing was printed\n";
      [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, kGone.data(), kGone.size());
      tavik::RemoveUncommittedOutputs();
      ::signal(signal, SIG_DFL);
      ::raise(signal);
    };
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    io.Stop = &Interrupted;
  }

  // A reader that went away (`| head -1`) or a file-size limit (`ulimit -f`)
  // would end the process by a signal, without a word: ignored, they make a
  // write fail, and the run ends with its one line and status 2.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);

#if defined(__GLIBC__)
  // The C library gives each new thread a heap of its own, and sets aside
  // 64 MiB of address space for each: with many cores, a limit on address
  // space (`ulimit -v`) would be spent on them before the rounds' games.
  // The threads allocate little as they play, so two heaps serve them all.
  mallopt(M_ARENA_MAX, 2);
#endif

  tavik::cli::TToolRun run = tavik::cli::RunTool(argc, argv, io);
  // What the run kept rather than wrote as it went (help, the version).
  try {
    if (!run.Out.empty()) io.Write(run.Out);
  } catch (const tavik::cli::TOutputError& e) {
    run = tavik::cli::OutputFailure(e);
  }
  WriteAll(STDERR_FILENO, run.Err);
  return run.Status;
}
