#pragma once
// A shared pointer that one writer at a time replaces while any number of readers copy it,
// without a lock. Readers announce themselves in the current epoch; the writer flips the epoch
// and frees the old holder once the readers of the previous epoch have left, which takes no
// longer than copying a shared pointer. (The standard atomic shared pointer of our library
// uses a hidden lock bit that the thread checker cannot see through.)

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace tarvelo::core {

template <typename T>
class Published {
 public:
  explicit Published(std::shared_ptr<T> initial) : current_(new Holder{std::move(initial)}) {}
  ~Published() { delete current_.load(); }
  Published(const Published&) = delete;
  Published& operator=(const Published&) = delete;

  std::shared_ptr<T> load() const {
    for (;;) {
      const std::uint64_t e = epoch_.load();
      readers_[e & 1].fetch_add(1);
      if (epoch_.load() == e) {
        std::shared_ptr<T> copy = current_.load()->value;
        readers_[e & 1].fetch_sub(1);
        return copy;
      }
      readers_[e & 1].fetch_sub(1);
    }
  }

  // Callers serialise their stores.
  void store(std::shared_ptr<T> value) {
    Holder* old = current_.exchange(new Holder{std::move(value)});
    const std::uint64_t e = epoch_.fetch_add(1);
    while (readers_[e & 1].load() != 0) std::this_thread::yield();
    delete old;
  }

 private:
  struct Holder {
    std::shared_ptr<T> value;
  };
  std::atomic<Holder*> current_;
  std::atomic<std::uint64_t> epoch_{0};
  mutable std::atomic<std::uint64_t> readers_[2] = {0, 0};
};

}  // namespace tarvelo::core
