#pragma once
// Where a node's contact wire hangs and which section marker governs a place on it.

#include "tarvelo/formats/route/electrification_file.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarvelo::simulation::electric_wire {

// A single span from 0 or before with a negative length covers the whole node.
inline bool whole_node(const formats::NodeElectrification& e) {
  return e.catenary.size() == 1 && e.catenary[0].offset <= 0 && e.catenary[0].length < 0;
}

// The catenary types of the wire over the offset; nothing where no wire hangs.
inline std::optional<std::vector<uint32_t>> wire_at(const formats::NodeElectrification& e, double offset) {
  if (whole_node(e)) return std::vector<uint32_t>{e.catenary[0].catenary_type};
  std::vector<uint32_t> types;
  for (const formats::CatenarySpan& s : e.catenary) {
    if (s.length > 0 && offset >= s.offset && offset <= double{s.offset} + s.length)
      types.push_back(s.catenary_type);
  }
  if (types.empty()) return std::nullopt;
  return types;
}

// The last marker that starts at or before the offset.
inline std::optional<size_t> marker_at(const formats::NodeElectrification& e, double offset) {
  std::optional<size_t> found;
  for (size_t i = 0; i < e.electricity.size(); ++i)
    if (e.electricity[i].offset <= offset) found = i;
  return found;
}

}  // namespace tarvelo::simulation::electric_wire
