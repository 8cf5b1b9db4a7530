#pragma once

// Runs the real tavik-cli (no shell) and captures what it prints.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace tavik::testing {

struct TCliRun {
  int Status = -1;  // exit status, or 128 + signal
  std::string Out, Err;

  nlohmann::json Parsed() const { return nlohmann::json::parse(Out); }
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the program argv[0] (a path) with its arguments in the directory dir;
// standard output and error go through two files there (".stdout",
// ".stderr"). With asUser, it runs under that user id (and group id), which
// needs root. inChild, when given, runs in the child just before the program
// starts, to set limits, the environment, or take standard output elsewhere.
// After timeoutSeconds the program is killed (Status is then 128 + SIGKILL).
inline TCliRun RunProgram(std::vector<std::string> argv, const std::string& dir,
                          std::optional<unsigned> asUser = std::nullopt,
                          const std::function<void()>& inChild = {}, int timeoutSeconds = 0) {
  const std::string out = dir + "/.stdout", err = dir + "/.stderr";
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);

  TCliRun run;
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(dir.c_str()) != 0)
      _exit(126);
    if (asUser && (setgid(*asUser) != 0 || setuid(*asUser) != 0)) _exit(126);
    if (inChild) inChild();
    if (timeoutSeconds > 0) alarm(static_cast<unsigned>(timeoutSeconds));
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  if (pid > 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // The alarm's signal stands for the kill of a timeout.
    const int signal = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM ? SIGKILL : WTERMSIG(status);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + signal;
  }
  run.Out = ReadWholeFile(out);
  run.Err = ReadWholeFile(err);
  return run;
}

// Runs tavik-cli with args in the directory dir, as RunProgram runs a program.
inline TCliRun RunCli(const std::vector<std::string>& args, const std::string& dir,
                      std::optional<unsigned> asUser = std::nullopt,
                      const std::function<void()>& inChild = {}, int timeoutSeconds = 0) {
  std::vector<std::string> all = {TAVIK_CLI_PATH};
  all.insert(all.end(), args.begin(), args.end());
  return RunProgram(all, dir, asUser, inChild, timeoutSeconds);
}

// A copy of the program at path that another user can run, made in the
// folder dir (which the caller opens to that user): the build may lie where
// only its owner may go (a clone in root's home, mode 0700). Empty, with the
// reason in why, when dir itself lies beyond other users' reach, and the
// test is then to be skipped saying so.
inline std::string CopyForOtherUser(const std::filesystem::path& dir, const std::string& path, std::string& why) {
  for (std::filesystem::path up = dir.parent_path(); !up.empty(); up = up.parent_path()) {
    struct stat info {};
    if (::stat(up.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) {
      why = up.string() + " is closed to other users (set TMPDIR to a folder they may enter)";
      return "";
    }
    if (up == up.root_path()) break;
  }
  const std::filesystem::path copy = dir / std::filesystem::path(path).filename();
  std::error_code failed;
  std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, failed);
  if (!failed)
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec, failed);
  if (failed) {
    why = "cannot copy " + path + " for another user: " + failed.message();
    return "";
  }
  return copy.string();
}

// A match's output with the time it took, which ends its summary line
// ("seed ..., 1.234 s"), shown as "..." as the guides show it.
inline std::string WithoutTime(const std::string& output) {
  std::string out;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t comma = line.rfind(", ");
    if (line.starts_with("seed ") && line.ends_with(" s") && comma != std::string::npos &&
        line.find_first_not_of("0123456789.", comma + 2) == line.size() - 2)
      line = line.substr(0, comma) + ", ...";
    out += line + "\n";
  }
  return out;
}

// A file of the repository, by its path from the top.
inline std::string SourcePath(const std::string& relative) {
  return std::string(TAVIK_SOURCE_DIR) + "/" + relative;
}

}  // namespace tavik::testing
