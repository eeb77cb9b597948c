/*
 * One pool of worker threads for the whole process runs posted tasks, taken from the front of a
 * single queue under one mutex. The pool is built by the first call that needs it. Its destructor
 * lets the workers empty the queue before it joins them, so tasks already posted still run.
 */
#include "tarvelo/renderer/device/async_tasks.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvelo::renderer {

namespace {

// Set by each worker as it starts; a thread outside the pool keeps its own false, so the query
// needs no lock.
thread_local bool queue_thread = false;

class BackgroundQueue final : public AsyncTasks {
 public:
  explicit BackgroundQueue(uint64_t threads) {
    for (uint64_t i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
  }

  ~BackgroundQueue() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  void post(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(task));
    }
    wake_.notify_one();
  }

  uint64_t thread_count() const { return workers_.size(); }

 private:
  void work() {
    queue_thread = true;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left
      std::function<void()> task = std::move(queue_.front());
      queue_.pop_front();
      // The task runs unlocked, so that other workers can take the next one and the task itself
      // can post without deadlocking.
      lock.unlock();
      // Tasks made by start_task keep their exceptions in their futures; anything else must
      // not take the thread down.
      try {
        task();
      } catch (...) {
      }
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

uint64_t threads_for_machine() {
  const uint64_t hardware = std::thread::hardware_concurrency();
  // One hardware thread is left free, within 2 to 8 workers: 16 gives 8, 6 gives 5, and 1 or an
  // unknown 0 gives 2.
  return std::clamp<uint64_t>(hardware > 0 ? hardware - 1 : 0, 2, 8);
}

BackgroundQueue& queue() {
  static BackgroundQueue q(threads_for_machine());
  return q;
}

}  // namespace

AsyncTasks& background_tasks() { return queue(); }

uint64_t background_thread_count() { return queue().thread_count(); }

bool on_background_thread() { return queue_thread; }

}  // namespace tarvelo::renderer
