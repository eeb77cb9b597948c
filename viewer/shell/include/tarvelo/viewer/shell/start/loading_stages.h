#pragma once
// The stages of a start up to the end of loading, each timed from the end of the one before, for
// the line written after "loading: done".

#include <cstdint>
#include <memory>
#include <string>

namespace tarvelo::viewer {

class LoadingStages {
 public:
  LoadingStages();
  ~LoadingStages();
  LoadingStages(const LoadingStages&) = delete;
  LoadingStages& operator=(const LoadingStages&) = delete;

  // Forgets the stages and starts the clock again at `now_ns` (steady clock).
  void restart(std::int64_t now_ns);
  // The stage `name` ended at `now_ns`; a name seen before adds to its time.
  void mark(const std::string& name, std::int64_t now_ns);
  bool has(const std::string& name) const;
  // "loading stages: device 12 ms, pipelines 40 ms\n", in the order the stages were first marked.
  std::string line() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The process's own, marked by the window loop and the scene it runs.
LoadingStages& start_stages();

}  // namespace tarvelo::viewer
