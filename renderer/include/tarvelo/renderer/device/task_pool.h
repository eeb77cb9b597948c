#pragma once
// A fixed set of worker threads that runs one batch of independent tasks at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvelo::renderer {

using Task = std::function<void()>;

// A task of the batch that ended with an exception instead of returning.
struct TaskFailure {
  uint64_t index = 0;   // position in the batch
  std::string message;  // the exception's text, or "unknown exception"
};

// What the workers did while they found no task, counted since the pool was made.
struct TaskPoolStatistics {
  uint64_t spins = 0;            // times a worker looked for a task for a short while before sleeping
  uint64_t spins_with_work = 0;  // of those, the times a batch came while it looked
  uint64_t sleeps = 0;           // times a worker went to sleep until the next batch
};

class TaskPool {
 public:
  // Starts max(thread_count, 1) workers.
  explicit TaskPool(uint64_t thread_count);
  // Stops the workers; tasks of the current batch that have not started are dropped.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Hands the batch to the workers and returns at once. Pair each run with one wait.
  void run(std::vector<Task> batch);
  // Blocks until every task of the batch has finished, then empties the batch. Returns the tasks
  // that threw, in batch order; a throwing task never ends the program.
  std::vector<TaskFailure> wait();

  uint64_t thread_count() const;
  TaskPoolStatistics statistics() const;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Workers for a machine with `hardware_threads`: 1 below 2, else one fewer, at most 5.
uint64_t task_pool_threads_for(uint64_t hardware_threads);

}  // namespace tarvelo::renderer
