#pragma once
// A UTF-16 text that owns its units, or views units that a read snapshot keeps in one buffer for
// all its texts: a fresh snapshot then costs no allocation per car reference or train name.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tarvelo::net {

// A copy owns its units, and so does a text moved from a viewing one: a view must never leave the
// snapshot that keeps its buffer, wherever its record goes.
class PooledText {
 public:
  using value_type = char16_t;
  using const_iterator = const char16_t*;
  using iterator = const_iterator;

  PooledText() = default;
  PooledText(std::u16string_view text) { assign(text); }
  PooledText(const std::u16string& text) { assign(text); }
  PooledText(const char16_t* text) { assign(text); }
  PooledText(const PooledText& other) { assign(other.view()); }
  PooledText(PooledText&& other) noexcept { take(other); }
  PooledText& operator=(const PooledText& other) {
    if (this != &other) assign(other.view());
    return *this;
  }
  PooledText& operator=(PooledText&& other) noexcept {
    if (this != &other) take(other);
    return *this;
  }
  PooledText& operator=(std::u16string_view text) {
    assign(text);
    return *this;
  }
  PooledText& operator=(const std::u16string& text) { return *this = std::u16string_view(text); }
  PooledText& operator=(const char16_t* text) { return *this = std::u16string_view(text); }
  ~PooledText() { release(); }

  operator std::u16string_view() const noexcept { return view(); }
  std::u16string_view view() const noexcept { return {data_, size_}; }
  std::u16string str() const { return std::u16string(view()); }

  const char16_t* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const char16_t* begin() const noexcept { return data_; }
  const char16_t* end() const noexcept { return data_ + size_; }

  // Copies `text` into storage of its own.
  void assign(std::u16string_view text) { assign_units(text.data(), text.size()); }
  // The same from `count` units as little-endian bytes, which need not be aligned.
  void assign_units(const void* units, std::size_t count) {
    if (count == 0) return clear();
    char16_t* own = new char16_t[count];
    std::memcpy(own, units, 2 * count);
    release();
    data_ = own;
    size_ = static_cast<std::uint32_t>(count);
    owned_ = true;
  }
  // The snapshot reader's: views units of a buffer that outlives this text.
  void view_units(const char16_t* units, std::uint32_t count) noexcept {
    release();
    data_ = count ? const_cast<char16_t*>(units) : nullptr;
    size_ = count;
  }
  void clear() noexcept {
    release();
    data_ = nullptr;
    size_ = 0;
  }
  bool pooled() const noexcept { return size_ != 0 && !owned_; }

  friend bool operator==(const PooledText& a, std::u16string_view b) noexcept { return a.view() == b; }

 private:
  [[gnu::always_inline]] void release() noexcept {
    if (owned_) delete[] data_;
    owned_ = false;
  }
  // A viewing text is copied; should that allocation fail, the program ends as on any other.
  void take(PooledText& other) noexcept {
    if (!other.owned_) return assign(other.view());
    release();
    data_ = other.data_;
    size_ = other.size_;
    owned_ = true;
    other.data_ = nullptr;
    other.size_ = 0;
    other.owned_ = false;
  }

  char16_t* data_ = nullptr;
  std::uint32_t size_ = 0;
  bool owned_ = false;
};

}  // namespace tarvelo::net
