#pragma once
// The buffers a read snapshot's trains view, and the storage and reader through which the train
// fields fill them: buffers grow by blocks as the trains are read, so no run moves once taken.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "tarvelo/net/codec.h"
#include "tarvelo/net/snapshot.h"

namespace tarvelo::net {

// Elements made in place when first used, and read into again by later reads. A run that does not
// fit the block in use goes to the next one, made when there is none, so a read need not know
// beforehand what its trains take. Made default-initialised: the reader writes every field, and
// clearing each element whole first is a string instruction that costs as much as reading it.
// `Slack` elements past each block's end may be written by a short text's block copy.
template <class T, std::size_t Slack = 0>
class RunPool {
 public:
  RunPool() = default;
  RunPool(const RunPool&) = delete;
  RunPool& operator=(const RunPool&) = delete;
  ~RunPool() {
    keep_block();
    for (Block& b : blocks_) {
      std::destroy(b.data, b.made);
      std::allocator<T>().deallocate(b.data, b.capacity + Slack);
    }
  }

  // Frees every run, with room for at least `capacity` elements before another block is needed.
  void prepare(std::size_t capacity) {
    keep_block();
    if (total_ < capacity) add(capacity - total_);
    block_ = 0;
    if (!blocks_.empty()) use_block();
  }
  // A run whose elements are made by make() as they are first reached, in order; what an earlier
  // run left unmade is made first.
  [[gnu::always_inline]] T* take(std::size_t count) {
    if (std::size_t(end_ - next_) < count) next_block(count);
    T* run = next_;
    next_ += count;
    make_up_to(run);
    return run;
  }
  // Every element of a run is passed here before it is used.
  [[gnu::always_inline]] void make(T* element) {
    if (element == made_) ::new (static_cast<void*>(made_++)) T;
  }
  // Takes a run and makes all of it.
  [[gnu::always_inline]] T* take_made(std::size_t count) {
    T* run = take(count);
    make_up_to(next_);
    return run;
  }
  // Takes a run whose every field the caller writes before use: its defaults would only be
  // stored over again.
  [[gnu::always_inline]] T* take_written(std::size_t count) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    T* run = take(count);
    if (made_ < next_) made_ = next_;
    return run;
  }

 private:
  struct Block {
    T* data = nullptr;
    std::size_t capacity = 0;
    T* made = nullptr;  // the elements before it are made
  };
  static constexpr std::size_t kSmallestBlock = 64;

  // Elements whose making does nothing, text units, are made by moving the mark alone.
  [[gnu::always_inline]] void make_up_to(T* end) {
    if constexpr (std::is_trivially_default_constructible_v<T>) {
      if (made_ < end) made_ = end;
    } else {
      for (; made_ < end; ++made_) ::new (static_cast<void*>(made_)) T;
    }
  }

  void add(std::size_t capacity) {
    T* data = std::allocator<T>().allocate(capacity + Slack);
    blocks_.push_back({data, capacity, data});
    total_ += capacity;
  }
  void keep_block() {
    if (block_ < blocks_.size()) blocks_[block_].made = made_;
  }
  void use_block() {
    const Block& b = blocks_[block_];
    next_ = b.data;
    end_ = b.data + b.capacity;
    made_ = b.made;
  }
  // The first later block with room for `count`, or a new one as large as all the others.
  void next_block(std::size_t count) {
    // What the block left behind holds made or unmade stays as it is, to be read into again.
    keep_block();
    if (next_) ++block_;  // else there was no block yet
    while (block_ < blocks_.size() && blocks_[block_].capacity < count) ++block_;
    if (block_ == blocks_.size()) add(std::max({count, total_, kSmallestBlock}));
    use_block();
  }

  std::vector<Block> blocks_;
  std::size_t total_ = 0;  // of every block
  std::size_t block_ = 0;  // the block runs are taken from, and its free and made ends
  T* next_ = nullptr;
  T* end_ = nullptr;
  T* made_ = nullptr;
};

struct SnapshotBuffers::Impl {
  // Units a short text's block copy may write past a block.
  static constexpr std::size_t kTextSlack = 32;

  RunPool<TrainCar> cars;
  RunPool<CarPosition> positions;
  RunPool<char16_t, kTextSlack> texts;

  // Frees every run, with room for about what a stream of this many bytes holds.
  void prepare(std::size_t stream_bytes);
};

// Takes each run from the buffers.
class BufferStorage {
 public:
  explicit BufferStorage(SnapshotBuffers::Impl& buffers) : b_(buffers) {}

