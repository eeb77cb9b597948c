/*
 * Splits a world tile file into its objects. The loop looks for a kind keyword followed by an
 * opening bracket and passes the cursor to parse_world_objects, which leaves it behind the object.
 * Errors of the whole file end up in the tile's error text, while a single lost object adds at
 * most a warning.
 */
#include "tarvelo/formats/world/world_tile.h"

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/text/cursor_blocks.h"
#include "tarvelo/formats/text/token_numbers.h"

#include <array>

namespace tarvelo::formats {
namespace {

// The position in this list is the numeric value of WorldObjectKind, so the order must match the
// enum: index 0 is Static and index 5 is Speedpost.
constexpr std::array<std::string_view, 13> kKindNames = {
    "Static", "TrackObj", "Gantry", "CollideObject", "Signal",   "Speedpost", "Transfer",
    "Forest", "LevelCr",  "Pickup", "CarSpawner",    "Dyntrack", "Platform"};

std::optional<WorldObjectKind> kind_of_keyword(std::string_view token) {
  for (size_t i = 0; i < kKindNames.size(); ++i) {
    if (equals_ascii_nocase(token, kKindNames[i])) return static_cast<WorldObjectKind>(i);
  }
  return std::nullopt;
}

}  // namespace

std::string_view world_object_kind_name(int32_t kind) {
  // The range is tested before the cast, since a negative number would turn into a huge index.
  if (kind < 0 || kind >= static_cast<int32_t>(kKindNames.size())) return "Unknown";
  return kKindNames[static_cast<size_t>(kind)];
}

WorldTile parse_world_tile(std::string_view bytes, std::string_view file_name,
                           std::optional<WorldObjectKinds> only) {
  WorldTile tile;
  const auto coords = parse_world_tile_name(file_name);
  if (!coords) {
    tile.error = "Invalid world tile filename.";
    return tile;
  }
  tile.tile_x = coords->x;
  tile.tile_z = coords->z;
  const auto text = route_text_utf8(bytes, &tile.error);
  if (!text) return tile;
  TextCursor cursor{*text, 0};
  while (auto token = cursor.next_token()) {
    const auto kind = kind_of_keyword(*token);
    // Words that name no kind, and brackets too, are stepped over one by one, so objects inside an
    // enclosing block are found without tracking its depth.
    if (!kind) continue;
    const auto open = cursor.next_token();
    if (!open) break;
    if (*open != "(") continue;
    if (only && !only->contains(*kind)) {
      // Every object reader ends at the object's own closing bracket, and so does this.
      skip_block(cursor);
      continue;
    }
    std::string warning;
    if (auto object = parse_world_objects(cursor, *coords, *kind, &warning)) {
      tile.objects.push_back(std::move(*object));
    } else if (!warning.empty()) {
      // An object can also be dropped with no warning, for example when it has no position.
      tile.warnings.push_back(std::move(warning));
    }
  }
  return tile;
}

WorldTile load_world_tile(const core::Vfs& vfs, const core::VirtualPath& path,
                          std::optional<WorldObjectKinds> only) {
  std::string error;
  const auto bytes = vfs.read(path, &error);
  if (!bytes) {
    WorldTile tile;
    tile.error = std::move(error);
    return tile;
  }
  return parse_world_tile(*bytes, path.file_name(), only);
}

}  // namespace tarvelo::formats
