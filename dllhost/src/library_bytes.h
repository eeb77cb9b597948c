#pragma once
// A library file read whole for a look at its headers, and its values read with bounds; the size
// limit keeps a huge or endless file (a device, say) from being read.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::dllhost {

inline constexpr std::uint64_t LARGEST_LIBRARY_FILE = 256u << 20;

inline std::optional<std::string> read_library_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size <= 0 || static_cast<std::uint64_t>(size) > LARGEST_LIBRARY_FILE) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return std::nullopt;
  return bytes;
}

// A little-endian value of the file's bytes at `offset`; none when it does not lie wholly inside.
template <class T>
std::optional<T> read_at(std::string_view bytes, std::uint64_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return std::nullopt;
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

}  // namespace tarvelo::dllhost
