// Repaint files and the shape descriptor a car's shape path leads to.
#include "tarvelo/formats/stock/repaint.h"

#include "tarvelo/core/utf8.h"
#include "tarvelo/formats/sound/esd_text.h"
#include "tarvelo/formats/sound/esd_values.h"
#include "tarvelo/formats/text/text_blocks.h"

namespace tarvelo::formats {

Repaint parse_repaint(std::string_view bytes) {
  Repaint repaint;
  std::optional<std::string> text = read_text_cp1251(bytes, nullptr);
  if (!text) return repaint;
  TextBlock root;
  parse_text_blocks(*text, root);
  const TextBlock* block = root.find_depth_first("repaint");
  if (!block) return repaint;
  repaint.shape = esd_text(block->find_child("shape"), 0);
  repaint.shape_description = esd_text(block->find_child("shapedescription"), 0);
  for (const TextBlock& child : block->children)
    if (child.name == "texturereplace" && child.values.size() >= 2)
      repaint.texture_replacements.push_back({child.values[0], child.values[1]});
  return repaint;
}

core::VirtualPath find_repaint_file(const core::Vfs& vfs, const core::VirtualPath& path) {
  if (core::to_lower_utf8(path.extension()) == ".repaint") {
    if (std::optional<std::string> bytes = vfs.read(path)) {
      const Repaint repaint = parse_repaint(*bytes);
      const bool described = !repaint.shape_description.empty();
      const std::string& name = described ? repaint.shape_description : repaint.shape;
      // A repaint that names nothing falls back like an unreadable one; joined, the empty name
      // would give the folder itself.
      if (!name.empty())
        if (std::optional<core::VirtualPath> joined = path.parent().join(name))
          return described ? *joined : joined->replace_extension(".sd");
    }
  }
  return path.replace_extension(".sd");
}

}  // namespace tarvelo::formats
