#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "serve/queue.h"

namespace tavik::serve {

// How hill serve --slurm plays its challenges: as job arrays of shares.
struct TSlurmOptions {
  std::string Partition;  // none: the cluster's default
  int Shares = 8;         // shares (array tasks) a challenge
  std::string Dir;        // the shares' folders; empty: NAME.slurm beside each hill
  std::string Tool;       // the tavik-cli every share runs: this one
  int CpusPerShare = 1;   // each share's threads
};

// Checks that Slurm answers (sbatch is there) before serving: a
// TServeError otherwise.
void CheckSlurm(const TSlurmOptions& options);

// One submission's challenge played as a Slurm job array: each task plays
// share I of N (hill add --shard I/N --rounds-out) of a copy of the hill
// taken when the challenge began, in a folder of the row's own. Everything
// lasting is in that folder (the copy, the program, the shares written, the
// jobs submitted), so a server started again finds the row's jobs again by
// their name, keeps the shares already written and submits the rest. The
// scheduler is asked only from the hill's worker thread.
class TSlurmChallenge {
 public:
  TSlurmChallenge(const TSlurmOptions& options, const std::string& hillPath, const std::string& hillName,
                  const TQueueRow& row);

  enum class TEnd { Played, Stopped, Failed };
  // Submits the shares not written yet and waits for them, pausing between
  // looks at the queue (pause returns at once when stopping). A share whose
  // job ends without its file is submitted again once; when it fails again
  // (or sbatch refuses twice) the end is Failed and Why says which share,
  // which job and the last line of its log.
  TEnd Play(const std::atomic<bool>& stop, const std::function<void()>& pause);
  const std::string& Why() const { return Reason; }

  // The shares' files, all written once Play returned Played.
  std::vector<std::string> ShareFiles() const;
  // The shares were refused on entering (the hill changed since the copy
  // was taken, or a share is wrong): the copy and the shares go, for the
  // challenge to be played again from a fresh copy.
  void StartAgain();
  // The challenge is entered: its folder goes.
  void Forget();
  // Cancels the row's jobs still queued or running (the challenge goes back
  // to the queue).
  void CancelJobs();

  const std::string& Folder() const { return Dir; }

 private:
  void Prepare();
  // The row's array tasks queued or running, by share; none when squeue
  // does not answer.
  std::optional<std::set<int>> Alive();
  // Submits an array of these shares; the job's id, or none with Reason set.
  std::optional<std::string> Submit(const std::vector<int>& shares);
  std::string SharePath(int share) const;
  std::string LastLogLine(int share) const;

  const TSlurmOptions& Options;
  std::string HillPath, JobName, Dir;
  TQueueRow Row;
  std::vector<std::string> Jobs;
  std::string Reason;
};

}  // namespace tavik::serve
