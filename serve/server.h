#pragma once

#include <optional>
#include <string>
#include <vector>

#include "serve/queue.h"
#include "serve/served_hill.h"
#include "serve/slurm_shares.h"

namespace tavik::serve {

struct TServeOptions {
  std::vector<std::string> Hills;  // files; each served as /hills/NAME/, NAME its name without the extension
  std::string Host = "127.0.0.1";
  int Port = 8080;                 // 0: any free port (said in the first line on standard error)
  int Workers = 32;                // connections served at once
  std::optional<int> Threads;      // a challenge's rounds (default: all cores)
  TQueueLimits Limits;
  std::optional<TSlurmOptions> Slurm;  // challenges played as Slurm job arrays
};

// A problem with the options or a hill before serving starts: one line.
class TServeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Serves the hills until SIGTERM or SIGINT: then it takes no new request
// (503), puts the challenge under way back in the queue and returns. The
// first line on standard error says where it listens; then one line per
// request.
void Serve(const TServeOptions& options, const TServeHooks& hooks);

}  // namespace tavik::serve
