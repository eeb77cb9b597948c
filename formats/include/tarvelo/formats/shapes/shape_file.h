#pragma once
// Reading a shape file through the content file system.

#include <tarvelo/core/vfs.h>
#include <tarvelo/core/virtual_path.h>
#include <tarvelo/formats/shapes/shape_envelope.h>

namespace tarvelo::formats {

// The binary body of the shape at `path`; the file system's read error is passed on unchanged.
ShapeBytes load_shape_file(const core::Vfs& vfs, const core::VirtualPath& path);

}  // namespace tarvelo::formats
