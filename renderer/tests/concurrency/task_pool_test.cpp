// Batches on the worker pool: every task once, wait after the last, failures reported.

#include "tarvelo/renderer/device/task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

namespace tarvelo::renderer {
namespace {

TEST(TaskPool, WorkerCounts) {
  EXPECT_EQ(TaskPool(0).thread_count(), 1u);
  EXPECT_EQ(TaskPool(3).thread_count(), 3u);
  for (auto [hardware, workers] :
       {std::pair<uint64_t, uint64_t>{0, 1}, {1, 1}, {2, 1}, {4, 3}, {6, 5}, {16, 5}})
    EXPECT_EQ(task_pool_threads_for(hardware), workers) << hardware;
}

TEST(TaskPool, EveryTaskRunsOnceAndWaitCoversTheLast) {
  TaskPool pool(3);
  EXPECT_TRUE(pool.wait().empty());  // nothing handed over yet
  pool.run({});
  EXPECT_TRUE(pool.wait().empty());

  for (int round = 0; round < 3; ++round) {
    std::vector<std::atomic<int>> counts(100);
    std::atomic<int> finished{0};
    std::vector<Task> batch;
    for (int i = 0; i < 100; ++i)
      batch.push_back([&, i] {
        if (i == 99) std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the slow last one
        counts[i].fetch_add(1);
        finished.fetch_add(1);
      });
    pool.run(std::move(batch));
    EXPECT_TRUE(pool.wait().empty());
    EXPECT_EQ(finished.load(), 100);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(counts[i].load(), 1) << i;
  }
}

TEST(TaskPool, ThrowingTasksAreReportedAndTheRestStillRun) {
  TaskPool pool(2);
  std::atomic<int> ran{0};
  std::vector<Task> batch;
  for (int i = 0; i < 10; ++i)
    batch.push_back([&, i] {
      ran.fetch_add(1);
      if (i == 3) throw std::runtime_error("bad tile");
      if (i == 7) throw 42;
    });
  pool.run(std::move(batch));
  const std::vector<TaskFailure> failures = pool.wait();
  EXPECT_EQ(ran.load(), 10);
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].index, 3u);
  EXPECT_EQ(failures[0].message, "bad tile");
  EXPECT_EQ(failures[1].index, 7u);
  EXPECT_EQ(failures[1].message, "unknown exception");

  // The pool keeps working and forgets the last batch's failures.
  pool.run({[&] { ran.fetch_add(1); }});
  EXPECT_TRUE(pool.wait().empty());
  EXPECT_EQ(ran.load(), 11);
}

TEST(TaskPool, DestroyingDuringABatchFinishesRunningTasksAndDropsTheRest) {
  std::atomic<int> started{0}, finished{0};
  std::atomic<bool> release{false};
  std::optional<TaskPool> pool(std::in_place, 2);
  std::vector<Task> batch;
  for (int i = 0; i < 50; ++i)
    batch.push_back([&] {
      started.fetch_add(1);
      // Sleeping, not spinning: the destructor's thread must get a core on a small machine.
      while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      finished.fetch_add(1);
    });
  pool->run(std::move(batch));
  while (started.load() < 2) std::this_thread::yield();
  // Released only after the destructor has had ample time to raise its stop flag.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    release = true;
  });
  pool.reset();
  releaser.join();
  EXPECT_EQ(started.load(), 2);
  EXPECT_EQ(finished.load(), 2);
}

// A worker that runs out of tasks looks for the next batch for a short while, then sleeps: once
// no batch comes every worker is asleep, and each look ended either in work or in sleep.
TEST(TaskPool, AWorkerWithoutWorkSpinsBrieflyThenSleeps) {
  TaskPool pool(2);
  const auto at_rest = [](const TaskPoolStatistics& s, uint64_t sleeps) {
    return s.sleeps >= sleeps && s.spins == s.sleeps + s.spins_with_work;
  };
  const auto wait_for_rest = [&](uint64_t sleeps) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!at_rest(pool.statistics(), sleeps) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return pool.statistics();
  };
  // Without a batch each worker spins once and sleeps.
  TaskPoolStatistics before = wait_for_rest(2);
  ASSERT_TRUE(at_rest(before, 2));
  EXPECT_EQ(before.spins_with_work, 0u);

  std::atomic<int> ran{0};
  for (int round = 0; round < 3; ++round) {
    pool.run({[&] { ran.fetch_add(1); }, [&] { ran.fetch_add(1); }});
    EXPECT_TRUE(pool.wait().empty());
    // Both were woken, and both fall asleep again.
    const TaskPoolStatistics after = wait_for_rest(before.sleeps + 2);
    EXPECT_TRUE(at_rest(after, before.sleeps + 2)) << round;
    EXPECT_GE(after.spins, before.spins + 2) << round;
    before = after;
  }
  EXPECT_EQ(ran.load(), 6);
}

// Back-to-back batches are often picked up by a worker still looking; none is lost.
TEST(TaskPool, BatchesHandedOverWhileWorkersSpinAllRun) {
  TaskPool pool(3);
  std::atomic<int> ran{0};
  for (int round = 0; round < 2000; ++round) {
    std::vector<Task> batch(4, [&] { ran.fetch_add(1); });
    pool.run(std::move(batch));
    ASSERT_TRUE(pool.wait().empty());
  }
  EXPECT_EQ(ran.load(), 8000);
  const TaskPoolStatistics s = pool.statistics();
  EXPECT_LE(s.spins_with_work, s.spins);
}

TEST(TaskPool, DestroyingIdleWorkersIsImmediate) {
  const auto start = std::chrono::steady_clock::now();
  { TaskPool pool(4); }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

}  // namespace
}  // namespace tarvelo::renderer
