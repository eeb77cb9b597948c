#pragma once
// Relative, slash-separated, case-insensitive paths of the content namespace.

#include <compare>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::core {

class VirtualPath {
 public:
  std::string text;         // segments joined by '/', spelling as given; empty is the root
  std::string key;          // to_lower_utf8(text): every lookup and comparison uses it
  bool above_root = false;  // a ".." tried to climb above the root while joining

  // The root joined with a relative text; empty for absolute or drive-like texts.
  static std::optional<VirtualPath> parse(std::string_view relative);
  // Native relative path (converted strictly; throws Utf8ConversionError).
  static std::optional<VirtualPath> from_native(const std::filesystem::path& relative);

  std::optional<VirtualPath> join(std::string_view relative) const;
  std::optional<VirtualPath> join_native(const std::filesystem::path& relative) const;

  VirtualPath parent() const;
  std::string_view file_name() const;
  std::string_view extension() const;
  VirtualPath replace_extension(std::string_view new_extension) const;

  bool operator==(const VirtualPath& other) const { return key == other.key; }
  std::strong_ordering operator<=>(const VirtualPath& other) const;
};

}  // namespace tarvelo::core
