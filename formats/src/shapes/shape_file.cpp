/*
 * Reads a shape file through the virtual file system and passes its bytes on for detection and
 * unpacking.
 */
#include <tarvelo/formats/shapes/shape_file.h>

namespace tarvelo::formats {

ShapeBytes load_shape_file(const core::Vfs& vfs, const core::VirtualPath& path) {
  ShapeBytes result;
  const std::optional<std::string> bytes = vfs.read(path, &result.error);
  if (!bytes) return result;
  return detect_shape_representation(*bytes);
}

}  // namespace tarvelo::formats
