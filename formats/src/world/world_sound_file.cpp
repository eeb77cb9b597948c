/*
 * Reads the sound sources of one world tile from a text file whose name gives the tile. The name
 * is checked first, then the bytes are decoded, then the blocks are searched, and the first step
 * that fails leaves its reason in the error field and no sources.
 */
#include "tarvelo/formats/world/world_sound_file.h"

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/text/text_blocks.h"
#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/formats/world/world_tile_name.h"

namespace tarvelo::formats {
namespace {

// Stamps the source with the tile from the file name, because the block itself gives just a
// position. A missing position or uid block leaves the defaults in place.
WorldSoundSource read_source(const TextBlock& block, int32_t tile_x, int32_t tile_z) {
  WorldSoundSource source;
  source.tile_x = tile_x;
  source.tile_z = tile_z;
  if (const TextBlock* position = block.find_child("position")) {
    source.x = position->number(0, 0);
    source.y = position->number(1, 0);
    source.z = position->number(2, 0);
  }
  source.file_name = block.child_text("filename");
  if (const TextBlock* uid = block.find_child("uid")) source.uid = saturate_to_i32(uid->number(0, 0));
  return source;
}

}  // namespace

WorldSoundFile parse_world_sound_file(std::string_view bytes, std::string_view file_name) {
  WorldSoundFile file;
  const std::optional<WorldTileCoords> tile = parse_world_tile_name(file_name);
  if (!tile) {
    file.error = "World sound file name is not a tile name: " + std::string(file_name);
    return file;
  }
  const std::optional<std::string> text = read_text_utf8(bytes, &file.error);
  if (!text) return file;
  TextBlock root;
  parse_text_blocks(*text, root);
  const TextBlock* top = root.find_child("tr_worldsoundfile");
  if (!top) {
    file.error = "World sound file has no Tr_Worldsoundfile block.";
    return file;
  }
  // Set after the last check that can fail, so a result with an error keeps the default tile.
  file.tile_x = tile->x;
  file.tile_z = tile->z;
  for (const TextBlock& child : top->children) {
    if (child.name != "soundsource") continue;
    WorldSoundSource source = read_source(child, tile->x, tile->z);
    // A source without a file name has nothing to play and is dropped without an error.
    if (!source.file_name.empty()) file.sources.push_back(std::move(source));
  }
  return file;
}

WorldSoundFile load_world_sound_file(const core::Vfs& vfs, const core::VirtualPath& path) {
  WorldSoundFile file;
  const std::optional<std::string> bytes = vfs.read(path, &file.error);
  // The read has already put its reason in file.error.
  if (!bytes) return file;
  return parse_world_sound_file(*bytes, path.file_name());
}

}  // namespace tarvelo::formats
