/*
 * Prints the image, level, matrix and animation tables of one shape as text. Bytes that cannot be
 * unwrapped end the report before any table, while a parse error comes after the tables, which
 * then show what the parser left in the model.
 */
#include "tarvelo/tools/asset_dump.h"

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/shapes/shape_binary.h"
#include "tarvelo/formats/shapes/shape_envelope.h"

#include <map>
#include <ostream>

namespace tarvelo::tools {

int dump_shape(std::ostream& out, const core::Vfs& vfs, const core::VirtualPath& shape) {
  const std::string bytes = vfs.read(shape).value_or(std::string());
  const formats::ShapeBytes body = formats::detect_shape_representation(bytes);
  if (!body.ok) {
    out << "shape read error: " << body.error << '\n';
    return kAssetDumpUnreadable;
  }
  const formats::ShapeModel model = formats::parse_binary_shape(body.body);
  out << "images: " << model.images.size() << ", textures: " << model.textures.size()
      << ", primitive states: " << model.prim_states.size() << ", draws: " << model.draws.size() << '\n';
  // The map merges repeated names and sorts them, so an image listed twice prints once with x2,
  // whatever the table order.
  std::map<std::string, int> uses;
  for (const auto& image : model.images) ++uses[generic_text(image)];
  for (const auto& [name, count] : uses) out << "  image " << name << " x" << count << '\n';
  if (!model.lod_distances.empty()) {
    out << "distance levels:";
    for (float d : model.lod_distances) out << ' ' << d << " m";
    out << '\n';
  }
  out << "matrices: " << model.matrices.size() << '\n';
  for (size_t i = 0; i < model.matrices.size(); ++i) {
    const auto& m = model.matrices[i];
    // The hierarchy may be shorter than the matrix list. The -2 marks a matrix with no entry there
    // and stays distinct from the -1 that a root matrix such as MAIN carries.
    const int32_t parent = i < model.hierarchy.size() ? model.hierarchy[i] : -2;
    const float* t = m.transform;
    // The transform holds twelve floats: 0 to 8 are printed as three rows and 9 to 11 as the
    // position, so an unrotated part shows rows (1 0 0 | 0 1 0 | 0 0 1).
    out << "  " << i << ' ' << m.name << " parent " << parent << " at (" << t[9] << ", " << t[10] << ", "
        << t[11] << ") rows (" << t[0] << ' ' << t[1] << ' ' << t[2] << " | " << t[3] << ' ' << t[4] << ' '
        << t[5] << " | " << t[6] << ' ' << t[7] << ' ' << t[8] << ")\n";
  }
  out << "animations: " << model.animations.size() << '\n';
  for (const auto& a : model.animations) {
    out << "  frames " << a.frame_count << ", rate " << a.frame_rate << ", nodes with keys " << a.nodes.size()
        << '\n';
    for (const auto& node : a.nodes) {
      out << "    " << node.name << " (matrix " << node.matrix << ")\n";
      for (const auto& k : node.position_keys) {
        out << "      position @" << k.frame << ": " << k.x << ' ' << k.y << ' ' << k.z << '\n';
      }
      for (const auto& k : node.rotation_keys) {
        const auto& q = k.rotation;
        out << "      rotation @" << k.frame << ": " << q.x << ' ' << q.y << ' ' << q.z << ' ' << q.w << '\n';
      }
    }
  }
  // A body the parser refuses would otherwise pass for an empty shape.
  if (!model.error.empty()) {
    out << "shape parse error: " << model.error << '\n';
    return kAssetDumpUnreadable;
  }
  return kAssetDumpOk;
}

}  // namespace tarvelo::tools
