#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace tavik::serve {

// What /metrics counts, since the server started.
struct TMetrics {
  // Counted without a lock: every request of a busy server passes here.
  void Answered(int status) {
    if (status >= kLeast && status <= kMost) ++ByStatus[static_cast<std::size_t>(status - kLeast)];
  }
  std::map<int, std::uint64_t> Statuses() const {
    std::map<int, std::uint64_t> counts;
    for (std::size_t i = 0; i < ByStatus.size(); ++i)
      if (const std::uint64_t n = ByStatus[i].load()) counts[static_cast<int>(i) + kLeast] = n;
    return counts;
  }

  std::atomic<std::uint64_t> Submissions{0};  // accepted (202)
  std::atomic<std::uint64_t> Challenges{0};   // played and entered
  std::atomic<std::uint64_t> Refused{0};      // refused when their turn came
  std::atomic<std::uint64_t> Rounds{0};

 private:
  static constexpr int kLeast = 100, kMost = 599;  // the statuses HTTP has
  std::array<std::atomic<std::uint64_t>, kMost - kLeast + 1> ByStatus{};
};

}  // namespace tavik::serve
