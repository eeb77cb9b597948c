#pragma once
// Packages (u16 tag, u32 total length, body) and the little-endian primitives inside bodies.
//
// Writer and Reader share the calls that take a field (u32(field), text32(field), list(field, cap,
// min_size, item), nested(tag, fields), ...), so that a body's fields are listed once, in one
// function that both directions use. Caps and least sizes are the reader's; the writer takes
// them only to share its calls.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvelo/net/field_run.h"
#include "tarvelo/simulation/net/net_records.h"

namespace tarvelo::net {

using ByteView = std::span<const std::uint8_t>;

// The cap of a list that only its body's length bounds.
inline constexpr std::uint32_t kAnyCount = 0xFFFFFFFF;

// Builds bodies; packages may nest to any depth.
class Writer {
 public:
  Writer() = default;
  // Sized once for a body whose length is known, so that no field has to grow it.
  explicit Writer(std::size_t expected) : buffer_(expected) {}

  // An open package's length field holds, until it is closed, where the package around it starts
  // (plus one, 0 for none), so that nesting to any depth needs no state beside the bytes.
  void begin_package(std::uint16_t tag) {
    const std::size_t start = size_;
    u16(tag);
    u32(open_);
    open_ = static_cast<std::uint32_t>(start + 1);
  }
  // Closes the innermost open package; nothing when none is open.
  void end_package() {
    if (open_ == 0) return;
    const std::size_t start = open_ - 1;
    std::memcpy(&open_, buffer_.data() + start + 2, 4);
    const auto total = static_cast<std::uint32_t>(size_ - start);
    std::memcpy(buffer_.data() + start + 2, &total, 4);
  }
  void package(std::uint16_t tag, ByteView body);

  // The wire is little-endian, as is every machine this builds for.
  void u8(std::uint8_t v) { put(&v, 1); }
  void u16(std::uint16_t v) { put(&v, 2); }
  void u32(std::uint32_t v) { put(&v, 4); }
  void f32(float v) { put(&v, 4); }
  void f64(double v) { put(&v, 8); }
  void boolean(bool v) { u8(v ? 1 : 0); }
  void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
  // Fields always written with one value, which readers skip.
  void constant_u16(std::uint16_t v) { u16(v); }
  void constant_u32(std::uint32_t v) { u32(v); }
  void constant_f32(float v) { f32(v); }
  // Bools as the bits of one u8, the first the lowest.
  template <class... Bits>
  void bit_flags(const Bits&... bits) {
    std::uint8_t flags = 0;
    std::uint8_t bit = 1;
    ((flags |= bits ? bit : 0, bit <<= 1), ...);
    u8(flags);
  }
  // A trailing value, written when present.
  void tail_f32(const std::optional<float>& v) {
    if (v) f32(*v);
  }
  // Each value as f32, in one append.
  void f32s(std::span<const float> values) {
    if (!values.empty()) put(values.data(), 4 * values.size());
  }
  // The count is 16 bits wide: callers pass no more than 65535 units.
  void text16(std::u16string_view text);
  void text32(std::u16string_view text);
  // Written as any text32; its reader goes without the terminator.
  void loose_text32(std::u16string_view text) { text32(text); }
  void bytes(ByteView raw) {
    if (!raw.empty()) put(raw.data(), raw.size());
  }
  // Bytes of a fixed count, and the bytes that end a body.
  void raw(ByteView fixed) { bytes(fixed); }
  void rest(ByteView tail) { bytes(tail); }

  // A u32 count and each item; list16 with a u16 count.
  template <class List, class Item>
  void list(const List& items, std::uint32_t /*cap*/, std::size_t /*min_size*/, Item&& item) {
    u32(static_cast<std::uint32_t>(items.size()));
    write_items(items, item);
  }
  template <class List, class Item>
  void list16(const List& items, std::uint32_t /*cap*/, std::size_t /*min_size*/, Item&& item) {
    u16(static_cast<std::uint16_t>(items.size()));
    write_items(items, item);
  }
  // A package of the tag around what `fields` writes.
  template <class Fields>
  [[gnu::always_inline]] void nested(std::uint16_t tag, Fields&& fields) {
    begin_package(tag);
    fields(*this);
    end_package();
  }
  // A run of fixed-size fields, in room made once (field_run.h).
  template <class Fields>
  [[gnu::always_inline]] void block(Fields&& fields) {
    detail::FieldCounter size;
    fields(size);
    if (buffer_.size() - size_ < size.bytes) grow(size.bytes);
    detail::FieldWriter out(buffer_.data() + size_);
    fields(out);
    size_ += size.bytes;
  }
  // A u32 count and items of fixed-size fields alone, in room made once for all of them.
  template <class List, class Item>
  [[gnu::always_inline]] void fixed_list(const List& items, std::uint32_t /*cap*/, Item&& item) {
    using T = typename List::value_type;
    u32(static_cast<std::uint32_t>(items.size()));
    const std::size_t size = detail::fixed_size<T>(item);
    const std::size_t all = size * items.size();
    if (buffer_.size() - size_ < all) grow(all);
    std::uint8_t* at = buffer_.data() + size_;
    for (const T& i : items) {
      detail::FieldWriter out(at);
      item(out, i);
      at += size;
    }
    size_ += all;
  }

