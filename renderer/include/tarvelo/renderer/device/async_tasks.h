#pragma once
// Loading work off the main thread: a queue of tasks run by a bounded set of background threads,
// and futures that the owner polls once a frame without waiting. Tests put a queue of their own
// in its place that runs the tasks only when told.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>

namespace tarvelo::renderer {

class AsyncTasks {
 public:
  virtual ~AsyncTasks() = default;
  // Queues the task and returns at once. A task that is dropped unrun leaves its future broken.
  virtual void post(std::function<void()> task) = 0;
};

// The process-wide queue: clamp(hardware threads − 1, 2, 8) threads, first in first out.
AsyncTasks& background_tasks();
uint64_t background_thread_count();
// Whether the calling thread is one of the process-wide queue's: work it waits for must not be
// queued behind it.
bool on_background_thread();

// Starts body() on the queue; its result, or its exception, lands in the future.
template <typename Result, typename Body>
std::future<Result> start_task(AsyncTasks& tasks, Body body) {
  auto task = std::make_shared<std::packaged_task<Result()>>(std::move(body));
  std::future<Result> future = task->get_future();
  tasks.post([task] { (*task)(); });
  return future;
}

template <typename Result>
bool task_ready(const std::future<Result>& future) {
  return future.valid() && future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The finished result; a task that threw or was dropped gives an empty result whose error text
// says so, so that nothing is ever rethrown on the polling thread.
template <typename Result>
Result take_task_result(std::future<Result>& future) {
  std::string why;
  try {
    return future.get();
  } catch (const std::exception& e) {
    why = e.what();
  } catch (...) {
    why = "unknown exception";
  }
  Result failed{};
  failed.error = "task failed: " + why;
  return failed;
}

}  // namespace tarvelo::renderer
