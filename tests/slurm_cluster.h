#pragma once

// A single-node Slurm cluster for a test: scripts/slurm.sh starts it in a
// fresh temporary folder and stops it when the object goes. Where it cannot
// start (not root, Slurm not installed, a daemon that fails), Up() is false
// and Why() says why, for the test to skip saying so:
//
//   testing::TSlurmCluster slurm;
//   if (!slurm.Up()) GTEST_SKIP() << slurm.Why();
//   ... RunProgram({"/bin/bash", "job.sh"}, dir, {}, [&] { slurm.Enter(); });

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "cli_runner.h"

namespace tavik::testing {

class TSlurmCluster {
 public:
  TSlurmCluster() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavik-slurm-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      Reason = "no Slurm cluster: cannot create a temporary folder";
      return;
    }
    Base = pattern;
    const TCliRun start = Script("start");
    if (start.Status == 0) {
      Conf = (Base / "cluster" / "slurm.conf").string();
      return;
    }
    std::string line = start.Err.substr(0, start.Err.find('\n'));
    if (line.empty()) line = "scripts/slurm.sh start exited with status " + std::to_string(start.Status);
    Reason = "no Slurm cluster, so the test is skipped: " + line;
  }

  ~TSlurmCluster() {
    if (Base.empty()) return;
    Script("stop");
    std::error_code ignored;
    std::filesystem::remove_all(Base, ignored);
  }

  TSlurmCluster(const TSlurmCluster&) = delete;
  TSlurmCluster& operator=(const TSlurmCluster&) = delete;

  bool Up() const { return !Conf.empty(); }
  const std::string& Why() const { return Reason; }
  // The cluster's slurm.conf: SLURM_CONF for sbatch, squeue, ...
  const std::string& ConfPath() const { return Conf; }
  // Points the Slurm commands of this process at the cluster: for a child
  // about to run them (RunProgram's inChild).
  void Enter() const { setenv("SLURM_CONF", Conf.c_str(), 1); }

 private:
  TCliRun Script(const std::string& verb) const {
    return RunProgram({"/bin/bash", SourcePath("scripts/slurm.sh"), verb, (Base / "cluster").string()}, Base.string(),
                      std::nullopt, {}, 120);
  }

  std::filesystem::path Base;
  std::string Conf, Reason;
};

}  // namespace tavik::testing
