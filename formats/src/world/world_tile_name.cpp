/*
 * Converts between tile coordinates and world tile file names. The name is w followed by two
 * signed numbers of seven characters, so x -6112 and z 14920 stand as w-006112+014920.w.
 */
#include "tarvelo/formats/world/world_tile_name.h"

#include "tarvelo/formats/text/token_numbers.h"

#include <cstdio>

namespace tarvelo::formats {
namespace {

// Strips folders, then anything from a colon on, then the last extension. The colon goes first, so
// "a.w:b" becomes "a.w" and then "a". A leading dot is not taken as an extension.
std::string_view tile_stem(std::string_view text) {
  const size_t slash = text.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? text : text.substr(slash + 1);
  const size_t colon = name.find(':');
  if (colon != std::string_view::npos) name = name.substr(0, colon);
  if (name == "." || name == "..") return name;
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot != 0) name = name.substr(0, dot);
  return name;
}

std::optional<int32_t> tile_part(std::string_view part) {
  if (!part.empty() && part[0] == '+') part.remove_prefix(1);
  return parse_int32(part);
}

}  // namespace

std::optional<WorldTileCoords> parse_world_tile_name(std::string_view text) {
  const std::string_view stem = tile_stem(text);
  // One letter and two parts of seven characters make 15.
  if (stem.size() != 15 || (stem[0] != 'w' && stem[0] != 'W')) return std::nullopt;
  if (stem[8] != '+' && stem[8] != '-') return std::nullopt;
  const auto x = tile_part(stem.substr(1, 7));
  const auto z = tile_part(stem.substr(8, 7));
  if (!x || !z) return std::nullopt;
  return WorldTileCoords{*x, *z};
}

std::string world_tile_file_name(int32_t tile_x, int32_t tile_z) {
  char buffer[40];
  // The width of 7 counts the sign. Longer numbers are not cut, so 1000000 takes eight characters
  // and such a name does not parse back.
  std::snprintf(buffer, sizeof buffer, "w%+07d%+07d.w", static_cast<int>(tile_x), static_cast<int>(tile_z));
  return buffer;
}

}  // namespace tarvelo::formats
