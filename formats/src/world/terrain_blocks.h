#pragma once
// The block layer of binary terrain files: id, length, a UTF-16LE name, then data.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelo::formats::terrain {

struct Block {
  bool valid = false;
  uint32_t id = 0;
  size_t data_begin = 0;  // after the name
  size_t data_end = 0;
  size_t next = 0;  // where the following block starts
};

// The block at offset, inside [offset, end).
Block read_block(std::string_view bytes, size_t offset, size_t end);

// A cursor over one block's data; values that do not fit read as 0 or empty.
class DataReader {
 public:
  DataReader(std::string_view bytes, size_t begin, size_t end) : bytes_(bytes), pos_(begin), end_(end) {}
  bool has(size_t n) const { return end_ - pos_ >= n; }
  uint32_t u32();
  float f32();
  std::string string();  // 16-bit count of UTF-16LE units
  size_t position() const { return pos_; }
  size_t end() const { return end_; }

 private:
  std::string_view bytes_;
  size_t pos_;
  size_t end_;
};

}  // namespace tarvelo::formats::terrain
