#pragma once
// The latest release as the updater holds it, read from the releases interface's document.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::update {

// The release archives for this platform begin with this name.
inline constexpr std::string_view kArchivePrefix = "Tarvelo-linux-x64";

struct ReleaseInfo {
  std::string tag;
  std::string page;
  std::string whats_new;
  std::string asset_name;
  std::string download_url;  // always https
  std::uint64_t size = 0;    // 0: unknown
  std::string sha256;        // lower-case hexadecimal, or empty
  std::string sha256_url;    // the ".sha256" asset (https), or empty
};

std::optional<ReleaseInfo> parse_release(std::string_view document, std::string* error);

// The lines under the first "### ...What's new..." heading, up to a blank line or a heading, joined.
std::string whats_new_summary(std::string_view body);

// True when the text is 64 hexadecimal digits.
bool is_sha256_hex(std::string_view text);

}  // namespace tarvelo::update
