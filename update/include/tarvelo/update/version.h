#pragma once
// Version texts such as "v0.12.0" and the rule that tells a newer release.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvelo::update {

struct Version {
  std::int32_t major = 0;
  std::int32_t minor = 0;
  std::int32_t patch = 0;
  auto operator<=>(const Version&) const = default;
};

std::optional<Version> parse_version(std::string_view text);

// False when either text is no version.
bool is_newer(std::string_view release_tag, std::string_view current);

}  // namespace tarvelo::update
