#pragma once
// The buffers a read snapshot's trains view, and the storage through which the train readers fill
// them: room for everything is made before the first train is read, so no run moves afterwards.

#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "tarvelo/net/snapshot.h"
#include "train_reading.h"

namespace tarvelo::net {

// Elements made in place as runs are first taken, and read into again by later reads. Made
// default-initialised: the reader writes every field, and clearing each element whole first is a
// string instruction that costs as much as reading it.
template <class T>
class RunPool {
 public:
  RunPool() = default;
  RunPool(const RunPool&) = delete;
  RunPool& operator=(const RunPool&) = delete;
  ~RunPool() { release(); }

  // Frees every run, with room for at least `capacity` elements. A larger pool is made afresh
  // rather than moved: the records that viewed it are all read again.
  void prepare(std::size_t capacity) {
    if (capacity_ < capacity) {
      release();
      data_ = std::allocator<T>().allocate(capacity);
      capacity_ = capacity;
    }
    used_ = 0;
  }
  // Null when there is no room.
  T* take(std::size_t count) {
    if (capacity_ - used_ < count) return nullptr;
    T* run = data_ + used_;
    used_ += count;
    for (; made_ < used_; ++made_) ::new (static_cast<void*>(data_ + made_)) T;
    return run;
  }

 private:
  void release() {
    std::destroy_n(data_, made_);
    if (data_) std::allocator<T>().deallocate(data_, capacity_);
    data_ = nullptr;
    capacity_ = made_ = used_ = 0;
  }

  T* data_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t made_ = 0;
  std::size_t used_ = 0;
};

struct SnapshotBuffers::Impl {
  // Units a short text's block copy may write past the capacity.
  static constexpr std::size_t kTextSlack = 32;

  RunPool<TrainCar> cars;
  RunPool<CarPosition> positions;
  std::unique_ptr<char16_t[]> texts;
  std::size_t text_capacity = 0;  // less the slack
  std::size_t text_used = 0;

  // Frees every run, with room for at least this much.
  void prepare(std::size_t car_count, std::size_t position_count, std::size_t text_units);
};

// Takes each run from the buffers; a run they have no room for (only when a broken body outgrows
// its estimate) is owned by its record instead.
class BufferStorage {
 public:
  explicit BufferStorage(SnapshotBuffers::Impl& buffers) : b_(buffers) {}

  TrainCar* cars(PooledList<TrainCar>& list, std::uint32_t count) { return take(b_.cars, list, count); }
  CarPosition* positions(PooledList<CarPosition>& list, std::uint32_t count) {
    return take(b_.positions, list, count);
  }
  // `readable` bytes from `units` on lie within the body: a short text is copied as one block of
  // fixed size, which the buffer's slack takes, rather than through a call.
  [[gnu::always_inline]] void text(PooledText& text, const std::uint8_t* units, std::uint32_t count,
                                   std::size_t readable) {
    if (b_.text_capacity - b_.text_used < count) return text.assign_units(units, count);
    char16_t* to = b_.texts.get() + b_.text_used;
    const std::size_t bytes = 2 * std::size_t(count);
    if (bytes <= 32 && readable >= 32)
      std::memcpy(to, units, 32);
    else if (bytes <= 64 && readable >= 64)
      std::memcpy(to, units, 64);
    else if (count)
      std::memcpy(to, units, bytes);
    b_.text_used += count;
    text.view_units(to, count);
  }

 private:
  template <class T>
  static T* take(RunPool<T>& pool, PooledList<T>& list, std::uint32_t count) {
    T* run = pool.take(count);
    if (!run) {
      // The list may view a run of the buffers of the read before: dropped unread.
      list.view_run({});
      list.resize(count);
      return list.data();
    }
    list.view_run({run, count});
    return run;
  }

  SnapshotBuffers::Impl& b_;
};

}  // namespace tarvelo::net
