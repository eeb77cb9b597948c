#pragma once
// A GPU part made on the background queue while the route streams: most of its making is
// compiling pipelines and filling tables, which need nothing of the frames. The scene takes it
// once made, or at once when it must draw with it.

#include <future>
#include <memory>
#include <utility>

#include "tarvelo/renderer/device/async_tasks.h"

namespace tarvelo::viewer {

template <class Part>
class BackgroundPart {
 public:
  BackgroundPart() = default;
  // Waits: a part let go on a background thread would release its GPU objects there, perhaps
  // after the device.
  ~BackgroundPart() { drop(); }
  BackgroundPart(const BackgroundPart&) = delete;
  BackgroundPart& operator=(const BackgroundPart&) = delete;

  // `make` returns a std::unique_ptr<Part>; a part being made is dropped first.
  template <class Make>
  void start(Make make) {
    drop();
    future_ = renderer::start_task<std::unique_ptr<Part>>(renderer::background_tasks(), std::move(make));
  }
  bool pending() const { return future_.valid(); }
  // Started and still being made; a part made waits to be taken.
  bool in_making() const { return future_.valid() && !renderer::task_ready(future_); }
  // The part once made (now, when `wait`), into `into` when it is ready, else dropped; false while
  // it is still being made or when none was.
  bool take(std::unique_ptr<Part>& into, bool wait) {
    if (!future_.valid() || (!wait && !renderer::task_ready(future_))) return false;
    std::unique_ptr<Part> part;
    try {
      part = future_.get();
    } catch (...) {
      part.reset();  // a part that threw is one that could not be set up
    }
    if (part && part->is_ready()) into = std::move(part);
    return true;
  }
  void drop() {
    if (future_.valid()) future_.wait();
    future_ = {};
  }

 private:
  std::future<std::unique_ptr<Part>> future_;
};

}  // namespace tarvelo::viewer
