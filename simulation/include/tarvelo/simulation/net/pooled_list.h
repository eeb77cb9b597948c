#pragma once
// A list that owns its elements, or views a run of elements that a read snapshot keeps in one
// buffer for all its trains: a fresh snapshot then costs no allocation per car list.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tarvelo::net {

// Elements are read and written in whichever storage the list has. A copy owns its elements, and
// so does a list moved from a viewing one: a run must never leave the snapshot that keeps its
// buffer, wherever its record goes. Changing the size of a viewing list copies it first. Kept to
// two words, as a snapshot holds two of them per train.
template <class T>
class PooledList {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using iterator = T*;
  using const_iterator = const T*;
  using reference = T&;
  using const_reference = const T&;

  PooledList() = default;
  PooledList(std::span<const T> items) { append(items.begin(), items.end()); }
  PooledList(const std::vector<T>& items) { append(items.begin(), items.end()); }
  PooledList(std::vector<T>&& items) {
    append(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
  }
  PooledList(std::initializer_list<T> items) { append(items.begin(), items.end()); }
  PooledList(const PooledList& other) { append(other.begin(), other.end()); }
  PooledList(PooledList&& other) noexcept { take(other); }
  PooledList& operator=(const PooledList& other) {
    if (this != &other) {
      PooledList copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  PooledList& operator=(PooledList&& other) noexcept {
    if (this != &other) {
      reset();
      take(other);
    }
    return *this;
  }
  PooledList& operator=(std::initializer_list<T> items) {
    *this = PooledList(items);
    return *this;
  }
  PooledList& operator=(std::vector<T>&& items) {
    *this = PooledList(std::move(items));
    return *this;
  }
  PooledList& operator=(const std::vector<T>& items) {
    *this = PooledList(items);
    return *this;
  }
  ~PooledList() { reset(); }

  operator std::span<const T>() const noexcept { return {data_, size_}; }
  operator std::span<T>() noexcept { return {data_, size_}; }
  std::vector<T> to_vector() const { return std::vector<T>(begin(), end()); }

  T* data() noexcept { return data_; }
  const T* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  T* begin() noexcept { return data_; }
  T* end() noexcept { return data_ + size_; }
  const T* begin() const noexcept { return data_; }
  const T* end() const noexcept { return data_ + size_; }
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }
  T& at(std::size_t i) { return data_[checked(i)]; }
  const T& at(std::size_t i) const { return data_[checked(i)]; }
  T& front() noexcept { return data_[0]; }
  const T& front() const noexcept { return data_[0]; }
  T& back() noexcept { return data_[size_ - 1]; }
  const T& back() const noexcept { return data_[size_ - 1]; }

  void push_back(const T& item) { emplace_back(item); }
  void push_back(T&& item) { emplace_back(std::move(item)); }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (pooled() || size_ == capacity_) {
      // Made before the move, since `args` may name an element of this list.
      T item(std::forward<Args>(args)...);
      grow(size_ + 1);
      return *::new (static_cast<void*>(data_ + size_++)) T(std::move(item));
    }
    return *::new (static_cast<void*>(data_ + size_++)) T(std::forward<Args>(args)...);
  }
  void pop_back() { resize(size_ - 1); }
  void resize(std::size_t n) {
    if (pooled() || n > capacity_) grow(n);
    for (; size_ > n; --size_) data_[size_ - 1].~T();
    for (; size_ < n; ++size_) ::new (static_cast<void*>(data_ + size_)) T();
  }
  void reserve(std::size_t n) {
    if (pooled() || n > capacity_) grow(n);
  }
  // A viewing list lets go of its run without copying it.
  void clear() noexcept {
    if (pooled()) {
      data_ = nullptr;
      capacity_ = 0;
    } else {
      std::destroy_n(data_, size_);
    }
    size_ = 0;
  }
  T* erase(const T* first, const T* last) {
    const std::size_t at = std::size_t(first - data_);
    const std::size_t n = std::size_t(last - first);
    if (pooled()) grow(size_);
    T* const to = data_ + at;
    std::move(to + n, end(), to);
    std::destroy(end() - n, end());
    size_ -= std::uint32_t(n);
    return to;
  }
  T* erase(const T* at) { return erase(at, at + 1); }
  template <class It>
  T* insert(const T* at, It first, It last) {
    const std::size_t i = std::size_t(at - data_);
    PooledList joined;
    joined.reserve(size_ + std::size_t(std::distance(first, last)));
    joined.append(begin(), begin() + i);
    joined.append(first, last);
    joined.append(begin() + i, end());
    *this = std::move(joined);
    return data_ + i;
  }

  // The snapshot reader's: views `run` of a buffer that outlives this list, dropping what it owned.
  void view_run(std::span<T> run) noexcept {
    reset();
    if (run.empty()) return;
    data_ = run.data();
    size_ = static_cast<std::uint32_t>(run.size());
    capacity_ = kPooled;
  }
  bool pooled() const noexcept { return capacity_ == kPooled; }

 private:
  static constexpr std::uint32_t kPooled = 0xFFFFFFFF;

  template <class It>
  void append(It first, It last) {
    reserve(size_ + std::size_t(std::distance(first, last)));
    for (; first != last; ++first) ::new (static_cast<void*>(data_ + size_++)) T(*first);
  }
  // Own storage for at least n elements, the elements there moved (or, from a run, copied) in.
  void grow(std::size_t n) {
    std::size_t capacity = std::max<std::size_t>(n, size_);
    if (!pooled()) capacity = std::max<std::size_t>(capacity, 2 * std::size_t(capacity_));
    if (capacity > 0xFFFFFFFE) throw std::length_error("PooledList");
    if (capacity < 4) capacity = 4;
    T* fresh = std::allocator<T>().allocate(capacity);
    if (pooled()) {
      try {
        std::uninitialized_copy(begin(), end(), fresh);
      } catch (...) {
        std::allocator<T>().deallocate(fresh, capacity);
        throw;
      }
    } else {
      std::uninitialized_move(begin(), end(), fresh);
      std::destroy_n(data_, size_);
      if (data_) std::allocator<T>().deallocate(data_, capacity_);
    }
    data_ = fresh;
    capacity_ = static_cast<std::uint32_t>(capacity);
  }
  void reset() noexcept {
    if (!pooled() && data_) {
      std::destroy_n(data_, size_);
      std::allocator<T>().deallocate(data_, capacity_);
    }
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
  }
  // A viewing list is copied; should that allocation fail, the program ends as on any other.
  void take(PooledList& other) noexcept {
    if (other.pooled()) {
      append(other.begin(), other.end());
      return;
    }
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = nullptr;
    other.size_ = 0;
    other.capacity_ = 0;
  }
  std::size_t checked(std::size_t i) const {
    if (i >= size_) throw std::out_of_range("PooledList::at");
    return i;
  }

  T* data_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;  // of its own storage, or kPooled
};

}  // namespace tarvelo::net
