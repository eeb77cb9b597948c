#include "tarvelo/renderer/device/task_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tarvelo::renderer {

class TaskPool::Impl {
 public:
  std::vector<std::thread> workers;
  std::mutex mutex;
  std::condition_variable work_ready;
  std::condition_variable batch_done;
  std::vector<Task> batch;
  uint64_t next = 0;
  uint64_t running = 0;
  bool stopping = false;
  std::vector<TaskFailure> failures;
  // Raised under the mutex by every run and by the destructor, so that a worker looking for work
  // without the mutex sees a new batch.
  std::atomic<uint64_t> generation{0};
  TaskPoolStatistics statistics;

  void worker_loop();
};

namespace {

// A throwing task must not take the worker (and with it the program) down.
bool call_guarded(Task& task, std::string& message) {
  try {
    task();
    return true;
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "unknown exception";
  }
  return false;
}

// Waking a sleeping worker takes longer than the short tasks of a frame, so a worker that runs
// out of tasks keeps looking for the next batch this long before it sleeps.
constexpr std::chrono::microseconds kSpinLimit{50};

void pause_between_looks() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// True when `generation` moves away from `seen` within the spin limit.
bool changes_soon(const std::atomic<uint64_t>& generation, uint64_t seen) {
  const auto until = std::chrono::steady_clock::now() + kSpinLimit;
  for (;;) {
    if (generation.load(std::memory_order_acquire) != seen) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    pause_between_looks();
  }
}

}  // namespace

void TaskPool::Impl::worker_loop() {
  std::unique_lock lock(mutex);
  bool spun = false;  // since the last task or wake-up
  for (;;) {
    if (stopping) return;
    if (next >= batch.size()) {
      if (!spun) {
        spun = true;
        ++statistics.spins;
        const uint64_t seen = generation.load(std::memory_order_relaxed);
        lock.unlock();
        changes_soon(generation, seen);
        lock.lock();
        if (next < batch.size()) ++statistics.spins_with_work;
        continue;
      }
      ++statistics.sleeps;
      work_ready.wait(lock);
      spun = false;
      continue;
    }
    spun = false;
    const uint64_t index = next++;
    ++running;
    Task task = batch[index];
    lock.unlock();

    std::string message;
    const bool ok = call_guarded(task, message);

    lock.lock();
    if (!ok) failures.push_back({index, std::move(message)});
    --running;
    if (next >= batch.size() && running == 0) batch_done.notify_all();
    // The copy may hold captures whose destructors take time; drop it outside the lock.
    lock.unlock();
    task = nullptr;
    lock.lock();
  }
}

TaskPool::TaskPool(uint64_t thread_count) : impl_(std::make_unique<Impl>()) {
  const uint64_t count = std::max<uint64_t>(thread_count, 1);
  impl_->workers.reserve(count);
  for (uint64_t i = 0; i < count; ++i)
    impl_->workers.emplace_back([impl = impl_.get()] { impl->worker_loop(); });
}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    impl_->generation.fetch_add(1, std::memory_order_release);
  }
  impl_->work_ready.notify_all();
  for (std::thread& worker : impl_->workers) worker.join();
}

void TaskPool::run(std::vector<Task> batch) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->batch = std::move(batch);
    impl_->next = 0;
    impl_->running = 0;
    impl_->failures.clear();
    impl_->generation.fetch_add(1, std::memory_order_release);
  }
  impl_->work_ready.notify_all();
}

std::vector<TaskFailure> TaskPool::wait() {
  std::unique_lock lock(impl_->mutex);
  impl_->batch_done.wait(lock, [&] { return impl_->next >= impl_->batch.size() && impl_->running == 0; });
  std::vector<Task> finished = std::move(impl_->batch);
  impl_->batch.clear();
  impl_->next = 0;
  std::vector<TaskFailure> failures = std::move(impl_->failures);
  impl_->failures.clear();
  lock.unlock();
  std::sort(failures.begin(), failures.end(),
            [](const TaskFailure& a, const TaskFailure& b) { return a.index < b.index; });
  return failures;
}

uint64_t TaskPool::thread_count() const { return impl_->workers.size(); }

TaskPoolStatistics TaskPool::statistics() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->statistics;
}

uint64_t task_pool_threads_for(uint64_t hardware_threads) {
  if (hardware_threads < 2) return 1;
  return std::min<uint64_t>(hardware_threads - 1, 5);
}

}  // namespace tarvelo::renderer
