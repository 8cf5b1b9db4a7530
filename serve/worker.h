#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "serve/metrics.h"
#include "serve/queue.h"
#include "serve/served_hill.h"

namespace tavik::serve {

// Plays one hill's queue in order, one challenge at a time, its rounds on
// threads. A challenge is entered in the transaction that marks its row
// done, so whenever the process dies the row is either done with its
// challenge in the history, or still to play; a stop puts the challenge
// under way back in the queue.
class TWorker {
 public:
  TWorker(TServedHill& hill, const TServeHooks& hooks, std::optional<int> threads, const std::atomic<bool>& stop,
          TMetrics& metrics);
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

  TServedHill& Hill;
  const TServeHooks& Hooks;
  std::optional<int> Threads;
  const std::atomic<bool>& Stop;
  TMetrics& Metrics;
  std::thread Thread;
  mutable std::mutex Mutex;
  std::condition_variable Woken;
  bool Pending = true;
  TProgress Now;
};

}  // namespace tavik::serve
