#pragma once

// Runs the real tavik-cli (no shell) and captures what it prints.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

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

// Runs tavik-cli with args in the directory dir; standard output and error
// go through two files there (".stdout", ".stderr").
inline TCliRun RunCli(const std::vector<std::string>& args, const std::string& dir) {
  const std::string out = dir + "/.stdout", err = dir + "/.stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::vector<std::string> all = {TAVIK_CLI_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  TCliRun run;
  pid_t pid;
  if (posix_spawn(&pid, TAVIK_CLI_PATH, &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.Out = ReadWholeFile(out);
  run.Err = ReadWholeFile(err);
  return run;
}

// A file of the repository, by its path from the top.
inline std::string SourcePath(const std::string& relative) {
  return std::string(TAVIK_SOURCE_DIR) + "/" + relative;
}

}  // namespace tavik::testing
