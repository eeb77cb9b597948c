#pragma once
// A task queue for the tests that holds every task until told: run on the test's own thread in the
// order posted, or dropped unrun, which leaves the task's future broken.

#include "tarvelo/renderer/device/async_tasks.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace tarvelo::renderer::testing {

class HeldTasks final : public AsyncTasks {
 public:
  void post(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    ++posted_;
  }

  size_t waiting() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }
  size_t posted() const {
    std::lock_guard lock(mutex_);
    return posted_;
  }

  // Runs the oldest waiting task; false when none waits.
  bool run_next() {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) return false;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
    return true;
  }
  void run_all() {
    while (run_next()) {
    }
  }
  void drop_next() {
    std::lock_guard lock(mutex_);
    if (!tasks_.empty()) tasks_.pop_front();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  size_t posted_ = 0;
};

}  // namespace tarvelo::renderer::testing
