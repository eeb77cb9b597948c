// Which shape nodes belong to which switch or display, their boxes and middles, and the places
// of switches and displays.
#include <algorithm>

#include "tarvelo/core/ascii.h"
#include "tarvelo/viewer/train/cabs/cab_geometry.h"

namespace tarvelo::viewer {
namespace {

// An axis-aligned box that starts inside out, so the first point added sets both corners. Until
// then low.x lies above high.x, which is what empty() tests.
struct Box {
  glm::vec3 low{1e9f}, high{-1e9f};
  bool empty() const { return low.x > high.x; }
  void add(const glm::vec3& p) {
    low = glm::min(low, p);
    high = glm::max(high, p);
  }
  void add(const Box& b) {
    // An empty box has corners at 1e9 and -1e9; added as points they would blow this box up to
    // that size.
    if (b.empty()) return;
    add(b.low);
    add(b.high);
  }
};

// The first source with an answer wins: the middle of the triangles, then the configured position,
// then the rest position of the node with that name. A position of exactly 0, 0, 0 counts as not
// given.
CabView::Point place(const CabView::Point& centre, const std::array<float, 3>& position,
                     const std::string& name, const CabView::Geometry* geometry) {
  if (centre.valid) return centre;
  if (position[0] != 0 || position[1] != 0 || position[2] != 0)
    return {glm::vec3(position[0], position[1], position[2]), true};
  if (geometry)
    if (const std::int32_t k = geometry->node(name);
        k >= 0 && static_cast<std::size_t>(k) < geometry->rest_positions.size())
      return {geometry->rest_positions[static_cast<std::size_t>(k)], true};
  return {};
}

}  // namespace

void CabView::build_part_owners() {
  part_owner.clear();
  switch_nodes.assign(interior.switches.size(), {});
  switch_box_min.assign(interior.switches.size(), glm::vec3(1e9f));
  switch_box_max.assign(interior.switches.size(), glm::vec3(-1e9f));
  switch_centres.assign(interior.switches.size(), {});
  display_centres.assign(interior.displays.size(), {});
  // The lists are sized before this return, so without geometry they still match the interior,
  // with inside-out boxes and invalid centres.
  if (!geometry) return;
  const std::size_t n = geometry->parents.size();
  // One signed number per node: 0 for no owner, i + 1 for switch i, ~d for display d. Switch 0
  // gives 1 and display 0 gives -1, so neither reads as 0. Switches are written second and win a
  // node that a display names too.
  std::vector<std::int32_t> code(n, 0);
  for (std::size_t d = 0; d < interior.displays.size(); ++d)
    if (const std::int32_t k = geometry->node(interior.displays[d].name); k >= 0 && std::size_t(k) < n)
      code[std::size_t(k)] = ~static_cast<std::int32_t>(d);
  for (std::size_t i = 0; i < interior.switches.size(); ++i)
    if (const std::int32_t k = geometry->node(interior.switches[i].name); k >= 0 && std::size_t(k) < n)
      code[std::size_t(k)] = static_cast<std::int32_t>(i) + 1;
  part_owner.assign(n, 0);
  for (std::size_t k = 0; k < n; ++k) {
    std::int32_t at = static_cast<std::int32_t>(k);
    // Climbs from the node to the nearest coded one, itself included, so child nodes belong to the
    // control above them. The step count ends the climb if the parents form a loop.
    for (std::size_t step = 0; step <= n && at >= 0 && std::size_t(at) < n; ++step) {
      if (code[std::size_t(at)] != 0) {
        part_owner[k] = code[std::size_t(at)];
        break;
      }
      at = geometry->parents[std::size_t(at)];
    }
  }
  std::vector<Box> nodes(n);
  for (const CabTriangle& t : geometry->grid.triangles)
    if (t.part >= 0 && std::size_t(t.part) < n)
      for (const glm::vec3& p : {t.a, t.b, t.c}) nodes[std::size_t(t.part)].add(p);
  std::vector<Box> switches(interior.switches.size()), displays(interior.displays.size());
  for (std::size_t k = 0; k < n; ++k) {
    const std::int32_t owner = part_owner[k];
    if (owner > 0 && std::size_t(owner) <= switches.size()) {
      switches[std::size_t(owner) - 1].add(nodes[k]);
      switch_nodes[std::size_t(owner) - 1].push_back(static_cast<std::int32_t>(k));
    } else if (owner < 0 && std::size_t(~owner) < displays.size()) {
      displays[std::size_t(~owner)].add(nodes[k]);
    }
  }
  for (std::size_t i = 0; i < switches.size(); ++i) {
    // A switch without triangles keeps its inside-out box, which control_at_ray checks for, and
    // its centre stays invalid, so place() goes on to the other sources.
    switch_box_min[i] = switches[i].low;
    switch_box_max[i] = switches[i].high;
    if (!switches[i].empty()) switch_centres[i] = {(switches[i].low + switches[i].high) * 0.5f, true};
  }
  for (std::size_t d = 0; d < displays.size(); ++d)
    if (!displays[d].empty()) display_centres[d] = {(displays[d].low + displays[d].high) * 0.5f, true};
}

CabView::Point CabView::switch_position(std::size_t index) const {
  if (index >= interior.switches.size()) return {};
  const auto& s = interior.switches[index];
  // Before build_part_owners has run the list may be too short; an invalid point then lets place()
  // use the position or the node.
  return place(index < switch_centres.size() ? switch_centres[index] : Point{}, s.position, s.name,
               geometry.get());
}

CabView::Point CabView::display_position(std::size_t index) const {
  if (index >= interior.displays.size()) return {};
  const auto& d = interior.displays[index];
  return place(index < display_centres.size() ? display_centres[index] : Point{}, d.position, d.name,
               geometry.get());
}

}  // namespace tarvelo::viewer
