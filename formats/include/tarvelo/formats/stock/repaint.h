#pragma once
// Repaints (.repaint): a shape drawn with some of its textures replaced, named in place of the
// shape in a car's folder.

#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::formats {

struct Repaint {
  struct TextureReplacement {
    std::string texture;      // as the shape names it
    std::string replacement;  // drawn in its place
  };

  std::string shape;              // relative to the repaint's folder; empty when absent
  std::string shape_description;  // likewise
  std::vector<TextureReplacement> texture_replacements;
};

// Never fails: unreadable text or a file without a repaint block gives the empty record.
Repaint parse_repaint(std::string_view bytes);

// The shape descriptor of a car's shape path, which may name a shape or a repaint. The file may
// not exist; callers read it and handle that.
core::VirtualPath find_repaint_file(const core::Vfs& vfs, const core::VirtualPath& path);

}  // namespace tarvelo::formats