  // Each car is passed to make() before it is read: a car made as it is read costs no stores of
  // its defaults.
  TrainCar* cars(PooledList<TrainCar>& list, std::uint32_t count) {
    TrainCar* run = b_.cars.take(count);
    list.view_run({run, count});
    return run;
  }
  [[gnu::always_inline]] void make(TrainCar* car) { b_.cars.make(car); }
  // Every entry is written by the reader; one cut short leaves the rest unwritten, but its whole
  // position is then dropped.
  CarPosition* positions(PooledList<CarPosition>& list, std::uint32_t count) {
    CarPosition* run = b_.positions.take_written(count);
    list.view_run({run, count});
    return run;
  }
  // `readable` bytes from `units` on lie within the body: a short text is copied as one block of
  // fixed size, which the buffer's slack takes, rather than through a call.
  [[gnu::always_inline]] void text(PooledText& text, const std::uint8_t* units, std::uint32_t count,
                                   std::size_t readable) {
    // An empty text has no units to copy from, however much of the body follows it.
    if (count == 0) return text.view_units(nullptr, 0);
    char16_t* to = b_.texts.take_made(count);
    const std::size_t bytes = 2 * std::size_t(count);
    if (bytes <= 32 && readable >= 32)
      std::memcpy(to, units, 32);
    else if (bytes <= 64 && readable >= 64)
      std::memcpy(to, units, 64);
    else if (bytes <= 16)
      copy_short(to, units, bytes);
    else
      std::memcpy(to, units, bytes);
    text.view_units(to, count);
  }

 private:
  // 2 to 16 bytes near the end of a body, as two copies of a fixed size that may overlap: a copy
  // of any length would be a call for a text of a few units.
  [[gnu::always_inline]] static void copy_short(char16_t* to, const std::uint8_t* from, std::size_t bytes) {
    auto* out = reinterpret_cast<std::uint8_t*>(to);
    if (bytes >= 8) {
      std::uint64_t head, tail;
      std::memcpy(&head, from, 8);
      std::memcpy(&tail, from + bytes - 8, 8);
      std::memcpy(out, &head, 8);
      std::memcpy(out + bytes - 8, &tail, 8);
    } else if (bytes >= 4) {
      std::uint32_t head, tail;
      std::memcpy(&head, from, 4);
      std::memcpy(&tail, from + bytes - 4, 4);
      std::memcpy(out, &head, 4);
      std::memcpy(out + bytes - 4, &tail, 4);
    } else {
      std::memcpy(out, from, 2);
    }
  }

  SnapshotBuffers::Impl& b_;
};

// A Reader whose car lists, car positions and texts take their runs from the storage. It reads
// the train fields (train_fields.h), which call these by name as they call the Reader's.
class BufferReader : public Reader {
 public:
  BufferReader(ByteView bytes, BufferStorage& storage) : Reader(bytes), storage_(storage) {}

  using Reader::text32;
  [[gnu::always_inline]] void text32(PooledText& text) {
    std::uint32_t count = 0;
    const std::uint8_t* units = text32_bytes(count);
    if (!ok()) return;
    // The units, their terminator and the rest of the body.
    storage_.text(text, units, count, 2 * std::size_t(count) + 2 + remaining());
  }

  template <class Item>
  [[gnu::always_inline]] void list(PooledList<TrainCar>& cars, std::uint32_t cap, std::size_t min_size,
                                   Item&& item) {
    const std::uint32_t count = list_count(u32(), cap, min_size);
    if (!ok()) return cars.clear();
    TrainCar* run = storage_.cars(cars, count);
    for (std::uint32_t i = 0; i < count; ++i) {
      storage_.make(run + i);
      item(*this, run[i]);
      if (!ok()) return;
    }
  }

  template <class Item>
  [[gnu::always_inline]] void fixed_list(PooledList<CarPosition>& positions, std::uint32_t cap, Item&& item) {
    const std::size_t size = detail::fixed_size<CarPosition>(item);
    const std::uint32_t count = list_count(u32(), cap, size);
    if (!ok()) return positions.clear();
    read_fixed(storage_.positions(positions, count), count, size, item);
  }

  template <class Fields>
  [[gnu::always_inline]] void nested(std::uint16_t tag, Fields&& fields) {
    BufferReader body(nested_body(tag), storage_);
    if (!ok()) return;
    fields(body);
    if (!body.finished()) fail();
  }

 private:
  BufferStorage& storage_;
};

}  // namespace tarvelo::net
