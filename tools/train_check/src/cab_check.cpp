// The --cab mode: the engine's 3D cab found directly or through a repaint, its description and
// shape read, and the report of what binds, what does not and how the rooms hear each other.
#include "tarvelo/tools/cab_check.h"
#include "tarvelo/core/ascii.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/formats/cabs/cab_interior.h"
#include "tarvelo/formats/shapes/shape_binary.h"
#include "tarvelo/formats/shapes/shape_file.h"
#include "tarvelo/formats/stock/repaint.h"
#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/formats/text/text_blocks.h"
#include "tarvelo/tools/printf_text.h"
#include "tarvelo/tools/shape_inspection.h"
#include "tarvelo/viewer/train/cabs/cab_rooms.h"

#include <algorithm>
#include <ostream>

namespace tarvelo::tools {

namespace {

using Interior = formats::InteriorDetails;

// Names here come from content files, so they pass through this before they reach the terminal.
std::string text(std::string_view s) { return printable_text(s); }

// The stock reader lower-cases its files; the report names the Cabin as the file writes it. The
// extension file's blocks come first.
std::string cabin_as_written(const core::Vfs& vfs, const core::VirtualPath& eng, const std::string& cabin) {
  // The given name is already in lower case, so the search runs on a lower-cased copy. ASCII
  // lowering changes no byte count, which lets the position found be used on the original text. A
  // file that cannot be read or decoded is passed over, and if neither holds the name the
  // lower-case form is returned.
  for (const std::string& file : {formats::rts_extension_path(eng.text), eng.text}) {
    const auto path = core::VirtualPath::parse(file);
    const auto bytes = path ? vfs.read(*path) : std::nullopt;
    const auto written = bytes ? formats::read_text_utf8(*bytes, nullptr) : std::nullopt;
    if (!written) continue;
    const std::size_t at = core::to_lower_ascii(*written).find(cabin);
    if (at != std::string::npos) return written->substr(at, cabin.size());
  }
  return cabin;
}

// The index is searched with ASCII lower-case names, so a name from the .sd matches a node
// whatever its letter case.
bool has_node(const NodeIndex& nodes, const std::string& name) {
  return nodes.count(core::to_lower_ascii(name)) != 0;
}

// ", animated" when the node is found and some animation moves it.
std::string node_words(const formats::ShapeModel& shape, const NodeIndex& nodes, const std::string& name) {
  const auto it = nodes.find(core::to_lower_ascii(name));
  if (it == nodes.end()) return "no";
  // The index gives a matrix number, and an animation node moves the one it names. The sign is
  // tested first, because a negative number cast to size_t would turn into a huge index.
  for (const formats::ShapeAnimation& a : shape.animations)
    for (const formats::ShapeAnimNode& n : a.nodes)
      if (n.matrix >= 0 && size_t(n.matrix) == it->second) return "yes, animated";
  return "yes";
}

// Checks by name whether the parts described in the .sd exist as nodes of the shape. Counts are
// printed at once, while the missing names are gathered in one list and printed at the end.
void report_bindings(const Interior& interior, const NodeIndex& nodes, std::ostream& out) {
  std::vector<std::string> unbound;
  size_t bound = 0;
  for (const Interior::Switch& s : interior.switches) {
    if (has_node(nodes, s.name))
      ++bound;
    else
      unbound.push_back("switch " + std::to_string(std::uint32_t(s.id)) + " " + s.name);
  }
  out << printf_text("switches: %zu, bound to a node: %zu\n", interior.switches.size(), bound);
  bound = 0;
  for (const Interior::Display& d : interior.displays) {
    // A display of kind 3 without a node is neither counted as bound nor listed as missing, so the
    // two figures can differ with no name to explain it: 12 displays, 11 bound and nothing listed.
    if (has_node(nodes, d.name))
      ++bound;
    else if (d.kind != 3)
      unbound.push_back("display " + std::to_string(std::uint32_t(d.id)) + " " + d.name);
  }
  out << printf_text("displays: %zu, bound to a node: %zu\n", interior.displays.size(), bound);
  out << printf_text("lights %zu, texture changes %zu, animations %zu, signal lights %zu (scripted %d)\n",
                     interior.light_sources.size(), interior.texture_changes.size(),
                     interior.animations.size(), interior.signal_lights.size(),
                     interior.signalization_scripted ? 1 : 0);
  for (const std::string& light : interior.signal_lights)
    if (!has_node(nodes, light)) unbound.push_back("signal light " + light);
  // At most 30 names, in the order switches, displays, signal lights; a long run of missing
  // switches can push the others off the list.
  for (size_t i = 0; i < unbound.size() && i < 30; ++i) out << "  no node: " << text(unbound[i]) << "\n";
}

// Prints the box around all triangles. The start values are inverted, so the first point replaces
// them; with no triangles they are printed as they are, the lower bound above the upper.
void report_bounds(const std::vector<ShapeTriangle>& triangles, std::ostream& out) {
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  for (const ShapeTriangle& t : triangles)
    for (int c = 0; c < 9; ++c) {
      // Nine numbers per triangle, x y z for each corner: c = 7 is the y of the third corner, as 7
      // % 3 = 1.
      lo[c % 3] = std::min(lo[c % 3], t.points[size_t(c)]);
      hi[c % 3] = std::max(hi[c % 3], t.points[size_t(c)]);
    }
  out << printf_text("shape bounds: x %.2f..%.2f  y %.2f..%.2f  z %.2f..%.2f\n", lo[0], hi[0], lo[1], hi[1],
                     lo[2], hi[2]);
}

// For each room, prints how much sound comes in from outside and from the other rooms. Without
// areas there are no rooms and nothing is printed, not even the windows and doors.
void report_rooms(const Interior& interior, std::ostream& out) {
  if (interior.areas.empty()) return;
  const viewer::CabRooms rooms = viewer::build_cab_rooms(interior);
  // One value per door and per window, 0 shut and 1 open, in the order of the interior's own
  // lists.
  const std::vector<float> doors_shut(interior.doors.size(), 0.0f), doors_open(interior.doors.size(), 1.0f);
  const std::vector<float> windows_shut(interior.windows.size(), 0.0f),
      windows_open(interior.windows.size(), 1.0f);
  for (size_t i = 0; i < interior.areas.size(); ++i) {
    const Interior::Area& a = interior.areas[i];
    const int room = int(i);
    // Room -1 stands for the outside. The three figures open the cab step by step: all shut,
    // windows only, then doors as well.
    out << printf_text(
        "room %s (%.2f %.2f .. %.2f %.2f): outside heard %.2f shut, %.2f windows open, %.2f all open;",
        text(a.name).c_str(), a.numbers[0], a.numbers[1], a.numbers[2], a.numbers[3],
        rooms.transmission(room, -1, doors_shut, windows_shut),
        rooms.transmission(room, -1, doors_shut, windows_open),
        rooms.transmission(room, -1, doors_open, windows_open));
    // Between rooms only the case with everything shut is shown, from room j into room i.
    for (size_t j = 0; j < interior.areas.size(); ++j)
      if (j != i)
        out << printf_text(" from %s %.2f", text(interior.areas[j].name).c_str(),
                           rooms.transmission(int(j), room, doors_shut, windows_shut));
    out << "\n";
  }
  for (const Interior::Window& w : interior.windows) {
    // Rooms are looked up in plan, by x and z without the height. A window with no position gets
    // -1, and the check below keeps that, or a room number beyond the areas, from indexing the
    // list.
    const int room = w.has_position ? rooms.room_at(w.position[0], w.position[2]) : -1;
    const bool named = room >= 0 && size_t(room) < interior.areas.size();
    out << printf_text("window %s: room %s, SoundProof %.2f / %.2f\n", text(w.name).c_str(),
                       named ? text(interior.areas[size_t(room)].name).c_str() : "none", w.soundproof[0],
                       w.soundproof[1]);
  }
  for (const Interior::Door& d : interior.doors)
    out << printf_text("door %s: SoundProof %.2f / %.2f%s\n", text(d.name).c_str(), d.soundproof[0],
                       d.soundproof[1], d.opened ? ", opened" : "");
}

}  // namespace

// Follows the engine to its cab shape and .sd, through a repaint if there is one, then prints what
// was found. The first two arguments name the folder and engine; any after them are options for
// shape_details. Whatever keeps the files from being found or read ends with 2, while missing
// nodes are only reported and still give 0.
int cab_check(const core::Vfs& vfs, const std::vector<std::string>& args, std::ostream& out,
              std::ostream& err) {
  if (args.size() < 2) {
    err << "--cab <TRAINSET folder> <eng>\n";
    return 2;
  }
  const formats::WagonDefinition engine = formats::load_rolling_stock_file(vfs, args[0], args[1], true);
  if (!engine.error.empty() || !engine.engine || engine.engine->cabin.empty()) {
    err << printf_text("%s/%s: no engine with a Cabin\n", text(args[0]).c_str(), text(args[1]).c_str());
    return 2;
  }
  const core::VirtualPath eng = formats::trainset_file_path(args[0], args[1], true);
  // The Cabin is a path relative to the engine's own folder, and join yields nothing when the two
  // do not make a valid path.
  std::optional<core::VirtualPath> cab = eng.parent().join(cabin_as_written(vfs, eng, engine.engine->cabin));
  if (!cab) return 2;
  // The usual case, the .sd beside the shape under the same stem; a repaint replaces both paths
  // below.
  core::VirtualPath sd = cab->replace_extension(".sd");
  if (core::to_lower_utf8(cab->extension()) == ".repaint") {
    formats::Repaint repaint;
    // An unreadable file leaves the repaint empty, so it ends in the same message as one that
    // names no shape.
    if (const auto bytes = vfs.read(*cab)) repaint = formats::parse_repaint(*bytes);
    if (repaint.shape.empty()) {
      err << printf_text("%s: not a repaint\n", text(cab->text).c_str());
      return 2;
    }
    const core::VirtualPath folder = cab->parent();
    std::optional<core::VirtualPath> shape = folder.join(repaint.shape);
    if (!shape) return 2;
    // Both paths are relative to the repaint's folder, not the engine's. When the repaint names no
    // description, the one beside its shape is used: cab.s gives cab.sd.
    std::optional<core::VirtualPath> description = repaint.shape_description.empty()
                                                       ? shape->replace_extension(".sd")
                                                       : folder.join(repaint.shape_description);
    if (!description) return 2;
    cab = shape;
    sd = *description;
    out << printf_text("repaint: shape %s, %zu texture replacements\n", text(repaint.shape).c_str(),
                       repaint.texture_replacements.size());
  }
  out << "cab shape " << text(cab->text) << "\ncab sd    " << text(sd.text) << "\n";

  // The description is read before the shape, so when both are missing only the .sd is named.
  const auto description = vfs.read(sd);
  if (!description) {
    err << "no .sd\n";
    return 2;
  }
  const Interior interior = formats::parse_esd_interior(*description);
  if (!interior.error.empty()) {
    err << "sd: " << text(interior.error) << "\n";
    return 2;
  }
  const formats::ShapeBytes bytes = formats::load_shape_file(vfs, *cab);
  if (!bytes.ok) {
    err << "shape: " << text(bytes.error) << "\n";
    return 2;
  }
  const formats::ShapeModel shape = formats::parse_binary_shape(bytes.body);

  const NodeIndex nodes = build_node_index(shape);
  for (size_t i = 0; i < shape.images.size(); ++i)
    out << printf_text("image %zu: %s\n", i, text(shape.images[i]).c_str());
  size_t own = 0;
  // Adds 1 for each texture whose image number equals its own. If the total equals the texture
  // count, the image numbers listed above can be read as texture numbers too; otherwise they must
  // be kept apart.
  for (size_t t = 0; t < shape.textures.size(); ++t) own += shape.textures[t].image == t;
  out << printf_text("textures: %zu, %zu of them name the image of their own index\n", shape.textures.size(),
                     own);
  shape_details(shape, args, out);
  out << printf_text("shape: %zu nodes, %zu animations", shape.matrices.size(), shape.animations.size());
  if (!shape.animations.empty()) out << printf_text(" (first: %u frames)", shape.animations[0].frame_count);
  out << "\n";

  report_bindings(interior, nodes, out);
  // Built once and used for both the bounds and the surfaces at each chair's seated and standing
  // positions.
  const std::vector<ShapeTriangle> triangles = shape_triangles(shape);
  report_bounds(triangles, out);
  for (const Interior::Chair& c : interior.chairs) {
    report_surfaces(triangles, "seat Pos1", c.pos1, out);
    report_surfaces(triangles, "standing Pos2", c.pos2, out);
  }
  out << printf_text("chairs: %zu\n", interior.chairs.size());
  for (const Interior::Chair& c : interior.chairs)
    out << printf_text("chair at (%.2f %.2f %.2f), seated (%.2f %.2f %.2f), head out window %s\n",
                       c.position[0], c.position[1], c.position[2], c.pos1[0], c.pos1[1], c.pos1[2],
                       c.head_out_window.empty() ? "-" : text(c.head_out_window).c_str());
  for (const Interior::Window& w : interior.windows)
    out << printf_text("window %s (opens %d) head out at (%.2f %.2f %.2f): node %s\n", text(w.name).c_str(),
                       w.can_be_opened ? 1 : 0, w.head_out_position[0], w.head_out_position[1],
                       w.head_out_position[2], node_words(shape, nodes, w.name).c_str());
  for (const Interior::Door& d : interior.doors)
    out << printf_text("door %s (%s - %s) at (%.2f %.2f %.2f): node %s\n", text(d.name).c_str(),
                       text(d.connects[0]).c_str(), text(d.connects[1]).c_str(), d.position[0], d.position[1],
                       d.position[2], node_words(shape, nodes, d.name).c_str());
  report_rooms(interior, out);
  return 0;
}

}  // namespace tarvelo::tools
