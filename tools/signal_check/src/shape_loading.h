#pragma once
// A shape read through the content file system for the diagnostics.

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/shapes/shape_model.h"

#include <optional>
#include <string>

namespace tarvelo::core {
class Vfs;
}

namespace tarvelo::tools {

// Nothing when the file gives no shape body; otherwise the parsed body, whatever the parser said.
std::optional<formats::ShapeModel> load_shape_model(const core::Vfs& vfs, const core::VirtualPath& path);
std::optional<formats::ShapeModel> load_shape_model(const core::Vfs& vfs, const std::string& path);

}  // namespace tarvelo::tools
