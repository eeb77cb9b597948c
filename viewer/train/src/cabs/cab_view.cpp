// Making a cab view from a car's cabin entry, its geometry task, taking the geometry and binding
// the render model's nodes.
#include "tarvelo/viewer/train/cabs/cab_view.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "tarvelo/core/ascii.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/shapes/shape_binary.h"
#include "tarvelo/formats/shapes/shape_file.h"
#include "tarvelo/formats/stock/repaint.h"
#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/viewer/train/cabs/cab_geometry.h"
#include "tarvelo/viewer/train/cabs/cab_screens.h"

namespace tarvelo::viewer {
namespace {

// A content name relative to a folder, refused when it is absolute or climbs out of the root.
std::optional<core::VirtualPath> join_inside(const core::VirtualPath& folder, std::string_view name) {
  // Absolute names are refused before joining, in three forms: a leading slash, a leading
  // backslash, and a colon in second place, as in "c:\cab.s". An empty name is refused too.
  if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'))
    return std::nullopt;
  // A name such as "../cab.s" passes the check above. It is refused here only if the joined path
  // ends above the root, so climbing to a sibling folder within the root still works.
  std::optional<core::VirtualPath> joined = folder.join(name);
  if (!joined || joined->above_root) return std::nullopt;
  return joined;
}

// Runs on the worker thread that create() starts, so it touches no CabView and hands everything
// back in the returned load. A shape that can't be read or parsed gives a load with null geometry,
// and too_large is passed on for take_geometry() to report.
CabView::GeometryLoad load_geometry(const core::Vfs* vfs, const core::VirtualPath& path) {
  CabView::GeometryLoad load;
  const formats::ShapeBytes bytes = formats::load_shape_file(*vfs, path);
  if (!bytes.ok) return load;
  const formats::ShapeModel shape = formats::parse_binary_shape(bytes.body);
  if (!shape.error.empty()) return load;
  load.geometry = build_cab_geometry(shape, load.too_large);
  return load;
}

// Maps lower-cased node names to their index in shape.matrices. emplace doesn't overwrite, so the
// first of two equal names wins: "Door" at 2 and "DOOR" at 5 give 2.
std::map<std::string, std::int32_t> nodes_by_name(const formats::ShapeModel& shape) {
  std::map<std::string, std::int32_t> names;
  for (std::size_t i = 0; i < shape.matrices.size(); ++i)
    names.emplace(core::to_lower_ascii(shape.matrices[i].name), static_cast<std::int32_t>(i));
  return names;
}

}  // namespace

CabView::CabView() = default;
CabView::~CabView() = default;

// Reads and parses the interior description on the calling thread and leaves only the shape to a
// worker. The result is null when the car has no cabin entry, a path is refused, a file is absent
// or the description has an error. A non-null cab therefore has its interior at once, but its
// geometry only after poll_geometry() has taken it.
std::unique_ptr<CabView> CabView::create(const core::Vfs& vfs, const formats::WagonDefinition& definition,
                                         const core::VirtualPath& file) {
  if (!definition.engine || definition.engine->cabin.empty()) return nullptr;
  std::optional<core::VirtualPath> shape = join_inside(file.parent(), definition.engine->cabin);
  if (!shape) return nullptr;
  core::VirtualPath description = shape->replace_extension(".sd");
  // A cabin entry may name a repaint, a text file that in turn names the real shape and perhaps a
  // description. Both names are relative to the repaint's own folder, which is why that folder is
  // taken before shape is replaced.
  if (core::to_lower_utf8(shape->extension()) == ".repaint") {
    const std::optional<std::string> text = vfs.read(*shape);
    if (!text) return nullptr;
    const formats::Repaint repaint = formats::parse_repaint(*text);
    if (repaint.shape.empty()) return nullptr;
    const core::VirtualPath folder = shape->parent();
    std::optional<core::VirtualPath> named = join_inside(folder, repaint.shape);
    if (!named) return nullptr;
    shape = std::move(named);
    // With no description named, it is looked for beside the shape: a repaint naming "b.s" reads
    // "b.sd".
    if (repaint.shape_description.empty()) {
      description = shape->replace_extension(".sd");
    } else if (std::optional<core::VirtualPath> sd = join_inside(folder, repaint.shape_description)) {
      description = std::move(*sd);
    }
  }
  const std::optional<std::string> text = vfs.read(description);
  // The shape is only tested for existence here. If it later fails to parse, the cab remains,
  // without geometry.
  if (!text || !vfs.exists(*shape)) return nullptr;

  auto cab = std::make_unique<CabView>();
  cab->path = *shape;
  cab->faces_rear = definition.engine->cabin_value == 1;
  cab->interior = formats::parse_esd_interior(*text);
  if (!cab->interior.error.empty()) return nullptr;
  cab->screens = std::make_unique<Screens>(cab->interior, cab->path);
  // A cab without screens holds a null pointer, so users must test screens before following it.
  if (cab->screens->screens.empty()) cab->screens.reset();
  if (!cab->interior.chairs.empty()) {
    const auto& eye = cab->interior.chairs[0].pos1;
    cab->seat = glm::vec3(eye[0], eye[1], eye[2]);
  }
  const auto& doors = cab->interior.doors;
  cab->doors.resize(doors.size());
  for (std::size_t i = 0; i < doors.size(); ++i) {
    DoorState& door = cab->doors[i];
    // The opening state comes from the root door's record, not the door's own, so linked doors
    // agree from the start, as sync_linked_doors() keeps them later.
    door.open = doors[cab->door_root(i)].opened;
    door.position = door.open ? 1.0f : 0.0f;
  }
  // The part stays -1 until take_geometry() finds the window's node.
  for (const formats::InteriorDetails::Window& window : cab->interior.windows)
    cab->windows.push_back(DoorState{-1, 0, window.opened ? 1.0f : 0.0f, window.opened, {}});
  cab->rooms = build_cab_rooms(cab->interior);
  // The task holds a bare pointer to vfs, so the file system must outlive it; the path is copied.
  // A future from std::async waits in its destructor, so destroying a cab that is still loading
  // blocks until the load ends.
  cab->geometry_task =
      std::async(std::launch::async, [vfs = &vfs, path = cab->path] { return load_geometry(vfs, path); });
  return cab;
}

// For a rear-facing cab this is half a turn about the vertical axis: x and z change sign and y
// stays, so (1, 2, 3) becomes about (-1, 2, -3).
glm::mat4 CabView::orientation() const {
  if (!faces_rear) return glm::mat4(1.0f);
  return glm::rotate(glm::mat4(1.0f), 3.1415927f, glm::vec3(0.0f, 1.0f, 0.0f));
}

// Hands over the queued events in the order they were pushed. The swap leaves the queue empty, so
// an event is delivered once.
std::vector<std::uint32_t> CabView::take_events() {
  std::vector<std::uint32_t> taken;
  taken.swap(events);
  return taken;
}

// Meant for repeated calls: the zero wait never blocks on the worker. get() makes the future
// invalid, so after a failed load later calls return false and nothing is tried again.
bool CabView::poll_geometry() {
  if (geometry) return true;
  if (!geometry_task.valid()) return false;
  if (geometry_task.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
  take_geometry(geometry_task.get());
  return geometry != nullptr;
}

void CabView::take_geometry(GeometryLoad load) {
  geometry_task = {};
  if (load.too_large) {
    std::fputs(("cab geometry '" + path.text + "': too large\n").c_str(), stdout);
    std::fflush(stdout);
  }
  geometry = std::move(load.geometry);
  if (!geometry) return;
  const std::size_t n = geometry->parents.size();
  const auto& door_records = interior.doors;
  // Resolves each door's record name to a geometry node, then gathers the whole subtree below it,
  // since update_excluded_parts() must take out everything that moves with the door.
  for (std::size_t i = 0; i < doors.size() && i < door_records.size(); ++i) {
    DoorState& door = doors[i];
    door.part = geometry->node(door_records[i].name);
    door.nodes.clear();
    if (door.part < 0) continue;
    door.frames = geometry->node_frames[static_cast<std::size_t>(door.part)];
    // Marks the nodes already gathered, so none enters twice. With parents {-1, 2, 0} and the door
    // at node 0, the first pass adds node 2, the second adds node 1, whose parent is now in, and
    // the third adds nothing and ends the search.
    std::vector<std::uint8_t> in(n, 0);
    door.nodes.push_back(door.part);
    in[static_cast<std::size_t>(door.part)] = 1;
    // Children after their parents; a looping tree stops after n passes.
    for (std::size_t pass = 0; pass < n; ++pass) {
      bool added = false;
      for (std::size_t k = 0; k < n; ++k) {
        const std::int32_t parent = geometry->parents[k];
        if (in[k] || parent < 0 || static_cast<std::size_t>(parent) >= n ||
            !in[static_cast<std::size_t>(parent)])
          continue;
        in[k] = 1;
        door.nodes.push_back(static_cast<std::int32_t>(k));
        added = true;
      }
      if (!added) break;
    }
  }
  for (std::size_t i = 0; i < windows.size() && i < interior.windows.size(); ++i) {
    windows[i].part = geometry->node(interior.windows[i].name);
    if (windows[i].part >= 0)
      windows[i].frames = geometry->node_frames[static_cast<std::size_t>(windows[i].part)];
  }
  build_part_owners();
  // Must follow the loop above, as it reads each door's part and nodes. Until geometry is set it
  // returns at once, so doors already open get their effect here.
  update_excluded_parts();
}

// Ties the interior's records to nodes of the render model, whose indices are separate from those
// take_geometry() stores. The lists are refilled from empty, so binding another shape is possible.
// Names that aren't found are stored as -1 rather than skipped, which keeps each list in step with
// its interior list.
void CabView::bind_shape(const formats::ShapeModel& shape) {
  const std::map<std::string, std::int32_t> names = nodes_by_name(shape);
  const auto node = [&](const std::string& name) -> std::int32_t {
    if (name.empty()) return -1;
    const auto it = names.find(core::to_lower_ascii(name));
    return it != names.end() ? it->second : -1;
  };
  const auto frames_of = [&](std::int32_t k) { return k >= 0 ? shape.animation_frame_count(0, k) : 0.0f; };
  switch_parts.clear();
  switch_links.clear();
  animated_switches = 0;
  for (const formats::InteriorDetails::Switch& s : interior.switches) {
    const std::int32_t k = node(s.name);
    switch_parts.push_back({k, frames_of(k)});
    if (k >= 0) ++animated_switches;
    switch_links.push_back(interior.resolve_link(s.id));
  }
  display_parts.clear();
  display_state_nodes.clear();
  for (const formats::InteriorDetails::Display& d : interior.displays) {
    const std::int32_t k = node(d.name);
    display_parts.push_back({k, frames_of(k)});
    std::vector<std::int32_t> states;
    // Missing state nodes also keep their place as -1, so a state's index still selects its own
    // node.
    for (const std::string& name : d.state_nodes) states.push_back(node(name));
    display_state_nodes.push_back(std::move(states));
  }
  display_blink.assign(interior.displays.size(), 0.0f);
  signal_light_parts.clear();
  for (const std::string& name : interior.signal_lights) signal_light_parts.push_back(node(name));
  light_parts.clear();
  for (const formats::InteriorDetails::LightSource& light : interior.light_sources)
    light_parts.push_back(node(light.name));
  bound = true;
}

}  // namespace tarvelo::viewer
