/*
 * Supplies the material overrides of a shape, from edits held in memory or else from a file beside
 * the shape. A stored edit takes precedence over the file, even when it is an empty set. Storing
 * no value removes the edit, so that the next lookup reads the file again.
 */
#include "tarvelo/renderer/models/texture_resolution.h"

#include <map>
#include <mutex>

namespace tarvelo::renderer {

namespace {

// Edited materials by shape path key; lives to the end of the process.
struct MaterialOverrideRegistry {
  std::mutex mutex;
  std::map<std::string, MaterialOverrides> entries;
};

MaterialOverrideRegistry& registry() {
  static MaterialOverrideRegistry instance;
  return instance;
}

}  // namespace

core::VirtualPath override_file_path(const core::VirtualPath& path) {
  std::optional<core::VirtualPath> with_suffix = core::VirtualPath::parse(path.text + ".tarvelo");
  return with_suffix ? *with_suffix : path;
}

MaterialOverrides material_overrides_for(const core::Vfs& vfs, const core::VirtualPath& shape) {
  {
    MaterialOverrideRegistry& r = registry();
    // The lock covers only the registry lookup and the copy made for the caller; it is released
    // before the file is read, so slow reads do not hold up other threads.
    std::lock_guard lock(r.mutex);
    const auto it = r.entries.find(shape.key);
    if (it != r.entries.end()) return it->second;
  }
  const core::VirtualPath file = override_file_path(shape);
  if (!vfs.exists(file)) return {};
  const std::optional<std::string> text = vfs.read(file);
  if (!text) return {};
  return formats::parse_prim_state_override(*text).entries;
}

void set_material_overrides(const core::VirtualPath& shape, std::optional<MaterialOverrides> overrides) {
  MaterialOverrideRegistry& r = registry();
  std::lock_guard lock(r.mutex);
  if (overrides)
    r.entries.insert_or_assign(shape.key, std::move(*overrides));
  else
    r.entries.erase(shape.key);
}

}  // namespace tarvelo::renderer
