// The signal view's background load: everything the signal system is built from, read through
// the content file system on a loading thread.

#include "tarvelo/formats/signals/signal_script_file.h"
#include "tarvelo/formats/textures/ace_reader.h"
#include "tarvelo/formats/world/unreadable_world_tile.h"
#include "tarvelo/viewer/scenes/signals/signal_view.h"

#include "tarvelo/formats/text/text_blocks.h"

#include <utility>
#include <vector>

namespace tarvelo::viewer {
namespace {

// The route's own folder first, then the installation's; the first folder holding the file ends
// the search even when it does not decode.
void load_light_texture(const core::Vfs& vfs, const core::VirtualPath& route,
                        const formats::LightTexture& texture, std::map<std::string, SignalLightImage>& out) {
  for (const char* folder_name : {"TEXTURES", "../../GLOBAL/TEXTURES"}) {
    const auto folder = route.join(folder_name);
    if (!folder || folder->above_root) continue;
    const auto file = folder->join(texture.texture_file);
    // A name from the configuration must not lead out of the content root.
    if (!file || file->above_root || !vfs.exists(*file)) continue;
    formats::AceDecodeResult decoded = formats::load_ace(vfs, *file);
    if (decoded.image) {
      SignalLightImage image;
      image.width = decoded.image->width;
      image.height = decoded.image->height;
      image.pixels.assign(decoded.image->pixels.begin(), decoded.image->pixels.end());
      out[formats::lower_copy(texture.name)] = std::move(image);
    }
    return;
  }
}

}  // namespace

SignalView::Loaded load_signal_view(const core::Vfs& vfs, const core::VirtualPath& route,
                                    const std::atomic<bool>* cancel) {
  SignalView::Loaded loaded;
  loaded.units = formats::load_route_signal_database(vfs, route);
  auto config = std::make_shared<formats::SignalConfig>(formats::load_signal_config(vfs, route));
  loaded.config = config;
  if (!config->error.empty()) {
    loaded.error = config->error;
    return loaded;
  }
  loaded.scripts =
      std::make_shared<formats::SignalScriptFile>(formats::load_signal_scripts(vfs, route, *config));
  for (const formats::LightTexture& texture : config->light_textures)
    load_light_texture(vfs, route, texture, loaded.light_textures);

  const auto world = route.join("WORLD");
  if (!world) return loaded;
  // Each tile's signals are kept until all are read, then moved once into a list of their exact
  // size: appended tile by tile, the list would move every object again each time it grew.
  std::vector<std::vector<formats::WorldObjectPlacement>> tiles;
  std::size_t count = 0;
  for (const core::VfsListEntry& entry : vfs.list(*world)) {
    if (cancel && cancel->load(std::memory_order_relaxed)) break;
    if (entry.is_directory) continue;
    const std::string_view name = entry.path.file_name();
    if (name.empty() || (name.back() != 'w' && name.back() != 'W')) continue;
    // The signals alone: the tile's other objects are passed over unread.
    formats::WorldTile tile = formats::load_world_tile(vfs, entry.path, formats::kWorldSignal);
    if (auto unreadable = formats::unreadable_world_tile(entry.path, tile))
      loaded.unreadable_tiles.push_back(std::move(*unreadable));
    if (tile.objects.empty()) continue;
    count += tile.objects.size();
    tiles.push_back(std::move(tile.objects));
  }
  loaded.signal_objects.reserve(count);
  for (std::vector<formats::WorldObjectPlacement>& objects : tiles)
    for (formats::WorldObjectPlacement& object : objects) loaded.signal_objects.push_back(std::move(object));
  return loaded;
}

}  // namespace tarvelo::viewer
