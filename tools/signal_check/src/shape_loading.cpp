/*
 * Loads a shape file's bytes and parses them. The overload for text parses the path first and
 * passes it on, so a malformed path and an unreadable file both come back as nothing.
 */
#include "shape_loading.h"

#include "tarvelo/formats/shapes/shape_binary.h"
#include "tarvelo/formats/shapes/shape_file.h"

namespace tarvelo::tools {

std::optional<formats::ShapeModel> load_shape_model(const core::Vfs& vfs, const core::VirtualPath& path) {
  const formats::ShapeBytes bytes = formats::load_shape_file(vfs, path);
  if (!bytes.ok) return std::nullopt;
  return formats::parse_binary_shape(bytes.body);
}

std::optional<formats::ShapeModel> load_shape_model(const core::Vfs& vfs, const std::string& path) {
  const auto parsed = core::VirtualPath::parse(path);
  if (!parsed) return std::nullopt;
  return load_shape_model(vfs, *parsed);
}

}  // namespace tarvelo::tools