  void reserve(std::size_t n) {
    if (n > buffer_.size()) buffer_.resize(n);
  }
  ByteView data() const { return {buffer_.data(), size_}; }
  std::size_t size() const { return size_; }
  Bytes take() {
    buffer_.resize(size_);
    size_ = 0;
    open_ = 0;
    return std::move(buffer_);
  }

 private:
  template <class List, class Item>
  void write_items(const List& items, Item& item) {
    for (const auto& i : items) item(*this, i);
  }
  // The buffer is kept at its capacity and size_ says how much of it is written, so that a
  // field costs a copy and a compare.
  void put(const void* p, std::size_t n) {
    if (buffer_.size() - size_ < n) grow(n);
    std::memcpy(buffer_.data() + size_, p, n);
    size_ += n;
  }
  void grow(std::size_t n);

  Bytes buffer_;
  std::size_t size_ = 0;
  std::uint32_t open_ = 0;
};

// One package found inside a buffer.
struct PackageRef {
  std::uint16_t tag = 0;
  ByteView body;
  std::size_t offset = 0;  // of the header within the buffer
};

// Reads a view it does not own. After the first failed read ok() stays false and every later read
// yields zero or empty without moving.
class Reader {
 public:
  explicit Reader(ByteView bytes) : bytes_(bytes) {}

  [[gnu::always_inline]] std::uint8_t u8() { return read<std::uint8_t>(); }
  [[gnu::always_inline]] std::uint16_t u16() { return read<std::uint16_t>(); }
  [[gnu::always_inline]] std::uint32_t u32() { return read<std::uint32_t>(); }
  [[gnu::always_inline]] float f32() { return read<float>(); }
  [[gnu::always_inline]] double f64() { return read<double>(); }
  [[gnu::always_inline]] bool boolean() { return u8() != 0; }
  [[gnu::always_inline]] void u8(std::uint8_t& v) { v = u8(); }
  [[gnu::always_inline]] void u16(std::uint16_t& v) { v = u16(); }
  [[gnu::always_inline]] void u32(std::uint32_t& v) { v = u32(); }
  [[gnu::always_inline]] void f32(float& v) { v = f32(); }
  [[gnu::always_inline]] void f64(double& v) { v = f64(); }
  [[gnu::always_inline]] void boolean(bool& v) { v = boolean(); }
  void i16(std::int16_t& v) { v = static_cast<std::int16_t>(u16()); }
  // Read past, whatever they hold.
  void constant_u16(std::uint16_t) { u16(); }
  void constant_u32(std::uint32_t) { u32(); }
  void constant_f32(float) { f32(); }
  template <class... Bits>
  void bit_flags(Bits&... bits) {
    const std::uint8_t flags = u8();
    std::uint8_t bit = 1;
    ((bits = (flags & bit) != 0, bit <<= 1), ...);
  }
  // Read when four bytes remain, else absent.
  void tail_f32(std::optional<float>& v) {
    if (remaining() >= 4)
      v = f32();
    else
      v.reset();
  }
  // Fills `out` with f32 values, or clears ok and zeroes it when they are not all there.
  void f32s(std::span<float> out) {
    if (ok_ && (bytes_.size() - pos_) / 4 >= out.size()) {
      if (!out.empty()) std::memcpy(out.data(), bytes_.data() + pos_, 4 * out.size());
      pos_ += 4 * out.size();
    } else {
      ok_ = false;
      for (float& v : out) v = 0.0f;
    }
  }
  std::u16string text32();
  // A u16 count and the units, as Writer::text16 writes them.
  void text16(std::u16string& out) { out = text_units(u16()); }
  // The same into `out`, whose buffer is kept.
  void text32(std::u16string& out);
  void text32(PooledText& out);
  // A text's units as they stand in the bytes (2 * count of them, not aligned), or null with ok
  // cleared when they are not all there; null with count 0 for an empty text. Units without
  // their terminator are given, with ok cleared.
  const std::uint8_t* text32_bytes(std::uint32_t& count);
  // The units of a text whose count was read already.
  std::u16string text_units(std::uint32_t count);
  // A text32 whose terminator may be missing: the count and the units are read, the terminator
  // is left unread.
  void loose_text32(std::u16string& out);
  ByteView bytes(std::size_t n);
  ByteView rest();
  // Fills `fixed` whole, or clears ok and leaves it when its bytes are not all there.
  void raw(std::span<std::uint8_t> fixed);
  // Copies what is left.
  void rest(Bytes& tail);
  PackageRef package();
  // The body of the next package when it has the tag; else empty, with ok cleared.
  ByteView nested_body(std::uint16_t tag);

