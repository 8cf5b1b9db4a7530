#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <map>
#include <optional>
#include <thread>

#include "serve/metrics.h"
#include "serve/queue.h"
#include "serve/served_hill.h"
#include "serve/slurm_shares.h"

namespace tavik::serve {

// Plays one hill's queue in order, one challenge at a time, its rounds on
// threads. A challenge is entered in the transaction that marks its row
// done, so whenever the process dies the row is either done with its
// challenge in the history, or still to play; a stop puts the challenge
// under way back in the queue. With slurm, a challenge is played as a job
// array of shares and entered from them, checked as hill add --records
// checks them; one that cannot be played there goes back to the queue and
// waits a while, the queue going on meanwhile.
class TWorker {
 public:
  TWorker(TServedHill& hill, const TServeHooks& hooks, std::optional<int> threads, const std::atomic<bool>& stop,
          TMetrics& metrics, const TSlurmOptions* slurm = nullptr);
  ~TWorker();

  void Start();
  // Wakes it to look at the queue (a submission came), or to see the stop.
  void Wake();
  void Join();

  struct TProgress {
    std::int64_t Id = 0;  // the submission being played, 0 for none
    int Done = 0, Total = 0;
  };
  TProgress Progress() const;

 private:
  void Run();
  // Plays one submission; false when stopped.
  bool Play(const TQueueRow& row);
  // Plays it on Slurm and enters it (outcome), or puts it back in the
  // queue, held for a while; outcome stays empty when stopped.
  void PlayOnSlurm(const TQueueRow& row, const hill::TChallenger& challenger, const hill::TAlsoWrite& enter,
                   std::optional<hill::TChallengeOutcome>& outcome, bool& heldBack);
  // Waits a moment between looks at the scheduler; at once when stopping.
  void Pause();

  TServedHill& Hill;
  const TServeHooks& Hooks;
  std::optional<int> Threads;
  const std::atomic<bool>& Stop;
  TMetrics& Metrics;
  const TSlurmOptions* Slurm;
  // Submissions back in the queue after failing on the cluster, and when
  // each may be played again (the worker thread's own).
  std::map<std::int64_t, std::chrono::steady_clock::time_point> Held;
  std::thread Thread;
  mutable std::mutex Mutex;
  std::condition_variable Woken;
  bool Pending = true;
  TProgress Now;
};

}  // namespace tavik::serve
