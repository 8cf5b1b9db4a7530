#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace tavik::serve {

// What /metrics counts, since the server started.
struct TMetrics {
  void Answered(int status) {
    std::lock_guard lock(Mutex);
    ++ByStatus[status];
  }
  std::map<int, std::uint64_t> Statuses() const {
    std::lock_guard lock(Mutex);
    return ByStatus;
  }

  std::atomic<std::uint64_t> Submissions{0};  // accepted (202)
  std::atomic<std::uint64_t> Challenges{0};   // played and entered
  std::atomic<std::uint64_t> Refused{0};      // refused when their turn came
  std::atomic<std::uint64_t> Rounds{0};

 private:
  mutable std::mutex Mutex;
  std::map<int, std::uint64_t> ByStatus;
};

}  // namespace tavik::serve