  // A count that is above the cap or more than the rest can hold with `min_size` bytes an item
  // clears ok and the list; else the items are read in order, up to the first that fails.
  template <class List, class Item>
  void list(List& items, std::uint32_t cap, std::size_t min_size, Item&& item) {
    read_items(items, list_count(u32(), cap, min_size), item);
  }
  template <class List, class Item>
  void list16(List& items, std::uint32_t cap, std::size_t min_size, Item&& item) {
    read_items(items, list_count(u16(), cap, min_size), item);
  }
  // The next package, refused unless it has the tag and `fields` use up its body.
  template <class Fields>
  [[gnu::always_inline]] void nested(std::uint16_t tag, Fields&& fields) {
    Reader body(nested_body(tag));
    if (!ok_) return;
    fields(body);
    if (!body.finished()) fail();
  }
  // A run of fixed-size fields, checked once (field_run.h).
  template <class Fields>
  [[gnu::always_inline]] void block(Fields&& fields) {
    detail::FieldCounter size;
    fields(size);
    const std::uint8_t* at = bytes(size.bytes).data();
    if (!ok_) return;
    detail::FieldReader in(at);
    fields(in);
    if (!in.ok()) fail();
  }
  // A u32 count and items of fixed-size fields alone, the whole list checked once; an item whose
  // expected values differ refuses the list.
  template <class List, class Item>
  [[gnu::always_inline]] void fixed_list(List& items, std::uint32_t cap, Item&& item) {
    const std::size_t size = detail::fixed_size<typename List::value_type>(item);
    const std::uint32_t count = list_count(u32(), cap, size);
    if (!ok_) return items.clear();
    items.resize(count);
    read_fixed(items.data(), count, size, item);
  }

  // Refuses what is being read (a wrong nested tag, a count the body cannot hold).
  void fail() { ok_ = false; }
  bool ok() const { return ok_; }
  bool finished() const { return ok_ && pos_ == bytes_.size(); }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return ok_ ? bytes_.size() - pos_ : 0; }
  // Clears ok unless `count` elements of at least `min_size` bytes each can still follow.
  bool can_hold(std::uint64_t count, std::size_t min_size);

 protected:
  // The count when it is within the cap and the rest can hold it; else 0 with ok cleared.
  std::uint32_t list_count(std::uint32_t count, std::uint32_t cap, std::size_t min_size) {
    if (count > cap || !can_hold(count, min_size)) {
      ok_ = false;
      return 0;
    }
    return count;
  }
  template <class List, class Item>
  void read_items(List& items, std::uint32_t count, Item& item) {
    if (!ok_) return items.clear();
    items.resize(count);
    for (auto& i : items) {
      item(*this, i);
      if (!ok_) return;
    }
  }
  // `count` items of `size` bytes each, which the rest was found to hold.
  template <class T, class Item>
  [[gnu::always_inline]] void read_fixed(T* run, std::uint32_t count, std::size_t size, Item& item) {
    const std::uint8_t* at = bytes(size * count).data();
    for (std::uint32_t i = 0; i < count; ++i, at += size) {
      detail::FieldReader in(at);
      item(in, run[i]);
      if (!in.ok()) return fail();
    }
  }

 private:
  template <class T>
  [[gnu::always_inline]] T read() {
    T v{};
    if (ok_ && bytes_.size() - pos_ >= sizeof v) {
      std::memcpy(&v, bytes_.data() + pos_, sizeof v);
      pos_ += sizeof v;
    } else {
      ok_ = false;
    }
    return v;
  }

