/*
 * Tallies the flags values of the prim states in the .s files that a virtual folder lists. Each
 * shape that loads is parsed in turn, and the totals are printed in rising order of the value.
 * Non-zero values also name shapes that use them.
 */
#include "tarvelo/core/utf8.h"
#include "tarvelo/formats/shapes/shape_binary.h"
#include "tarvelo/formats/shapes/shape_file.h"
#include "tarvelo/tools/printf_text.h"
#include "tarvelo/tools/shape_inspection.h"

#include <map>
#include <ostream>
#include <set>

namespace tarvelo::tools {

int prim_flags_survey(const core::Vfs& vfs, const std::vector<std::string>& args, std::ostream& out,
                      std::ostream& err) {
  const std::optional<core::VirtualPath> folder =
      args.empty() ? std::nullopt : core::VirtualPath::parse(args.front());
  if (!folder) {
    err << "--prim-flags <virtual folder>\n";
    return 2;
  }
  size_t shapes = 0;
  std::map<uint32_t, size_t> counts;
  std::map<uint32_t, std::vector<std::string>> names;
  for (const core::VfsListEntry& entry : vfs.list(*folder)) {
    if (entry.is_directory || core::to_lower_utf8(entry.path.extension()) != ".s") continue;
    const formats::ShapeBytes bytes = formats::load_shape_file(vfs, entry.path);
    // A shape that does not load is passed over and left out of the printed shape count.
    if (!bytes.ok) continue;
    const formats::ShapeModel shape = formats::parse_binary_shape(bytes.body);
    ++shapes;
    // Keeps a file name from being listed twice under one value: three states with flags 4 in a
    // shape add 3 to the count but one name.
    std::set<uint32_t> recorded;
    for (const formats::ShapePrimState& state : shape.prim_states) {
      ++counts[state.flags];
      if (state.flags != 0 && recorded.insert(state.flags).second)
        names[state.flags].emplace_back(entry.path.file_name());
    }
  }
  out << printf_text("%zu shapes\n", shapes);
  for (const auto& [flags, count] : counts) {
    out << printf_text("flags %08X: %zu prim_states", flags, count);
    if (const auto listed = names.find(flags); listed != names.end()) {
      out << printf_text(" in %zu shapes:", listed->second.size());
      // The count printed before the list is the full one; only the names stop at eight.
      for (size_t i = 0; i < listed->second.size() && i < 8; ++i)
        out << " " << printable_text(listed->second[i]);
    }
    out << "\n";
  }
  return 0;
}

}  // namespace tarvelo::tools
