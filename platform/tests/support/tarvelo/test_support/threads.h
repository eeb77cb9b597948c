#pragma once
// The threads of this process, for tests that check a component starts and ends its own.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <thread>

namespace tarvelo::test_support {

inline std::size_t thread_count() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// The count once it is `wanted`, or after a second: a joined thread's entry can stay listed for a
// moment after the join returns.
inline std::size_t thread_count_settled_at(std::size_t wanted) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  std::size_t n = thread_count();
  while (n != wanted && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    n = thread_count();
  }
  return n;
}

}  // namespace tarvelo::test_support