  ByteView bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Inline: every nested package and every text of a snapshot passes through these.
[[gnu::always_inline]] inline const std::uint8_t* Reader::text32_bytes(std::uint32_t& count) {
  count = u32();
  if (!ok_ || count == 0) {
    count = 0;
    return nullptr;
  }
  if ((bytes_.size() - pos_) / 2 < count) {
    ok_ = false;
    count = 0;
    return nullptr;
  }
  const std::uint8_t* units = bytes_.data() + pos_;
  pos_ += 2 * std::size_t(count);
  // The terminator's value is not checked; without one the units stand, with ok cleared.
  if (bytes_.size() - pos_ < 2)
    ok_ = false;
  else
    pos_ += 2;
  return units;
}

[[gnu::always_inline]] inline void Reader::text32(std::u16string& out) {
  std::uint32_t count = 0;
  const std::uint8_t* units = text32_bytes(count);
  out.resize(count);
  if (count) std::memcpy(out.data(), units, 2 * std::size_t(count));
}

inline void Reader::text32(PooledText& out) {
  std::uint32_t count = 0;
  const std::uint8_t* units = text32_bytes(count);
  out.assign_units(units, count);
}

[[gnu::always_inline]] inline ByteView Reader::bytes(std::size_t n) {
  if (!ok_ || bytes_.size() - pos_ < n) {
    ok_ = false;
    return {};
  }
  const ByteView out = bytes_.subspan(pos_, n);
  pos_ += n;
  return out;
}

inline ByteView Reader::rest() {
  if (!ok_) return {};
  const ByteView out = bytes_.subspan(pos_);
  pos_ = bytes_.size();
  return out;
}

[[gnu::always_inline]] inline void Reader::rest(Bytes& tail) {
  const ByteView in = rest();
  if (in.empty())
    tail.clear();  // the common case, without a call into the vector
  else
    tail.assign(in.begin(), in.end());
}

inline PackageRef Reader::package() {
  if (!ok_ || bytes_.size() - pos_ < 6) {
    ok_ = false;
    return {};
  }
  const std::size_t start = pos_;
  const std::uint16_t tag = u16();
  const std::uint32_t total = u32();
  if (total < 6) {
    ok_ = false;
    return {};
  }
  if (total > bytes_.size() - start) {
    ok_ = false;
    return {tag, {}, start};
  }
  pos_ = start + total;
  return {tag, bytes_.subspan(start + 6, total - 6), start};
}

inline ByteView Reader::nested_body(std::uint16_t tag) {
  const PackageRef p = package();
  if (!ok_ || p.tag != tag) {
    ok_ = false;
    return {};
  }
  return p.body;
}

inline bool Reader::can_hold(std::uint64_t count, std::size_t min_size) {
  if (ok_ && count <= (bytes_.size() - pos_) / min_size) return true;
  ok_ = false;
  return false;
}

// Takes the packages of a stream one at a time, front to back, keeping none of them.
class PackageSplitter {
 public:
  explicit PackageSplitter(ByteView stream) : stream_(stream) {}
  // False at the end of the stream and at a broken header, which error() then describes.
  bool next(PackageRef& package) {
    const std::size_t n = stream_.size();
    if (pos_ >= n) return false;
    if (n - pos_ < 6) return fail_short();
    std::uint16_t tag;
    std::uint32_t total;
    std::memcpy(&tag, stream_.data() + pos_, 2);
    std::memcpy(&total, stream_.data() + pos_ + 2, 4);
    if (total < 6 || total > n - pos_) return fail_length(tag, total);
    package = {tag, stream_.subspan(pos_ + 6, total - 6), pos_};
    pos_ += total;
    return true;
  }
  const std::string& error() const { return error_; }

 private:
  bool fail_short();
  bool fail_length(std::uint16_t tag, std::uint32_t total);

  ByteView stream_;
  std::size_t pos_ = 0;
  std::string error_;
};

struct PackageList {
  std::vector<PackageRef> packages;
  std::string error;  // empty when the whole stream was split
};

PackageList split_packages(ByteView stream);

// UTF-8 to UTF-16; bad bytes become U+FFFD, continuation bits are not checked.
std::u16string utf8_to_utf16(std::string_view text);

inline ByteView view_of(const Bytes& bytes) { return {bytes.data(), bytes.size()}; }

}  // namespace tarvelo::net
