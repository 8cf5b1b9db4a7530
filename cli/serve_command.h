#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavik::cli {

struct TServeCommandOptions {
  std::vector<std::string> Hills;
  std::string Listen = "127.0.0.1:8080";
  int Workers = 32;
  std::optional<int> Threads;
  bool Slurm = false;  // challenges as Slurm job arrays of shares
  std::string Partition, SlurmDir;
  int Shares = 8;
};

// hill serve: the hills online until SIGTERM or Ctrl-C. Errors before it
// serves are a TUsageError.
void RunServe(const TServeCommandOptions& options);

struct TSubmitOptions {
  std::string Url, File, Author;
  std::optional<std::string> TokenFile;
  bool NoWait = false;
  bool Json = false;
};

// hill submit: sends a program to a served hill, keeps a new author's token,
// waits for the result and prints it as hill add prints it. Returns the
// text to print.
std::string RunSubmit(const TSubmitOptions& options);

}  // namespace tavik::cli
