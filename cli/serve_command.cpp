#include "cli/serve_command.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "cli/game_setup.h"
#include "cli/hill_command.h"
#include "serve/server.h"

namespace tavik::cli {

namespace {

// What a hill command prints with --json, as a string.
std::string HillJson(const std::string& verb, const std::string& path) {
  THillOptions options;
  options.Verb = verb;
  options.Hill = path;
  options.Json = true;
  std::string out;
  RunHill(options, [&out](std::string_view piece) { out += piece; });
  return out;
}

}  // namespace

void RunServe(const TServeCommandOptions& o) {
#if defined(__GLIBC__)
  // The tool keeps the C library to two heaps (main.cpp); a server's many
  // connection threads allocate with every request, and would queue for
  // them: as many heaps as the library gives by itself.
  mallopt(M_ARENA_MAX, static_cast<int>(8 * std::max(1u, std::thread::hardware_concurrency())));
#endif
  serve::TServeOptions options;
  options.Hills = o.Hills;
  options.Workers = o.Workers;
  options.Threads = o.Threads;
  const std::size_t colon = o.Listen.rfind(':');
  int port = -1;
  if (colon != std::string::npos && colon > 0) {
    const char* end = o.Listen.data() + o.Listen.size();
    if (std::from_chars(o.Listen.data() + colon + 1, end, port).ptr != end) port = -1;
  }
  if (port < 0 || port > 65535)
    throw TUsageError("--listen: must be HOST:PORT (PORT 0 to 65535, 0 for any free one), not '" + o.Listen + "'");
  options.Host = o.Listen.substr(0, colon);
  if (options.Host.size() > 2 && options.Host.front() == '[' && options.Host.back() == ']')
    options.Host = options.Host.substr(1, options.Host.size() - 2);
  options.Port = port;
  if (!o.Slurm && (!o.Partition.empty() || !o.SlurmDir.empty() || o.Shares != 8))
    throw TUsageError("--partition, --shares and --slurm-dir say how --slurm plays: give --slurm");
  if (o.Slurm) {
    serve::TSlurmOptions slurm;
    slurm.Partition = o.Partition;
    slurm.Shares = o.Shares;
    slurm.Dir = o.SlurmDir;
    slurm.CpusPerShare = o.Threads.value_or(1);
    // The shares run this very tool, by its full path: the cluster's nodes
    // see it where the server does (a shared file system).
    std::error_code error;
    slurm.Tool = std::filesystem::read_symlink("/proc/self/exe", error).string();
    options.Slurm = slurm;
  }
  static const serve::TServeHooks hooks{
      [](const std::string& path) { return HillJson("show", path); },
      [](const std::string& path) { return HillJson("history", path); },
      [](const hill::TChallengeOutcome& outcome, const hill::TChallenger& challenger, double seconds) {
        auto [text, json] = AddReport(outcome, challenger, seconds);
        return serve::TResultReport{std::move(text), std::move(json)};
      }};
  try {
    serve::Serve(options, hooks);
  } catch (const serve::TServeError& e) {
    throw TUsageError(e.what());
  } catch (const hill::THillError& e) {
    throw TUsageError(e.what());
  }
}

}  // namespace tavik::cli
